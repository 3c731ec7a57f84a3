#pragma once
// The shared picture of a sun-shadow verification: exactly 1080 x 1920 with
// the photo, the place, the date and the event's texts over the card pattern.
// Painted in C++ so that it is the same picture whatever the screen size.
#include <QByteArray>
#include <QImage>
#include <QString>

class QPainter;

namespace zenvoro {

struct IstiwaShareContent {
    QString locationLabel; // may be empty: no location pill
    QString badge;
    QString dateTimeLabel;
    QString headline;
    QString verified;
    QString brandName = QStringLiteral("Zenvoro");
    QByteArray photo; // PNG bytes, or empty
};

class IstiwaSharePosterCard {
public:
    static constexpr int kWidth = 1080;
    static constexpr int kHeight = 1920;

    explicit IstiwaSharePosterCard(IstiwaShareContent content) : _content(std::move(content)) {}
    void paint(QPainter& p) const;
    QImage render() const;
    // PNG bytes of render(); empty on failure.
    QByteArray renderPng() const;

    // Where the photo goes: the height the other items leave.
    static QRectF photoRect();
    // The photo shown whole, centred, reduced to fit when larger.
    static QRectF fitInside(const QSizeF& picture, const QRectF& box);

private:
    IstiwaShareContent _content;
};

// The on-screen card of the share-success page: the same content on a photo
// area of 716:745 with a strip below, in a dark or a light look.
class IstiwaShareCardPainter {
public:
    IstiwaShareContent content;
    bool isDark = true;

    static constexpr qreal kPhotoAspect = 716.0 / 745.0;
    // Height of the card for a width: the photo area plus the strip.
    static qreal heightFor(qreal width) { return width / kPhotoAspect + stripHeight(width); }
    static qreal stripHeight(qreal width) { return width * 0.2; }
    void paint(QPainter& p, const QSizeF& size) const;
};

// The fallback when there is no photo or it does not decode: the fallback
// asset covering the box, else a diagonal green gradient.
void paintIstiwaPhotoOrFallback(QPainter& p, const QRectF& box, const QByteArray& photo, qreal radius);

} // namespace zenvoro
