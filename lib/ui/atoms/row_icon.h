#pragma once
// Line icons of the onboarding and settings pages, drawn by code: lock,
// place, language, vibration, sunny, calibration, update, mail, rate, faq,
// privacy, verified, chevron, check, sync. Outlined in `color`.
#include "lib/ui/atoms/line_icon.h"

namespace zenvoro {

class RowIcon : public LineIcon {
    Q_OBJECT

public:
    explicit RowIcon(QQuickItem* parent = nullptr) : LineIcon(Qt::black, parent) {}
    void paint(QPainter* painter) override;

    // Draws an icon into a 24 x 24 box scaled to size; false for an unknown name.
    static bool draw(QPainter& p, const QString& name, const QColor& color, const QSizeF& size);
    static QStringList names();
};

} // namespace zenvoro
