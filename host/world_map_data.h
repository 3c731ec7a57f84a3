#pragma once
// Land and borders of the world for the host's map, read once from the
// Natural Earth shapes (public domain) that scripts/bootstrap installs from
// the npm package world-atlas (TopoJSON) into .cache/maps/.
#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QString>

namespace zenvoro::host {

struct WorldRing {
    QPolygonF lonLat; // x = longitude, y = latitude, degrees
    QRectF bounds;
};

struct WorldMapData {
    QList<WorldRing> land;    // land outlines (fill and coastline)
    QList<WorldRing> borders; // country borders (open lines)
    bool loaded() const { return !land.isEmpty(); }

    // Reads the data set found beside the sources or in
    // ZENVORO_MAP_DATA_DIR; empty (an ocean-only map) when none is installed.
    // The map keeps only its projected form of it.
    static WorldMapData read();
    // Decodes a TopoJSON topology: the rings of every polygon of `object`;
    // with bordersOnly, the arcs shared by two shapes as open lines.
    static QList<WorldRing> decodeTopoJson(const QByteArray& json, const QString& object, bool bordersOnly);
};

} // namespace zenvoro::host
