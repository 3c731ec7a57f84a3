#pragma once
// What the map needs of the nearby-mosque service: its pins, whether they
// are shown, and the fetch behind the mosque button.
#include "lib/apple_map/apple_map_types.h"
#include "lib/models/position.h"
#include "runtime/task.h"

#include <QList>
#include <QString>
#include <functional>

namespace zenvoro {

class MapMosqueSource {
public:
    virtual ~MapMosqueSource() = default;
    virtual bool isFetching() const = 0;
    virtual bool mosquesVisible() const = 0;
    // The pins to show (already namespaced ids); empty while hidden.
    virtual QList<AnnotationPtr> shownAnnotations() const = 0;
    // Fetches the mosques around `at` once per run; `onMosqueTap` is called
    // with a pin after the user tapped it.
    virtual Task<void> getMosqueLocation(Position at, QString languageCode,
                                         std::function<void(AnnotationPtr)> onMosqueTap) = 0;
    virtual void toggleMosquesOnMap(bool visible) = 0;
};

} // namespace zenvoro
