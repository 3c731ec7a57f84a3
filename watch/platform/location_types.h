#pragma once
// The watch's words for what its location service reports.
#include <QMetaType>
#include <QString>

namespace zenvoro::watch {

enum class AuthorizationStatus { NotDetermined, Restricted, Denied, AuthorizedAlways, AuthorizedWhenInUse };

inline bool isAuthorized(AuthorizationStatus s)
{
    return s == AuthorizationStatus::AuthorizedAlways || s == AuthorizationStatus::AuthorizedWhenInUse;
}

struct Coordinate {
    double latitude = 0;
    double longitude = 0;
};

// One heading sample: true heading in degrees (negative when the platform has
// no valid true heading) and the raw magnetic vector in microtesla.
struct HeadingSample {
    double trueHeading = -1;
    double x = 0;
    double y = 0;
    double z = 0;
};

// The domain of failures that come from the location service itself.
inline const QString kCLErrorDomain = QStringLiteral("kCLErrorDomain");

struct LocationError {
    QString domain;
    int code = 0;
    QString localizedDescription;
};

} // namespace zenvoro::watch

Q_DECLARE_METATYPE(zenvoro::watch::Coordinate)
Q_DECLARE_METATYPE(zenvoro::watch::HeadingSample)
Q_DECLARE_METATYPE(zenvoro::watch::LocationError)
