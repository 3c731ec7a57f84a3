// The sun-shadow pages behind their views: the guide's event and back
// button, the share-success page's place, share and save.
#include "lib/managers/istiwa_event_record_service.h"
#include "lib/platform/geocoding_platform.h"
#include "lib/platform/share_platform.h"
#include "lib/ui/pages/istiwa_page_controllers.h"
#include "tests/support/analytics_fakes.h"
#include "runtime/testing/test_support.h"

#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {

// Stands in for the page host and records what a page asks of it. The fix starts empty, so a page
// sees no position until a test sets one.
class FakePages : public IstiwaPageHost {
public:
    std::optional<std::pair<double, double>> fix;
    QStringList toasts;
    int pops = 0;
    std::optional<std::pair<double, double>> fixedPosition() override { return fix; }
    void showToast(const QString& text) override { toasts.append(text); }
    bool pop() override { return ++pops, true; }
    bool darkMode() override { return false; }
};

// Both calls answer with tasks that are already finished, and keep the files they were handed so
// that a test can look at the bytes afterwards.
class FakeSheet : public SharePlatform {
public:
    ShareResult answer = ShareResult::Completed;
    bool saveOk = true;
    QList<SharedFile> shared;
    QList<SharedFile> saved;
    Task<ShareResult> share(const QList<SharedFile>& files, const QString&) override
    {
        // Appends file by file, so the list's size counts files, not calls: a single share of two
        // files would give 2.
        shared.append(files);
        return Task<ShareResult>::fromValue(answer);
    }
    Task<bool> saveImage(const SharedFile& image) override
    {
        saved.append(image);
        return Task<bool>::fromValue(saveOk);
    }
};

// The call counter lets a test prove that no lookup was made, which an empty label alone would not
// show.
class FakeGeocoder : public GeocodingPlatform {
public:
    int calls = 0;
    Task<QList<Placemark>> placemarksFor(double, double) override
    {
        ++calls;
        return Task<QList<Placemark>>::fromValue(QList<Placemark>{{QString(), QStringLiteral("Konya"), QStringLiteral("TR")}});
    }
};

// Puts the fakes in the host before a test makes its controllers. The event record is static and
// outlives a fixture, so it is reset on both sides; otherwise a sharedAt left by the "completed"
// row would still be there for "dismissed", which expects none.
struct Fixture : AnalyticsFixture {
    FakePages pages;
    FakeSheet sheet;
    FakeGeocoder geocoder;
    Fixture()
    {
        host.provide<SharePlatform>(&sheet);
        host.provide<GeocodingPlatform>(&geocoder);
        IstiwaEventRecordService::resetForTests();
    }
    ~Fixture() { IstiwaEventRecordService::resetForTests(); }
    int count(const QString& name) const
    {
        int n = 0;
        for (const auto& e : analytics.events)
            n += e.name == name;
        return n;
    }
};

} // namespace

class TstIstiwaPages : public QObject {
    Q_OBJECT
private slots:
    void guideSendsItsEventEachOpeningAndGoesBack()
    {
        Fixture f;
        // A new controller on each turn, as when the page is opened again: two openings must give
        // two events, not one per run.
        for (int i = 0; i < 2; ++i) {
            IstiwaGuideController guide;
            guide.setHost(&f.pages);
            guide.opened();
            guide.back();
        }
        // Lets the event loop deliver what is pending before the events are counted.
        QTest::qWait(0);
        QCOMPARE(f.count(QStringLiteral("istiwa_guide_view")), 2);
        QCOMPARE(f.pages.pops, 2);
    }

    void placeOnlyWithAFix()
    {
        Fixture f;
        IstiwaShareSuccessController without;
        without.setHost(&f.pages);
        without.start();
        QTest::qWait(0);
        QCOMPARE(without.placeLabel(), QString());
        // Without a position the geocoder is not even asked, yet the page still reports that it
        // was shown.
        QCOMPARE(f.geocoder.calls, 0);
        QCOMPARE(f.count(QStringLiteral("istiwa_success_shown")), 1);

        // The fix is set after the first controller has started, and a second one is made to start
        // with it. The fake's placemark has an empty first field, so the label is "Konya, TR" with
        // no stray separator.
        f.pages.fix = std::make_pair(37.87, 32.49);
        IstiwaShareSuccessController with;
        with.setHost(&f.pages);
        with.start();
        QVERIFY(QTest::qWaitFor([&] { return !with.placeLabel().isEmpty(); }, 2000));
        QCOMPARE(with.placeLabel(), QStringLiteral("Konya, TR"));
    }

    void onlyACompletedShareCounts_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("counts");
        QTest::newRow("completed") << int(ShareResult::Completed) << true;
        QTest::newRow("dismissed") << int(ShareResult::Dismissed) << false;
        QTest::newRow("unavailable") << int(ShareResult::Unavailable) << false;
    }
    void onlyACompletedShareCounts()
    {
        QFETCH(int, answer);
        QFETCH(bool, counts);
        Fixture f;
        f.sheet.answer = ShareResult(answer);
        IstiwaShareSuccessController page;
        page.setHost(&f.pages);
        auto t = page.shareNow();
        QVERIFY(waitFor(t));
        QTest::qWait(0);
        // The poster reaches the share sheet in every row, because the result is known only after
        // the sheet has answered.
        QCOMPARE(f.sheet.shared.size(), 1);
        QImage poster;
        // Naming the format makes the decoding fail unless the bytes really are PNG; the MIME type
        // is only a label and is checked on its own.
        QVERIFY(poster.loadFromData(f.sheet.shared.first().bytes, "PNG"));
        QCOMPARE(poster.size(), QSize(1080, 1920));
        QCOMPARE(f.sheet.shared.first().mimeType, QStringLiteral("image/png"));
        QCOMPARE(f.count(QStringLiteral("istiwa_share_tap")), counts ? 1 : 0);
        QCOMPARE(IstiwaEventRecordService::currentRecord().contains(QStringLiteral("sharedAt")), counts);
        // A dismissed share is silent: no event, no sharedAt and no toast. Only an unavailable
        // sheet is told to the user.
        QCOMPARE(f.pages.toasts.size(), answer == int(ShareResult::Unavailable) ? 1 : 0);
    }

    void downloadSavesThePosterOrSaysItFailed()
    {
        Fixture f;
        IstiwaShareSuccessController page;
        page.setHost(&f.pages);
        auto ok = page.downloadNow();
        QVERIFY(waitFor(ok));
        QCOMPARE(f.sheet.saved.size(), 1);
        f.sheet.saveOk = false;
        auto failed = page.downloadNow();
        QVERIFY(waitFor(failed));
        // Each download leaves one toast, whether it worked or failed, and the two texts must
        // differ so that a failure can't read as a success.
        QCOMPARE(f.pages.toasts.size(), 2);
        QVERIFY(f.pages.toasts[0] != f.pages.toasts[1]);
    }
};

QTEST_MAIN(TstIstiwaPages)
#include "tst_istiwa_pages.moc"
