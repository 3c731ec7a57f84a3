#pragma once
// The app's first frame: the green screen with the splash icon, shown while
// the core services start. Built in C++ so that it needs no QML engine: the
// engine and Qt Quick's types are made after this frame, not before it.
#include <QColor>
#include <QQuickItem>

namespace zenvoro {

class BootPlaceholder : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color CONSTANT)

public:
    explicit BootPlaceholder(QQuickItem* parent = nullptr);
    QColor color() const { return kColor; }

    static constexpr QColor kColor{0x65, 0xCC, 0x96};

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    QQuickItem* _icon;
};

} // namespace zenvoro
