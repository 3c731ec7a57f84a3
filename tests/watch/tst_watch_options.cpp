// The watch program's command line: numbers are finite and in range, or the
// program refuses to start with a message that names the option.
#include "watch/platform/watch_options.h"

#include <QTest>
#include <limits>

using zenvoro::watch::WatchOptions;

// Hands argument lists to WatchOptions::parse and checks the struct it returns: either the error
// is empty and the fields hold the given values, or the error says why and the refused fields stay
// as they were by default. Qt Test runs each slot once for every row its _data twin adds. Each row
// parses a list of its own, so the rows need no order.
class TestWatchOptions : public QObject {
    Q_OBJECT
private slots:
    // In each row the option comes first, because the test takes the name it expects in the error
    // from there.
    void nonFiniteNumbersAreRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("location nan") << QStringList{"--location", "nan,nan"};
        QTest::newRow("longitude inf") << QStringList{"--location", "41,inf"};
        // 91 is finite but past the 90 degrees a latitude can have; the error must use the word
        // "finite" here too.
        QTest::newRow("latitude out of range") << QStringList{"--location", "91,10"};
        QTest::newRow("heading nan") << QStringList{"--heading", "nan"};
        QTest::newRow("heading inf") << QStringList{"--heading", "inf"};
        QTest::newRow("heading -inf") << QStringList{"--heading", "-inf"};
        QTest::newRow("heading text") << QStringList{"--heading", "east"};
    }
    void nonFiniteNumbersAreRefused()
    {
        QFETCH(QStringList, args);
        const QString option = args.first();
        // Only now, after the option's name was read from the front, does the program's name take
        // the first place.
        args.prepend("zenvoro-watch");
        const WatchOptions o = WatchOptions::parse(args);
        QVERIFY2(o.error.contains(option) && o.error.contains(QStringLiteral("finite")), qPrintable(o.error));
        // A location is taken as a pair or not at all: with "41,inf" the good latitude 41 must not
        // be kept either.
        QVERIFY(!o.heading && !o.latitude && !o.longitude);
    }

    // A time in ms is a whole number from 0 to the 64-bit limit ("never");
    // anything else is refused naming the value and that range.
    void badTimesAreRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("after nan") << QStringList{"--after", "nan"};
        QTest::newRow("after inf") << QStringList{"--after", "inf"};
        QTest::newRow("after text") << QStringList{"--after", "abc"};
        // The leading dash must not make this an option: the expected error quotes -1 as the
        // value.
        QTest::newRow("after negative") << QStringList{"--after", "-1"};
        QTest::newRow("after a fraction") << QStringList{"--after", "1.5"};
        QTest::newRow("exit-after nan") << QStringList{"--exit-after", "nan"};
        QTest::newRow("exit-after -inf") << QStringList{"--exit-after", "-inf"};
        QTest::newRow("exit-after text") << QStringList{"--exit-after", "abc"};
        QTest::newRow("exit-after negative") << QStringList{"--exit-after", "-1"};
        // This is 2^63, one past the largest qint64. A double can't tell the two apart, as 2^63 -
        // 1 rounds up to 2^63.
        QTest::newRow("exit-after past the limit") << QStringList{"--exit-after", "9223372036854775808"};
        QTest::newRow("exit-after 1e300") << QStringList{"--exit-after", "1e300"};
    }
    void badTimesAreRefused()
    {
        QFETCH(QStringList, args);
        const QString option = args.first();
        args.prepend("zenvoro-watch");
        const WatchOptions o = WatchOptions::parse(args);
        // The value is quoted as it was typed, so 1e300 is not written out in digits.
        QCOMPARE(o.error, QStringLiteral("bad value for %1: %2 is not a whole number in 0..9223372036854775807")
                              .arg(option, args.last()));
        QVERIFY(!o.exitAfterMs);
        QCOMPARE(o.screenshotAfterMs, qint64(3000));
    }

    void goodTimesAreTaken()
    {
        const WatchOptions o = WatchOptions::parse(
            {"zenvoro-watch", "--after", "0", "--exit-after", "9223372036854775807"});
        QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
        QCOMPARE(o.screenshotAfterMs, qint64(0));
        // The limit must arrive exact, to the last digit.
        QCOMPARE(*o.exitAfterMs, std::numeric_limits<qint64>::max());
        // What counts is the number, not its spelling: 1.5e3 is the whole number 1500, while 1.5
        // is refused.
        QCOMPARE(WatchOptions::parse({"zenvoro-watch", "--after", "1.5e3"}).screenshotAfterMs, qint64(1500));
    }

    void goodValuesAreTaken()
    {
        const WatchOptions o = WatchOptions::parse({"zenvoro-watch", "--location", "21.4225,39.8262", "--heading", "359.5"});
        QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
        QCOMPARE(*o.latitude, 21.4225);
        QCOMPARE(*o.heading, 359.5);
    }

    // A socket name is a name in the private runtime directory: one that
    // could reach a file elsewhere is refused, saying the rule.
    void socketNameIsANameNotAPath_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("taken");
        QTest::newRow("plain") << "zw-1" << true;
        QTest::newRow("dots inside a name") << "zw.1" << true;
        QTest::newRow("up and over") << "../elsewhere" << false;
        QTest::newRow("absolute path") << "/tmp/f" << false;
        QTest::newRow("parent") << ".." << false;
        QTest::newRow("dots without a slash") << "a..b" << false;
        // A lone dot has no slash and no double dot and isn't empty, yet it must be refused with
        // the same message.
        QTest::newRow("this directory") << "." << false;
        QTest::newRow("empty") << "" << false;
    }
    void socketNameIsANameNotAPath()
    {
        QFETCH(QString, name);
        QFETCH(bool, taken);
        const WatchOptions o = WatchOptions::parse({"zenvoro-watch", "--socket", name});
        QCOMPARE(o.error.isEmpty(), taken);
        if (!taken)
            QVERIFY2(o.error.contains(QStringLiteral("not empty, without \"/\" or \"..\"")), qPrintable(o.error));
    }
};

QTEST_GUILESS_MAIN(TestWatchOptions)
#include "tst_watch_options.moc"
