#pragma once
// The app's images, drawn by code. Every asset path the app loads by name
// ("asset/image/splashIcon.png") maps to a painter; QML reaches them as
// "image://asset/<path>" through the provider installed by main, and share
// cards and tests render them straight into a QImage.
#include <QImage>
#include <QPainter>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

namespace zenvoro {

class AssetCatalog {
public:
    using Painter = std::function<void(QPainter&, const QSizeF&)>;

    // Registers a painter for a path, with the size it renders at by default.
    static bool add(const QString& path, QSize naturalSize, Painter painter);
    static bool contains(const QString& path);
    static QStringList paths();
    // Renders the asset; a null image when the path is unknown.
    static QImage render(const QString& path, QSize size = QSize());
    // The same, kept by nobody here: for pictures the caller keeps itself.
    static QImage renderUncached(const QString& path, QSize size = QSize());
    static QSize naturalSize(const QString& path);
};

// The smallest part of `image`, centred like it, that holds every pixel
// drawn (alpha above 0); the image itself when nothing or everything is drawn.
QImage trimmedAboutCentre(const QImage& image);

class AssetImageProvider : public QQuickImageProvider {
public:
    AssetImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace zenvoro

// Registers a painter at load time: ZENVORO_ASSET(name, "asset/image/x.png", QSize(w,h)) { ...p, size... }
#define ZENVORO_ASSET(ident, path, natural)                                                                  \
    static void ident(QPainter& p, const QSizeF& size);                                                      \
    static const bool ident##_registered = ::zenvoro::AssetCatalog::add(path, natural, ident);               \
    static void ident(QPainter& p, const QSizeF& size)
