// Simulated reverse geocoding from a small table of places: the nearest one
// within 60 km answers; farther away there is nothing.
//
// Options: --set geocoding=ok|fail|none
#include "host/simulated_platform.h"
#include "lib/platform/geocoding_platform.h"

#include <cmath>
#include <stdexcept>

namespace zenvoro::host {

namespace {

// Answers coordinate lookups from fixed data, with no network involved. Each call scans the whole
// table by great-circle distance and returns a finished task holding at most one placemark, or an
// error when the mode asks for one. The mode is read once at construction, and the static
// registration at the end hands the object to the host.
struct Place {
    double lat, lon;
    const char* locality;
    const char* area;
    const char* country;
};

const Place kPlaces[] = {
    {21.4225, 39.8262, "Mecca", "Mecca Province", "SA"},  {24.4672, 39.6112, "Medina", "Medina Province", "SA"},
    {41.0082, 28.9784, "Istanbul", "Fatih", "TR"},        {39.9334, 32.8597, "Ankara", "Çankaya", "TR"},
    {37.8746, 32.4932, "", "Konya", "TR"},                {-6.2088, 106.8456, "Jakarta", "Central Jakarta", "ID"},
    {3.1390, 101.6869, "Kuala Lumpur", "Kuala Lumpur", "MY"}, {30.0444, 31.2357, "Cairo", "Cairo Governorate", "EG"},
    {51.5074, -0.1278, "London", "Greater London", "GB"}, {48.8566, 2.3522, "Paris", "Paris", "FR"},
    {52.5200, 13.4050, "Berlin", "Berlin", "DE"},         {40.7128, -74.0060, "New York", "New York County", "US"},
    {23.8103, 90.4125, "Dhaka", "Dhaka District", "BD"},  {33.6844, 73.0479, "Islamabad", "Islamabad", "PK"},
    {40.4093, 49.8671, "Baku", "Baku", "AZ"},             {25.2048, 55.2708, "Dubai", "Dubai", "AE"},
};

// Haversine formula on a sphere of radius 6371 km, arguments in degrees. One degree of latitude
// alone gives about 111.2 km.
double distanceKm(double lat1, double lon1, double lat2, double lon2)
{
    const double r = M_PI / 180;
    const double a = std::sin((lat2 - lat1) * r / 2) * std::sin((lat2 - lat1) * r / 2) +
                     std::cos(lat1 * r) * std::cos(lat2 * r) * std::sin((lon2 - lon1) * r / 2) * std::sin((lon2 - lon1) * r / 2);
    return 6371.0 * 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

class SimGeocoding : public GeocodingPlatform {
public:
    explicit SimGeocoding(const HostOptions& options) : _mode(options.value(QStringLiteral("geocoding"))) {}

    Task<QList<Placemark>> placemarksFor(double latitude, double longitude) override
    {
        // A failure arrives through the task, not as a throw from this call, so callers can tell
        // it from an empty result.
        if (_mode == QLatin1String("fail"))
            return Task<QList<Placemark>>::fromError(std::make_exception_ptr(std::runtime_error("geocoder unavailable")));
        QList<Placemark> out;
        if (_mode == QLatin1String("none") || !std::isfinite(latitude) || !std::isfinite(longitude))
            return Task<QList<Placemark>>::fromValue(out);
        const Place* best = nullptr;
        // Starting at the limit makes one comparison do both jobs: latitude 41.5 at Istanbul's
        // longitude is about 54.7 km off and matches, 42.0 is about 110 km off and leaves best
        // null. On a tie the earlier entry stays.
        double bestKm = 60;
        for (const Place& p : kPlaces) {
            const double km = distanceKm(latitude, longitude, p.lat, p.lon);
            if (km < bestKm) {
                bestKm = km;
                best = &p;
            }
        }
        // Names need UTF-8 decoding because of entries such as "Çankaya"; the country codes are
        // plain ASCII.
        if (best)
            out.append({QString::fromUtf8(best->locality), QString::fromUtf8(best->area), QString::fromLatin1(best->country)});
        return Task<QList<Placemark>>::fromValue(out);
    }

private:
    QString _mode;
};

const bool registered = SimulatedPlatform::registerInstaller("geocoding", [](SimulatedPlatform& p, Host& host) {
    host.provide<GeocodingPlatform>(p.keep(std::make_unique<SimGeocoding>(p.options())));
});

} // namespace

} // namespace zenvoro::host
