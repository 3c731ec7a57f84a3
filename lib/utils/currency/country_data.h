#pragma once
// One country by its ISO 3166-1 codes, packed into a single integer so that a
// table key compares as one number:
//   bits 30..34 and 25..29  the two letters of the alpha-2 code,
//   bits 20, 15 and 10 (5 bits each)  the three letters of the alpha-3 code,
//   bits 0..9               the numeric code.
// A letter is its place in the alphabet (A = 1 .. Z = 26); 0 means absent.
#include <QString>
#include <QtGlobal>

namespace zenvoro {

class CountryData {
public:
    constexpr explicit CountryData(qint64 packed) : _packed(packed) {}

    // Packs the codes; a null or short text leaves that code absent.
    static constexpr qint64 pack(const char* alpha2, const char* alpha3, int numeric)
    {
        qint64 v = 0;
        if (alpha2 && alpha2[0] && alpha2[1]) {
            v |= qint64(letter(alpha2[0])) << 30;
            v |= qint64(letter(alpha2[1])) << 25;
        }
        if (alpha3 && alpha3[0] && alpha3[1] && alpha3[2]) {
            v |= qint64(letter(alpha3[0])) << 20;
            v |= qint64(letter(alpha3[1])) << 15;
            v |= qint64(letter(alpha3[2])) << 10;
        }
        v |= qint64(numeric & 0x3FF);
        return v;
    }

    qint64 packed() const { return _packed; }
    int numeric() const { return int(_packed & 0x3FF); }
    // "" when the first letter is absent.
    QString alpha2() const;
    QString alpha3() const;
    // Diagnostics: "CountryCode.TR", the alpha-3 code without alpha-2, the
    // three-digit numeric code without letters, "Country.UNKNOWN" without any.
    QString toString() const;

    bool operator==(const CountryData& o) const { return _packed == o._packed; }
    bool operator!=(const CountryData& o) const { return _packed != o._packed; }

private:
    static constexpr int letter(char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 1 : 0; }
    void _unpackAlpha2() const;
    void _unpackAlpha3() const;
    qint64 _packed;
};

} // namespace zenvoro
