/*
 * Draws a plain coloured screen with a centred icon straight through the scene graph.
 * BootPlaceholder paints the background and, whenever its size changes, sizes and places its child
 * SplashIcon, which renders its image again for the new pixel size. Children paint above their
 * parent, so the icon lies over the background.
 */
#include "lib/ui/pages/boot_placeholder.h"

#include "lib/generated/asset_catalog.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>

namespace zenvoro {

namespace {

// The splash icon, drawn at its shown size in device pixels.
class SplashIcon : public QQuickItem {
public:
    explicit SplashIcon(QQuickItem* parent) : QQuickItem(parent)
    {
        setObjectName(QStringLiteral("bootSplashIcon"));
        // Without this flag the scene graph never calls updatePaintNode().
        setFlag(ItemHasContents);
    }

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override
    {
        // An icon 160 points wide on a screen with ratio 3 is rendered 480 pixels wide, so it
        // isn't scaled when drawn.
        const qreal dpr = window()->effectiveDevicePixelRatio();
        const QSize pixels(qRound(width() * dpr), qRound(height() * dpr));
        if (pixels.isEmpty()) {
            // When null is returned, the old node is left to the item to delete.
            delete old;
            return nullptr;
        }
        // Repaints at an unchanged pixel size keep their texture, which saves rendering the image
        // again.
        if (old && _drawnAt == pixels)
            return old;
        _drawnAt = pixels;
        auto* node = static_cast<QSGImageNode*>(old);
        if (!node) {
            node = window()->createImageNode();
            // The node frees its texture when a new one replaces it or when the node is deleted.
            node->setOwnsTexture(true);
        }
        // Kept in the catalogue's cache: the splash page that follows shows
        // the icon at the same size and finds it there.
        node->setTexture(window()->createTextureFromImage(
            AssetCatalog::render(QStringLiteral("asset/image/splashIcon.png"), pixels)));
        node->setRect(boundingRect());
        return node;
    }
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override
    {
        QQuickItem::geometryChange(newGeometry, oldGeometry);
        update();
    }

private:
    QSize _drawnAt;
};

} // namespace

BootPlaceholder::BootPlaceholder(QQuickItem* parent) : QQuickItem(parent), _icon(new SplashIcon(this))
{
    setObjectName(QStringLiteral("bootPlaceholder"));
    setFlag(ItemHasContents);
}

void BootPlaceholder::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The icon is 320 points wide on a screen 828 wide.
    const qreal side = newGeometry.width() * 320 / 828;
    // On a screen of 414 by 896 points the side is 160, placed at x = 127 and y = 368.
    _icon->setSize(QSizeF(side, side));
    _icon->setPosition(QPointF((newGeometry.width() - side) / 2, (newGeometry.height() - side) / 2));
    update();
}

QSGNode* BootPlaceholder::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* node = static_cast<QSGRectangleNode*>(old);
    if (!node) {
        node = window()->createRectangleNode();
        // The colour is constant, so it is set once; only the rectangle follows the size.
        node->setColor(kColor);
    }
    node->setRect(boundingRect());
    return node;
}

} // namespace zenvoro
