// Until the country currency table is in, every region answers the fallback.
#include "lib/utils/currency/country_currency.h"

namespace zenvoro {

QString currencyForRegion(const QString&) { return QStringLiteral("USD"); }

} // namespace zenvoro
