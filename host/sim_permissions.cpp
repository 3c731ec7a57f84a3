// Simulated runtime permissions with the system's prompt drawn in the window.
// The state and its options are in host/sim_permission_state.h; how the
// prompts answer:
//   --set location_prompt=allow|allow_always|allow_once|deny|deny_forever|manual
//   --set notification_prompt=allow|deny|provisional|dismiss|manual (or push_permission)
//   --set tracking_prompt=allow|deny|manual
//         a list ("deny,allow") answers successive prompts in turn, the last
//         one repeating; "manual" waits for a click in the window
//   --set prompt_delay=MS   how long a scripted prompt stays up (default 800)
// Each prompt is a "permission_prompt" line of the events file with its
// answer, each change a "permission" line.
#include "host/events_log.h"
#include "host/sim_permission_state.h"
#include "host/simulated_platform.h"
#include "lib/platform/permissions_platform.h"
#include "runtime/log.h"
#include "runtime/task.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>

namespace zenvoro::host {

namespace {

constexpr qint64 kDefaultPromptDelayMs = 800;

// A plain system alert: title, message and a column of buttons; `chosen`
// carries the index of the tapped button.
const char* kPromptQml = R"(
import QtQuick
Rectangle {
    id: veil
    objectName: "systemPrompt"
    readonly property bool modal: true
    property string title: ""
    property string message: ""
    property var buttons: []
    property int highlighted: -1
    signal chosen(int index)
    color: "#66000000"
    MouseArea { anchors.fill: parent }
    Rectangle {
        anchors.centerIn: parent
        width: Math.min(parent.width * 0.72, 300)
        height: body.height + buttonColumn.height
        radius: 14
        color: "#F2F2F2F7"
        Column {
            id: body
            width: parent.width
            topPadding: 18; bottomPadding: 16; leftPadding: 16; rightPadding: 16
            spacing: 6
            Text {
                width: parent.width - 32
                text: veil.title
                font.pixelSize: 16; font.weight: Font.DemiBold
                color: "black"
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
            }
            Text {
                width: parent.width - 32
                text: veil.message
                visible: text !== ""
                font.pixelSize: 13
                color: "#333333"
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
            }
        }
        Column {
            id: buttonColumn
            anchors.top: body.bottom
            width: parent.width
            Repeater {
                model: veil.buttons
                Rectangle {
                    objectName: "promptButton" + index
                    width: buttonColumn.width
                    height: 44
                    color: veil.highlighted === index ? "#D1D1D6" : "transparent"
                    Rectangle { width: parent.width; height: 1; color: "#C6C6C8" }
                    Text {
                        anchors.centerIn: parent
                        text: modelData
                        color: "#007AFF"
                        font.pixelSize: 16
                    }
                    MouseArea { anchors.fill: parent; onClicked: veil.chosen(index) }
                }
            }
        }
    }
}
)";

// Hears the prompt's button taps.
class PromptReceiver : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Set by ask() after the prompt is created; a tap is ignored while this is empty.
    std::function<void(int)> onChosen;
public slots:
    // The prompt's signal is declared in QML and has no C++ member pointer, so it is connected by
    // name. That needs a real slot, which is why this small class exists and why the moc output is
    // included at the end.
    void chosen(int index)
    {
        if (onChosen)
            onChosen(index);
    }
};

// buttons and answers are parallel lists and must keep the same length and order. In the location
// form, index 1 pairs "Allow While Using App" with "allow". A scripted answer may be a word with
// no button, such as "deny_forever".
struct PromptForm {
    QString kind;
    QString title;
    QString message;
    QStringList buttons; // labels
    QStringList answers; // answer word of each button
};

// Answers permission checks straight from the shared state. A request first returns any status
// that needs no prompt; otherwise it fills in a form, awaits ask(), turns the answer word into a
// setter call and returns what the state then holds. The prompt code never changes a permission
// itself.
class SimPermissions : public QObject, public PermissionsPlatform {
public:
    SimPermissions(SimulatedPlatform& platform, Host& host)
        : _state(SimPermissionState::of(platform, host)), _window(host.window), _host(&host)
    {
        const HostOptions& o = platform.options();
        _scripts[QStringLiteral("location")] = script(o.value(QStringLiteral("location_prompt")), QStringLiteral("allow"));
        // The push options name the same prompt (push messaging asks the
        // system for the one notification permission).
        const QString notificationPrompt = o.value(QStringLiteral("notification_prompt")).trimmed();
        // notification_prompt takes precedence, and push_permission is read only if that is empty.
        // Just the push value is lower-cased, so answer words in notification_prompt must already
        // be in lower case.
        _scripts[QStringLiteral("notifications")] =
            script(notificationPrompt.isEmpty() ? o.value(QStringLiteral("push_permission")).trimmed().toLower() : notificationPrompt,
                   QStringLiteral("allow"));
        _scripts[QStringLiteral("tracking")] = script(o.value(QStringLiteral("tracking_prompt")), QStringLiteral("allow"));
        _promptDelayMs = o.whole(QStringLiteral("prompt_delay")).value_or(kDefaultPromptDelayMs);
    }

    ~SimPermissions() override
    {
        // The prompt belongs to the window's content item, so it would stay on screen after this
        // object is gone. The guarded pointer is null if the window has already destroyed it.
        if (_prompt)
            delete _prompt.data();
    }

    // --- location
    Task<LocationPermission> checkLocationPermission() override
    {
        return Task<LocationPermission>::fromValue(_state.location());
    }

    Task<LocationPermission> requestLocationPermission() override
    {
        co_await bindTo(this);
        // Two cases skip the prompt: permission is already granted, or the state says the system
        // would no longer ask. Whether the location service is on plays no part here.
        if (isLocationPermissionGranted(_state.location()) || !_state.locationMayPrompt())
            co_return _state.location();
        PromptForm form;
        form.kind = QStringLiteral("location");
        form.title = QStringLiteral("Allow \u201CZenvoro\u201D to use your location?");
        form.message = QStringLiteral("Your location is used to calculate the Qibla direction.");
        form.buttons = QStringList() << QStringLiteral("Allow Once") << QStringLiteral("Allow While Using App")
                                     << QStringLiteral("Don\u2019t Allow");
        form.answers = QStringList() << QStringLiteral("allow_once") << QStringLiteral("allow") << QStringLiteral("deny");
        Task<QString> asked = ask(form);
        const QString answer = co_await asked;
        // "allow_once" ends in the same whileInUse state as "allow", and nothing here takes it
        // back later. "allow_always" and "deny_forever" have no button and can come only from the
        // options. Any other word, including a misspelt one, becomes a denial that may prompt
        // again.
        if (answer == QLatin1String("allow") || answer == QLatin1String("allow_once"))
            _state.setLocation(LocationPermission::whileInUse, false, QStringLiteral("prompt"));
        else if (answer == QLatin1String("allow_always"))
            _state.setLocation(LocationPermission::always, false, QStringLiteral("prompt"));
        else if (answer == QLatin1String("deny_forever"))
            _state.setLocation(LocationPermission::deniedForever, false, QStringLiteral("prompt"));
        else
            _state.setLocation(LocationPermission::denied, true, QStringLiteral("prompt"));
        co_return _state.location();
    }

    // --- notifications
    Task<NotificationPermissionStatus> notificationPermissionStatus() override
    {
        return Task<NotificationPermissionStatus>::fromValue(_state.notifications());
    }

    Task<NotificationPermissionStatus> requestNotificationPermission() override
    {
        co_await bindTo(this);
        // Any decided status, even denied, is returned without a prompt. As decisions are stored,
        // this also holds after a restart with the same data directory.
        if (_state.notifications() != NotificationPermissionStatus::notDetermined)
            co_return _state.notifications();
        PromptForm form;
        form.kind = QStringLiteral("notifications");
        form.title = QStringLiteral("\u201CZenvoro\u201D Would Like to Send You Notifications");
        form.message = QStringLiteral("Notifications may include alerts, sounds and icon badges.");
        form.buttons = QStringList() << QStringLiteral("Don\u2019t Allow") << QStringLiteral("Allow");
        form.answers = QStringList() << QStringLiteral("deny") << QStringLiteral("allow");
        Task<QString> asked = ask(form);
        const QString answer = co_await asked;
        // A prompt closed without a choice leaves the permission undecided.
        if (answer == QLatin1String("allow"))
            _state.setNotifications(NotificationPermissionStatus::authorized, QStringLiteral("prompt"));
        else if (answer == QLatin1String("provisional"))
            _state.setNotifications(NotificationPermissionStatus::provisional, QStringLiteral("prompt"));
        else if (answer != QLatin1String("dismiss"))
            _state.setNotifications(NotificationPermissionStatus::denied, QStringLiteral("prompt"));
        // Read from the state rather than derived from the answer, so after "dismiss" the caller
        // gets the undecided status, and the next request prompts again.
        co_return _state.notifications();
    }

    // --- tracking
    Task<TrackingStatus> trackingStatus() override { return Task<TrackingStatus>::fromValue(_state.tracking()); }

    Task<TrackingStatus> requestTrackingAuthorization() override
    {
        co_await bindTo(this);
        if (_state.tracking() != TrackingStatus::notDetermined)
            co_return _state.tracking();
        // The message is left empty; the prompt hides that text when there is nothing in it.
        PromptForm form;
        form.kind = QStringLiteral("tracking");
        form.title = QStringLiteral("Allow \u201CZenvoro\u201D to track your activity across other companies\u2019 apps and websites?");
        form.buttons = QStringList() << QStringLiteral("Ask App Not to Track") << QStringLiteral("Allow");
        form.answers = QStringList() << QStringLiteral("deny") << QStringLiteral("allow");
        Task<QString> asked = ask(form);
        const QString answer = co_await asked;
        // Only "allow" authorises tracking. Unlike the notification prompt there is no undecided
        // outcome, so "dismiss" is recorded as denied as well.
        _state.setTracking(answer == QLatin1String("allow") ? TrackingStatus::authorized : TrackingStatus::denied,
                           QStringLiteral("prompt"));
        co_return _state.tracking();
    }

private:
    // Turns "deny, allow" into the two words "deny" and "allow". The result is never empty, which
    // nextScripted relies on when it calls first().
    static QStringList script(const QString& value, const QString& fallback)
    {
        QStringList out = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (QString& s : out)
            s = s.trimmed();
        if (out.isEmpty())
            out << fallback;
        return out;
    }

    // The next scripted answer of a kind ("manual" waits for a click).
    QString nextScripted(const QString& kind)
    {
        // Taken by reference so that used answers really leave the list. With "deny,allow" the
        // first prompt gets "deny", the second "allow", and the last word stays for all later
        // ones.
        QStringList& s = _scripts[kind];
        return s.size() > 1 ? s.takeFirst() : s.first();
    }

    // Shows the prompt and answers the chosen button's answer word.
    Task<QString> ask(PromptForm form)
    {
        // Taken before the prompt is shown, so each prompt uses up its scripted answer even when a
        // click settles it first.
        const QString scripted = nextScripted(form.kind);
        // Shared by the button handler and the timer, which both outlive this call.
        auto done = std::make_shared<Completer<QString>>();
        // Both a tap and the timer end here, and whichever comes first wins. The check makes the
        // later one do nothing, so a prompt gets a single event line and a single result.
        auto answer = [this, done, form](const QString& word) {
            if (done->isCompleted())
                return;
            EventsLog::instance().write(QStringLiteral("permission_prompt"),
                                        {{QStringLiteral("kind"), form.kind}, {QStringLiteral("answer"), word}});
            log::console(QStringLiteral("[Host] %1 prompt answered: %2").arg(form.kind, word));
            if (_prompt)
                _prompt->deleteLater();
            // deleteLater leaves the item alive until control is back in the event loop, which
            // matters because a tap arrives from within the item's own signal. Clearing the
            // pointer at once means the answered prompt no longer counts as the current one.
            _prompt.clear();
            // Comes last, so the event is written and the prompt is on its way out before the
            // waiting request is given its answer.
            done->complete(word);
        };

        QQuickItem* item = showPrompt(form);
        if (item) {
            // Made a child of the prompt item, so it and its captured callback go away together
            // with the prompt.
            auto* receiver = new PromptReceiver(item);
            receiver->onChosen = [answer, form](int index) {
                if (index >= 0 && index < form.answers.size())
                    answer(form.answers[index]);
            };
            QObject::connect(item, SIGNAL(chosen(int)), receiver, SLOT(chosen(int)));
        }
        // The timer is started whether or not a prompt could be shown, so scripted answers also
        // work without a window. While the prompt is visible, its buttons can still answer before
        // the delay is over.
        if (scripted != QLatin1String("manual")) {
            Clock::instance().singleShot(this, _promptDelayMs, [this, answer, scripted, form] {
                // Gives the button to highlight: "allow" in the location form is index 1. A word
                // with no button gives -1 and highlights nothing, but is still passed on as the
                // answer.
                const int shown = int(form.answers.indexOf(scripted));
                if (_prompt && shown >= 0)
                    _prompt->setProperty("highlighted", shown);
                answer(scripted);
            });
        } else if (!item) {
            // With no item there is nothing to click and a manual prompt has no timer, so the
            // request would wait forever. Denying completes it straight away.
            log::console(QStringLiteral("[Host] %1 prompt: no window to ask in, answering deny").arg(form.kind));
            answer(QStringLiteral("deny"));
        }
        // May already be complete here, when the prompt was manual and could not be shown.
        return done->task();
    }

    // Returns null when there is no window or engine, or when the QML fails to load. The caller
    // must cope with that, as ask() does.
    QQuickItem* showPrompt(const PromptForm& form)
    {
        if (!_window || !_host->engine)
            return nullptr;
        if (_prompt)
            delete _prompt.data();
        QQmlComponent c(_host->engine);
        c.setData(kPromptQml, QUrl());
        // create() hands the new object to the caller, so it needs an owner; the setParent call
        // below provides one.
        auto* item = qobject_cast<QQuickItem*>(c.create());
        if (!item) {
            log::console(QStringLiteral("[Host] prompt view: ") + c.errorString());
            return nullptr;
        }
        QQuickItem* content = _window->contentItem();
        // Two parents are needed: the QObject parent owns the item and deletes it with the
        // window's content, while the parent item makes it part of the drawn scene.
        item->setParent(content);
        item->setParentItem(content);
        // Places the prompt above siblings with a lower z, so its full-size mouse area keeps
        // clicks from the app below.
        item->setZ(1e6 - 1);
        item->setSize(content->size());
        // The item is the context object of both connections, so they end when the prompt is
        // deleted and the lambdas cannot touch a dead item. They keep the veil covering the window
        // after a resize.
        QObject::connect(content, &QQuickItem::widthChanged, item, [item, content] { item->setWidth(content->width()); });
        QObject::connect(content, &QQuickItem::heightChanged, item, [item, content] { item->setHeight(content->height()); });
        item->setProperty("title", form.title);
        item->setProperty("message", form.message);
        // The Repeater creates one button per entry when this list is set, and the alert's height
        // follows from that.
        item->setProperty("buttons", form.buttons);
        _prompt = item;
        return item;
    }

    // Owned by the platform and shared with whatever else calls SimPermissionState::of, so changes
    // made by the script or the settings are visible here without any copying.
    SimPermissionState& _state;
    QPointer<QQuickWindow> _window;
    // Its engine is made once the app first asks for it.
    Host* _host = nullptr;
    // Remaining answers by prompt kind. The keys must match PromptForm::kind; an unknown kind
    // would give nextScripted an empty list.
    QHash<QString, QStringList> _scripts;
    qint64 _promptDelayMs = kDefaultPromptDelayMs;
    // The prompt now on screen, or null. The window's content owns the item, and the guarded
    // pointer clears itself if the item is destroyed from there.
    QPointer<QQuickItem> _prompt;
};

// Constructing SimPermissions calls SimPermissionState::of, so running this installer also creates
// the shared state if nothing has asked for it before.
const bool registered = SimulatedPlatform::registerInstaller("permissions", [](SimulatedPlatform& p, Host& host) {
    host.provide<PermissionsPlatform>(p.keep(std::make_unique<SimPermissions>(p, host)));
});

} // namespace

} // namespace zenvoro::host

#include "sim_permissions.moc"
