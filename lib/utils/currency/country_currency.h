#pragma once
// The one place where the app asks which currency a region uses.
#include <QString>

namespace zenvoro {

// ISO 4217 code of the currency of a two-letter region code ("TR" -> "TRY");
// "USD" for a region that is not known, an empty or a lower-case code.
QString currencyForRegion(const QString& regionCode);

} // namespace zenvoro
