/*
 * Wraps a pointer to a shared currency record, which makes a CurrencyHelper cheap to copy and pass
 * by value. Code outside the class obtains one from parse(), since the constructor that takes an
 * item is private; the two accessors then read through the stored pointer. The static functions
 * hand out the records directly and need no helper. Both the pointer and the references are to
 * const items, so users of this interface can read a currency but not alter it for others.
 */
#pragma once
// The currency of a country for analytics: the ISO 4217 code of the first
// currency listed for a two-letter region code, "USD" for anything else.
#include <QString>

namespace zenvoro {

struct CurrencyItem {
    QString code; // ISO 4217 alphabetic code
};

class CurrencyHelper {
public:
    // The first currency of the row whose alpha-2 code equals regionCode
    // exactly (case-sensitive); usDollar() otherwise. Never fails.
    static CurrencyHelper parse(const QString& regionCode);

    // The reference is to the shared item, not to the helper, so it does not dangle when a
    // temporary helper from parse() is destroyed; it is good for as long as the item itself lives.
    const CurrencyItem& currencyItem() const { return *_item; }
    // Returns a QString by value; Qt shares the text implicitly, so this costs a reference count
    // rather than a copy of the characters.
    QString code() const { return _item->code; }

    // One shared item per currency.
    static const CurrencyItem& unitedArabEmiratesDirham();
    // The declarations follow the alphabetical order of the ISO codes, not of the function names:
    // AED, AFN, ALL, AMD here, and later CHF, CLP, CNY for the Swiss, Chilean and Chinese
    // currencies. Keep that order when adding one.
    static const CurrencyItem& afghani();
    static const CurrencyItem& lek();
    static const CurrencyItem& armenianDram();
    static const CurrencyItem& netherlandsAntilleanGuilder();
    static const CurrencyItem& kwanza();
    static const CurrencyItem& argentinePeso();
    static const CurrencyItem& australianDollar();
    static const CurrencyItem& arubanFlorin();
    static const CurrencyItem& azerbaijaniManat();
    static const CurrencyItem& bosniaHerzegovinaConvertibleMark();
    static const CurrencyItem& barbadosDollar();
    static const CurrencyItem& bangladeshiTaka();
    static const CurrencyItem& bulgarianLev();
    static const CurrencyItem& bahrainiDinar();
    static const CurrencyItem& burundianFranc();
    static const CurrencyItem& bermudianDollar();
    static const CurrencyItem& bruneiDollar();
    static const CurrencyItem& bolivianBoliviano();
    static const CurrencyItem& brazilianReal();
    static const CurrencyItem& bahamianDollar();
    static const CurrencyItem& bhutaneseNgultrum();
    static const CurrencyItem& botswanaPula();
    static const CurrencyItem& belarusianRuble();
    static const CurrencyItem& belizeDollar();
    static const CurrencyItem& canadianDollar();
    static const CurrencyItem& congoleseFranc();
    static const CurrencyItem& swissFranc();
    static const CurrencyItem& chileanPeso();
    static const CurrencyItem& chineseYuan();
    static const CurrencyItem& colombianPeso();
    static const CurrencyItem& costaRicanColon();
    // ISO 4217 gives the convertible peso (CUC) and the ordinary peso (CUP) separate codes, hence
    // two accessors for one country.
    static const CurrencyItem& cubanConvertiblePeso();
    static const CurrencyItem& cubanPeso();
    static const CurrencyItem& czechKoruna();
    static const CurrencyItem& djiboutianFranc();
    static const CurrencyItem& danishKrone();
    static const CurrencyItem& dominicanPeso();
    static const CurrencyItem& algerianDinar();
    static const CurrencyItem& egyptianPound();
    static const CurrencyItem& eritreanNakfa();
    static const CurrencyItem& ethiopianBirr();
    // Several countries use this currency, so a region cannot be recovered from an item or its
    // code.
    static const CurrencyItem& euro();
    static const CurrencyItem& fijiDollar();
    static const CurrencyItem& falklandIslandsPound();
    static const CurrencyItem& poundSterling();
    static const CurrencyItem& georgianLari();
    static const CurrencyItem& ghanaianCedi();
    static const CurrencyItem& gibraltarPound();
    static const CurrencyItem& gambianDalasi();
    static const CurrencyItem& guineanFranc();
    static const CurrencyItem& guatemalanQuetzal();
    static const CurrencyItem& guyaneseDollar();
    static const CurrencyItem& hongKongDollar();
    static const CurrencyItem& honduranLempira();
    static const CurrencyItem& croatianKuna();
    static const CurrencyItem& haitianGourde();
    static const CurrencyItem& hungarianForint();
    static const CurrencyItem& indonesianRupiah();
    static const CurrencyItem& israeliNewShekel();
    static const CurrencyItem& indianRupee();
    static const CurrencyItem& iraqiDinar();
    static const CurrencyItem& iranianRial();
    static const CurrencyItem& icelandicKrona();
    static const CurrencyItem& jamaicanDollar();
    static const CurrencyItem& jordanianDinar();
    static const CurrencyItem& japaneseYen();
    static const CurrencyItem& kenyanShilling();
    static const CurrencyItem& kyrgyzstaniSom();
    static const CurrencyItem& cambodianRiel();
    static const CurrencyItem& comoroFranc();
    static const CurrencyItem& northKoreanWon();
    static const CurrencyItem& southKoreanWon();
    static const CurrencyItem& kuwaitiDinar();
    static const CurrencyItem& caymanIslandsDollar();
    static const CurrencyItem& kazakhstaniTenge();
    static const CurrencyItem& laoKip();
    static const CurrencyItem& lebanesePound();
    static const CurrencyItem& sriLankanRupee();
    static const CurrencyItem& liberianDollar();
    static const CurrencyItem& lesothoLoti();
    static const CurrencyItem& libyanDinar();
    static const CurrencyItem& polishZloty();
    static const CurrencyItem& russianRuble();
    static const CurrencyItem& turkishLiras();
    // Also the fallback of parse(), so a result of USD does not prove that the region was
    // recognised.
    static const CurrencyItem& usDollar();
    static const CurrencyItem& eastCaribbeanDollar();
    static const CurrencyItem& westAfricanCFAFranc();

private:
    // Stores the address as given, without a null check, while both accessors dereference it; pass
    // a valid item.
    explicit CurrencyHelper(const CurrencyItem* item) : _item(item) {}
    // Not owned: the item must outlive the helper and its copies, which all point at the same
    // record.
    const CurrencyItem* _item;
};

} // namespace zenvoro
