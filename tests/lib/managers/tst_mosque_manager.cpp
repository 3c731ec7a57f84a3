// Nearby mosques against a loopback service: the reply table, the request's
// address, a service that never answers, pins that cannot take over the
// app's own markers, selection and the theme redraw.
#include "lib/core/env/env.h"
#include "lib/managers/map_manager_apple1.h"
#include "lib/managers/mosque_manager_apple.h"
#include "runtime/testing/loopback_http_server.h"
#include "runtime/testing/test_support.h"
#include "tests/support/compass_fixture.h"

#include <QTest>
#include <QUrlQuery>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {

// Only the look can change here. Tests flip `dark` between redraws while the manager keeps its
// pointer to this object.
struct FakeEnv : MapEnvironment {
    bool isDarkMode() const override { return dark; }
    int currentPageIndex() const override { return 0; }
    bool isAvailable() const override { return true; }
    void openLivePage() override {}
    void offerTransitionInterstitial() override {}
    QString languageCode() const override { return QStringLiteral("en"); }
    bool dark = false;
};

// Members are built in order of declaration and destroyed in reverse, so `env` exists before
// `mosques` takes its address and outlives it. Keep that order when adding members.
struct MosqueFixture : CompassFixture {
    LoopbackHttpServer server;
    FakeEnv env;
    MosqueManagerApple mosques{&env, nullptr};
    MosqueFixture(QByteArray body = {})
    {
        // The body is captured by value because the handler runs long after the constructor's
        // parameter is gone.
        server.setHandler([body](const HttpRequestRecord&) { return HttpAnswer::json(body); });
        server.start();
        // The link is built after the server has started and ends in a question mark, since the
        // query is appended to it. The variable is set before the reset so that settings read
        // afterwards can pick it up.
        qputenv("ZENVORO_NEARBY_MOSQUES_LINK", (server.baseUrl().toString() + QStringLiteral("/nearby?")).toLatin1());
        zenvoro::Env::resetForTests();
    }
    // Undoes the process-wide link, so the next test does not inherit the address of a server that
    // has stopped.
    ~MosqueFixture()
    {
        qunsetenv("ZENVORO_NEARBY_MOSQUES_LINK");
        zenvoro::Env::resetForTests();
    }
    void fetch(Position at = {41.0, 29.0})
    {
        Task<void> t = mosques.getMosqueLocation(at, QStringLiteral("en"), {});
        QVERIFY(waitFor(t));
    }
};

} // namespace

class TestMosqueManager : public QObject {
    Q_OBJECT
private slots:
    void replyTable_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("empty list") << QByteArray(R"({"data":[]})") << QStringList{};
        // An entry without a location ends the list rather than being skipped: A and B are kept, C
        // stops the reading, and D is dropped although its own location is complete.
        QTest::newRow("third without location")
            << QByteArray(R"({"data":[{"name":"A","location":{"latitude":41.01,"longitude":29.0}},
                                      {"name":"B","location":{"latitude":41.02,"longitude":29.0}},
                                      {"name":"C"},
                                      {"name":"D","location":{"latitude":41.03,"longitude":29.0}}]})")
            << QStringList{"A", "B"};
        // The name alone decides what counts as a duplicate: latitudes 41.01 and 42.0 differ, yet
        // two entries give one mosque.
        QTest::newRow("duplicate names keep the first")
            << QByteArray(R"({"data":[{"name":"A","location":{"latitude":41.01,"longitude":29.0}},
                                      {"name":"A","location":{"latitude":42.0,"longitude":29.0}}]})")
            << QStringList{"A"};
        // A JSON number without a decimal part must be accepted as a coordinate, unlike the quoted
        // number in the row for latitude as text.
        QTest::newRow("integer latitude") << QByteArray(R"({"data":[{"name":"A","location":{"latitude":41,"longitude":29}}]})")
                                          << QStringList{"A"};
        QTest::newRow("not JSON") << QByteArray("<html>") << QStringList{};
        QTest::newRow("no data") << QByteArray(R"({"items":[]})") << QStringList{};
        QTest::newRow("data of the wrong kind") << QByteArray(R"({"data":{"name":"A"}})") << QStringList{};
        QTest::newRow("name of the wrong kind")
            << QByteArray(R"({"data":[{"name":7,"location":{"latitude":41.0,"longitude":29.0}}]})") << QStringList{};
        QTest::newRow("latitude as text")
            << QByteArray(R"({"data":[{"name":"A","location":{"latitude":"41","longitude":29.0}}]})") << QStringList{};
        // These names are kept as ordinary mosque names. They cannot take over another marker
        // because the pin's id is built with a prefix and not from the name.
        QTest::newRow("names equal to the app's markers")
            << QByteArray(R"({"data":[{"name":"UserLocationId","location":{"latitude":41.01,"longitude":29.0}},
                                      {"name":"mecca_original","location":{"latitude":41.02,"longitude":29.0}}]})")
            << QStringList{"UserLocationId", "mecca_original"};
    }
    // Runs each reply through a real request, then compares the names in order and expects one pin
    // for each of them. Broken replies take the same path and must simply leave the list empty.
    void replyTable()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, names);
        MosqueFixture f(body);
        f.fetch();
        QStringList got;
        for (const MosqData& m : f.mosques.mosques())
            got << *m.name;
        QCOMPARE(got, names);
        QCOMPARE(f.mosques.shownAnnotations().size(), names.size());
        for (const AnnotationPtr& a : f.mosques.shownAnnotations()) {
            QVERIFY(a->annotationId.startsWith(QStringLiteral("mosque:"))); // never a name
            QVERIFY(a->onTap);
        }
        // The busy flag has to clear for unusable replies as well as for good ones.
        QVERIFY(!f.mosques.isFetching());
        // An empty result asks again next time; pins are reused for the run.
        f.fetch();
        // The server counts both fetches of this row. A reply such as "not JSON" yields no names
        // and gives 2 requests, while "integer latitude" yields one name and stays at 1.
        QCOMPARE(f.server.requests().size(), names.isEmpty() ? 2 : 1);
    }

    void integerLatitudeAndEmptyAddress()
    {
        MosqueFixture f(R"({"data":[{"name":"A","address":"","location":{"latitude":41,"longitude":29}}]})");
        // Asking from the mosque's own position makes the expected distance exactly zero, so no
        // rounding enters the comparison.
        f.fetch({41.0, 29.0});
        const MosqData m = f.mosques.mosques().first();
        QCOMPARE(*m.location->latitude, 41.0);
        // An empty address in the reply is stored as no address at all.
        QVERIFY(!m.address);
        QCOMPARE(m.distance, 0.0);
    }

    void requestAddress()
    {
        MosqueFixture f(R"({"data":[]})");
        f.fetch({41.0, 1e-7});
        const QUrl url = f.server.requests().first().url;
        QCOMPARE(url.path(), QStringLiteral("/nearby"));
        // The whole query is compared as one string, so the order of the keys matters too. A whole
        // number keeps its decimal, 41.0, and 1e-7 keeps its exponent, whereas 0.00001 below is
        // written out in full.
        QCOMPARE(url.query(QUrl::FullyDecoded), QStringLiteral("lat=41.0&lon=1e-7&lang=en&distance=10000"));
        QCOMPARE(MosqueManagerApple::coordinateText(41.0082), QStringLiteral("41.0082"));
        QCOMPARE(MosqueManagerApple::coordinateText(-0.5), QStringLiteral("-0.5"));
        QCOMPARE(MosqueManagerApple::coordinateText(0.00001), QStringLiteral("0.00001"));
        // The position never goes to a plain-http address on the network.
        QVERIFY(MosqueManagerApple::requestUrl(QStringLiteral("http://mosques.example.com/x?"), 1, 2, "en").isEmpty());
        // An empty URL is how a refusal is reported, so the same host and path pass once the
        // scheme is https.
        QVERIFY(!MosqueManagerApple::requestUrl(QStringLiteral("https://mosques.example.com/x?"), 1, 2, "en").isEmpty());
        QVERIFY(MosqueManagerApple::requestUrl(QStringLiteral("ftp://x/"), 1, 2, "en").isEmpty());
        // A language code cannot add query keys of its own.
        const QUrl odd = MosqueManagerApple::requestUrl(QStringLiteral("https://m.example.com/x?"), 1, 2, "en&distance=1");
        // Collecting all values of the key exposes an injected one: if the ampersand in the
        // language code were not escaped, the list would hold both 1 and 10000.
        QCOMPARE(QUrlQuery(odd).allQueryItemValues(QStringLiteral("distance")), QStringList{"10000"});
    }

    void serviceThatNeverAnswersFreesTheButton()
    {
        MosqueFixture f;
        // Replaces the handler installed by the fixture, and must do so before the request is
        // sent.
        f.server.setHandler([](const HttpRequestRecord&) { return HttpAnswer::hanging(); });
        Task<void> t = f.mosques.getMosqueLocation({41.0, 29.0}, QStringLiteral("en"), {});
        // Waiting for the request to arrive ensures that the busy check and the clock step below
        // act on a request in flight.
        QVERIFY(QTest::qWaitFor([&] { return !f.server.requests().isEmpty(); }, 5000));
        QVERIFY(f.mosques.isFetching());
        // Advances by exactly the timeout, so the request must be given up when the limit is
        // reached, not only after it has passed.
        f.advance(MosqueManagerApple::kRequestTimeoutMs);
        QVERIFY(waitFor(t));
        QVERIFY(!f.mosques.isFetching());
        QVERIFY(f.mosques.shownAnnotations().isEmpty());
    }

    void selectionAndThemeRedraw()
    {
        MosqueFixture f(R"({"data":[{"name":"A","location":{"latitude":41.01,"longitude":29.0}},
                                    {"name":"B","location":{"latitude":41.02,"longitude":29.0}}]})");
        AnnotationPtr zoomedTo;
        // The callback must still work after the task has finished, because the tap comes later.
        // It captures `zoomedTo` by reference.
        Task<void> t = f.mosques.getMosqueLocation({41.0, 29.0}, QStringLiteral("en"), [&](AnnotationPtr a) { zoomedTo = a; });
        QVERIFY(waitFor(t));
        // Keeps the pins from before the tap, so they can be compared with those shown afterwards.
        const auto before = f.mosques.shownAnnotations();
        before.at(1)->onTap();
        QCOMPARE(f.analytics.count(QStringLiteral("mosque_tap")), 1);
        QVERIFY(zoomedTo);
        // The id carries the zero-based place in the list, so B, the second entry, is 1.
        QCOMPARE(zoomedTo->annotationId, QStringLiteral("mosque:1"));
        QCOMPARE(zoomedTo->icon.assetKey(), QStringLiteral("asset/image/mosquePinSelected.png"));
        QCOMPARE(*f.mosques.selectedMosque()->name, QStringLiteral("B"));
        QCOMPARE(f.mosques.shownAnnotations().at(0), before.at(0)); // untouched pin keeps its object
        f.env.dark = true;
        // The look is changed first because the redraw takes its icons from the current one. It
        // finishes at once, with no wait.
        Task<void> r = f.mosques.reloadMarkersForThemeChange();
        QVERIFY(r.isDone());
        QCOMPARE(f.mosques.shownAnnotations().at(0)->icon.assetKey(), QStringLiteral("asset/image/dark_miniMosquePin.png"));
        // The redraw keeps the selection: pin 1 stays on the selected icon in its dark form, and
        // pin 0 on the small one.
        QCOMPARE(f.mosques.shownAnnotations().at(1)->icon.assetKey(), QStringLiteral("asset/image/dark_mosquePinSelected.png"));
        QCOMPARE(f.mosques.selectedMosqueValue().toMap().value(QStringLiteral("distance")).toString().right(3), QStringLiteral(" Km"));

        // Hiding and showing the mosques again keeps the selected pin, before
        // and after a theme change.
        const auto selectedShown = [&](int index) {
            // Being the expected pin and having a selected icon must agree for each pin. With
            // index 0, a selected icon on mosque:1 fails, and so does a plain icon on mosque:0.
            for (const AnnotationPtr& a : f.mosques.shownAnnotations())
                if ((a->annotationId == QStringLiteral("mosque:%1").arg(index)) != a->icon.assetKey().contains(QLatin1String("Selected")))
                    return false;
            return true;
        };
        // Moves the selection from B to A, so the rounds below follow a pin that was redrawn as
        // unselected before.
        f.mosques.shownAnnotations().at(0)->onTap();
        // Round 0 starts in the dark look and ends in the light one, so round 1 repeats the hiding
        // and showing after a theme change.
        for (int round = 0; round < 2; ++round) {
            f.mosques.toggleMosquesOnMap(false);
            Task<void> again = f.mosques.getMosqueLocation({41.0, 29.0}, QStringLiteral("en"), {});
            // The task is done without waiting because the pins already loaded are reused, even
            // while they are hidden.
            QVERIFY(again.isDone());
            f.mosques.toggleMosquesOnMap(true);
            QVERIFY2(selectedShown(0), round ? "after a theme change" : "before a theme change");
            f.env.dark = false;
            Task<void> light = f.mosques.reloadMarkersForThemeChange();
            QVERIFY(selectedShown(0));
        }
    }
};

// Runs without a GUI application, so icons are checked by asset key and not by drawing them.
QTEST_GUILESS_MAIN(TestMosqueManager)
#include "tst_mosque_manager.moc"
