/*
 * Holds the map's display mode, tells listeners when it changes, and converts modes to and from
 * their names. seedMapDisplayMode changes only this object, while setMapDisplayMode also writes
 * the mode's name to CacheHelper. Both lead to notifyListeners, which goes silent after dispose.
 */
#include "lib/managers/map_manager_abstract.h"
#include "lib/utils/cache_helper.h"
#include "runtime/frame.h"

#include <QPointer>

namespace zenvoro {

QString mapDisplayModeName(MapDisplayMode mode)
{
    return mode == MapDisplayMode::normal ? QStringLiteral("normal") : QStringLiteral("satellite");
}

QString mapDisplayModeText(MapDisplayMode mode) { return QStringLiteral("MapDisplayMode.") + mapDisplayModeName(mode); }

std::optional<MapDisplayMode> parseMapDisplayMode(const QString& name)
{
    if (name == QLatin1String("normal"))
        return MapDisplayMode::normal;
    if (name == QLatin1String("satellite"))
        return MapDisplayMode::satellite;
    // An unknown name, or one in other letter case, gives no mode, so the caller decides what to
    // use instead.
    return std::nullopt;
}

QString mapModesText(MapModes mode)
{
    return mode == MapModes::compassMode ? QStringLiteral("MapModes.compassMode") : QStringLiteral("MapModes.userInteract");
}

MapManager::MapManager(QObject* parent) : QObject(parent) {}

void MapManager::seedMapDisplayMode(MapDisplayMode mode)
{
    if (mode == _displayMode)
        return;
    _displayMode = mode;
    _notifyOutsideBuildPhase();
}

void MapManager::setMapDisplayMode(MapDisplayMode mode)
{
    // Choosing the mode already shown neither writes to the cache nor notifies.
    if (mode == _displayMode)
        return;
    _displayMode = mode;
    CacheHelper::instance().setMapDisplayMode(mapDisplayModeName(mode));
    notifyListeners();
}

void MapManager::toggleMapDisplayMode()
{
    setMapDisplayMode(_displayMode == MapDisplayMode::satellite ? MapDisplayMode::normal : MapDisplayMode::satellite);
}

void MapManager::_notifyOutsideBuildPhase()
{
    if (!_inBuildPhase) {
        notifyListeners();
        return;
    }
    // The manager may be gone by the end of the frame, so the callback holds it weakly.
    QPointer<MapManager> self(this);
    FrameScheduler::instance().addPostFrameCallback(
        [self] {
            if (self && !self->_disposed)
                self->notifyListeners();
        },
        this);
}

void MapManager::notifyListeners()
{
    if (!_disposed)
        emit changed();
}

void MapManager::dispose() { _disposed = true; }

} // namespace zenvoro
