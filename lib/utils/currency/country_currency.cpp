/*
 * Hands the region code to CurrencyHelper's table lookup and returns its code.
 */
#include "lib/utils/currency/country_currency.h"
#include "lib/utils/currency/currency_helper.h"

namespace zenvoro {

QString currencyForRegion(const QString& regionCode) { return CurrencyHelper::parse(regionCode).code(); }

} // namespace zenvoro
