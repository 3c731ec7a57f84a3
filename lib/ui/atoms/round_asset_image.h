#pragma once
// A picture clipped to a circle (the design selector's tiles, the map's zoom
// button): a drawn asset, or an image from one of the engine's providers
// ("image://mapsnapshot/3"), optionally enlarged about its centre.
#include <QImage>
#include <QQuickPaintedItem>

namespace zenvoro {

class RoundAssetImage : public QQuickPaintedItem {
    Q_OBJECT
    // An asset path ("asset/image/compass/compass1_pre.png") or an
    // "image://asset/..." address.
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY changed)
    // How much the picture is enlarged inside the circle (1: it fills it).
    Q_PROPERTY(qreal zoom READ zoom WRITE setZoom NOTIFY changed)

public:
    explicit RoundAssetImage(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    QString source() const { return _source; }
    void setSource(const QString& s);
    qreal zoom() const { return _zoom; }
    void setZoom(qreal z);

signals:
    void changed();

private:
    QImage _load(int px) const;

    QString _source;
    qreal _zoom = 1;
    QImage _cache;
};

} // namespace zenvoro
