/*
 * Checks currency lookup by region code and the packing of country codes into one value. The
 * lookup is table-driven: Qt Test runs the `_data` slot first, then calls the slot of the same
 * name once per row. The remaining slots compare item addresses and read packed codes back. No
 * state is carried from one slot to the next.
 */
#include "lib/utils/currency/country_data.h"
#include "lib/utils/currency/currency_helper.h"

#include <QTest>

using namespace zenvoro;

class TestCurrencyHelper : public QObject {
    Q_OBJECT
private slots:
    void firstCurrencyOfTheRow_data()
    {
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("code");
        QTest::newRow("TR") << "TR" << "TRY";
        QTest::newRow("US") << "US" << "USD";
        QTest::newRow("DE") << "DE" << "EUR";
        QTest::newRow("LY") << "LY" << "LYD";
        QTest::newRow("LS") << "LS" << "LSL";
        // Where a region has several currencies, the first one listed decides, so HT gives USD.
        QTest::newRow("HT first is USD") << "HT" << "USD";
        QTest::newRow("SX first is EUR") << "SX" << "EUR";
        QTest::newRow("SG") << "SG" << "BND";
        QTest::newRow("CW") << "CW" << "EUR";
        QTest::newRow("BI") << "BI" << "BIF";
        QTest::newRow("CU") << "CU" << "CUC";
        QTest::newRow("first row") << "AF" << "AFN";
        QTest::newRow("XOF") << "SN" << "XOF";
        QTest::newRow("SA not listed") << "SA" << "USD";
        QTest::newRow("PK not listed") << "PK" << "USD";
        QTest::newRow("ES not listed") << "ES" << "USD";
        QTest::newRow("MY not listed") << "MY" << "USD";
        // Matching is case-sensitive: "TR" gives TRY, but "tr" matches nothing and falls back to
        // USD, as unlisted and empty input do.
        QTest::newRow("lower case") << "tr" << "USD";
        QTest::newRow("no region") << "dollar" << "USD";
        QTest::newRow("empty") << "" << "USD";
    }
    void firstCurrencyOfTheRow()
    {
        QFETCH(QString, region);
        QFETCH(QString, code);
        QCOMPARE(CurrencyHelper::parse(region).currencyItem().code, code);
    }

    void itemsAreSharedPerCurrency()
    {
        // Compares addresses, not values: a lookup must return the very object that euro()
        // returns, and an unknown region the one from usDollar().
        QCOMPARE(&CurrencyHelper::parse("FR").currencyItem(), &CurrencyHelper::euro());
        QCOMPARE(&CurrencyHelper::parse("ZZ").currencyItem(), &CurrencyHelper::usDollar());
    }

    void countryCodesPackAndUnpack()
    {
        const CountryData tr(CountryData::pack("TR", "TUR", 792));
        QCOMPARE(tr.alpha2(), QStringLiteral("TR"));
        QCOMPARE(tr.alpha3(), QStringLiteral("TUR"));
        QCOMPARE(tr.numeric(), 792);
        QCOMPARE(tr.toString(), QStringLiteral("CountryCode.TR"));
        QVERIFY(tr == CountryData(CountryData::pack("TR", "TUR", 792)));
        // The numeric part alone is enough to make two values unequal.
        QVERIFY(tr != CountryData(CountryData::pack("TR", "TUR", 793)));
        // The text form uses the first part present: alpha-2, then alpha-3, then the number padded
        // to three digits, so 4 becomes "004". Zero has none of them and gives the unknown text.
        QCOMPARE(CountryData(CountryData::pack(nullptr, "TUR", 792)).toString(), QStringLiteral("CountryCode.TUR"));
        QCOMPARE(CountryData(CountryData::pack(nullptr, nullptr, 4)).toString(), QStringLiteral("CountryCode.004"));
        QCOMPARE(CountryData(0).toString(), QStringLiteral("Country.UNKNOWN"));
        QCOMPARE(CountryData(0).alpha2(), QString());
    }
};

QTEST_GUILESS_MAIN(TestCurrencyHelper)
#include "tst_currency_helper.moc"
