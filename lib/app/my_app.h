#pragma once
// The app view's own state: the toast overlay (white text, short messages),
// the short waiting dialog over every page, the locale callback, and the
// start of the navigator.
//
// The locale callback keeps the language in force: the toolkit applies it to
// the device's preferred locale and then to the app view's own locale, so a
// device-language change that switched the layer is switched straight back.
// Net effect: a language chosen in the picker stays; without one the app
// starts in the device's language when supported, else English.
#include "runtime/clock.h"
#include "runtime/task.h"

#include <functional>

#include <QLocale>
#include <QObject>
#include <optional>

namespace zenvoro {

class MyApp : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString toastText READ toastText NOTIFY toastChanged)
    Q_PROPERTY(bool toastVisible READ toastVisible NOTIFY toastChanged)
    Q_PROPERTY(bool waitingDialogVisible READ waitingDialogVisible NOTIFY waitingDialogChanged)

public:
    static constexpr qint64 kToastMs = 2500;
    // How long the stand-in splash stays before the main screen (only while
    // the splash page is not built).
    static constexpr qint64 kPlaceholderSplashMs = 600;

    explicit MyApp(QObject* parent = nullptr);
    static MyApp* instance();

    QString toastText() const { return _toastText; }
    bool toastVisible() const { return _toastVisible; }
    Q_INVOKABLE void showToast(const QString& text, int durationMs = int(kToastMs));
    Q_INVOKABLE void hideToast();

    // A dialog with a busy indicator over every page (flows started from
    // outside a page, such as a home-screen quick action); it closes itself
    // after durationMs, or on a tap.
    bool waitingDialogVisible() const { return _waitingDialogVisible; }
    void showWaitingDialog(qint64 durationMs);
    Q_INVOKABLE void hideWaitingDialog();

    // The locale callback: answers the locale of the language code alone and
    // sets the interface language (English when unsupported).
    QLocale localeResolution(const std::optional<QLocale>& locale);
    // The device's preferred languages changed: the toolkit's two calls.
    void onDeviceLocaleChanged(const QLocale& device);

    // The navigator is attached: start at "/" (the splash).
    Q_INVOKABLE void startNavigator(QObject* navigatorView);
    // What the stand-in splash does before it opens the main screen (the
    // location checks the splash flow makes).
    void setPlaceholderSplashStep(std::function<Task<void>()> step) { _placeholderSplashStep = std::move(step); }

signals:
    void toastChanged();
    void waitingDialogChanged();

private:
    QString _toastText;
    bool _toastVisible = false;
    Timer _toastTimer;
    bool _waitingDialogVisible = false;
    int _waitingDialogsShown = 0;
    Timer _waitingDialogTimer;
    Timer _splashTimer;
    std::function<Task<void>()> _placeholderSplashStep;
    Task<void> _leavePlaceholderSplash();
};

} // namespace zenvoro
