#pragma once
// The base of the map's state object: the marker style and the display
// mode (normal or satellite).
#include <QObject>
#include <QString>

namespace zenvoro {

enum class MapDisplayMode { normal, satellite };
QString mapDisplayModeName(MapDisplayMode mode);         // "normal", "satellite"
QString mapDisplayModeText(MapDisplayMode mode);         // "MapDisplayMode.normal"
std::optional<MapDisplayMode> parseMapDisplayMode(const QString& name);

enum class MapModes { compassMode, userInteract };
QString mapModesText(MapModes mode); // "MapModes.compassMode"

class MapManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(int markerStyle READ markerStyle NOTIFY changed)
    Q_PROPERTY(QString displayMode READ displayModeName NOTIFY changed)
public:
    explicit MapManager(QObject* parent = nullptr);

    int markerStyle() const { return _markerStyle; }
    MapDisplayMode displayMode() const { return _displayMode; }
    QString displayModeName() const { return mapDisplayModeName(_displayMode); }
    bool disposed() const { return _disposed; }

    // Sets the mode for this run only (start experience, fallback).
    void seedMapDisplayMode(MapDisplayMode mode);
    // Sets and stores the user's choice.
    void setMapDisplayMode(MapDisplayMode mode);
    Q_INVOKABLE virtual void toggleMapDisplayMode();

    virtual void dispose();
    void notifyListeners();

signals:
    void changed();

protected:
    // While the map's values are being built, a notification waits for the
    // end of the frame (and is dropped when the manager was disposed).
    void _notifyOutsideBuildPhase();
    bool _inBuildPhase = false;
    int _markerStyle = 0;
    MapDisplayMode _displayMode = MapDisplayMode::satellite;
    bool _disposed = false;
};

} // namespace zenvoro
