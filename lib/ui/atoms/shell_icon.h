#pragma once
// The shell's line icons, drawn by code: map, compass, live (play circle),
// settings (gear), ar, antenna, check (check circle), explore (compass rose),
// done (tick), location. Outlined, or filled when `filled` is set.
#include "lib/ui/atoms/line_icon.h"

namespace zenvoro {

class ShellIcon : public LineIcon {
    Q_OBJECT
    Q_PROPERTY(bool filled READ filled WRITE setFilled NOTIFY changed)

public:
    explicit ShellIcon(QQuickItem* parent = nullptr) : LineIcon(Qt::white, parent) {}
    void paint(QPainter* painter) override;

    bool filled() const { return _filled; }
    void setFilled(bool f);

    // Draws an icon into a 24 x 24 box scaled to size (also for tests).
    static void draw(QPainter& p, const QString& name, const QColor& color, bool filled, const QSizeF& size);

private:
    bool _filled = false;
};

} // namespace zenvoro
