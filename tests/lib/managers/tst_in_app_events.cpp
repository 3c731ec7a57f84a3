// In-app events: the remote documents' parser and schedule, the automatic
// offer with its targeting and caps (on the fake clock, across daylight-saving
// and time-zone changes), the modal's countdown and moves, the banner card's
// tap and the quick actions.
#include "lib/managers/banner_manager.h"
#include "lib/generated/translations.h"
#include "lib/managers/in_app_event_manager.h"
#include "lib/managers/language_manager.h"
#include "lib/managers/quick_actions_helper.h"
#include "lib/ui/atoms/crescent_star_icon.h"
#include "lib/ui/organisms/in_app_event_modal_controller.h"
#include "lib/utils/cache_helper.h"
#include "runtime/testing/test_support.h"
#include "tests/support/analytics_fakes.h"
#include "tests/support/engage_fakes.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace zenvoro;
using namespace zenvoro::testing;

namespace {

// Text without an offset would be read as local time and shifted by the machine's zone, so callers
// pass a trailing Z.
QDateTime utc(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC(); }

// The defaults describe a moment when an offer may open: a navigator, no overlay, page 0, and a
// locale whose country the built-in event targets. A test changes just the field that should stand
// in the way.
class FakeSurroundings : public InAppEventSurroundings {
public:
    bool navigator = true;
    bool prompt = false;
    bool interstitial = false;
    bool appOpen = false;
    bool review = false;
    int page = 0;
    QString locale = QStringLiteral("ms_MY");
    bool hasNavigator() override { return navigator; }
    bool notificationPromptShowing() override { return prompt; }
    bool interstitialShowing() override { return interstitial; }
    bool appOpenAdShown() override { return appOpen; }
    bool onReview() override { return review; }
    int currentPage() override { return page; }
    QString localeName() override { return locale; }
};

// Counts what the helper asks for. finished starts as false, so an action stays waiting until the
// test declares the start-up over, and outcome decides whether the helper still has to open the
// store itself.
class FakeTargets : public QuickActionTargets {
public:
    bool finished = false;
    int mails = 0;
    int rates = 0;
    int stores = 0;
    RateOutcome outcome = RateOutcome::sheetRequested;
    bool isAppOpenCycleFinished() override { return finished; }
    void openFeedbackMail() override { ++mails; }
    Task<RateOutcome> rateApp() override
    {
        ++rates;
        // The task is already complete, so the helper continues without the clock having to move.
        return Task<RateOutcome>::fromValue(outcome);
    }
    void launchStore() override { ++stores; }
};

// Keeps the list registered last and lets a test send a launch through the controller as the
// system would.
class FakeQuickActions : public QuickActionsPlatform {
public:
    QList<QuickActionItem> items;
    StreamController<QString> controller;
    void setShortcutItems(const QList<QuickActionItem>& i) override { items = i; }
    Stream<QString> launches() override { return controller.stream(); }
};

// Singletons are reset on the way in and out, so run-level memory does not leak between tests. A
// test that wants a new run resets the manager and calls wire() again; the stored caps stay in the
// cache, and that difference is what the cap tests work with.
struct EventFixture : AnalyticsFixture {
    FakeLinks links;
    FakeQuickActions quick;
    // Shared with the manager, so a flag changed here is seen by it at once, and the same object
    // can be handed over again after a reset.
    std::shared_ptr<FakeSurroundings> around = std::make_shared<FakeSurroundings>();
    EventFixture()
    {
        host.provide<LinksPlatform>(&links);
        host.provide<QuickActionsPlatform>(&quick);
        InAppEventManager::resetForTests();
        BannerManager::resetForTests();
        QuickActionsHelper::resetForTests();
        wire();
        at("2026-07-12T08:00:00Z"); // teaser of the built-in event
    }
    ~EventFixture()
    {
        InAppEventManager::resetForTests();
        BannerManager::resetForTests();
        QuickActionsHelper::resetForTests();
    }
    // The instant is the one given, expressed in the clock's own zone, so a test that changes the
    // zone does not move the time.
    void at(const char* iso) { clock.clock.setNow(utc(iso).toTimeZone(clock.clock.timeZone())); }
    InAppEventManager& mgr() { return InAppEventManager::instance(); }
    // What the app root hands the manager (again after a reset: a new run).
    void wire()
    {
        mgr().setSurroundings(around);
        mgr().setModals(std::make_shared<InAppEventModalMaker>());
    }
    // Null when no modal is open, so check modalOpen() or the pointer before using it.
    auto* modal() { return qobject_cast<InAppEventModalController*>(mgr().modal()); }
    int count(const QString& name) const { return int(analytics.eventNames().count(name)); }
};

// The extra text goes in after the schedule object and before the closing brace, so it must start
// with a comma, as in ,"targeting":{}. The fixture's start time, 12 July, lies between
// teaser_start on 1 July and countdown_start on 20 July, so this event is a teaser unless the
// clock is moved.
QString meta(const QString& extra = {})
{
    return QStringLiteral("{\"event_id\":\"ramadan\",\"revision\":2,\"enabled\":true,\"schedule\":{\"teaser_start\":\"2026-07-01T00:00:00Z\",\"countdown_start\":\"2026-07-20T00:00:00Z\",\"live_start\":\"2026-07-21T00:00:00Z\",\"end\":\"2026-07-22T00:00:00Z\"}%1}")
        .arg(extra);
}

} // namespace

class TestInAppEvents : public QObject {
    Q_OBJECT
private slots:
    // --- parser and schedule ---------------------------------------------------

    void parseUtc_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // "" for none
        QTest::newRow("Z") << "2026-07-16T09:27:00Z" << "2026-07-16T09:27:00Z";
        QTest::newRow("lower-case z") << "2026-07-16T09:27:00z" << "2026-07-16T09:27:00Z";
        // The offset is subtracted: 12:27 at +03:00 is 09:27 UTC. In the -0530 row it is added:
        // 03:57 plus 5 h 30 min is also 09:27.
        QTest::newRow("+03:00") << "2026-07-16T12:27:00+03:00" << "2026-07-16T09:27:00Z";
        QTest::newRow("+0300") << "2026-07-16T12:27:00+0300" << "2026-07-16T09:27:00Z";
        QTest::newRow("-0530") << "2026-07-16T03:57:00-0530" << "2026-07-16T09:27:00Z";
        QTest::newRow("no zone is UTC") << "2026-07-16T09:27:00" << "2026-07-16T09:27:00Z";
        // Shows that six fractional digits are accepted. Qt::ISODate prints whole seconds, so the
        // comparison says nothing about the milliseconds kept.
        QTest::newRow("fraction") << "2026-07-16T09:27:00.123456Z" << "2026-07-16T09:27:00Z";
        QTest::newRow("blanks around") << "  2026-07-16T09:27:00Z " << "2026-07-16T09:27:00Z";
        QTest::newRow("date only") << "2026-07-16" << "2026-07-16T00:00:00Z";
        QTest::newRow("garbage") << "soon" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("bad month") << "2026-13-01T00:00:00Z" << "";
    }
    void parseUtc()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const auto t = InAppEventModel::parseUtc(QJsonValue(text));
        // An empty expected text stands for no value. This comes first, because the value may be
        // read only when there is one.
        QCOMPARE(t.has_value(), !expected.isEmpty());
        if (t) {
            QCOMPARE(t->timeSpec(), Qt::UTC);
            QCOMPARE(t->toString(Qt::ISODate), expected);
        }
    }

    // Each row names one field in the check column, and the test turns that field into text. That
    // lets numbers, booleans and lists share a single expected column.
    void readsTheDocuments_data()
    {
        QTest::addColumn<QString>("metaText");
        QTest::addColumn<QString>("contentText");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("expected");
        // The fraction is cut off and not rounded: 2.9 gives 2.
        QTest::newRow("revision real") << "{\"revision\":2.9}" << "" << "revision" << "2";
        QTest::newRow("revision text") << "{\"revision\":\"3\"}" << "" << "revision" << "3";
        QTest::newRow("revision junk") << "{\"revision\":\"x\"}" << "" << "revision" << "0";
        // Text is not taken as a boolean here, so a document with "true" in quotes does not switch
        // an event on.
        QTest::newRow("enabled as text") << "{\"enabled\":\"true\"}" << "" << "enabled" << "false";
        // Codes are upper-cased and the empty one is dropped, but duplicates and blanks stay: the
        // third entry remains " MY", with its leading space.
        QTest::newRow("countries upper-cased") << "{\"targeting\":{\"countries\":[\"my\",\"My\",\" MY\",\"\"]}}" << "" << "countries" << "MY,MY, MY";
        QTest::newRow("countries not a list") << "{\"targeting\":{\"countries\":\"MY\"}}" << "" << "countries" << "";
        QTest::newRow("close_permanent absent") << "{}" << "" << "closePermanent" << "true";
        QTest::newRow("close_permanent false") << "{\"frequency\":{\"close_permanent\":false}}" << "" << "closePermanent" << "false";
        // A real false is needed to turn this off. The text "false" leaves the default, true.
        QTest::newRow("close_permanent text") << "{\"frequency\":{\"close_permanent\":\"false\"}}" << "" << "closePermanent" << "true";
        QTest::newRow("event key from prefix") << "{\"analytics\":{\"event_prefix\":\"rmd\"}}" << "" << "eventKey" << "rmd";
        QTest::newRow("numeric id") << "{\"event_id\":42}" << "" << "eventId" << "42";
        // The id becomes part of the cache keys, so one with a character such as % is refused and
        // reads as empty.
        QTest::newRow("unsafe id") << "{\"event_id\":\"a%b\"}" << "" << "eventId" << "";
        QTest::newRow("long id") << QStringLiteral("{\"event_id\":\"%1\"}").arg(QString(65, QLatin1Char('a'))) << "" << "eventId" << "";
        // The texts may sit inside a "content" object. The titles are joined as teaser, countdown,
        // live, so a live title alone reads ",,A".
        QTest::newRow("content wrapper") << "{}" << "{\"content\":{\"live\":{\"title\":\"A\"}}}" << "titles" << ",,A";
        QTest::newRow("content not JSON") << "{}" << "{oops" << "titles" << ",,";
        // A label missing from the document falls back by itself: days and the close text come
        // from the document, while hours keeps its default.
        QTest::newRow("labels and close") << "{}" << "{\"countdown\":{\"labels\":{\"days\":\"Hari\"}},\"close_text\":\"Tutup\"}" << "labels" << "Hari,Hours,Tutup";
        QTest::newRow("http picture refused") << "{}" << "{\"teaser\":{\"image\":\"http://cdn.example/a.png\"}}" << "image" << "";
        QTest::newRow("file picture refused") << "{}" << "{\"teaser\":{\"image\":\"file:///etc/passwd\"}}" << "image" << "";
        QTest::newRow("https picture") << "{}" << "{\"teaser\":{\"image\":\"https://cdn.example/a.png\"}}" << "image" << "https://cdn.example/a.png";
        QTest::newRow("cta type default") << "{}" << "{\"teaser\":{\"cta\":{\"text\":\"Go\"}}}" << "cta" << "Go,url";
        QTest::newRow("bad meta") << "[1]" << "" << "parseFailed" << "true";
        // A document with this schema version is not read, even though it has an id and is
        // enabled, so the id stays empty.
        QTest::newRow("schema 2") << "{\"schema_version\":2,\"event_id\":\"x\",\"enabled\":true}" << "" << "eventId" << "";
    }
    void readsTheDocuments()
    {
        QFETCH(QString, metaText);
        QFETCH(QString, contentText);
        QFETCH(QString, check);
        QFETCH(QString, expected);
        const InAppEventModel m = InAppEventModel::fromRemote(metaText, contentText);
        QString got;
        // A new check name needs its own branch here: got starts empty, which is also what several
        // rows expect.
        if (check == QLatin1String("revision"))
            got = QString::number(m.revision);
        else if (check == QLatin1String("enabled"))
            got = m.enabled ? "true" : "false";
        else if (check == QLatin1String("countries"))
            got = m.countries.join(QLatin1Char(','));
        else if (check == QLatin1String("closePermanent"))
            got = m.closePermanent ? "true" : "false";
        else if (check == QLatin1String("eventKey"))
            got = m.eventKey;
        else if (check == QLatin1String("eventId"))
            got = m.eventId;
        else if (check == QLatin1String("titles"))
            got = QStringList{m.teaser.title, m.countdown.title, m.live.title}.join(QLatin1Char(','));
        else if (check == QLatin1String("labels"))
            got = QStringList{m.daysLabel, m.hoursLabel, m.closeText}.join(QLatin1Char(','));
        else if (check == QLatin1String("image"))
            got = m.teaser.image;
        else if (check == QLatin1String("cta"))
            got = m.teaser.ctaText + QLatin1Char(',') + m.teaser.ctaType;
        else if (check == QLatin1String("parseFailed"))
            got = m.parseFailed ? "true" : "false";
        QCOMPARE(got, expected);
    }

    void builtInSchedule_data()
    {
        QTest::addColumn<QString>("at");
        QTest::addColumn<QString>("state");
        // One second before the teaser begins. Together with the next row it shows that a start
        // time belongs to the state it opens; the countdown and live rows do the same for
        // 09:27:00.
        QTest::newRow("before") << "2026-07-09T23:59:59Z" << "off";
        QTest::newRow("teaser") << "2026-07-10T00:00:00Z" << "teaser";
        QTest::newRow("countdown") << "2026-07-16T09:26:59Z" << "countdown";
        QTest::newRow("live") << "2026-07-16T09:27:00Z" << "live";
        // The end time itself already counts as ended, so the live state covers 09:27:00 up to but
        // not including 21:00:00.
        QTest::newRow("ended") << "2026-07-16T21:00:00Z" << "ended";
        QTest::newRow("local time is converted") << "2026-07-16T12:27:00+03:00" << "live";
    }
    void builtInSchedule()
    {
        QFETCH(QString, at);
        QFETCH(QString, state);
        const InAppEventModel m = InAppEventModel::builtIn();
        QCOMPARE(m.eventId, QStringLiteral("qibla_day_2026"));
        QCOMPARE(m.countries, QStringList{QStringLiteral("MY")});
        QVERIFY(!m.closePermanent);
        // The time is passed with the offset it was written in, without going through utc(), so
        // the +03:00 row tests that computeState() converts it: 12:27 at +03:00 is the live start,
        // 09:27 UTC.
        QCOMPARE(inAppEventStateName(m.computeState(QDateTime::fromString(at, Qt::ISODate))), state);
        QCOMPARE(m.live.ctaType, QStringLiteral("open_ar"));
        QCOMPARE(m.daysLabel, QStringLiteral("Hari"));
    }

    void currentEventFallsBackToTheBuiltIn()
    {
        EventFixture f;
        // The remote defaults hold a disabled event: the built-in one is current.
        QCOMPARE(f.mgr().getEventModel().eventId, QStringLiteral("qibla_day_2026"));
        // Falling back because the remote event is disabled is normal and must not be reported as
        // a parse failure.
        QCOMPARE(f.count(QStringLiteral("iae_config_parse_fail")), 0);
    }

    // A view that reads "displayable" first builds the model: being told of a
    // change in the middle of that read is a binding loop. A rebuilt model
    // (new remote values) is a change.
    void firstReadIsNoChangeButARebuildIs()
    {
        EventFixture f;
        // The spy has to be in place before the first read, since that read builds the model.
        QSignalSpy changed(&f.mgr(), &InAppEventManager::changed);
        (void)f.mgr().displayable();
        QCOMPARE(changed.count(), 0);
        (void)f.mgr().createEventModel();
        QCOMPARE(changed.count(), 1);
    }

    // --- targeting and caps ----------------------------------------------------

    void countryCode_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("country");
        QTest::newRow("ms_MY") << "ms_MY" << "MY";
        // The script part, Hans, must not be taken for the country. The following rows do the same
        // for a modifier after @, an encoding after the dot, and dashes as separators.
        QTest::newRow("zh_Hans_MY") << "zh_Hans_MY" << "MY";
        QTest::newRow("sr_RS@latin") << "sr_RS@latin" << "RS";
        QTest::newRow("en_US.UTF-8") << "en_US.UTF-8" << "US";
        QTest::newRow("zh-Hans-MY") << "zh-Hans-MY" << "MY";
        QTest::newRow("no region") << "en" << "";
        // A numeric region names no single country, so it gives none, and a targeted event then
        // treats the user as one whose country is unknown.
        QTest::newRow("numeric region") << "es_419" << "";
    }
    void countryCode()
    {
        QFETCH(QString, locale);
        QFETCH(QString, country);
        QCOMPARE(InAppEventManager::countryCodeOf(locale), country);
    }

    void targeting_data()
    {
        QTest::addColumn<QString>("targeting");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("eligible");
        QTest::newRow("listed") << "\"countries\":[\"MY\"]" << "zh_Hans_MY" << true;
        QTest::newRow("not listed") << "\"countries\":[\"MY\"]" << "tr_TR" << false;
        // A locale without a region cannot be checked against the list, and the user is let in
        // rather than shut out.
        QTest::newRow("no country known") << "\"countries\":[\"MY\"]" << "en" << true;
        // Exclusion is stronger than inclusion. The lower-case "my" also shows that excluded codes
        // are upper-cased before they are compared.
        QTest::newRow("excluded wins") << "\"countries\":[\"MY\"],\"excluded_countries\":[\"my\"]" << "ms_MY" << false;
        QTest::newRow("everyone") << "" << "tr_TR" << true;
        // The code keeps its blank, so the list is not empty and yet matches no country. This
        // differs from the row above, where an absent list admits everyone.
        QTest::newRow("blank code matches nothing") << "\"countries\":[\" MY\"]" << "ms_MY" << false;
    }
    void targeting()
    {
        QFETCH(QString, targeting);
        QFETCH(QString, locale);
        QFETCH(bool, eligible);
        EventFixture f;
        f.around->locale = locale;
        const auto m = InAppEventModel::fromRemote(meta(QStringLiteral(",\"targeting\":{%1}").arg(targeting)), {});
        QCOMPARE(f.mgr()._isEligible(m), eligible);
        // Displayability also depends on the schedule. Since the event is in its teaser now,
        // eligibility alone decides the answer.
        QCOMPARE(f.mgr().isDisplayable(m), eligible); // teaser now
    }

    void automaticOfferOncePerRunAndStateCaps()
    {
        EventFixture f;
        f.mgr().maybeShowOnAppOpen();
        QVERIFY(f.mgr().modalOpen());
        QCOMPARE(f.count(QStringLiteral("iae_impression")), 1);
        QCOMPARE(f.analytics.events.last().params.value(QStringLiteral("source")).toString(), QStringLiteral("auto"));
        QCOMPARE(f.analytics.events.last().params.value(QStringLiteral("event_key")).toString(), QStringLiteral("qibla_day"));
        f.modal()->closeTapped(); // close_permanent false: no dismissal, only the cap
        QVERIFY(!f.mgr().modalOpen());
        // This refusal comes from the manager's memory of the run, which a reset clears. The
        // stored impression cap is tested separately below, after such a reset.
        f.mgr().maybeShowOnAppOpen(); // a second offer in the run does nothing
        QVERIFY(!f.mgr().modalOpen());

        // The next run in the same state: suppressed by the impression cap.
        InAppEventManager::resetForTests();
        f.wire();
        f.mgr().maybeShowOnAppOpen();
        QVERIFY(!f.mgr().modalOpen());
        // A refusal by the cap is reported as an event of its own, carrying the state whose cap
        // was used up.
        QCOMPARE(f.count(QStringLiteral("iae_suppressed")), 1);
        QCOMPARE(f.analytics.events.last().params.value(QStringLiteral("state")).toString(), QStringLiteral("teaser"));

        // The countdown state has its own caps.
        f.at("2026-07-15T08:00:00Z");
        // A new run is needed again, because the refused offer above already used up this one.
        InAppEventManager::resetForTests();
        f.wire();
        f.mgr().maybeShowOnAppOpen();
        QVERIFY(f.mgr().modalOpen());
        QCOMPARE(f.modal()->stateName(), QStringLiteral("countdown"));
    }

    void offerWaitsForOverlaysAndNeedsTheMapPage()
    {
        EventFixture f;
        f.around->interstitial = true;
        f.mgr().maybeShowOnAppOpen();
        QVERIFY(!f.mgr().modalOpen());
        // The overlay outlasts ten retries and the offer is still alive, so a blocked try is put
        // off and not dropped.
        f.clock.clock.advance(10 * InAppEventManager::kRetryMs);
        QVERIFY(!f.mgr().modalOpen());
        f.around->interstitial = false;
        f.clock.clock.advance(InAppEventManager::kRetryMs);
        QVERIFY(f.mgr().modalOpen());

        // On another page when the way clears: dropped for the run.
        InAppEventManager::resetForTests();
        // The modal opened above stored a teaser impression. If it stayed, the cap would refuse
        // the offer and this part would pass without testing the page.
        CacheHelper::instance().remove(QStringLiteral("iae_qibla_day_2026_v1_teaser_imp"));
        f.wire();
        f.around->review = true;
        f.around->page = 1;
        f.mgr().maybeShowOnAppOpen();
        f.around->review = false;
        f.clock.clock.advance(InAppEventManager::kRetryMs);
        QVERIFY(!f.mgr().modalOpen());
        QCOMPARE(f.clock.clock.pendingTimers(), 1); // no retry: only the event's next schedule point

        // An overlay for more than 30 s: gives up.
        InAppEventManager::resetForTests();
        f.wire();
        f.around->page = 0;
        f.around->prompt = true;
        f.mgr().maybeShowOnAppOpen();
        // Uses up all the retries plus one more second before the overlay goes, so the clear way
        // that follows comes too late.
        f.clock.clock.advance(InAppEventManager::kRetries * InAppEventManager::kRetryMs + 1000);
        f.around->prompt = false;
        f.clock.clock.advance(1000);
        QVERIFY(!f.mgr().modalOpen());
    }

    void capsAcrossDaylightSavingAndZoneChanges()
    {
        EventFixture f;
        // Europe/Berlin: clocks go back at 03:00 on 25 Oct 2026.
        const QTimeZone berlin("Europe/Berlin");
        f.clock.clock.setTimeZone(berlin);
        // No countdown or live start is given, so the event stays a teaser from 1 October to the
        // end of November and the same caps apply throughout the test.
        const QString m = QStringLiteral(
            "{\"event_id\":\"autumn\",\"revision\":1,\"enabled\":true,\"schedule\":{\"teaser_start\":\"2026-10-01T00:00:00Z\",\"end\":\"2026-11-30T00:00:00Z\"},\"frequency\":{\"max_impressions\":3,\"min_interval_hours\":24}}");
        const InAppEventModel model = InAppEventModel::fromRemote(m, {});
        // Caps are stored per event, revision and state. The test writes to the teaser's names
        // directly instead of opening a modal.
        const QString ns = model.freqNamespaceFor(InAppEventState::teaser);
        // Noon in summer time, UTC+2, is 10:00 UTC. The next day's 11:30 is in winter time, UTC+1,
        // so it is 10:30 UTC, which makes the 24 h 30 min.
        f.clock.clock.setNow(QDateTime(QDate(2026, 10, 24), QTime(12, 0), berlin));
        QVERIFY(f.mgr()._frequencyAllows(model));
        (void)CacheHelper::instance().incrementIaeImpression(ns);
        (void)CacheHelper::instance().setIaeLastShown(ns, f.clock.clock.now());
        // The next day at 11:30 by the wall clock is 24 h 30 min in UTC (the
        // night had 25 h): allowed. A local-time comparison would refuse it.
        f.clock.clock.setNow(QDateTime(QDate(2026, 10, 25), QTime(11, 30), berlin));
        QVERIFY(f.mgr()._frequencyAllows(model));
        // 23 h 59 min in UTC: refused (whole hours), whatever the zone says.
        f.clock.clock.setNow(QDateTime(QDate(2026, 10, 24), QTime(12, 0), berlin).addSecs(23 * 3600 + 59 * 60));
        // Changing the zone relabels the same instant, so the elapsed time stays 23 h 59 min. That
        // counts as 23 whole hours, below the 24 required.
        f.clock.clock.setTimeZone(QTimeZone("Asia/Tokyo"));
        QVERIFY(!f.mgr()._frequencyAllows(model));
        // A last-shown time in the future (the clock went back) counts as absent.
        f.clock.clock.setNow(QDateTime(QDate(2026, 10, 20), QTime(12, 0), berlin));
        // With one of three impressions used, the interval alone could refuse here, so being
        // allowed shows that the future time is ignored.
        QVERIFY(f.mgr()._frequencyAllows(model));
        // Three impressions: capped for good.
        (void)CacheHelper::instance().incrementIaeImpression(ns);
        (void)CacheHelper::instance().incrementIaeImpression(ns);
        // 27 days after the last showing the interval is long over, which leaves the count of
        // three as the reason for refusal.
        f.clock.clock.setNow(QDateTime(QDate(2026, 11, 20), QTime(12, 0), berlin));
        QVERIFY(!f.mgr()._frequencyAllows(model));
    }

    void stalePurgeWithWildcardCharacters()
    {
        EventFixture f;
        CacheHelper& s = CacheHelper::instance();
        // In an SQL LIKE pattern _ matches any one character and % any run, so a careless match
        // would spare the keys with qXday and q%day. The v20 key checks that v2 is compared as a
        // whole part and not as a mere prefix.
        const QStringList keys{"iae_q_day_v2_teaser_imp", "iae_q_day_v20_teaser_imp", "iae_qXday_v2_teaser_imp",
                               "iae_q%day_v2_teaser_imp", "iae_q_day_v1_live_last", "settings_iae_x"};
        for (const QString& k : keys)
            s.write(k, 1);
        // The argument names the event and revision to keep; other keys beginning with iae_ go.
        s.clearStaleIaeKeys(QStringLiteral("iae_q_day_v2"));
        QVERIFY(s.read(QStringLiteral("iae_q_day_v2_teaser_imp")).isValid());
        for (const char* gone : {"iae_q_day_v20_teaser_imp", "iae_qXday_v2_teaser_imp", "iae_q%day_v2_teaser_imp", "iae_q_day_v1_live_last"})
            QVERIFY2(!s.read(QString::fromLatin1(gone)).isValid(), gone);
        QVERIFY(s.read(QStringLiteral("settings_iae_x")).isValid()); // other keys untouched
    }

    // --- modal -------------------------------------------------------------------

    void countdownParts_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("parts");
        QTest::newRow("10 minutes") << qint64(600000) << "00 00 10 00";
        // 3723000 ms is 1 h 2 min 3 s. Parts are padded to two digits, but the days may grow to
        // three. The LL keeps the product, about 10.6 billion, from overflowing an int.
        QTest::newRow("123 days") << qint64(123LL * 86400000 + 3723000) << "123 01 02 03";
        // Time already past is clamped to zero, so a late tick never shows negative parts.
        QTest::newRow("past") << qint64(-5000) << "00 00 00 00";
    }
    void countdownParts()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, parts);
        QCOMPARE(InAppEventModalController::parts(ms).join(QLatin1Char(' ')), parts);
    }

    void modalFollowsTheClock()
    {
        EventFixture f;
        f.at("2026-07-16T09:17:00Z"); // 10 minutes before live
        (void)f.mgr().show(InAppEventModel::builtIn(), false, QStringLiteral("button"));
        auto* m = f.modal();
        QVERIFY(m);
        QCOMPARE(m->stateName(), QStringLiteral("countdown"));
        QCOMPARE(m->countdownParts().join(QLatin1Char(' ')), QStringLiteral("00 00 10 00"));
        QCOMPARE(m->countdownLabels().first(), QStringLiteral("Hari"));
        QCOMPARE(f.analytics.events.last().params.value(QStringLiteral("source")).toString(), QStringLiteral("button"));
        // An opening from the button is reported to analytics but leaves the stored impression
        // count alone, so it does not use up the automatic offer.
        QCOMPARE(CacheHelper::instance().getIaeImpressionCount(QStringLiteral("iae_qibla_day_2026_v1_countdown")), 0);
        f.clock.clock.advance(10 * 60 * 1000);
        QCOMPARE(m->stateName(), QStringLiteral("countdown")); // the move comes 1 s after the point
        f.clock.clock.advance(1000);
        QCOMPARE(m->stateName(), QStringLiteral("live"));
        QVERIFY(m->isLive());
        QCOMPARE(f.analytics.events.last().name, QStringLiteral("iae_state_change"));
        QCOMPARE(f.analytics.events.last().params.value(QStringLiteral("state")).toString(), QStringLiteral("live"));
        // The end is 11.5 h later: the modal closes 1 s after it.
        f.clock.clock.advance(utc("2026-07-16T09:27:01Z").msecsTo(utc("2026-07-16T21:00:00Z")));
        QVERIFY(f.mgr().modalOpen());
        f.clock.clock.advance(1000);
        QVERIFY(!f.mgr().modalOpen());
    }

    void farPointsWaitForTheForeground()
    {
        EventFixture f;
        f.at("2026-07-13T08:00:00Z"); // teaser; countdown in 40 h
        (void)f.mgr().show(InAppEventModel::builtIn());
        // A point this far off gets no timer, so the modal depends on the app coming back to the
        // foreground to notice it.
        QVERIFY(!f.modal()->transitionScheduled());
        f.at("2026-07-15T08:00:00Z");
        // The clock was set forward without a timer to act on it. Resuming makes the modal work
        // out its state again, and the move is reported like a timed one.
        f.lifecycle.controller.add(AppLifecycleState::Resumed);
        QCOMPARE(f.modal()->stateName(), QStringLiteral("countdown"));
        QCOMPARE(f.analytics.events.last().name, QStringLiteral("iae_state_change"));
    }

    void actions_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("opened");
        QTest::newRow("https link") << "url" << "https://example.org/ramadan" << 1;
        // Plain http, javascript and unknown schemes are refused whatever the action type. Opened
        // stays 0, while the tap still closes the modal and is counted.
        QTest::newRow("http link refused") << "url" << "http://example.org/ramadan" << 0;
        QTest::newRow("javascript refused") << "url" << "javascript:alert(1)" << 0;
        QTest::newRow("custom scheme refused") << "deeplink" << "zenvoro://evil" << 0;
        // The store's own scheme is accepted next to https, so the scheme check is more than a
        // test for https.
        QTest::newRow("store link") << "url" << "itms-apps://apps.apple.com/app/id1" << 1;
        QTest::newRow("empty target just closes") << "url" << "" << 0;
    }
    void actions()
    {
        QFETCH(QString, type);
        QFETCH(QString, target);
        QFETCH(int, opened);
        EventFixture f;
        const QString content = QStringLiteral("{\"teaser\":{\"title\":\"<b>T</b>\",\"cta\":{\"text\":\"Go\",\"type\":\"%1\",\"target\":\"%2\"}}}").arg(type, target);
        const InAppEventModel model = InAppEventModel::fromRemote(meta(QStringLiteral(",\"frequency\":{\"close_permanent\":false}")), content);
        (void)f.mgr().show(model);
        QCOMPARE(f.modal()->title(), QStringLiteral("<b>T</b>")); // kept as text; the view shows it plain
        f.modal()->ctaTapped();
        QVERIFY(!f.mgr().modalOpen());
        QCOMPARE(int(f.links.opened.size()), opened);
        // The click is counted once in each row, including those where the link is refused or
        // empty: it records the tap, not the opening.
        QCOMPARE(f.count(QStringLiteral("iae_cta_click")), 1);
        // The action always stores a dismissal, whatever close_permanent says.
        QVERIFY(CacheHelper::instance().isIaeDismissed(model.freqNamespaceFor(InAppEventState::teaser)));
    }

    void buttonReopensWithoutCounting()
    {
        EventFixture f;
        f.mgr().openFromButton();
        QVERIFY(f.mgr().modalOpen());
        f.mgr().openFromButton(); // open already: nothing
        // Still 1 after two calls, so the second neither opened another modal nor reported one.
        QCOMPARE(f.count(QStringLiteral("iae_impression")), 1);
        f.modal()->closeTapped();
        // The built-in event lists MY alone, so a Turkish locale makes it ineligible, and the
        // button must respect that as the automatic offer does.
        f.around->locale = QStringLiteral("tr_TR"); // not targeted: not displayable
        f.mgr().openFromButton();
        QVERIFY(!f.mgr().modalOpen());
    }

    // The event button follows the schedule by itself: when the event ends,
    // the views that show the button are told, and it leaves.
    void buttonLeavesWhenTheEventEnds()
    {
        EventFixture f;
        QVERIFY(f.mgr().displayable());
        const InAppEventModel model = f.mgr().getEventModel();
        QVERIFY(model.eventEnd);
        QSignalSpy changed(&f.mgr(), &InAppEventManager::changed);
        const qint64 toEnd = f.clock.clock.nowUtc().msecsTo(*model.eventEnd);
        // Stops one second before the end. The countdown and live points are passed on the way and
        // may signal too, so the count is taken after this step.
        f.clock.clock.advance(toEnd - 1000);
        QVERIFY(f.mgr().displayable());
        const int before = int(changed.count());
        // Goes to one second past the end, so a signal between the two counts belongs to the
        // event's end.
        f.clock.clock.advance(2000);
        QVERIFY(changed.count() > before);
        QVERIFY(!f.mgr().displayable());
    }

    void crescentStarShape()
    {
        const QPainterPath p = CrescentStarIcon::path(48);
        QVERIFY(p.boundingRect().width() < 48 && p.boundingRect().height() < 48);
        // The star's centre and the crescent's thick side are filled; the
        // crescent's hollow is not.
        QTransform t;
        t.translate(24, 24);
        // The icon is drawn tilted by 28 degrees about its centre. Qt applies these calls to a
        // point in reverse order: move the centre to the origin, rotate, move back. The points
        // below can thus be given in untilted coordinates.
        t.rotate(-28);
        t.translate(-24, -24);
        QVERIFY(p.contains(t.map(QPointF(32.5, 24))));
        QVERIFY(p.contains(t.map(QPointF(5, 24))));
        QVERIFY(!p.contains(t.map(QPointF(24, 24))));
    }

    // --- banner card -----------------------------------------------------------------

    void bannerTap_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("eventKey");
        QTest::addColumn<int>("opened");
        QTest::addColumn<int>("events");
        QTest::newRow("store page and event") << "https://apps.apple.com/app/id1" << "explore_now" << 1 << 1;
        QTest::newRow("no event key") << "https://apps.apple.com/app/id1" << "" << 1 << 0;
        // A refused link does not cancel the analytics event: the tap is still reported, and
        // nothing is opened.
        QTest::newRow("unsafe link: event only") << "file:///etc/hosts" << "explore_now" << 0 << 1;
    }
    void bannerTap()
    {
        QFETCH(QString, target);
        QFETCH(QString, eventKey);
        QFETCH(int, opened);
        QFETCH(int, events);
        EventFixture f;
        auto& b = BannerManager::instance();
        b.createBannerModelFrom(QStringLiteral("{\"image_link\":\"https://cdn.example/qibla/banner_en.png\",\"target_link\":\"%1\",\"visibility\":true,\"event_key\":\"%2\"}")
                                    .arg(target, eventKey));
        QVERIFY(b.cardVisible());
        b.tapCard();
        QCOMPARE(int(f.links.opened.size()), opened);
        // Compares the total number of events, so an extra event of another name would fail the
        // test as well.
        QCOMPARE(int(f.analytics.events.size()), events);
    }

    void bannerHiddenWithoutASafePicture()
    {
        EventFixture f;
        auto& b = BannerManager::instance();
        b.createBannerModelFrom(QStringLiteral("{\"image_link\":\"\",\"visibility\":true}"));
        QVERIFY(!b.cardVisible());
        b.createBannerModelFrom(QStringLiteral("{\"image_link\":\"file:///x.png\",\"visibility\":true}"));
        QVERIFY(!b.cardVisible());
        // The picture is acceptable this time, so the visibility flag alone must hide the card.
        b.createBannerModelFrom(QStringLiteral("{\"image_link\":\"https://cdn.example/b.png\",\"visibility\":false}"));
        QVERIFY(!b.cardVisible());
    }

    // --- quick actions ------------------------------------------------------------------

    void quickActions_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("mails");
        QTest::addColumn<int>("rates");
        QTest::addColumn<int>("stores");
        QTest::addColumn<QString>("event");
        // The outcome column matters for the rate rows alone; the other rows pass 0 as a filler.
        QTest::newRow("feedback") << "quickactions_feedback" << 0 << 1 << 0 << 0 << "quickactions_feedback";
        QTest::newRow("rate with the sheet") << "quickactions_rate" << int(RateOutcome::sheetRequested) << 0 << 1 << 0 << "quickactions_rate";
        // The rating flow has opened the store itself, so the helper must not open it a second
        // time. In the next row nothing was opened, and the helper launches the store so that the
        // tap has some effect.
        QTest::newRow("rate, store opened by the flow: once") << "quickactions_rate" << int(RateOutcome::storeOpened) << 0 << 1 << 0 << "quickactions_rate";
        QTest::newRow("rate, nothing opened (review mode)") << "quickactions_rate" << int(RateOutcome::nothing) << 0 << 1 << 1 << "quickactions_rate";
        QTest::newRow("unknown type") << "quickactions_other" << 0 << 0 << 0 << 0 << "";
    }
    void quickActions()
    {
        QFETCH(QString, type);
        QFETCH(int, outcome);
        QFETCH(int, mails);
        QFETCH(int, rates);
        QFETCH(int, stores);
        QFETCH(QString, event);
        EventFixture f;
        auto targets = std::make_shared<FakeTargets>();
        targets->outcome = RateOutcome(outcome);
        auto& qa = QuickActionsHelper::instance();
        qa.setTargets(targets);
        // The helper must be listening to the launches before one is sent through the controller.
        qa.initializeQuickActions();
        f.quick.controller.add(type);
        // The flag is set as soon as a known launch arrives, long before the action runs, so
        // start-up code can already ask for it. An unknown type leaves it unset.
        QCOMPARE(QuickActionsHelper::isLaunchedFromQuickAction(), !event.isEmpty());
        f.clock.clock.advance(QuickActionsHelper::kCheckEveryMs); // the app is still starting
        QCOMPARE(targets->mails + targets->rates, 0);
        targets->finished = true;
        // Readiness is noticed at the next periodic check, so a full interval has to pass before
        // the action runs.
        f.clock.clock.advance(QuickActionsHelper::kCheckEveryMs);
        QCOMPARE(targets->mails, mails);
        QCOMPARE(targets->rates, rates);
        QCOMPARE(targets->stores, stores);
        QCOMPARE(f.analytics.eventNames(), event.isEmpty() ? QStringList() : QStringList{event});
    }

    void quickActionDroppedAfterNineChecks()
    {
        EventFixture f;
        auto targets = std::make_shared<FakeTargets>();
        auto& qa = QuickActionsHelper::instance();
        qa.setTargets(targets);
        qa.handle(QStringLiteral("quickactions_feedback"));
        // Uses up every check while the app is still starting. It becomes ready just afterwards,
        // and ten more intervals show that the action was dropped and not merely late.
        f.clock.clock.advance(QuickActionsHelper::kChecks * QuickActionsHelper::kCheckEveryMs);
        targets->finished = true;
        f.clock.clock.advance(10 * QuickActionsHelper::kCheckEveryMs);
        QCOMPARE(targets->mails, 0);
    }

    void quickActionTitlesFollowTheLanguage()
    {
        EventFixture f;
        QuickActionsHelper::instance().setQuickActionsShortCuts();
        QCOMPARE(f.quick.items.size(), 2);
        QCOMPARE(f.quick.items[0].type, QStringLiteral("quickactions_feedback"));
        QCOMPARE(f.quick.items[1].type, QStringLiteral("quickactions_rate"));
        QCOMPARE(f.quick.items[0].icon, QStringLiteral("right"));
        LanguageManager::instance().setInterfaceLanguage(QStringLiteral("en"));
        // Registers the items again, so the title read next is in the language just set and not in
        // the one the test started with.
        QuickActionsHelper::instance().setQuickActionsShortCuts();
        const QString english = f.quick.items[0].title;
        QCOMPARE(english, translate(QStringLiteral("quickActionTitle1"), QStringLiteral("en")));
        // A language change registers the items again, in the new language.
        LanguageManager::instance().setInterfaceLanguage(QStringLiteral("tr"));
        QuickActionsHelper::instance().setQuickActionsShortCuts();
        QCOMPARE(f.quick.items[0].title, translate(QStringLiteral("quickActionTitle1"), QStringLiteral("tr")));
        QCOMPARE(f.quick.items[1].title, translate(QStringLiteral("quickActionTitle2"), QStringLiteral("tr")));
        // Without this, a translation that fell back to English would pass, since the expected
        // title comes from the same translate().
        QVERIFY(f.quick.items[0].title != english);
        // The language lives in a singleton, so it is set back to English for whatever runs after
        // this test in the process.
        LanguageManager::instance().setInterfaceLanguage(QStringLiteral("en"));
    }
};

// A core application is enough: the icon test uses QPainterPath and QTransform, which are plain
// geometry, and the modal is tested through its controller without a window.
QTEST_GUILESS_MAIN(TestInAppEvents)
#include "tst_in_app_events.moc"
