// The checked conversions every number from outside goes through: a value
// that is not finite or does not fit is refused, never converted (a double
// out of an integer's range converts to anything, and the sanitizer halts).
#include "runtime/numbers.h"

#include <QTest>
#include <limits>

using namespace zenvoro;

namespace {
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
} // namespace

class TestNumbers : public QObject {
    Q_OBJECT
private slots:
    // A double as an integer: truncated towards zero when it fits; with
    // whole: only when it is a whole number.
    void doublesToIntegers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<qint64>("truncated");
        QTest::addColumn<bool>("whole");
        QTest::newRow("zero") << 0.0 << true << qint64(0) << true;
        QTest::newRow("-3") << -3.0 << true << qint64(-3) << true;
        QTest::newRow("2.5") << 2.5 << true << qint64(2) << false;
        QTest::newRow("-2.5") << -2.5 << true << qint64(-2) << false;
        QTest::newRow("2^62") << 4611686018427387904.0 << true << (qint64(1) << 62) << true;
        QTest::newRow("-2^63") << -9223372036854775808.0 << true << kMin << true;
        QTest::newRow("2^63") << 9223372036854775808.0 << false << qint64(0) << false;
        QTest::newRow("1e300") << 1e300 << false << qint64(0) << false;
        QTest::newRow("-1e300") << -1e300 << false << qint64(0) << false;
        QTest::newRow("nan") << qQNaN() << false << qint64(0) << false;
        QTest::newRow("inf") << qInf() << false << qint64(0) << false;
        QTest::newRow("-inf") << -qInf() << false << qint64(0) << false;
    }
    void doublesToIntegers()
    {
        QFETCH(double, value);
        QFETCH(bool, fits);
        QFETCH(qint64, truncated);
        QFETCH(bool, whole);
        QCOMPARE(numbers::toInt64(value).has_value(), fits);
        if (fits)
            QCOMPARE(*numbers::toInt64(value), truncated);
        QCOMPARE(numbers::wholeInt64(value).has_value(), whole);
        if (whole)
            QCOMPARE(*numbers::wholeInt64(value), truncated);
        // The CBOR reading takes a double as the plain one does.
        QCOMPARE(numbers::toInt64(QCborValue(value)), numbers::toInt64(value));
    }

    void cborValuesToIntegers()
    {
        QCOMPARE(numbers::toInt64(QCborValue(kMax)), kMax);
        QCOMPARE(numbers::toInt64(QCborValue(kMin)), kMin);
        QCOMPARE(numbers::toInt64(QCborValue(QStringLiteral("7"))), std::nullopt);
        QCOMPARE(numbers::toInt64(QCborValue(true)), std::nullopt);
        QCOMPARE(numbers::toInt64(QCborValue()), std::nullopt);
    }

    // A number text inside a range: whole, or any finite number; the limits
    // themselves are inside, and plain digits are read exactly up to 2^63 - 1.
    void textsInRanges_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("whole");   // in 0..2^63-1
        QTest::addColumn<std::optional<double>>("number"); // in -1..1000
        QTest::newRow("small") << "12" << std::optional<qint64>(12) << std::optional<double>(12);
        QTest::newRow("spaces") << " 7 " << std::optional<qint64>(7) << std::optional<double>(7);
        QTest::newRow("exponent") << "1.5e3" << std::optional<qint64>(1500) << std::optional<double>();
        QTest::newRow("fraction") << "2.5" << std::optional<qint64>() << std::optional<double>(2.5);
        QTest::newRow("lower limits") << "-1" << std::optional<qint64>() << std::optional<double>(-1);
        QTest::newRow("zero") << "0" << std::optional<qint64>(0) << std::optional<double>(0);
        QTest::newRow("2^63 - 1") << "9223372036854775807" << std::optional<qint64>(kMax) << std::optional<double>();
        QTest::newRow("2^63") << "9223372036854775808" << std::optional<qint64>() << std::optional<double>();
        QTest::newRow("above") << "1000.5" << std::optional<qint64>() << std::optional<double>();
        for (const char* bad : {"nan", "inf", "-inf", "1e999", "abc", "", "12abc"})
            QTest::newRow(bad) << QString::fromLatin1(bad) << std::optional<qint64>() << std::optional<double>();
    }
    void textsInRanges()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, whole);
        QFETCH(std::optional<double>, number);
        QCOMPARE(numbers::parseWhole(text, 0, kMax), whole);
        QCOMPARE(numbers::parseInRange(text, -1, 1000), number);
    }

    // A deadline is now plus a delay: held at the limits, never wrapped.
    void sumsAreHeldAtTheLimits_data()
    {
        QTest::addColumn<qint64>("a");
        QTest::addColumn<qint64>("b");
        QTest::addColumn<qint64>("sum");
        QTest::newRow("small") << qint64(5) << qint64(7) << qint64(12);
        QTest::newRow("to the limit") << qint64(1) << kMax - 1 << kMax;
        QTest::newRow("past the limit") << qint64(1) << kMax << kMax;
        QTest::newRow("both large") << kMax << kMax << kMax;
        QTest::newRow("below the limit") << qint64(-1) << kMin << kMin;
        QTest::newRow("opposite signs") << kMax << kMin << qint64(-1);
    }
    void sumsAreHeldAtTheLimits()
    {
        QFETCH(qint64, a);
        QFETCH(qint64, b);
        QFETCH(qint64, sum);
        QCOMPARE(numbers::addSaturating(a, b), sum);
    }
};

QTEST_GUILESS_MAIN(TestNumbers)
#include "tst_numbers.moc"
