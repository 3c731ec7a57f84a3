#pragma once
// The host's native map view (see sim_map_view.cpp).
#include <QObject>

namespace zenvoro::host {

// The map style the app last forced ("forceMapStyle" on the compass channel).
class SimMapStyle : public QObject {
    Q_OBJECT
public:
    static SimMapStyle& instance();
    bool dark() const { return _dark; }
    void setDark(bool dark);

signals:
    void changed();

private:
    bool _dark = false;
};

} // namespace zenvoro::host
