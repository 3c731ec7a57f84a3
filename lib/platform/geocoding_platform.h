#pragma once
// Reverse geocoding: the places known around a position, nearest first.
#include "runtime/task.h"

#include <QList>
#include <QString>

namespace zenvoro {

struct Placemark {
    QString locality;               // town or city, may be empty
    QString subAdministrativeArea;  // district or province, may be empty
    QString isoCountryCode;         // "TR", may be empty
};

class GeocodingPlatform {
public:
    virtual ~GeocodingPlatform() = default;
    // Fails when the service errs; an empty list when it knows nothing there.
    virtual Task<QList<Placemark>> placemarksFor(double latitude, double longitude) = 0;
};

} // namespace zenvoro
