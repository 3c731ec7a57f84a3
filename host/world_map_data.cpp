/*
 * Turns TopoJSON text into outlines and border lines for a map. WorldMapData::read picks one file
 * per layer and hands its bytes to decodeTopoJson, which first decodes the shared arcs into points
 * and then walks the named object, joining arcs into rings and counting how often an arc is used.
 * Those counts decide which arcs are returned as borders. A missing file, bad JSON or an unknown
 * object ends in an empty list, not in an error.
 */
#include "host/world_map_data.h"
#include "runtime/log.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#ifndef ZENVORO_SOURCE_DIR
#define ZENVORO_SOURCE_DIR "."
#endif

namespace zenvoro::host {

namespace {

// An arc that yields no points is still appended as an empty one, because rings refer to arcs by
// their position in this list.
QList<QPolygonF> decodeArcs(const QJsonObject& topo)
{
    const QJsonObject transform = topo.value(QStringLiteral("transform")).toObject();
    const QJsonArray scale = transform.value(QStringLiteral("scale")).toArray();
    const QJsonArray translate = transform.value(QStringLiteral("translate")).toArray();
    const bool quantized = scale.size() == 2 && translate.size() == 2;
    const double sx = quantized ? scale[0].toDouble() : 1, sy = quantized ? scale[1].toDouble() : 1;
    const double tx = quantized ? translate[0].toDouble() : 0, ty = quantized ? translate[1].toDouble() : 0;
    QList<QPolygonF> arcs;
    for (const QJsonValue& arcValue : topo.value(QStringLiteral("arcs")).toArray()) {
        QPolygonF arc;
        // Quantized points are stored as steps from the point before, so x and y are running sums
        // that start again at zero for the next arc. With scale 0.5 and translate -180, x steps of
        // 10 and 4 sum to 10 and 14 and give -175 and -173.
        double x = 0, y = 0;
        for (const QJsonValue& pv : arcValue.toArray()) {
            const QJsonArray p = pv.toArray();
            if (p.size() < 2)
                continue;
            if (quantized) {
                x += p[0].toDouble();
                y += p[1].toDouble();
                arc.append(QPointF(x * sx + tx, y * sy + ty));
            } else {
                arc.append(QPointF(p[0].toDouble(), p[1].toDouble()));
            }
        }
        arcs.append(arc);
    }
    return arcs;
}

WorldRing ringOf(QPolygonF poly)
{
    return WorldRing{poly, poly.boundingRect()};
}

QPolygonF joinRing(const QList<QPolygonF>& arcs, const QJsonArray& indexes)
{
    QPolygonF ring;
    for (const QJsonValue& iv : indexes) {
        const int i = iv.toInt();
        // A negative index means the arc is walked backwards, and its bitwise complement is the
        // position: -1 is arc 0 reversed, -3 is arc 2 reversed.
        const int index = i >= 0 ? i : ~i;
        if (index < 0 || index >= arcs.size())
            continue;
        // A copy, since the neighbouring shape may use the same arc in its stored direction.
        QPolygonF arc = arcs[index];
        if (i < 0)
            std::reverse(arc.begin(), arc.end());
        if (!ring.isEmpty() && !arc.isEmpty())
            arc.removeFirst(); // shared end point
        ring += arc;
    }
    return ring;
}

void collectPolygons(const QJsonObject& geometry, const QList<QPolygonF>& arcs, QList<WorldRing>& out,
                     QHash<int, int>& arcUse)
{
    const QString type = geometry.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("GeometryCollection")) {
        for (const QJsonValue& g : geometry.value(QStringLiteral("geometries")).toArray())
            collectPolygons(g.toObject(), arcs, out, arcUse);
        return;
    }
    // A Polygon's arcs are wrapped in one more array, so that both types pass through the same
    // loops of polygon, ring and arc index.
    QJsonArray polygons;
    if (type == QLatin1String("Polygon"))
        polygons.append(geometry.value(QStringLiteral("arcs")));
    else if (type == QLatin1String("MultiPolygon"))
        polygons = geometry.value(QStringLiteral("arcs")).toArray();
    for (const QJsonValue& polygon : polygons)
        for (const QJsonValue& ring : polygon.toArray()) {
            for (const QJsonValue& iv : ring.toArray()) {
                const int i = iv.toInt();
                // Counted with the direction removed, since two neighbours usually walk a shared
                // arc in opposite ways: 5 and -6 both count for arc 5.
                arcUse[i >= 0 ? i : ~i] += 1;
            }
            const QPolygonF joined = joinRing(arcs, ring.toArray());
            // Fewer than three points enclose no area.
            if (joined.size() >= 3)
                out.append(ringOf(joined));
        }
}

QByteArray readFirst(const QStringList& paths)
{
    // The first file that opens wins, whatever it holds; later paths serve for files that cannot
    // be opened.
    for (const QString& p : paths) {
        QFile f(p);
        if (f.open(QIODevice::ReadOnly))
            return f.readAll();
    }
    return {};
}

} // namespace

QList<WorldRing> WorldMapData::decodeTopoJson(const QByteArray& json, const QString& object, bool bordersOnly)
{
    // Text that does not parse gives an empty object, which then fails the type test.
    const QJsonObject topo = QJsonDocument::fromJson(json).object();
    if (topo.value(QStringLiteral("type")).toString() != QLatin1String("Topology"))
        return {};
    const QList<QPolygonF> arcs = decodeArcs(topo);
    QList<WorldRing> rings;
    QHash<int, int> arcUse;
    collectPolygons(topo.value(QStringLiteral("objects")).toObject().value(object).toObject(), arcs, rings, arcUse);
    if (!bordersOnly)
        return rings;
    QList<WorldRing> borders;
    // A count above one marks a line between shapes; an arc used once, such as a coast, is left
    // out. Keys were counted without a look at the arc list, hence the range test. The hash gives
    // the borders no fixed order.
    for (auto it = arcUse.constBegin(); it != arcUse.constEnd(); ++it)
        if (it.value() > 1 && it.key() < arcs.size() && arcs[it.key()].size() >= 2)
            borders.append(ringOf(arcs[it.key()]));
    return borders;
}

WorldMapData WorldMapData::read()
{
    WorldMapData d;
    QStringList dirs;
    const QByteArray env = qgetenv("ZENVORO_MAP_DATA_DIR");
    // Placed first, so its files take precedence over the ones beside the sources.
    if (!env.isEmpty())
        dirs << QString::fromLocal8Bit(env);
    dirs << QStringLiteral(ZENVORO_SOURCE_DIR "/.cache/maps");
    QStringList land, countries;
    for (const QString& dir : dirs) {
        land << dir + QStringLiteral("/land-50m.json");
        countries << dir + QStringLiteral("/countries-110m.json");
    }
    d.land = decodeTopoJson(readFirst(land), QStringLiteral("land"), false);
    d.borders = decodeTopoJson(readFirst(countries), QStringLiteral("countries"), true);
    if (!d.loaded())
        log::console(QStringLiteral("[Host] no world map data (run scripts/bootstrap); the map shows water only"));
    return d;
}

} // namespace zenvoro::host
