#pragma once
// Scaling of the 828 x 1792 design frame to the screen: a width unit scales by
// screen width / 828, a height unit by screen height / 1792, a font unit by
// the width factor and a radius unit by the smaller of the two. QML binds
// `ScreenUtil.sw * 60` (60.w) and friends; the factors follow the screen size.
#include <QObject>
#include <QSizeF>

namespace zenvoro {

class ScreenUtil : public QObject {
    Q_OBJECT
    Q_PROPERTY(double sw READ scaleWidth NOTIFY changed)
    Q_PROPERTY(double sh READ scaleHeight NOTIFY changed)
    Q_PROPERTY(double sp READ scaleText NOTIFY changed)
    Q_PROPERTY(double sr READ scaleRadius NOTIFY changed)
    Q_PROPERTY(double screenWidth READ screenWidth NOTIFY changed)
    Q_PROPERTY(double screenHeight READ screenHeight NOTIFY changed)

public:
    static constexpr double kDesignWidth = 828;
    static constexpr double kDesignHeight = 1792;

    explicit ScreenUtil(QObject* parent = nullptr);

    // The screen changed size; a zero or negative side keeps the last scale.
    Q_INVOKABLE void setScreenSize(double width, double height);
    void setScreenSize(const QSizeF& size) { setScreenSize(size.width(), size.height()); }

    double scaleWidth() const { return _width / kDesignWidth; }
    double scaleHeight() const { return _height / kDesignHeight; }
    double scaleText() const { return scaleWidth(); }
    double scaleRadius() const { return std::min(scaleWidth(), scaleHeight()); }
    double screenWidth() const { return _width; }
    double screenHeight() const { return _height; }

    Q_INVOKABLE double w(double units) const { return units * scaleWidth(); }
    Q_INVOKABLE double h(double units) const { return units * scaleHeight(); }
    Q_INVOKABLE double fs(double units) const { return units * scaleText(); }
    Q_INVOKABLE double r(double units) const { return units * scaleRadius(); }

signals:
    void changed();

private:
    double _width = kDesignWidth;
    double _height = kDesignHeight;
};

} // namespace zenvoro
