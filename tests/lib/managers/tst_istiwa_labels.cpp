/*
 * Checks the two texts of a location and date label: a place such as "Konya, TR" and a localized
 * day with its time. Place formatting is tested directly from its parts, then through resolve(),
 * which takes placemarks from a fake geocoder found through the current Host. A failed or absent
 * geocoder must yield an empty label, not an error. Date formatting is checked exactly for a few
 * languages and loosely for a longer list.
 */
#include "lib/managers/istiwa_location_label.h"
#include "lib/platform/host.h"
#include "runtime/testing/test_support.h"

#include <QTest>
#include <stdexcept>

using namespace zenvoro;

namespace {
// Ignores the coordinates and answers at once with marks, or with a failed task when fail is set,
// so one instance covers both outcomes.
class Geocoder : public GeocodingPlatform {
public:
    bool fail = false;
    QList<Placemark> marks;
    Task<QList<Placemark>> placemarksFor(double, double) override
    {
        if (fail)
            return Task<QList<Placemark>>::fromError(std::make_exception_ptr(std::runtime_error("offline")));
        return Task<QList<Placemark>>::fromValue(marks);
    }
};
} // namespace

class TstIstiwaLabels : public QObject {
    Q_OBJECT
private slots:
    // The locality wins and the area only fills in when it is empty. The comma appears only when
    // both a place and a country code exist.
    void place_data()
    {
        QTest::addColumn<QString>("locality");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("label");
        QTest::newRow("town and country") << "Istanbul" << "Fatih" << "TR" << "Istanbul, TR";
        QTest::newRow("no town: the district") << "" << "Konya" << "TR" << "Konya, TR";
        QTest::newRow("country only") << "" << "" << "TR" << "TR";
        QTest::newRow("place only") << "Mecca" << "" << "" << "Mecca";
        QTest::newRow("nothing") << "" << "" << "" << "";
    }
    void place()
    {
        QFETCH(QString, locality);
        QFETCH(QString, area);
        QFETCH(QString, code);
        QFETCH(QString, label);
        QCOMPARE(IstiwaLocationLabel::format({locality, area, code}), label);
    }

    void resolveNeverFails()
    {
        Geocoder g;
        Host host;
        host.provide<GeocodingPlatform>(&g);
        Host::setCurrent(&host);
        // The first placemark decides: its empty locality falls back to "Konya", and the second
        // one's "Other" must not show up.
        g.marks = {{QString(), QStringLiteral("Konya"), QStringLiteral("TR")}, {QStringLiteral("Other"), {}, {}}};
        auto found = IstiwaLocationLabel::resolve(37.87, 32.49);
        QVERIFY(testing::waitFor(found));
        QCOMPARE(found.result(), QStringLiteral("Konya, TR"));
        g.fail = true;
        auto failed = IstiwaLocationLabel::resolve(37.87, 32.49);
        QVERIFY(testing::waitFor(failed));
        QCOMPARE(failed.result(), QString());
        // With no current host there is no geocoder to ask, and the label must still resolve to
        // empty. This also unregisters the local host before it goes out of scope.
        Host::setCurrent(nullptr);
        auto none = IstiwaLocationLabel::resolve(37.87, 32.49);
        QVERIFY(testing::waitFor(none));
        QCOMPARE(none.result(), QString());
    }

    // 12:27 is just past noon, so the 12-hour form must read "12:27 PM", not "0:27 PM".
    void dateLabel_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("label");
        QTest::newRow("English, 12-hour") << "en" << "July 16 - 12:27 PM";
        QTest::newRow("Turkish") << "tr" << "16 Temmuz - 12:27";
        QTest::newRow("German") << "de" << "16. Juli - 12:27";
        QTest::newRow("unknown falls back to English") << "xx" << "July 16 - 12:27 PM";
    }
    void dateLabel()
    {
        QFETCH(QString, language);
        QFETCH(QString, label);
        const QDateTime at(QDate(2026, 7, 16), QTime(12, 27));
        QCOMPARE(IstiwaDateLabel::format(at, language), label);
    }

    void everyLanguageHasItsForms()
    {
        const QDateTime at(QDate(2026, 7, 16), QTime(9, 5));
        for (const char* code : {"ar", "az", "bg", "bn", "de", "en", "es", "fa", "fr", "hi", "id", "ms", "nl", "pt", "ru", "tr"}) {
            const QString text = IstiwaDateLabel::format(at, QString::fromLatin1(code));
            // The separator and "09:05" make eight characters together, so a longer text is needed
            // to show that a date is present.
            QVERIFY2(text.contains(QStringLiteral(" - ")) && text.size() > 8, qPrintable(QString::fromLatin1(code) + ": " + text));
            // A leftover "MMMM" would mean the month pattern was printed instead of being replaced
            // by a name.
            QVERIFY2(!text.contains(QStringLiteral("MMMM")), qPrintable(text));
        }
    }
};

QTEST_MAIN(TstIstiwaLabels)
#include "tst_istiwa_labels.moc"
