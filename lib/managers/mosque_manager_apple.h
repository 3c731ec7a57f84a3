#pragma once
// The nearby mosques: fetched once a run from the mosque service around the
// user, pinned on the map (ids "mosque:<n>", never the mosque's name, so no
// answer can take over the app's own markers), one selected with its header,
// and the link that opens the platform's maps app.
#include "lib/managers/map_mosques.h"
#include "lib/models/mosque.h"
#include "runtime/clock.h"
#include "runtime/http.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>

namespace zenvoro {

class LinksPlatform;
class MapEnvironment;

class MosqueManagerApple : public QObject, public MapMosqueSource {
    Q_OBJECT
    Q_PROPERTY(bool mosquesVisible READ mosquesVisible NOTIFY changed)
    Q_PROPERTY(bool isFetching READ isFetching NOTIFY changed)
    Q_PROPERTY(QVariant selectedMosque READ selectedMosqueValue NOTIFY changed)
    Q_PROPERTY(int pinCount READ pinCount NOTIFY changed)

public:
    static constexpr qint64 kRequestTimeoutMs = 15000;
    static constexpr qint64 kSecondNotifyMs = 100;
    static constexpr int kDistanceMetres = 10000;

    MosqueManagerApple(MapEnvironment* environment, LinksPlatform* links, QObject* parent = nullptr);

    // The service address: the configured one, else the remote value; only
    // https (or a loopback address) is used.
    static QString serviceBase();
    // The request for a position and language; empty when the base is not usable.
    static QUrl requestUrl(const QString& base, double latitude, double longitude, const QString& language);
    // A coordinate as the service reads it: shortest round-trip text, ".0"
    // for whole numbers, exponent form below one millionth.
    static QString coordinateText(double v);

    // MapMosqueSource
    bool isFetching() const override { return _isFetching; }
    bool mosquesVisible() const override { return _mosquesVisible; }
    QList<AnnotationPtr> shownAnnotations() const override { return _shown; }
    Task<void> getMosqueLocation(Position at, QString languageCode, std::function<void(AnnotationPtr)> onMosqueTap) override;
    void toggleMosquesOnMap(bool visible) override;

    void onMosqueMarkerTab(int index);
    Task<void> reloadMarkersForThemeChange();
    Q_INVOKABLE void openWithMap();

    std::optional<MosqData> selectedMosque() const { return _selected; }
    QVariant selectedMosqueValue() const;
    int pinCount() const { return int(_shown.size()); }
    const QList<MosqData>& mosques() const { return _mosques; }

signals:
    void changed();

private:
    void _loadPins();
    AnnotationPtr _pin(int index, bool selected) const;

    MapEnvironment* _env;
    LinksPlatform* _links;
    HttpClient _http{QStringLiteral("[Mosques] ")};
    bool _mosquesVisible = false;
    bool _isFetching = false;
    QList<MosqData> _mosques;
    QList<AnnotationPtr> _shown;
    QList<AnnotationPtr> _cached;
    std::optional<int> _selectedIndex;
    std::optional<MosqData> _selected;
    BitmapDescriptor _mosqueMarker;
    BitmapDescriptor _scaledMosqueMarker;
    bool _pinsLoaded = false;
    std::function<void(AnnotationPtr)> _onTap;
    Timer _secondNotify;
};

} // namespace zenvoro
