#pragma once
// The main screen's choices as plain functions, for views to bind to: which
// blocking card covers the screen, what the app bar shows, which items the
// floating menu lists, and the qibla turn hint's text and place.
#include <QObject>
#include <QString>
#include <QVariantList>

namespace zenvoro {

class ShellRules : public QObject {
    Q_OBJECT
public:
    explicit ShellRules(QObject* parent = nullptr) : QObject(parent) {}

    // "", "noInternetPlain", "noLocationService", "noPermission", "noInternet".
    Q_INVOKABLE static QString overlayFor(bool isOnboarding, bool online, bool serviceEnabled, bool permissionDeniedForever,
                                          int currentIndex);
    // "", "mosqueHeader", "offline".
    Q_INVOKABLE static QString appBarFor(int currentIndex, bool mosquesVisible, bool mosqueSelected, bool online);
    // Items of the floating menu in order: {page, titleKey, icon}.
    Q_INVOKABLE static QVariantList menuItems(bool arActive, bool liveActive);

    // A turn hint's words and degrees ("Turn left  58°"): the degrees are
    // marked left to right on both sides, so that in a right-to-left
    // sentence the sign stays after the number ("58°", not "°58").
    static QString turnText(const QString& words, const QString& number);
    // The turn hint's label: found text, "finding" text, or turnText() with
    // the degrees padded to 3 with figure spaces.
    Q_INVOKABLE static QString turnPillLabel(const QVariant& reading, bool found, const QString& foundText,
                                             const QString& findingText, const QString& rightText, const QString& leftText);
    // True for a right (clockwise) turn: a reading of 0 reads as right.
    Q_INVOKABLE static bool turnPillClockwise(int reading) { return reading >= 0; }
    // The pill's top and its width limit in the layer (see the map page).
    Q_INVOKABLE static double turnPillTop(double layerHeight, double pixelRatio, double topInset, double sw, double sh);
    Q_INVOKABLE static double turnPillMaxWidth(double layerWidth, double layerHeight, double pixelRatio, double topInset, double sw,
                                               double sh);
};

} // namespace zenvoro
