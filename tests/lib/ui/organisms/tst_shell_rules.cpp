/*
 * Checks the functions that decide what the app shell shows: a blocking overlay, a top bar, the
 * pages in the menu, and the label and width of the turn pill. They take plain flags and numbers
 * and return a name, a list or a size, so no app state has to be set up. Tables of rows drive
 * nearly all the tests, and many rows set several conditions at once to fix which one wins. For
 * the overlay and the bar, an empty string means that nothing is shown.
 */
#include "lib/ui/organisms/shell_rules.h"

#include <QTest>

using namespace zenvoro;

class TestShellRules : public QObject {
    Q_OBJECT
private slots:
    void overlay_data()
    {
        QTest::addColumn<bool>("onboarding");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("service");
        QTest::addColumn<bool>("deniedForever");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("overlay");
        QTest::newRow("all fine") << false << true << true << false << 0 << "";
        QTest::newRow("offline on map") << false << false << true << false << 0 << "noInternet";
        // Being offline does not block page 1, the compass, though it blocks the map and the
        // settings.
        QTest::newRow("offline on compass") << false << false << true << false << 1 << "";
        QTest::newRow("offline on settings") << false << false << true << false << 3 << "noInternet";
        QTest::newRow("service off, online") << false << true << false << false << 1 << "noLocationService";
        // Location service off outranks being offline here, and it outranks a denied permission
        // two rows below.
        QTest::newRow("service off, offline") << false << false << false << false << 0 << "noLocationService";
        QTest::newRow("denied forever") << false << true << true << true << 1 << "noPermission";
        QTest::newRow("service off beats denied") << false << true << false << true << 0 << "noLocationService";
        // During onboarding the order turns round: offline wins over the missing service and uses
        // the plain variant, and a denied permission shows nothing.
        QTest::newRow("onboarding offline") << true << false << true << false << 0 << "noInternetPlain";
        QTest::newRow("onboarding denied") << true << true << true << true << 0 << "";
        QTest::newRow("onboarding offline, service off") << true << false << false << false << 0 << "noInternetPlain";
    }
    void overlay()
    {
        QFETCH(bool, onboarding);
        QFETCH(bool, online);
        QFETCH(bool, service);
        QFETCH(bool, deniedForever);
        QFETCH(int, page);
        QFETCH(QString, overlay);
        QCOMPARE(ShellRules::overlayFor(onboarding, online, service, deniedForever, page), overlay);
    }

    void appBar_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("mosques");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("bar");
        QTest::newRow("map offline") << 0 << false << false << false << "offline";
        // A selected mosque keeps its header even offline. With mosques shown but none selected,
        // the offline bar is held back as well.
        QTest::newRow("map offline with mosque selected") << 0 << true << true << false << "mosqueHeader";
        QTest::newRow("map mosques, none selected") << 0 << true << false << false << "";
        QTest::newRow("map online") << 0 << false << false << true << "";
        QTest::newRow("compass offline") << 1 << false << false << false << "";
    }
    void appBar()
    {
        QFETCH(int, page);
        QFETCH(bool, mosques);
        QFETCH(bool, selected);
        QFETCH(bool, online);
        QFETCH(QString, bar);
        QCOMPARE(ShellRules::appBarFor(page, mosques, selected, online), bar);
    }

    void menuItems_data()
    {
        QTest::addColumn<bool>("ar");
        QTest::addColumn<bool>("live");
        QTest::addColumn<QList<int>>("pages");
        // Page numbers are not menu positions: page 4 comes third. Without AR page 4 drops out,
        // without live page 2 does, and the others keep their order.
        QTest::newRow("all") << true << true << QList<int>{0, 1, 4, 2, 3};
        QTest::newRow("no ar") << false << true << QList<int>{0, 1, 2, 3};
        QTest::newRow("no live") << true << false << QList<int>{0, 1, 4, 3};
        QTest::newRow("neither") << false << false << QList<int>{0, 1, 3};
    }
    void menuItems()
    {
        QFETCH(bool, ar);
        QFETCH(bool, live);
        QFETCH(QList<int>, pages);
        QList<int> got;
        for (const QVariant& v : ShellRules::menuItems(ar, live))
            got << v.toMap().value("page").toInt();
        QCOMPARE(got, pages);
    }

    void turnPillLabel_data()
    {
        // A QVariant column lets a row hold no reading at all, which an int could not tell from 0.
        QTest::addColumn<QVariant>("reading");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("label");
        // U+2007 is a space as wide as a digit. It pads the number to three places, so 5 gets two
        // of them and 180 none, and the label keeps its width as the reading changes.
        const QString fs = QString(QChar(0x2007));
        // U+200E on both sides keeps the digits and the degree sign in left-to-right order inside
        // right-to-left text.
        const QString ltr = QString(QChar(0x200E));
        QTest::newRow("left 37") << QVariant(-37) << false << "L  " + ltr + fs + "37°" + ltr;
        QTest::newRow("right 5") << QVariant(5) << false << "R  " + ltr + fs + fs + "5°" + ltr;
        QTest::newRow("right 180") << QVariant(180) << false << "R  " + ltr + "180°" + ltr;
        QTest::newRow("zero reads as right 1") << QVariant(0) << false << "R  " + ltr + fs + fs + "1°" + ltr;
        QTest::newRow("no reading") << QVariant() << false << "finding";
        QTest::newRow("found wins") << QVariant(-37) << true << "found";
    }
    void turnPillLabel()
    {
        QFETCH(QVariant, reading);
        QFETCH(bool, found);
        QFETCH(QString, label);
        QCOMPARE(ShellRules::turnPillLabel(reading, found, "found", "finding", "R", "L"), label);
        // Without a reading there is no direction to ask for. A reading of 0 counts as clockwise,
        // which agrees with its label, right 1.
        if (reading.isValid())
            QCOMPARE(ShellRules::turnPillClockwise(reading.toInt()), reading.toInt() >= 0);
    }

    void turnPillWidthNeverBelow120()
    {
        // At a width of 50 the floor of 120 is more than the width passed in; the minimum still
        // holds.
        for (double w : {50.0, 120.0, 200.0, 414.0})
            QVERIFY(ShellRules::turnPillMaxWidth(w, 896, 2, 0, w / 828, 896.0 / 1792) >= 120);
    }
};

QTEST_GUILESS_MAIN(TestShellRules)
#include "tst_shell_rules.moc"
