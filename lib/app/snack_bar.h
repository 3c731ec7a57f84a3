#pragma once
// The app's snack bar: one short message at the bottom of the screen, over
// every page, with an optional "GoToSettings" action that opens the app's
// page in the system settings. Without an action it leaves after 4 s; with
// one it stays until the action or a tap dismisses it.
#include "runtime/clock.h"

#include <QObject>
#include <QString>

namespace zenvoro {

class SnackBar : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString actionText READ actionText NOTIFY changed)
    // Shown with the action: it stays until dismissed, so the screen makes
    // room for it instead of letting it lie over a page.
    Q_PROPERTY(bool staying READ staying NOTIFY changed)

public:
    static constexpr qint64 kDisplayMs = 4000;

    static SnackBar& instance();

    void show(const QString& text, bool settingsAction);
    Q_INVOKABLE void dismiss();
    // The action was tapped: opens the system settings and dismisses.
    Q_INVOKABLE void triggerAction();

    bool visible() const { return _visible; }
    QString text() const { return _text; }
    QString actionText() const;
    bool hasAction() const { return _settingsAction; }
    bool staying() const { return _visible && _settingsAction; }

signals:
    void changed();

private:
    SnackBar() = default;
    bool _visible = false;
    bool _settingsAction = false;
    QString _text;
    Timer _timer;
};

} // namespace zenvoro
