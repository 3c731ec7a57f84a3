// The host's command line and config file: what people, tours and checks rely on.
#include "host/events_log.h"
#include "host/host_options.h"
#include "host/host_runner.h"
#include "host/host_settings.h"
#include "lib/app/services.h"
#include "runtime/numbers.h"
#include "runtime/testing/test_support.h"
#include "tests/support/host_process.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using zenvoro::host::HostOptions;
namespace numbers = zenvoro::numbers;

// What a start may take beyond start-up's bound for its waits on a loaded
// two-core machine: the process's own start, the store, the first frames.
constexpr qint64 kSlowStartMarginMs = 4000;

class TestHostOptions : public QObject {
    Q_OBJECT
private slots:
    void badValuesAreRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("latitude out of range") << QStringList{"--location", "91,10"};
        QTest::newRow("longitude out of range") << QStringList{"--location", "10,181"};
        QTest::newRow("one number") << QStringList{"--location", "10"};
        QTest::newRow("heading text") << QStringList{"--heading", "north"};
        QTest::newRow("missing value") << QStringList{"--events"};
        QTest::newRow("set without =") << QStringList{"--set", "page"};
        QTest::newRow("unknown") << QStringList{"--bogus"};
        QTest::newRow("exit-on without a field") << QStringList{"--exit-on", "app_open_ad_view"};
        QTest::newRow("screenshot-on without a field") << QStringList{"--screenshot-on", ""};
        QTest::newRow("exit-linger negative") << QStringList{"--exit-linger", "-1"};
        QTest::newRow("exit-linger text") << QStringList{"--exit-linger", "soon"};
        QTest::newRow("screenshot-linger negative") << QStringList{"--screenshot-linger", "-1"};
        // NaN passes every range test (each comparison with it is false).
        QTest::newRow("location nan") << QStringList{"--location", "nan,nan"};
        QTest::newRow("latitude nan") << QStringList{"--location", "nan,10"};
        QTest::newRow("longitude inf") << QStringList{"--location", "10,inf"};
        QTest::newRow("location -inf") << QStringList{"--location", "-inf,-inf"};
        QTest::newRow("heading nan") << QStringList{"--heading", "nan"};
        QTest::newRow("heading inf") << QStringList{"--heading", "inf"};
        QTest::newRow("heading -inf") << QStringList{"--heading", "-inf"};
        QTest::newRow("heading overflows") << QStringList{"--heading", "1e999"};
        QTest::newRow("after negative") << QStringList{"--after", "-1"};
        QTest::newRow("after nan") << QStringList{"--after", "nan"};
        QTest::newRow("exit-after inf") << QStringList{"--exit-after", "inf"};
        QTest::newRow("exit-after past the limit") << QStringList{"--exit-after", "9223372036854775808"};
        QTest::newRow("exit-after text") << QStringList{"--exit-after", "abc"};
        QTest::newRow("exit-linger past the limit") << QStringList{"--exit-linger", "1e19"};
    }
    void badValuesAreRefused()
    {
        QFETCH(QStringList, args);
        const QString option = args.first();
        args.prepend("zenvoro");
        const HostOptions o = HostOptions::parse(args);
        QVERIFY(!o.error.isEmpty());
        QVERIFY(!o.heading && !o.latitude && !o.longitude);
        if (option == QLatin1String("--location") || option == QLatin1String("--heading"))
            QVERIFY2(o.error.contains(option) && o.error.contains(QStringLiteral("finite")), qPrintable(o.error));
        // A time names the value and the range it takes.
        if (option.endsWith(QLatin1String("after")) || option.endsWith(QLatin1String("linger")))
            QVERIFY2(o.error == QStringLiteral("bad value for %1: %2 is not a whole number in 0..9223372036854775807").arg(option, args.last()),
                     qPrintable(o.error));
    }

    // The part of the tour that --set tour_steps= picks.
    void tourStepsPicked_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QList<int>>("picked");
        QTest::addColumn<bool>("refused");
        QTest::newRow("all") << "" << QList<int>{0, 1, 2, 3, 4} << false;
        QTest::newRow("one") << "c" << QList<int>{2} << false;
        QTest::newRow("range") << "b..d" << QList<int>{1, 2, 3} << false;
        QTest::newRow("from the first") << "..b" << QList<int>{0, 1} << false;
        QTest::newRow("to the last") << "d.." << QList<int>{3, 4} << false;
        QTest::newRow("in tour order, once each") << "d,a..b,b" << QList<int>{0, 1, 3} << false;
        QTest::newRow("unknown step") << "a,x" << QList<int>{} << true;
        QTest::newRow("range to an unknown step") << "a..x" << QList<int>{} << true;
    }
    void tourStepsPicked()
    {
        QFETCH(QString, setting);
        QFETCH(QList<int>, picked);
        QFETCH(bool, refused);
        QString error;
        QCOMPARE(zenvoro::host::pickTourSteps({"a", "b", "c", "d", "e"}, setting, &error), picked);
        QCOMPARE(!error.isEmpty(), refused);
    }

    // The conditions of --screenshot-on and --exit-on.
    void eventsLineConditions_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<bool>("matches");
        QTest::newRow("one field") << "name=app_open_ad_view" << true;
        QTest::newRow("two fields") << "type=event,name=app_open_ad_view" << true;
        QTest::newRow("a number as text") << "open_count=2" << true;
        QTest::newRow("other value") << "name=app_open_ad_fail" << false;
        QTest::newRow("one of two differs") << "type=lifecycle,name=app_open_ad_view" << false;
        QTest::newRow("missing field") << "state=resumed" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("inside params") << "name=app_open_ad_view,params.type=magnetic_interference" << true;
        QTest::newRow("inside params, other value") << "params.type=accuracy" << false;
        QTest::newRow("inside params, missing") << "params.seq=3" << false;
        QTest::newRow("inside a value that is no object") << "name.type=magnetic_interference" << false;
    }
    void eventsLineConditions()
    {
        QFETCH(QString, condition);
        QFETCH(bool, matches);
        const QJsonObject line{{"t", 6371}, {"type", "event"}, {"name", "app_open_ad_view"}, {"open_count", 2},
                               {"params", QJsonObject{{"type", "magnetic_interference"}}}};
        QCOMPARE(zenvoro::host::EventsLog::matches(line, condition), matches);
    }

    void everyExitConditionIsKept()
    {
        const HostOptions o = HostOptions::parse({"zenvoro", "--exit-on", "name=qibla_found", "--exit-on", "type=log,line=done"});
        QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
        QCOMPARE(o.exitOn, (QStringList{"name=qibla_found", "type=log,line=done"}));
        QCOMPARE(o.exitLingerMs, 0);
        QCOMPARE(HostOptions::parse({"zenvoro", "--exit-on", "name=qibla_found", "--exit-linger", "1500"}).exitLingerMs, 1500);
        QCOMPARE(HostOptions::parse({"zenvoro", "--screenshot-on", "name=qibla_found", "--screenshot-linger", "800"}).screenshotLingerMs, 800);
    }

    void goodNumbersAreTaken()
    {
        const HostOptions o = HostOptions::parse({"zenvoro", "--location", "-90,180", "--heading", "-725.5"});
        QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
        QCOMPARE(*o.latitude, -90.0);
        QCOMPARE(*o.longitude, 180.0);
        QCOMPARE(*o.heading, -725.5);
    }

    // A numeric simulation setting is a finite number or is named on the
    // console and read as not given.
    void numericSettings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<bool>("named");
        QTest::newRow("number") << "12.5" << true << false;
        QTest::newRow("not given") << "" << false << false;
        for (const char* bad : {"nan", "inf", "-inf", "1e999", "abc"})
            QTest::newRow(bad) << QString::fromLatin1(bad) << false << true;
    }
    void numericSettings()
    {
        QFETCH(QString, text);
        QFETCH(bool, taken);
        QFETCH(bool, named);
        zenvoro::testing::LogCapture logs;
        const HostOptions o = HostOptions::parse({"zenvoro", "--set", "ar_lumens=" + text});
        QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
        const std::optional<double> v = o.number(QStringLiteral("ar_lumens"), 0, 100);
        QCOMPARE(v.has_value(), taken);
        if (taken)
            QCOMPARE(*v, 12.5);
        QCOMPARE(logs.contains(QStringLiteral("ar_lumens=") + text + QStringLiteral(" is not a finite number")), named);
    }

    // Every number the host is given: a bad one (not finite, not a number,
    // below or above its range) is named on the console with the value and
    // the range it takes, and the host runs on; a good one is taken without a
    // word. One run a kind of value, every numeric setting in it.
    void everyNumericSettingIsChecked_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"good", "nan", "inf", "abc", "below", "above"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void everyNumericSettingIsChecked()
    {
        QFETCH(QString, kind);
        struct Setting {
            QString set;        // the --set text, %1 the number
            QString good, below, above;
            QStringList said;   // what the lines that ignore it say, %1 the number
            QString saidOfText; // one more, said only when it is no number at all
            // The text of kind "abc": a script time that starts with a letter
            // names an event, so there it is "1abc".
            QString text = QStringLiteral("abc");
        };
        const QString max = QString::number(std::numeric_limits<qint64>::max());
        const QString pastMax = QStringLiteral("9223372036854775808");
        const QString delayRange = QStringLiteral("a whole number in 0..") + max;
        const auto plain = [&](const QString& name, const QString& good, const QString& below, const QString& above,
                               const QString& range) {
            return Setting{name + QStringLiteral("=%1"), good, below, above,
                           {QStringLiteral("[Host] ") + name + QStringLiteral("=%1 is not ") + range + QStringLiteral("; ignored")}, {}};
        };
        const auto delay = [&](const QString& name) { return plain(name, QStringLiteral("20"), QStringLiteral("-1"), pastMax, delayRange); };
        const QString scriptTime = QStringLiteral("a time is MS or EVENT[#N][+MS], MS ") + delayRange;
        const QString later = QStringLiteral("900000"); // a script time after the run
        const QList<Setting> settings{
            delay("fix_delay"), delay("prompt_delay"), delay("consent_delay"), delay("ads_start_delay"),
            delay("map_reply_delay"), delay("settings_return_ms"), delay("ar_plane_ms"), delay("network_read_delay"),
            delay("tap_delay"),
            plain("compass_hz", "20", "0", "1001", "a whole number in 1..1000"),
            plain("camera_stride_pad", "16", "-1", "4097", "a whole number in 0..4096"),
            plain("page", "0", "-1", "5", "a whole number in 0..4"),
            plain("ar_lumens", "300", "-1", "100001", "a finite number in 0..100000"),
            plain("camera_shadow_deg", "45", "-361", "361", "a finite number in -360..360"),
            plain("map_min_rotatable_zoom", "4", "0.5", "20", "a finite number in 1..19"),
            {"backend=delay:%1", "20", "-1", pastMax, {"[Host] backend=delay:%1 is not delay:MS with MS " + delayRange}, {}},
            // A heading has no range: it is taken modulo 360.
            {"heading_script=10@%1,%1@20", "20", "-1", pastMax, {"heading_script: \"10@%1\" skipped"},
             "heading_script: \"%1@20\" skipped"},
            {"compass_error=%1", later, "-1", pastMax, {"compass_error: cannot read \"%1\"; " + scriptTime}, {}, "1abc"},
            {"lifecycle=pause@%1,pause@app_open_count#%1", later, "-1", pastMax,
             {"[Host] lifecycle script: cannot read \"pause@%1\"; " + scriptTime,
              "[Host] lifecycle script: cannot read \"pause@app_open_count#%1\"; " + scriptTime + " and N a whole number in 1..2147483647"},
             {}, "1abc"},
            {"tap=nothingNamedSo@%1", later, "-1", pastMax, {"[User] tap: cannot read \"nothingNamedSo@%1\"; " + scriptTime}, {}, "1abc"},
            {"permission_script=location:granted@%1", later, "-1", pastMax,
             {"[Host] permission_script: cannot read \"location:granted@%1\"; " + scriptTime}, {}, "1abc"},
            {"live_taps=retry@%1,card%1@900000", later, "-1", pastMax,
             {"[User] live_taps: cannot read \"retry@%1\"; " + scriptTime,
              "[User] live_taps: cannot read \"card%1@900000\"; a card is cardN, N a whole number in 1..2147483647"},
             {}, "1abc"},
            {"network_script=none@%1", later, "-1", pastMax, {"zenvoro: bad network_script step none@%1; a step is KIND@MS, MS " + delayRange}, {}},
            {"push_script=rotate@%1", later, "-1", pastMax,
             {"[Host] push script: cannot read \"rotate@%1\"; a step is MODE@MS:DATA, MS " + delayRange}, {}},
            {"ads_banner=fill+latency:%1", "20", "-1", pastMax, {"cannot read \"latency:%1\"; its number is " + delayRange}, {}},
            {"ads_interstitial=error:%1", "3", "-1", "2147483648",
             {"cannot read \"error:%1\"; its number is a whole number in 0..2147483647"}, {}},
            {"ads_app_open=fill+auto_dismiss:%1", "5", "-1", "1e16",
             {"cannot read \"auto_dismiss:%1\"; its number is a finite number in 0..1e+15"}, {}},
        };
        ZENVORO_HOST_CASE(host);
        QStringList args{"--exit-after", "60000", "--exit-on", "type=trace"};
        QStringList expected;
        for (const Setting& s : settings) {
            const QString v = kind == QLatin1String("good") ? s.good
                : kind == QLatin1String("below")            ? s.below
                : kind == QLatin1String("above")            ? s.above
                : kind == QLatin1String("abc")              ? s.text
                                                            : kind;
            args << "--set" << s.set.arg(v);
            for (const QString& said : s.said)
                expected << said.arg(v);
            if (!s.saidOfText.isEmpty() && !numbers::parseFinite(v))
                expected << s.saidOfText.arg(v);
        }
        const zenvoro::testing::HostRun run = host.run(args);
        QVERIFY2(run.ok(), run.failure().constData());
        for (const QString& said : std::as_const(expected)) {
            if (kind == QLatin1String("good"))
                QVERIFY2(!run.output.contains(said.toUtf8()), qPrintable(said));
            else
                QVERIFY2(run.output.contains(said.toUtf8()), qPrintable(said));
        }
    }

    // The host given numbers that are not finite or do not fit: it says which
    // settings it ignored and runs on (under the sanitizers: without undefined
    // behaviour); the longest delays never come due.
    void hostRunsOnWithBadNumbers()
    {
        ZENVORO_HOST_CASE(host);
        const QString endOfTime = QString::number(std::numeric_limits<qint64>::max());
        const QStringList settings{"map_min_rotatable_zoom=nan", "ar_lumens=inf", "camera_shadow_deg=-inf",
                                   "ads_interstitial=fill+auto_dismiss:1e300", "ads_banner=fill+latency:" + endOfTime,
                                   "remote_values={\"big\": 1e300}", "fix_delay=" + endOfTime};
        QStringList args{"--exit-after", endOfTime, "--exit-on", "type=trace"};
        for (const QString& s : settings)
            args << "--set" << s;
        const zenvoro::testing::HostRun run = host.run(args);
        QVERIFY2(run.ok(), run.failure().constData());
        for (const char* said : {"map_min_rotatable_zoom=nan is not a finite number", "ar_lumens=inf is not a finite number",
                                 "camera_shadow_deg=-inf is not a finite number", "cannot read \"auto_dismiss:1e300\"",
                                 "remote_values: big is not a whole number"})
            QVERIFY2(run.output.contains(said), said);
    }

    // Every delay at its longest at once: start-up stops waiting for the
    // services that never answer when its one bound for them all has passed
    // (the consent wait is cut short after the backend's), so the first page
    // comes instead of a placeholder held for the sum of their bounds: within
    // that bound of the start, with room for a slow start on a busy machine
    // (far less than the next wait that would add up behind it).
    void everyDelayAtItsLongestStillReachesTheFirstPage()
    {
        ZENVORO_HOST_CASE(host);
        const QString endOfTime = QString::number(std::numeric_limits<qint64>::max());
        QStringList args{"--exit-after", "60000", "--exit-on", "type=screen_view,screen_name=/locateme", "--set",
                         "backend=delay:" + endOfTime};
        for (const char* delay : {"fix_delay", "prompt_delay", "consent_delay", "ads_start_delay", "map_reply_delay",
                                  "settings_return_ms", "ar_plane_ms", "network_read_delay", "tap_delay"})
            args << "--set" << QString::fromLatin1(delay) + "=" + endOfTime;
        const zenvoro::testing::HostRun run = host.run(args);
        QVERIFY2(run.ok(), run.failure().constData());
        qint64 shownAt = -1;
        for (const QJsonObject& view : run.ofType("screen_view"))
            if (shownAt < 0 && view.value("screen_name").toString() == QLatin1String("/locateme"))
                shownAt = view.value("t").toInteger(); // the app's clock, from the process's start
        QVERIFY(shownAt >= 0);
        QVERIFY2(shownAt <= zenvoro::Services::kStartupWaitsMs + kSlowStartMarginMs,
                 qPrintable(QStringLiteral("the first page came %1 ms after the start").arg(shownAt)));
        QVERIFY(run.output.contains("start-up goes on without waiting longer for the consent information"));
        const QList<QJsonObject> consent = run.ofType("trace", "init_consent");
        QCOMPARE(consent.size(), 1);
        QVERIFY2(consent[0].value("duration_ms").toInteger() < 5000, qPrintable(QString::number(consent[0].value("duration_ms").toInteger())));
    }

    // Every setting given is checked against the table of settings, on the
    // command line and in a config file alike: a name it does not know, or a
    // value the setting does not take, is named in one line with what it
    // accepts and dropped, so the default holds; a good one is kept without
    // a word. A socket name is a name, never a path to a file elsewhere.
    void everySettingIsChecked_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("viaConfig");
        QTest::addColumn<QString>("said"); // empty: taken
        const QString socketRule = QStringLiteral("a plain name: not empty, without \"/\" or \"..\"");
        const QString flagValues = QStringLiteral("one of 1|0|true|false|on|off");
        const QList<QStringList> cases{
            {"nosuch", "1", "[Host] nosuch is no setting; ignored (the settings: "},
            {"dark", "2", "[Host] dark=2 is not " + flagValues + "; ignored"},
            {"magnet", "bogus", "[Host] magnet=bogus is not one of quiet|magnet|strong_magnet|drift; ignored"},
            {"camera", "bogus", "[Host] camera=bogus is not one of auto|synthetic|real|back|front|none|fail; ignored"},
            {"network", "bogus",
             "[Host] network=bogus is not a list of wifi|mobile|ethernet|vpn|bluetooth|other|none joined by \"+\"; ignored"},
            {"consent", "bogus", "[Host] consent=bogus is not one of obtained|required|not_required|error|hang|show_error; ignored"},
            {"location_prompt", "deny,maybe", "[Host] location_prompt=deny,maybe is not a list of "},
            {"compass_hz", "0", "[Host] compass_hz=0 is not a whole number in 1..1000; ignored"},
            {"watch_socket", "/tmp/zw-file", "[Host] watch_socket=/tmp/zw-file is not " + socketRule + "; ignored"},
            {"watch_socket", "../zw-file", "[Host] watch_socket=../zw-file is not " + socketRule + "; ignored"},
            {"watch_socket", "zw..file", "[Host] watch_socket=zw..file is not " + socketRule + "; ignored"},
            {"watch_socket", "", "[Host] watch_socket= is not " + socketRule + "; ignored"},
            {"watch_socket", "zw-own-1", ""},
            {"dark", "true", ""},
            {"magnet", "drift", ""},
            {"network", "wifi+mobile", ""},
            {"location_prompt", "deny,allow", ""},
            {"backend", "delay:2000", ""},
            {"consent_answer", "purposes:101", ""},
            {"camera_shadow_deg", "sun", ""},
            {"heading_script", "10@20", ""},
        };
        for (const QStringList& c : cases)
            for (const bool viaConfig : {false, true})
                QTest::addRow("%s=%s %s", qPrintable(c[0]), qPrintable(c[1]), viaConfig ? "in a config file" : "on the command line")
                    << c[0] << c[1] << viaConfig << c[2];
    }
    void everySettingIsChecked()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(bool, viaConfig);
        QFETCH(QString, said);
        QTemporaryDir dir;
        QStringList args{"zenvoro"};
        if (viaConfig) {
            QFile f(dir.filePath("host.json"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QJsonDocument(QJsonObject{{name, value}}).toJson());
            f.close();
            args << "--config" << f.fileName();
        } else {
            args << "--set" << name + "=" + value;
        }
        HostOptions o = HostOptions::parse(args);
        QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
        zenvoro::testing::LogCapture logs;
        o.checkSettings();
        if (said.isEmpty()) {
            QCOMPARE(o.value(name), value);
            QVERIFY2(logs.lines.isEmpty(), qPrintable(logs.lines.join('\n')));
        } else {
            QCOMPARE(o.value(name), QString());
            QCOMPARE(logs.lines.size(), 1);
            QVERIFY2(logs.lines.first().startsWith(said), qPrintable(logs.lines.first()));
        }
    }

    // What --help lists is the table the check uses: every setting with
    // what it accepts.
    void helpListsEverySetting()
    {
        const QString usage = HostOptions::usage();
        for (const zenvoro::host::HostSetting& s : zenvoro::host::hostSettings())
            QVERIFY2(usage.contains(QStringLiteral("  ") + s.name + QStringLiteral(": ") + s.accepted()), qPrintable(s.name));
    }

    // The host given a socket "name" that is the path of a person's file, a
    // name that climbs out of its directory and settings it does not take:
    // it names each, runs on, and the file is as it was.
    void aRunNamesWhatItRefusesAndLeavesFilesAlone()
    {
        ZENVORO_HOST_CASE(host);
        const QString file = host.filePath("f");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("data\n");
        f.close();
        QFile config(host.filePath("host.json"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(R"({"magnet": "bogus"})");
        config.close();
        const zenvoro::testing::HostRun run = host.run({"--exit-after", "4000", "--config", config.fileName(), "--set",
                                                        "watch_socket=" + file, "--set", "nosuch=1", "--set", "dark=2", "--set",
                                                        "camera=bogus", "--set", "network=bogus"});
        QVERIFY2(run.ok(), run.failure().constData());
        for (const QString& said : {"[Host] watch_socket=" + file + " is not a plain name", QStringLiteral("[Host] nosuch is no setting"),
                                    QStringLiteral("[Host] dark=2 is not one of"), QStringLiteral("[Host] camera=bogus is not one of"),
                                    QStringLiteral("[Host] network=bogus is not a list of"), QStringLiteral("[Host] magnet=bogus is not one of")})
            QVERIFY2(run.output.contains(said.toUtf8()), qPrintable(said));
        const QFileInfo after(file);
        QVERIFY(after.exists() && after.isFile() && !after.isSymLink());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("data\n"));
    }

    // A number too large for a double is no setting: refused, saying why.
    void infiniteNumberInConfigIsRefused()
    {
        HostOptions o;
        o.configFile = QStringLiteral("host.json");
        o.loadConfig(R"({"consent_delay": 1e400})");
        QVERIFY2(o.error.contains(QStringLiteral("host.json")) && o.error.contains(QStringLiteral("number")), qPrintable(o.error));
        QVERIFY(o.extra.isEmpty());
    }

    // A config of many settings is read in one pass (each one looked up by
    // name), so 200 000 of them load at once instead of never.
    void manySettingsLoad()
    {
        QByteArray json = "{";
        const int n = 200000;
        for (int i = 0; i < n; ++i)
            json += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\": \"v" + QByteArray::number(i) + "\"";
        json += "}";
        HostOptions o = HostOptions::parse({"zenvoro", "--set", "k7=given"});
        o.loadConfig(json);
        QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
        QCOMPARE(o.extra.size(), n);
        QCOMPARE(o.value("k7"), QString("given"));
        QCOMPARE(o.value("k199999"), QString("v199999"));
        QCOMPARE(o.value("k100000"), QString("v100000"));
    }

    void configFileFillsSettingsThatTheCommandLineDidNotGive()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("host.json");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"consent": "error", "backend": "delay:2000", "page": 1, "dark": true})");
        f.close();
        const HostOptions o = HostOptions::parse({"zenvoro", "--set", "consent=obtained", "--config", path});
        QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
        QCOMPARE(o.value("consent"), QString("obtained"));
        QCOMPARE(o.value("backend"), QString("delay:2000"));
        QCOMPARE(o.value("page"), QString("1"));
        QVERIFY(o.flag("dark"));
    }

    // Numbers in the config file read as they do on the command line: whole
    // ones exactly, up to the longest delay.
    void configNumbersReadAsGiven()
    {
        HostOptions o;
        o.loadConfig(R"({"fix_delay": 9223372036854775807, "compass_hz": 20, "ar_lumens": 12.5, "tap_delay": -1})");
        QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
        zenvoro::testing::LogCapture logs;
        QCOMPARE(o.whole("fix_delay", 0, std::numeric_limits<qint64>::max()), std::numeric_limits<qint64>::max());
        QCOMPARE(o.whole("compass_hz", 1, 1000), 20);
        QCOMPARE(o.number("ar_lumens", 0, 100000), 12.5);
        QCOMPARE(o.whole("tap_delay", 0, std::numeric_limits<qint64>::max()), std::nullopt);
        QVERIFY(logs.contains("tap_delay=-1 is not a whole number in 0..9223372036854775807; ignored"));
    }

    void unreadableOrMalformedConfigIsAnError()
    {
        QTemporaryDir dir;
        QVERIFY(!HostOptions::parse({"zenvoro", "--config", dir.filePath("missing.json")}).error.isEmpty());
        const QString path = dir.filePath("bad.json");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[1, 2]");
        f.close();
        QVERIFY(!HostOptions::parse({"zenvoro", "--config", path}).error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestHostOptions)
#include "tst_host_options.moc"
