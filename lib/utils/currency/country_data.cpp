#include "lib/utils/currency/country_data.h"

namespace zenvoro {

namespace {
// Shared scratch for unpacking: lookups run on the UI thread only, and one
// lookup per process at that, so a shared buffer beats a new one per call.
char16_t _a2cu[2];
char16_t _a3cu[3];
} // namespace

void CountryData::_unpackAlpha2() const
{
    _a2cu[0] = char16_t(((_packed >> 30) & 0x1F) + 64);
    _a2cu[1] = char16_t(((_packed >> 25) & 0x1F) + 64);
}

void CountryData::_unpackAlpha3() const
{
    _a3cu[0] = char16_t(((_packed >> 20) & 0x1F) + 64);
    _a3cu[1] = char16_t(((_packed >> 15) & 0x1F) + 64);
    _a3cu[2] = char16_t(((_packed >> 10) & 0x1F) + 64);
}

QString CountryData::alpha2() const
{
    _unpackAlpha2();
    if (_a2cu[0] == 64)
        return {};
    return QString(reinterpret_cast<const QChar*>(_a2cu), 2);
}

QString CountryData::alpha3() const
{
    _unpackAlpha3();
    if (_a3cu[0] == 64)
        return {};
    return QString(reinterpret_cast<const QChar*>(_a3cu), 3);
}

QString CountryData::toString() const
{
    const QString a2 = alpha2();
    if (!a2.isEmpty())
        return QStringLiteral("CountryCode.") + a2;
    const QString a3 = alpha3();
    if (!a3.isEmpty())
        return QStringLiteral("CountryCode.") + a3;
    if (numeric() != 0)
        return QStringLiteral("CountryCode.") + QStringLiteral("%1").arg(numeric(), 3, 10, QLatin1Char('0'));
    return QStringLiteral("Country.UNKNOWN");
}

} // namespace zenvoro
