// Simulated home-screen quick actions. The registered items are listed in the
// window's corner (hold Q to see them), in the events file ("quick_actions"
// {items}) and in --dump-state ("quickActions"). A launch through one of them:
//   --set quick_action=quickactions_rate      the app is started from that item
// Keys in the window: 1 and 2 choose the first or second registered item.
#include "host/events_log.h"
#include "host/simulated_platform.h"
#include "runtime/state_dump.h"
#include "lib/platform/quick_actions_platform.h"
#include "runtime/clock.h"
#include "runtime/log.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace zenvoro::host {

namespace {

class SimQuickActions : public QObject, public QuickActionsPlatform {
public:
    SimQuickActions(const HostOptions& o, Host& host) : _window(host.window)
    {
        _pending = o.value(QStringLiteral("quick_action")).trimmed();
        if (_window)
            _window->installEventFilter(this);
        // A launch that started the app reaches the first listener.
        _controller.setOnListen([this] {
            if (_pending.isEmpty())
                return;
            Clock::instance().singleShot(this, 0, [this] {
                const QString type = std::exchange(_pending, QString());
                EventsLog::instance().write(QStringLiteral("quick_action_launch"), {{QStringLiteral("type"), type}});
                log::console(QStringLiteral("[Host] started from the quick action %1").arg(type));
                _controller.add(type);
            });
        });
        StateDump::add(QStringLiteral("quickActions"), [this] { return QJsonValue(itemsJson()); }, this);
    }

    void setShortcutItems(const QList<QuickActionItem>& items) override
    {
        _items = items;
        EventsLog::instance().write(QStringLiteral("quick_actions"), {{QStringLiteral("items"), itemsJson()}});
        QStringList titles;
        for (const auto& i : items)
            titles << i.title;
        log::console(QStringLiteral("[Host] quick actions: %1").arg(titles.join(QStringLiteral(" | "))));
    }
    Stream<QString> launches() override { return _controller.stream(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != _window || event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & ~Qt::KeypadModifier || key->isAutoRepeat() || typing())
            return false;
        const int i = key->key() == Qt::Key_1 ? 0 : key->key() == Qt::Key_2 ? 1 : -1;
        if (i < 0 || i >= _items.size())
            return false;
        EventsLog::instance().write(QStringLiteral("quick_action_launch"), {{QStringLiteral("type"), _items[i].type}});
        _controller.add(_items[i].type);
        return true;
    }

private:
    bool typing() const
    {
        QQuickItem* focus = _window ? _window->activeFocusItem() : nullptr;
        return focus && (focus->inherits("QQuickTextInput") || focus->inherits("QQuickTextEdit"));
    }
    QJsonArray itemsJson() const
    {
        QJsonArray a;
        for (const auto& i : _items)
            a.append(QJsonObject{{QStringLiteral("type"), i.type}, {QStringLiteral("title"), i.title}, {QStringLiteral("icon"), i.icon}});
        return a;
    }

    QQuickWindow* _window;
    QString _pending;
    QList<QuickActionItem> _items;
    StreamController<QString> _controller;
};

const bool registered = SimulatedPlatform::registerInstaller("quick_actions", [](SimulatedPlatform& p, Host& host) {
    host.provide<QuickActionsPlatform>(p.keep(std::make_unique<SimQuickActions>(p.options(), host)));
});

} // namespace
} // namespace zenvoro::host
