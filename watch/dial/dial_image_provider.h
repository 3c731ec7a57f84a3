#pragma once
// Serves the dial images by name to the watch's QML ("image://dial/compass1",
// "image://dial/kaabe1", "image://dial/compass1active" ...).
#include <QQuickImageProvider>

namespace zenvoro::watch {

class DialImageProvider : public QQuickImageProvider {
public:
    static constexpr int kDefaultSide = 400;
    DialImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace zenvoro::watch
