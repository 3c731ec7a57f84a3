#pragma once
// The image sets of the nine compass dial designs and the thirteen map marker
// styles. Both lists are built on first use and kept for the whole run;
// callers keep the design index within 0..8 and the style index within 0..12.
#include "lib/core/constants/asset_gen_image.h"

#include <QList>

namespace zenvoro {

// The five images of one dial design.
struct CompassUIModel {
    AssetGenImage dialImage;        // the face that turns with the heading
    AssetGenImage qiblaImage;       // the Kaaba mark, turned by the bearing
    AssetGenImage arrowImage;       // the fixed arrow above the dial
    AssetGenImage activeArrowImage; // the same arrow while the qibla is found
    AssetGenImage previewImage;     // the tile of the design picker
};

// The two images of one map marker style.
struct MarkerUIModel {
    AssetGenImage activeImage; // pointing at the qibla
    AssetGenImage plainImage;
};

class ApplicationConstants {
public:
    static constexpr int compassDesignCount = 9;
    static constexpr int markerStyleCount = 13;

    static const QList<CompassUIModel>& compassImages();
    static const QList<MarkerUIModel>& markerImages();
};

} // namespace zenvoro
