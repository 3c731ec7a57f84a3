#pragma once
// A drawn asset clipped to a circle (the design selector's tiles).
#include <QImage>
#include <QQuickPaintedItem>

namespace zenvoro {

class RoundAssetImage : public QQuickPaintedItem {
    Q_OBJECT
    // An asset path ("asset/image/compass/compass1_pre.png") or an
    // "image://asset/..." address.
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY changed)

public:
    explicit RoundAssetImage(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    QString source() const { return _source; }
    void setSource(const QString& s);

signals:
    void changed();

private:
    QString _source;
    QImage _cache;
};

} // namespace zenvoro
