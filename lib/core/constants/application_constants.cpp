/*
 * Builds both image lists from numbered path patterns, so files must follow the naming exactly.
 * Each list is a static filled by a lambda on first call, and callers get a reference to that one
 * copy.
 */
#include "lib/core/constants/application_constants.h"

namespace zenvoro {

const QList<CompassUIModel>& ApplicationConstants::compassImages()
{
    static const QList<CompassUIModel> list = [] {
        QList<CompassUIModel> l;
        for (int n = 1; n <= compassDesignCount; ++n) {
            // File numbers start at 1 but list indexes at 0: index 0 holds compass1.png and index
            // 8 compass9.png.
            const QString base = QStringLiteral("asset/image/compass/compass") + QString::number(n);
            l.append(CompassUIModel{AssetGenImage(base + QStringLiteral(".png")),
                                    AssetGenImage(base + QStringLiteral("_qibla.png")),
                                    AssetGenImage(base + QStringLiteral("-arrow.png")),
                                    AssetGenImage(base + QStringLiteral("-arrow-active.png")),
                                    AssetGenImage(base + QStringLiteral("_pre.png"))});
        }
        return l;
    }();
    return list;
}

const QList<MarkerUIModel>& ApplicationConstants::markerImages()
{
    static const QList<MarkerUIModel> list = [] {
        QList<MarkerUIModel> l;
        for (int i = 0; i < markerStyleCount; ++i) {
            // Marker files count from 0, so index and file number agree: index 12 holds
            // marker_12.png.
            const QString base = QStringLiteral("asset/image/marker_") + QString::number(i);
            l.append(MarkerUIModel{AssetGenImage(base + QStringLiteral("_active.png")),
                                   AssetGenImage(base + QStringLiteral(".png"))});
        }
        return l;
    }();
    return list;
}

} // namespace zenvoro
