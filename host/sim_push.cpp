// Simulated push messaging: messages as a cold start (the tap that started the
// app), a warm tap on a running app, a message in the foreground or one in the
// background; a push token that can rotate. The notification authorisation is
// the phone's one notification permission (host/sim_permission_state.h), and
// asking for it shows the one system prompt of host/sim_permissions.cpp.
//
// Options:
//   --set push_cold=type=istiwa_reminder;id=m1      the app is started by a tap on this message
//   --set push_script=warm@3000:type=istiwa_reminder;id=m2,foreground@5000:showOffer=1,
//                     background@6000:id=m3,rotate@7000     (ms after start)
//   --set push_permission=allow|deny|provisional|dismiss    the prompt's answer (default allow;
//                                                   same as notification_prompt)
//   --set push_authorization=not_determined|denied|authorized|provisional   before any prompt
//                                                   (same as notification_permission)
//   --set push_token=none                           the platform has no token
//   --set push_fail=initial|presentation|settings   that platform call fails
// Keys in the window: P taps a sun-shadow reminder (warm), O delivers a
// promo message in the foreground, T rotates the push token.
// The events file gets "push_delivered" {mode, data} and "push_token_rotated";
// tokens are never written anywhere but the data dir.
#include "host/events_log.h"
#include "host/sim_permission_state.h"
#include "host/simulated_platform.h"
#include "lib/platform/permissions_platform.h"
#include "lib/platform/push_platform.h"
#include "runtime/clock.h"
#include "runtime/log.h"
#include "runtime/numbers.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUuid>
#include <stdexcept>

namespace zenvoro::host {

namespace {

// Each case maps to the push value of the same name, so the phone's one notification permission is
// the source of every authorisation reported here.
PushAuthorization fromPermission(NotificationPermissionStatus s)
{
    switch (s) {
    case NotificationPermissionStatus::notDetermined: return PushAuthorization::notDetermined;
    case NotificationPermissionStatus::denied: return PushAuthorization::denied;
    case NotificationPermissionStatus::authorized: return PushAuthorization::authorized;
    case NotificationPermissionStatus::provisional: return PushAuthorization::provisional;
    }
    // Reached only for a value outside the four enumerators, which then counts as never asked.
    return PushAuthorization::notDetermined;
}

// "type=istiwa_reminder;id=m1;push_campaign=x": data keys, id is the message id.
PushMessage parseMessage(const QString& text)
{
    PushMessage m;
    // Empty parts are skipped, so a trailing or doubled ';' adds nothing. A part without '='
    // becomes a key with an empty value, and "=x" is dropped because its key is empty.
    for (const QString& pair : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString k = pair.section(QLatin1Char('='), 0, 0).trimmed();
        // Takes everything after the first '=', so a value may hold more of them: "link=a=b" gives
        // the key "link" and the value "a=b".
        const QString v = pair.section(QLatin1Char('='), 1).trimmed();
        // The id goes to messageId and stays out of data, so the "push_delivered" lines, built
        // from data alone, do not show it.
        if (k == QLatin1String("id"))
            m.messageId = v;
        else if (!k.isEmpty())
            m.data.insert(k, v);
    }
    return m;
}

QJsonObject dataJson(const PushMessage& m)
{
    QJsonObject o;
    for (auto it = m.data.cbegin(); it != m.data.cend(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Scripted steps and key presses both end in deliver() or rotate(), which feed the streams and the
// handler the app has taken. The cold message takes its own way, through initialMessage(). It is a
// QObject so that it can filter the window's events and be the owner passed with its timers.
class SimPush : public QObject, public PushMessagingPlatform {
public:
    SimPush(const HostOptions& o, Host& host, SimPermissionState& permission)
        : _host(host), _permission(permission), _window(host.window), _dir(host.dataDir.isEmpty() ? QDir::tempPath() : host.dataDir)
    {
        // The cold message is only held here; it is logged and given out when the app asks for it.
        if (const QString cold = o.value(QStringLiteral("push_cold")); !cold.isEmpty())
            _initial = parseMessage(cold);
        _noToken = o.value(QStringLiteral("push_token")) == QLatin1String("none");
        _fail = o.value(QStringLiteral("push_fail")).trimmed().toLower();
        if (_window)
            _window->installEventFilter(this);
        // The delays count from this call, so from installation. An empty script has no steps and
        // starts no timer.
        schedule(o.value(QStringLiteral("push_script")));
    }

    // Gives the cold message to the first caller only. With push_fail=initial the error returns
    // before the message is touched, so it is neither consumed nor logged.
    Task<std::optional<PushMessage>> initialMessage() override
    {
        if (_fail == QLatin1String("initial"))
            return Task<std::optional<PushMessage>>::fromError(std::make_exception_ptr(std::runtime_error("initial message unavailable")));
        // The exchange empties _initial in the same step, so a second call finds nothing and one
        // tap is not handled twice.
        auto m = std::exchange(_initial, std::nullopt);
        if (m)
            EventsLog::instance().write(QStringLiteral("push_delivered"), {{QStringLiteral("mode"), QStringLiteral("cold")},
                                                                           {QStringLiteral("data"), dataJson(*m)}});
        return Task<std::optional<PushMessage>>::fromValue(m);
    }
    Stream<PushMessage> foregroundMessages() override { return _foreground.stream(); }
    Stream<PushMessage> openedMessages() override { return _opened.stream(); }
    void setBackgroundHandler(std::function<void(const PushMessage&)> handler) override { _background = std::move(handler); }
    Task<void> setForegroundPresentationOptions(bool alert, bool badge, bool sound) override
    {
        if (_fail == QLatin1String("presentation"))
            return Task<void>::fromError(std::make_exception_ptr(std::runtime_error("presentation options refused")));
        _presentInForeground = alert || badge || sound;
        return Task<void>::done();
    }
    Task<std::optional<QString>> token() override
    {
        if (_noToken)
            return Task<std::optional<QString>>::fromValue(std::nullopt);
        return Task<std::optional<QString>>::fromValue(currentToken());
    }
    Stream<QString> tokenRefreshes() override { return _refresh.stream(); }
    // Reads the shared permission state on each call and keeps no copy, so an answer given to a
    // prompt that another part of the app raised is seen here too.
    Task<PushAuthorization> authorization() override
    {
        if (_fail == QLatin1String("settings"))
            return Task<PushAuthorization>::fromError(std::make_exception_ptr(std::runtime_error("settings unavailable")));
        return Task<PushAuthorization>::fromValue(fromPermission(_permission.notifications()));
    }
    Task<PushAuthorization> requestPermission() override
    {
        // The one system prompt; it shows only while the person never decided.
        co_await bindTo(this);
        // Looked up when asked, not in the constructor, so this simulation does not depend on the
        // permissions one being installed before it.
        auto* permissions = _host.get<PermissionsPlatform>();
        // With no permissions platform there is no prompt to show, so the present state is the
        // answer.
        if (!permissions)
            co_return fromPermission(_permission.notifications());
        const NotificationPermissionStatus answer = co_await permissions->requestNotificationPermission();
        co_return fromPermission(answer);
    }

    // The one path for warm, foreground and background messages. The events line is written before
    // the hand-over, so it precedes whatever the background handler writes, and it is written even
    // when no background handler is set.
    void deliver(const QString& mode, const PushMessage& m)
    {
        EventsLog::instance().write(QStringLiteral("push_delivered"), {{QStringLiteral("mode"), mode}, {QStringLiteral("data"), dataJson(m)}});
        // A message without a type prints "-": the O key's promo message gives "[Host] push
        // foreground: -". Both values are filled in by one arg() call, so a "%1" inside the type
        // is left as it is.
        log::console(QStringLiteral("[Host] push %1: %2").arg(mode, m.data.value(QStringLiteral("type"), QStringLiteral("-"))));
        if (mode == QLatin1String("warm"))
            _opened.add(m);
        else if (mode == QLatin1String("foreground"))
            _foreground.add(m);
        else if (mode == QLatin1String("background") && _background)
            _background(m);
    }

    // Removing the file is what forces a new token: currentToken() then finds nothing to keep,
    // makes one and saves it. The order matters, because with the file still there it would return
    // the old token. Listeners get the same value that was saved, while the events line carries no
    // token.
    void rotate()
    {
        QFile f(tokenPath());
        f.remove();
        const QString t = currentToken();
        EventsLog::instance().write(QStringLiteral("push_token_rotated"), {});
        log::console(QStringLiteral("[Host] push token rotated"));
        _refresh.add(t);
    }

protected:
    // Returning true consumes the key, so the app does not see it as well; false lets the event go
    // on as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != _window || event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl, Alt and Meta combinations pass through to the app, while Shift and the keypad flag
        // are tolerated. Ignoring auto-repeat makes a held key count once, and typing() leaves the
        // letters to a focused text field.
        if (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier) || key->isAutoRepeat() || typing())
            return false;
        switch (key->key()) {
        case Qt::Key_P:
            // P and O share one counter, so ids do not repeat within a run: P, O, P gives key-1,
            // key-2, key-3.
            deliver(QStringLiteral("warm"), parseMessage(QStringLiteral("type=istiwa_reminder;id=key-%1").arg(++_keyCount)));
            return true;
        case Qt::Key_O:
            deliver(QStringLiteral("foreground"), parseMessage(QStringLiteral("showOffer=1;id=key-%1").arg(++_keyCount)));
            return true;
        case Qt::Key_T:
            rotate();
            return true;
        default:
            return false;
        }
    }

private:
    // Tests by class name because Qt has no public headers for these two classes. inherits() also
    // accepts derived types, so the TextField and TextArea controls count as typing.
    bool typing() const
    {
        QQuickItem* focus = _window ? _window->activeFocusItem() : nullptr;
        return focus && (focus->inherits("QQuickTextInput") || focus->inherits("QQuickTextEdit"));
    }
    QString tokenPath() const { return QDir(_dir).filePath(QStringLiteral("sim_push_token")); }

    // The file is the only place the token is kept, so it survives a restart with the same data
    // dir and the method can be const. It is made on first use.
    QString currentToken() const
    {
        QFile f(tokenPath());
        if (f.open(QIODevice::ReadOnly)) {
            // A file that is blank after trimming counts as having no token, so a new one replaces
            // it.
            const QString kept = QString::fromLatin1(f.readAll()).trimmed();
            if (!kept.isEmpty())
                return kept;
            // QFile refuses to open while it is already open, so the read must be closed before
            // the write below.
            f.close();
        }
        // Id128 is 32 hex digits without braces or dashes, so a token has 36 characters, all of
        // them Latin-1.
        const QString made = QStringLiteral("sim-") + QUuid::createUuid().toString(QUuid::Id128);
        // If the file cannot be written the new token is still returned, but nothing keeps it and
        // the next call makes another.
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(made.toLatin1());
        return made;
    }
    // Turns the script into one timer per step. For "warm@3000:type=istiwa_reminder;id=m2" the
    // head is "warm@3000", the mode "warm", the delay 3000 and the rest goes to parseMessage().
    void schedule(const QString& script)
    {
        // Commas separate steps, so a data value cannot hold one: the text after it would be read
        // as a step of its own.
        for (const QString& step : script.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString head = step.section(QLatin1Char(':'), 0, 0);
            // Only the first ':' divides head from data, so values may hold colons. "rotate@7000"
            // has none, which leaves an empty message that rotate() does not need.
            const QString body = step.section(QLatin1Char(':'), 1);
            const QString mode = head.section(QLatin1Char('@'), 0, 0).trimmed().toLower();
            const auto at = numbers::parseWhole(head.section(QLatin1Char('@'), 1), 0, kNeverMs);
            const bool known = mode == QLatin1String("warm") || mode == QLatin1String("foreground")
                               || mode == QLatin1String("background") || mode == QLatin1String("rotate");
            // A missing or out-of-range delay or an unknown mode drops this step alone; the others
            // still run.
            if (!at || !known) {
                log::console(QStringLiteral("[Host] push script: cannot read \"%1\"; a step is MODE@MS:DATA, MS %2")
                                 .arg(step, wholeRange(0, kNeverMs)));
                continue;
            }
            const PushMessage m = parseMessage(body);
            // mode and m are captured by value because they end with this loop pass, long before
            // the timer fires.
            Clock::instance().singleShot(this, *at, [this, mode, m] {
                if (mode == QLatin1String("rotate"))
                    rotate();
                else
                    deliver(mode, m);
            });
        }
    }

    Host& _host;
    SimPermissionState& _permission;
    QQuickWindow* _window;
    QString _dir;
    std::optional<PushMessage> _initial;
    bool _noToken = false;
    bool _presentInForeground = true;
    QString _fail;
    int _keyCount = 0;
    // Holds one handler; setting another replaces it.
    std::function<void(const PushMessage&)> _background;
    StreamController<PushMessage> _foreground;
    StreamController<PushMessage> _opened;
    StreamController<QString> _refresh;
};

// The initialiser only registers the factory; the object is made when the platform runs its
// installers. keep() owns it and the host gets a plain pointer, so the platform must outlive the
// host's use of it.
const bool registered = SimulatedPlatform::registerInstaller("push", [](SimulatedPlatform& p, Host& host) {
    host.provide<PushMessagingPlatform>(p.keep(std::make_unique<SimPush>(p.options(), host, SimPermissionState::of(p, host))));
});

} // namespace
} // namespace zenvoro::host
