/*
 * Turns a two-letter region code into a currency by scanning one compile-time table. Each row
 * pairs a packed country number with pointers to accessor functions, and an accessor builds its
 * currency item the first time it is called. parse packs the incoming text the same way, compares
 * only the alpha-2 bits, calls the first accessor of the matching row and wraps the address of the
 * item it returns. Text that matches no row ends at the US dollar. The table is never changed and
 * the items are shared constants, so no set-up call is needed before a lookup.
 */
#include "lib/utils/currency/currency_helper.h"
#include "lib/utils/currency/country_data.h"

namespace zenvoro {

namespace {
using H = CurrencyHelper;
using ItemFn = const CurrencyItem& (*)();

// Country to currencies, in lookup order. Plain constant data: the rows are
// laid down by the compiler, nothing is built at run time.
struct Row {
    // Kept as the bare integer so that parse can shift and compare it directly. The two letters
    // reach up to bit 34, so a 32-bit type would cut off the first one.
    qint64 country; // CountryData::pack
    // Function addresses are constant expressions while a built QString is not, so storing
    // accessors instead of items is what lets the table be constexpr. Places left out of a row's
    // braces are filled with null by the language. parse reads only index 0: Haiti's row lists the
    // US dollar and then the gourde, so "HT" gives USD.
    ItemFn currencies[2]; // the first is the country's; unused places are null
};

// The scan stops at the first match, so if two rows shared an alpha-2 code the later one would
// never be reached. A new row needs two capital letters as its alpha-2 code: a lower-case or
// missing one would pack to 0, the same key that malformed input produces, and would then catch
// that input before the US dollar fallback. A region without a row gets the fallback too. Adding a
// currency takes an accessor defined below and declared in the class, then its address in the row.
constexpr Row kRows[] = {
    {CountryData::pack("AF", "AFG", 4), {&H::afghani}}, // Afghanistan
    {CountryData::pack("AL", "ALB", 8), {&H::lek}}, // Albania
    {CountryData::pack("DZ", "DZA", 12), {&H::algerianDinar}}, // Algeria
    {CountryData::pack("US", "USA", 840), {&H::usDollar}}, // United States
    {CountryData::pack("AS", "ASM", 16), {&H::usDollar}}, // American Samoa
    {CountryData::pack("BQ", "BES", 535), {&H::usDollar}}, // Bonaire, Sint Eustatius and Saba
    {CountryData::pack("IO", "IOT", 86), {&H::usDollar}}, // British Indian Ocean Territory
    {CountryData::pack("EC", "ECU", 218), {&H::usDollar}}, // Ecuador
    {CountryData::pack("SV", "SLV", 222), {&H::usDollar}}, // El Salvador
    {CountryData::pack("GU", "GUM", 316), {&H::usDollar}}, // Guam
    {CountryData::pack("HT", "HTI", 332), {&H::usDollar, &H::haitianGourde}}, // Haiti
    {CountryData::pack("VI", "VIR", 850), {&H::usDollar}}, // Virgin Islands, U.S.
    {CountryData::pack("MH", "MHL", 584), {&H::usDollar}}, // Marshall Islands
    {CountryData::pack("FM", "FSM", 583), {&H::usDollar}}, // Micronesia, Federated States of
    {CountryData::pack("MP", "MNP", 580), {&H::usDollar}}, // Northern Mariana Islands
    {CountryData::pack("PW", "PLW", 585), {&H::usDollar}}, // Palau
    {CountryData::pack("PR", "PRI", 630), {&H::usDollar}}, // Puerto Rico
    {CountryData::pack("TL", "TLS", 626), {&H::usDollar}}, // Timor-Leste
    {CountryData::pack("TC", "TCA", 796), {&H::usDollar}}, // Turks and Caicos Islands
    {CountryData::pack("AD", "AND", 20), {&H::euro}}, // Andorra
    {CountryData::pack("BE", "BEL", 56), {&H::euro}}, // Belgium
    {CountryData::pack("CY", "CYP", 196), {&H::euro}}, // Cyprus
    {CountryData::pack("DE", "DEU", 276), {&H::euro}}, // Germany
    {CountryData::pack("EE", "EST", 233), {&H::euro}}, // Estonia
    {CountryData::pack("FI", "FIN", 246), {&H::euro}}, // Finland
    {CountryData::pack("FR", "FRA", 250), {&H::euro}}, // France
    {CountryData::pack("TF", "ATF", 260), {&H::euro}}, // French Southern Territories
    {CountryData::pack("GR", "GRC", 300), {&H::euro}}, // Greece
    {CountryData::pack("GP", "GLP", 312), {&H::euro}}, // Guadeloupe
    {CountryData::pack("IE", "IRL", 372), {&H::euro}}, // Ireland
    {CountryData::pack("IT", "ITA", 380), {&H::euro}}, // Italy
    {CountryData::pack("LV", "LVA", 428), {&H::euro}}, // Latvia
    {CountryData::pack("LT", "LTU", 440), {&H::euro}}, // Lithuania
    {CountryData::pack("LU", "LUX", 442), {&H::euro}}, // Luxembourg
    {CountryData::pack("MT", "MLT", 470), {&H::euro}}, // Malta
    {CountryData::pack("MQ", "MTQ", 474), {&H::euro}}, // Martinique
    {CountryData::pack("YT", "MYT", 175), {&H::euro}}, // Mayotte
    {CountryData::pack("MC", "MCO", 492), {&H::euro}}, // Monaco
    {CountryData::pack("ME", "MNE", 499), {&H::euro}}, // Montenegro
    {CountryData::pack("NL", "NLD", 528), {&H::euro}}, // Netherlands
    {CountryData::pack("AT", "AUT", 40), {&H::euro}}, // Austria
    {CountryData::pack("PT", "PRT", 620), {&H::euro}}, // Portugal
    {CountryData::pack("RE", "REU", 638), {&H::euro}}, // Réunion
    {CountryData::pack("PM", "SPM", 666), {&H::euro}}, // Saint Pierre and Miquelon
    {CountryData::pack("SM", "SMR", 674), {&H::euro}}, // San Marino
    {CountryData::pack("BL", "BLM", 652), {&H::euro}}, // Saint Barthélemy
    {CountryData::pack("SX", "SXM", 534), {&H::euro, &H::netherlandsAntilleanGuilder}}, // Sint Maarten (Dutch part)
    {CountryData::pack("SK", "SVK", 703), {&H::euro}}, // Slovakia
    {CountryData::pack("VA", "VAT", 336), {&H::euro}}, // Holy See (Vatican City State)
    {CountryData::pack("AX", "ALA", 248), {&H::euro}}, // Åland Islands
    {CountryData::pack("AO", "AGO", 24), {&H::kwanza}}, // Angola
    {CountryData::pack("AI", "AIA", 660), {&H::eastCaribbeanDollar}}, // Anguilla
    {CountryData::pack("AG", "ATG", 28), {&H::eastCaribbeanDollar}}, // Antigua and Barbuda
    {CountryData::pack("AR", "ARG", 32), {&H::argentinePeso}}, // Argentina
    {CountryData::pack("AU", "AUS", 36), {&H::australianDollar}}, // Australia
    {CountryData::pack("CX", "CXR", 162), {&H::australianDollar}}, // Christmas Island
    {CountryData::pack("CC", "CCK", 166), {&H::australianDollar}}, // Cocos (Keeling) Islands
    {CountryData::pack("HM", "HMD", 334), {&H::australianDollar}}, // Heard Island and McDonald Islands
    {CountryData::pack("KI", "KIR", 296), {&H::australianDollar}}, // Kiribati
    {CountryData::pack("NR", "NRU", 520), {&H::australianDollar}}, // Nauru
    {CountryData::pack("NF", "NFK", 574), {&H::australianDollar}}, // Norfolk Island
    {CountryData::pack("TV", "TUV", 798), {&H::australianDollar}}, // Tuvalu
    {CountryData::pack("AW", "ABW", 533), {&H::arubanFlorin}}, // Aruba
    {CountryData::pack("AZ", "AZE", 31), {&H::azerbaijaniManat}}, // Azerbaijan
    {CountryData::pack("BA", "BIH", 70), {&H::bosniaHerzegovinaConvertibleMark}}, // Bosnia and Herzegovina
    {CountryData::pack("BB", "BRB", 52), {&H::barbadosDollar}}, // Barbados
    {CountryData::pack("PL", "POL", 616), {&H::polishZloty}}, // Poland
    {CountryData::pack("CN", "CHN", 156), {&H::chineseYuan}}, // China
    {CountryData::pack("RU", "RUS", 643), {&H::russianRuble}}, // Russian Federation
    {CountryData::pack("AE", "ARE", 784), {&H::unitedArabEmiratesDirham}}, // United Arab Emirates
    {CountryData::pack("AM", "ARM", 51), {&H::armenianDram}}, // Armenia
    {CountryData::pack("CW", "CUW", 531), {&H::euro}}, // Curaçao
    {CountryData::pack("BD", "BGD", 50), {&H::bangladeshiTaka}}, // Bangladesh
    {CountryData::pack("BG", "BGR", 100), {&H::bulgarianLev}}, // Bulgaria
    {CountryData::pack("BH", "BHR", 48), {&H::bahrainiDinar}}, // Bahrain
    {CountryData::pack("BI", "BDI", 108), {&H::burundianFranc, &H::bruneiDollar}}, // Burundi
    {CountryData::pack("BM", "BMU", 60), {&H::bermudianDollar}}, // Bermuda
    {CountryData::pack("SG", "SGP", 702), {&H::bruneiDollar}}, // Singapore
    {CountryData::pack("BO", "BOL", 68), {&H::bolivianBoliviano}}, // Bolivia, Plurinational State of
    {CountryData::pack("BR", "BRA", 76), {&H::brazilianReal}}, // Brazil
    {CountryData::pack("BS", "BHS", 44), {&H::bahamianDollar}}, // Bahamas
    {CountryData::pack("BT", "BTN", 64), {&H::bhutaneseNgultrum}}, // Bhutan
    {CountryData::pack("BW", "BWA", 72), {&H::botswanaPula}}, // Botswana
    {CountryData::pack("BY", "BLR", 112), {&H::belarusianRuble}}, // Belarus
    {CountryData::pack("BZ", "BLZ", 84), {&H::belizeDollar}}, // Belize
    {CountryData::pack("CA", "CAN", 124), {&H::canadianDollar}}, // Canada
    {CountryData::pack("BJ", "BEN", 204), {&H::westAfricanCFAFranc}}, // Benin
    {CountryData::pack("BF", "BFA", 854), {&H::westAfricanCFAFranc}}, // Burkina Faso
    {CountryData::pack("CI", "CIV", 384), {&H::westAfricanCFAFranc}}, // Côte d'Ivoire
    {CountryData::pack("GW", "GNB", 624), {&H::westAfricanCFAFranc}}, // Guinea-Bissau
    {CountryData::pack("ML", "MLI", 466), {&H::westAfricanCFAFranc}}, // Mali
    {CountryData::pack("NE", "NER", 562), {&H::westAfricanCFAFranc}}, // Niger
    {CountryData::pack("SN", "SEN", 686), {&H::westAfricanCFAFranc}}, // Senegal
    {CountryData::pack("TG", "TGO", 768), {&H::westAfricanCFAFranc}}, // Togo
    {CountryData::pack("CD", "COD", 180), {&H::congoleseFranc}}, // Congo, The Democratic Republic of the
    {CountryData::pack("CH", "CHE", 756), {&H::swissFranc}}, // Switzerland
    {CountryData::pack("LI", "LIE", 438), {&H::swissFranc}}, // Liechtenstein
    {CountryData::pack("CL", "CHL", 152), {&H::chileanPeso}}, // Chile
    {CountryData::pack("CO", "COL", 170), {&H::colombianPeso}}, // Colombia
    {CountryData::pack("CR", "CRI", 188), {&H::costaRicanColon}}, // Costa Rica
    {CountryData::pack("CU", "CUB", 192), {&H::cubanConvertiblePeso, &H::cubanPeso}}, // Cuba
    {CountryData::pack("CZ", "CZE", 203), {&H::czechKoruna}}, // Czechia
    {CountryData::pack("DJ", "DJI", 262), {&H::djiboutianFranc}}, // Djibouti
    {CountryData::pack("DK", "DNK", 208), {&H::danishKrone}}, // Denmark
    {CountryData::pack("DO", "DOM", 214), {&H::dominicanPeso}}, // Dominican Republic
    {CountryData::pack("EG", "EGY", 818), {&H::egyptianPound}}, // Egypt
    {CountryData::pack("ER", "ERI", 232), {&H::eritreanNakfa}}, // Eritrea
    {CountryData::pack("ET", "ETH", 231), {&H::ethiopianBirr}}, // Ethiopia
    {CountryData::pack("FJ", "FJI", 242), {&H::fijiDollar}}, // Fiji
    {CountryData::pack("FK", "FLK", 238), {&H::falklandIslandsPound}}, // Falkland Islands (Malvinas)
    {CountryData::pack("GB", "GBR", 826), {&H::poundSterling}}, // United Kingdom
    {CountryData::pack("IM", "IMN", 833), {&H::poundSterling}}, // Isle of Man
    {CountryData::pack("JE", "JEY", 832), {&H::poundSterling}}, // Jersey
    {CountryData::pack("GG", "GGY", 831), {&H::poundSterling}}, // Guernsey
    {CountryData::pack("GE", "GEO", 268), {&H::georgianLari}}, // Georgia
    {CountryData::pack("GH", "GHA", 288), {&H::ghanaianCedi}}, // Ghana
    {CountryData::pack("GI", "GIB", 292), {&H::gibraltarPound}}, // Gibraltar
    {CountryData::pack("GM", "GMB", 270), {&H::gambianDalasi}}, // Gambia
    {CountryData::pack("GN", "GIN", 324), {&H::guineanFranc}}, // Guinea
    {CountryData::pack("GT", "GTM", 320), {&H::guatemalanQuetzal}}, // Guatemala
    {CountryData::pack("GY", "GUY", 328), {&H::guyaneseDollar}}, // Guyana
    {CountryData::pack("HK", "HKG", 344), {&H::hongKongDollar}}, // Hong Kong
    {CountryData::pack("HN", "HND", 340), {&H::honduranLempira}}, // Honduras
    {CountryData::pack("HR", "HRV", 191), {&H::croatianKuna}}, // Croatia
    {CountryData::pack("HU", "HUN", 348), {&H::hungarianForint}}, // Hungary
    {CountryData::pack("ID", "IDN", 360), {&H::indonesianRupiah}}, // Indonesia
    {CountryData::pack("IL", "ISR", 376), {&H::israeliNewShekel}}, // Israel
    {CountryData::pack("IN", "IND", 356), {&H::indianRupee}}, // India
    {CountryData::pack("IQ", "IRQ", 368), {&H::iraqiDinar}}, // Iraq
    {CountryData::pack("IR", "IRN", 364), {&H::iranianRial}}, // Iran, Islamic Republic of
    {CountryData::pack("IS", "ISL", 352), {&H::icelandicKrona}}, // Iceland
    {CountryData::pack("JM", "JAM", 388), {&H::jamaicanDollar}}, // Jamaica
    {CountryData::pack("JO", "JOR", 400), {&H::jordanianDinar}}, // Jordan
    {CountryData::pack("JP", "JPN", 392), {&H::japaneseYen}}, // Japan
    {CountryData::pack("KE", "KEN", 404), {&H::kenyanShilling}}, // Kenya
    {CountryData::pack("KG", "KGZ", 417), {&H::kyrgyzstaniSom}}, // Kyrgyzstan
    {CountryData::pack("KH", "KHM", 116), {&H::cambodianRiel}}, // Cambodia
    {CountryData::pack("KM", "COM", 174), {&H::comoroFranc}}, // Comoros
    {CountryData::pack("KP", "PRK", 408), {&H::northKoreanWon}}, // Korea, Democratic People's Republic of
    {CountryData::pack("KR", "KOR", 410), {&H::southKoreanWon}}, // Korea, Republic of
    {CountryData::pack("KW", "KWT", 414), {&H::kuwaitiDinar}}, // Kuwait
    {CountryData::pack("KY", "CYM", 136), {&H::caymanIslandsDollar}}, // Cayman Islands
    {CountryData::pack("KZ", "KAZ", 398), {&H::kazakhstaniTenge}}, // Kazakhstan
    {CountryData::pack("LA", "LAO", 418), {&H::laoKip}}, // Lao People's Democratic Republic
    {CountryData::pack("LB", "LBN", 422), {&H::lebanesePound}}, // Lebanon
    {CountryData::pack("LK", "LKA", 144), {&H::sriLankanRupee}}, // Sri Lanka
    {CountryData::pack("LR", "LBR", 430), {&H::liberianDollar}}, // Liberia
    {CountryData::pack("LS", "LSO", 426), {&H::lesothoLoti}}, // Lesotho
    {CountryData::pack("LY", "LBY", 434), {&H::libyanDinar}}, // Libya
    {CountryData::pack("TR", "TUR", 792), {&H::turkishLiras}}, // Türkiye
};
} // namespace

// This accessor shows the pattern that all the others follow: a function-local constant, returned
// by reference, whose address the table can hold. Callers share the one object and must not expect
// a copy of their own.
const CurrencyItem& CurrencyHelper::unitedArabEmiratesDirham()
{
    // Built on the first call and kept until static objects are destroyed at exit, so a pointer to
    // it outlives the parse call that took it. The language makes this first construction safe
    // across threads. QStringLiteral keeps the characters in the program's constant data, so
    // making the string allocates nothing.
    static const CurrencyItem item{QStringLiteral("AED")};
    return item;
}
const CurrencyItem& CurrencyHelper::afghani()
{
    static const CurrencyItem item{QStringLiteral("AFN")};
    return item;
}
// Matched through "AL", key 1 * 32 + 12 = 44. The currency text "ALL" plays no part in the match.
const CurrencyItem& CurrencyHelper::lek()
{
    static const CurrencyItem item{QStringLiteral("ALL")};
    return item;
}
const CurrencyItem& CurrencyHelper::armenianDram()
{
    static const CurrencyItem item{QStringLiteral("AMD")};
    return item;
}
// Stands second in the row of Sint Maarten, behind the euro, so parse("SX") answers EUR and does
// not call this accessor.
const CurrencyItem& CurrencyHelper::netherlandsAntilleanGuilder()
{
    static const CurrencyItem item{QStringLiteral("ANG")};
    return item;
}
const CurrencyItem& CurrencyHelper::kwanza()
{
    static const CurrencyItem item{QStringLiteral("AOA")};
    return item;
}
const CurrencyItem& CurrencyHelper::argentinePeso()
{
    static const CurrencyItem item{QStringLiteral("ARS")};
    return item;
}
// Eight rows point here, among them Kiribati, Nauru and Tuvalu, and all of them yield the same
// object.
const CurrencyItem& CurrencyHelper::australianDollar()
{
    static const CurrencyItem item{QStringLiteral("AUD")};
    return item;
}
// "AW" packs to 1 * 32 + 23 = 55. The row's alpha-3 code starts with "AB", but those bits are
// shifted away before the comparison.
const CurrencyItem& CurrencyHelper::arubanFlorin()
{
    static const CurrencyItem item{QStringLiteral("AWG")};
    return item;
}
const CurrencyItem& CurrencyHelper::azerbaijaniManat()
{
    static const CurrencyItem item{QStringLiteral("AZN")};
    return item;
}
// Bosnia and Herzegovina is found by "BA", key 2 * 32 + 1 = 65, though its alpha-3 code is BIH.
const CurrencyItem& CurrencyHelper::bosniaHerzegovinaConvertibleMark()
{
    static const CurrencyItem item{QStringLiteral("BAM")};
    return item;
}
const CurrencyItem& CurrencyHelper::barbadosDollar()
{
    static const CurrencyItem item{QStringLiteral("BBD")};
    return item;
}
// "BD" gives 2 * 32 + 4 = 68, two above Barbados at "BB" with 66; the second letter alone
// separates the rows that share a first one.
const CurrencyItem& CurrencyHelper::bangladeshiTaka()
{
    static const CurrencyItem item{QStringLiteral("BDT")};
    return item;
}
const CurrencyItem& CurrencyHelper::bulgarianLev()
{
    static const CurrencyItem item{QStringLiteral("BGN")};
    return item;
}
// Bahrain is "BH", key 72, and the Bahamas are "BS", key 83. Their alpha-3 codes, BHR and BHS,
// differ only in the last letter, so mixing up the two regions is easy when editing the table.
const CurrencyItem& CurrencyHelper::bahrainiDinar()
{
    static const CurrencyItem item{QStringLiteral("BHD")};
    return item;
}
const CurrencyItem& CurrencyHelper::burundianFranc()
{
    static const CurrencyItem item{QStringLiteral("BIF")};
    return item;
}
const CurrencyItem& CurrencyHelper::bermudianDollar()
{
    static const CurrencyItem item{QStringLiteral("BMD")};
    return item;
}
// Singapore's row names this accessor first, so parse("SG") yields the code BND.
const CurrencyItem& CurrencyHelper::bruneiDollar()
{
    static const CurrencyItem item{QStringLiteral("BND")};
    return item;
}
const CurrencyItem& CurrencyHelper::bolivianBoliviano()
{
    static const CurrencyItem item{QStringLiteral("BOB")};
    return item;
}
const CurrencyItem& CurrencyHelper::brazilianReal()
{
    static const CurrencyItem item{QStringLiteral("BRL")};
    return item;
}
const CurrencyItem& CurrencyHelper::bahamianDollar()
{
    static const CurrencyItem item{QStringLiteral("BSD")};
    return item;
}
const CurrencyItem& CurrencyHelper::bhutaneseNgultrum()
{
    static const CurrencyItem item{QStringLiteral("BTN")};
    return item;
}
const CurrencyItem& CurrencyHelper::botswanaPula()
{
    static const CurrencyItem item{QStringLiteral("BWP")};
    return item;
}
// Belarus is "BY", key 2 * 32 + 25 = 89; its alpha-3 code BLR is close to Belize's BLZ, but
// neither takes part in the lookup.
const CurrencyItem& CurrencyHelper::belarusianRuble()
{
    static const CurrencyItem item{QStringLiteral("BYN")};
    return item;
}
const CurrencyItem& CurrencyHelper::belizeDollar()
{
    static const CurrencyItem item{QStringLiteral("BZD")};
    return item;
}
const CurrencyItem& CurrencyHelper::canadianDollar()
{
    static const CurrencyItem item{QStringLiteral("CAD")};
    return item;
}
// Found through "CD", the Democratic Republic of the Congo, with key 3 * 32 + 4 = 100.
const CurrencyItem& CurrencyHelper::congoleseFranc()
{
    static const CurrencyItem item{QStringLiteral("CDF")};
    return item;
}
// Serves Switzerland and Liechtenstein. "CH" is Switzerland with key 3 * 32 + 8 = 104, not China,
// which is "CN" with key 110.
const CurrencyItem& CurrencyHelper::swissFranc()
{
    static const CurrencyItem item{QStringLiteral("CHF")};
    return item;
}
const CurrencyItem& CurrencyHelper::chileanPeso()
{
    static const CurrencyItem item{QStringLiteral("CLP")};
    return item;
}
// The region must come in as "CN"; the first two letters of the alpha-3 code CHN would select the
// Swiss franc.
const CurrencyItem& CurrencyHelper::chineseYuan()
{
    static const CurrencyItem item{QStringLiteral("CNY")};
    return item;
}
const CurrencyItem& CurrencyHelper::colombianPeso()
{
    static const CurrencyItem item{QStringLiteral("COP")};
    return item;
}
const CurrencyItem& CurrencyHelper::costaRicanColon()
{
    static const CurrencyItem item{QStringLiteral("CRC")};
    return item;
}
const CurrencyItem& CurrencyHelper::cubanConvertiblePeso()
{
    static const CurrencyItem item{QStringLiteral("CUC")};
    return item;
}
// Second in Cuba's row, after the convertible peso, so a lookup of "CU" stops at CUC and leaves
// this item unbuilt.
const CurrencyItem& CurrencyHelper::cubanPeso()
{
    static const CurrencyItem item{QStringLiteral("CUP")};
    return item;
}
const CurrencyItem& CurrencyHelper::czechKoruna()
{
    static const CurrencyItem item{QStringLiteral("CZK")};
    return item;
}
const CurrencyItem& CurrencyHelper::djiboutianFranc()
{
    static const CurrencyItem item{QStringLiteral("DJF")};
    return item;
}
// "DK" packs to 4 * 32 + 11 = 139. Only Denmark's row points here.
const CurrencyItem& CurrencyHelper::danishKrone()
{
    static const CurrencyItem item{QStringLiteral("DKK")};
    return item;
}
const CurrencyItem& CurrencyHelper::dominicanPeso()
{
    static const CurrencyItem item{QStringLiteral("DOP")};
    return item;
}
// Algeria is "DZ", key 4 * 32 + 26 = 154, which shows the top value a second letter can take in
// its five bits.
const CurrencyItem& CurrencyHelper::algerianDinar()
{
    static const CurrencyItem item{QStringLiteral("DZD")};
    return item;
}
const CurrencyItem& CurrencyHelper::egyptianPound()
{
    static const CurrencyItem item{QStringLiteral("EGP")};
    return item;
}
const CurrencyItem& CurrencyHelper::eritreanNakfa()
{
    static const CurrencyItem item{QStringLiteral("ERN")};
    return item;
}
const CurrencyItem& CurrencyHelper::ethiopianBirr()
{
    static const CurrencyItem item{QStringLiteral("ETB")};
    return item;
}
// Shared by many rows, from euro-area states to territories such as Mayotte and Réunion.
// parse("FR") and parse("DE") therefore take the address of the same item. "EU" itself has no row
// and ends at the US dollar.
const CurrencyItem& CurrencyHelper::euro()
{
    static const CurrencyItem item{QStringLiteral("EUR")};
    return item;
}
const CurrencyItem& CurrencyHelper::fijiDollar()
{
    static const CurrencyItem item{QStringLiteral("FJD")};
    return item;
}
// The Falkland Islands have a row and an item of their own rather than sharing the one for
// sterling.
const CurrencyItem& CurrencyHelper::falklandIslandsPound()
{
    static const CurrencyItem item{QStringLiteral("FKP")};
    return item;
}
// Four rows lead here: the United Kingdom, the Isle of Man, Jersey and Guernsey. The United
// Kingdom is known only as "GB"; "UK" has no row and so gives USD.
const CurrencyItem& CurrencyHelper::poundSterling()
{
    static const CurrencyItem item{QStringLiteral("GBP")};
    return item;
}
// Georgia is "GE", key 7 * 32 + 5 = 229; Germany is "DE", key 133, and takes the euro.
const CurrencyItem& CurrencyHelper::georgianLari()
{
    static const CurrencyItem item{QStringLiteral("GEL")};
    return item;
}
const CurrencyItem& CurrencyHelper::ghanaianCedi()
{
    static const CurrencyItem item{QStringLiteral("GHS")};
    return item;
}
const CurrencyItem& CurrencyHelper::gibraltarPound()
{
    static const CurrencyItem item{QStringLiteral("GIP")};
    return item;
}
const CurrencyItem& CurrencyHelper::gambianDalasi()
{
    static const CurrencyItem item{QStringLiteral("GMD")};
    return item;
}
// Guinea is "GN", key 238. Guinea-Bissau is "GW", key 247, and points to the West African CFA
// franc instead.
const CurrencyItem& CurrencyHelper::guineanFranc()
{
    static const CurrencyItem item{QStringLiteral("GNF")};
    return item;
}
const CurrencyItem& CurrencyHelper::guatemalanQuetzal()
{
    static const CurrencyItem item{QStringLiteral("GTQ")};
    return item;
}
const CurrencyItem& CurrencyHelper::guyaneseDollar()
{
    static const CurrencyItem item{QStringLiteral("GYD")};
    return item;
}
const CurrencyItem& CurrencyHelper::hongKongDollar()
{
    static const CurrencyItem item{QStringLiteral("HKD")};
    return item;
}
const CurrencyItem& CurrencyHelper::honduranLempira()
{
    static const CurrencyItem item{QStringLiteral("HNL")};
    return item;
}
const CurrencyItem& CurrencyHelper::croatianKuna()
{
    static const CurrencyItem item{QStringLiteral("HRK")};
    return item;
}
// Listed after the US dollar in Haiti's row. To make it the answer for "HT" it would have to move
// to the first place.
const CurrencyItem& CurrencyHelper::haitianGourde()
{
    static const CurrencyItem item{QStringLiteral("HTG")};
    return item;
}
const CurrencyItem& CurrencyHelper::hungarianForint()
{
    static const CurrencyItem item{QStringLiteral("HUF")};
    return item;
}
const CurrencyItem& CurrencyHelper::indonesianRupiah()
{
    static const CurrencyItem item{QStringLiteral("IDR")};
    return item;
}
// Israel is "IL", key 9 * 32 + 12 = 300. Its alpha-3 code starts with "IS", which as a region code
// means Iceland.
const CurrencyItem& CurrencyHelper::israeliNewShekel()
{
    static const CurrencyItem item{QStringLiteral("ILS")};
    return item;
}
const CurrencyItem& CurrencyHelper::indianRupee()
{
    static const CurrencyItem item{QStringLiteral("INR")};
    return item;
}
// "IQ" packs to 305 and Iran's "IR" to 306, so these neighbouring keys differ by one and only an
// exact comparison tells them apart.
const CurrencyItem& CurrencyHelper::iraqiDinar()
{
    static const CurrencyItem item{QStringLiteral("IQD")};
    return item;
}
const CurrencyItem& CurrencyHelper::iranianRial()
{
    static const CurrencyItem item{QStringLiteral("IRR")};
    return item;
}
const CurrencyItem& CurrencyHelper::icelandicKrona()
{
    static const CurrencyItem item{QStringLiteral("ISK")};
    return item;
}
const CurrencyItem& CurrencyHelper::jamaicanDollar()
{
    static const CurrencyItem item{QStringLiteral("JMD")};
    return item;
}
const CurrencyItem& CurrencyHelper::jordanianDinar()
{
    static const CurrencyItem item{QStringLiteral("JOD")};
    return item;
}
// "JP" packs to 10 * 32 + 16 = 336, which only Japan's row carries.
const CurrencyItem& CurrencyHelper::japaneseYen()
{
    static const CurrencyItem item{QStringLiteral("JPY")};
    return item;
}
const CurrencyItem& CurrencyHelper::kenyanShilling()
{
    static const CurrencyItem item{QStringLiteral("KES")};
    return item;
}
// Kyrgyzstan is "KG", key 11 * 32 + 7 = 359; "KY" belongs to the Cayman Islands.
const CurrencyItem& CurrencyHelper::kyrgyzstaniSom()
{
    static const CurrencyItem item{QStringLiteral("KGS")};
    return item;
}
const CurrencyItem& CurrencyHelper::cambodianRiel()
{
    static const CurrencyItem item{QStringLiteral("KHR")};
    return item;
}
// The Comoros are "KM", key 365, while their alpha-3 code is COM; "CO" would find Colombia.
const CurrencyItem& CurrencyHelper::comoroFranc()
{
    static const CurrencyItem item{QStringLiteral("KMF")};
    return item;
}
// "KP" gives 11 * 32 + 16 = 368 and "KR" gives 370, so the second letter decides between this won
// and the South Korean one.
const CurrencyItem& CurrencyHelper::northKoreanWon()
{
    static const CurrencyItem item{QStringLiteral("KPW")};
    return item;
}
const CurrencyItem& CurrencyHelper::southKoreanWon()
{
    static const CurrencyItem item{QStringLiteral("KRW")};
    return item;
}
const CurrencyItem& CurrencyHelper::kuwaitiDinar()
{
    static const CurrencyItem item{QStringLiteral("KWD")};
    return item;
}
// Reached through "KY", key 11 * 32 + 25 = 377; the row's alpha-3 code CYM starts with a different
// letter.
const CurrencyItem& CurrencyHelper::caymanIslandsDollar()
{
    static const CurrencyItem item{QStringLiteral("KYD")};
    return item;
}
const CurrencyItem& CurrencyHelper::kazakhstaniTenge()
{
    static const CurrencyItem item{QStringLiteral("KZT")};
    return item;
}
const CurrencyItem& CurrencyHelper::laoKip()
{
    static const CurrencyItem item{QStringLiteral("LAK")};
    return item;
}
// Lebanon, Liberia and Libya have alpha-3 codes that all begin with "LB", but only Lebanon has
// "LB" as its alpha-2 code, key 12 * 32 + 2 = 386.
const CurrencyItem& CurrencyHelper::lebanesePound()
{
    static const CurrencyItem item{QStringLiteral("LBP")};
    return item;
}
const CurrencyItem& CurrencyHelper::sriLankanRupee()
{
    static const CurrencyItem item{QStringLiteral("LKR")};
    return item;
}
// Found by "LR", key 12 * 32 + 18 = 402.
const CurrencyItem& CurrencyHelper::liberianDollar()
{
    static const CurrencyItem item{QStringLiteral("LRD")};
    return item;
}
const CurrencyItem& CurrencyHelper::lesothoLoti()
{
    static const CurrencyItem item{QStringLiteral("LSL")};
    return item;
}
// Found by "LY", key 12 * 32 + 25 = 409.
const CurrencyItem& CurrencyHelper::libyanDinar()
{
    static const CurrencyItem item{QStringLiteral("LYD")};
    return item;
}
const CurrencyItem& CurrencyHelper::polishZloty()
{
    static const CurrencyItem item{QStringLiteral("PLN")};
    return item;
}
const CurrencyItem& CurrencyHelper::russianRuble()
{
    static const CurrencyItem item{QStringLiteral("RUB")};
    return item;
}
// "TR" leads here with key 658. The row is the table's last, so this lookup walks past every other
// row first.
const CurrencyItem& CurrencyHelper::turkishLiras()
{
    static const CurrencyItem item{QStringLiteral("TRY")};
    return item;
}
// Has two roles: the first currency of the United States and of other rows such as Ecuador and
// Palau, and the answer parse gives when nothing matches. A caller cannot tell the two apart from
// the result, since both yield this same item.
const CurrencyItem& CurrencyHelper::usDollar()
{
    static const CurrencyItem item{QStringLiteral("USD")};
    return item;
}
// Anguilla and Antigua and Barbuda share this item; its code starts with X and names neither
// region.
const CurrencyItem& CurrencyHelper::eastCaribbeanDollar()
{
    static const CurrencyItem item{QStringLiteral("XCD")};
    return item;
}
// Eight rows, from Benin to Togo, share this item. A change to its code would show in all of them
// at once.
const CurrencyItem& CurrencyHelper::westAfricanCFAFranc()
{
    static const CurrencyItem item{QStringLiteral("XOF")};
    return item;
}

// Never fails: every path returns a helper built on a valid item, and exactly one accessor runs
// for each call. It works on packed integers alone and does not use the text-unpacking methods of
// CountryData, so their shared scratch buffers are left untouched.
CurrencyHelper CurrencyHelper::parse(const QString& regionCode)
{
    // The alpha-2 code compared as its packed bits; a text that is not two
    // capital letters packs a zero letter, which no row has.
    constexpr int kAlpha2Shift = 25;
    // The length has to be tested here because pack looks only at the first two characters:
    // without the test "TUR" would be read as "TR" and give TRY. Empty and longer texts go
    // straight to the fallback.
    if (regionCode.size() == 2) {
        // pack reads plain bytes, so the UTF-16 text is narrowed first. A character outside
        // Latin-1 cannot turn into a capital A to Z by this, and an accented capital keeps a byte
        // outside that range; both become a zero letter.
        const QByteArray code = regionCode.toLatin1();
        // The missing alpha-3 code and the zero number leave the low 25 bits empty, and the shift
        // removes them, leaving ten bits: first letter times 32 plus second. "TR" is 20 * 32 + 18
        // = 658, "tr" is 0, and "T1" is 20 * 32 + 0 = 640.
        const qint64 key = CountryData::pack(code.constData(), nullptr, 0) >> kAlpha2Shift;
        // Both sides are shifted by the same amount, so a row's alpha-3 and numeric parts cannot
        // spoil the match. The null test keeps a row without a first currency from being called
        // through a null pointer; the scan would just go on. In the return, the accessor is called
        // first and the address is then taken of the item it refers to, which has static lifetime.
        for (const Row& row : kRows)
            if ((row.country >> kAlpha2Shift) == key && row.currencies[0])
                return CurrencyHelper(&row.currencies[0]());
    }
    // Reached by a wrong length, by malformed letters and by well-formed codes without a row, such
    // as "ZZ" with key 26 * 32 + 26 = 858.
    return CurrencyHelper(&usDollar());
}

} // namespace zenvoro
