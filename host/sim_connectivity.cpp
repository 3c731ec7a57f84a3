// Simulated network connections.
//   --set network=wifi|mobile|ethernet|vpn|bluetooth|none|other  (join kinds with "+")
//   --set network_script="none@3000,wifi@6000"  changes at times after start (ms)
//   --set network_read_delay=MS  a read of the current connections answers MS
//         later with what it found when asked (a slow platform answer)
//   key N in the window toggles between offline and the last online kinds.
#include "host/simulated_platform.h"
#include "lib/platform/connectivity_platform.h"
#include "runtime/clock.h"
#include "runtime/log.h"
#include "runtime/numbers.h"

#include <QEvent>
#include <QKeyEvent>
#include <QQuickWindow>
#include <memory>

namespace zenvoro::host {

namespace {

// Plays the device's network connections, keeping one current set of kinds that can be read or
// watched for changes. The constructor picks the starting set; after that the timed script steps
// and the N key both go through set(), which stores the new kinds before it tells the stream.
// parseKinds() serves the option and the script alike, and returns the kinds it did recognise even
// when it clears ok, so a caller must check ok before using the result.
ConnectivityKinds parseKinds(const QString& text, bool* ok)
{
    ConnectivityKinds out;
    *ok = true;
    for (const QString& part : text.split(QLatin1Char('+'), Qt::SkipEmptyParts)) {
        if (auto k = connectivityKindFromName(part))
            out.append(*k);
        else
            *ok = false;
    }
    if (out.isEmpty())
        *ok = false;
    return out;
}

class SimConnectivity : public QObject, public ConnectivityPlatform {
public:
    explicit SimConnectivity(const HostOptions& o)
    {
        const QString start = o.value(QStringLiteral("network"));
        bool ok = true;
        _current = start.isEmpty() ? ConnectivityKinds{ConnectivityKind::wifi} : parseKinds(start, &ok);
        if (!ok) {
            log::console(QStringLiteral("zenvoro: bad --set network value; using wifi"));
            _current = {ConnectivityKind::wifi};
        }
        // Kept online at all times, so toggle() has something to come back to even when the run
        // starts with network=none; wifi stands in then.
        _lastOnline = isOffline(_current) ? ConnectivityKinds{ConnectivityKind::wifi} : _current;

        _readDelayMs = o.whole(QStringLiteral("network_read_delay")).value_or(0);

        const QString script = o.value(QStringLiteral("network_script"));
        for (const QString& step : script.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString kindsText = step.section(QLatin1Char('@'), 0, 0);
            const auto at = numbers::parseWhole(step.section(QLatin1Char('@'), 1), 0, kNeverMs);
            bool okKinds = false;
            const ConnectivityKinds kinds = parseKinds(kindsText, &okKinds);
            if (!at || !okKinds) {
                log::console(QStringLiteral("zenvoro: bad network_script step %1; a step is KIND@MS, MS %2")
                                 .arg(step, wholeRange(0, kNeverMs)));
                continue;
            }
            // Each step gets its own timer counted from construction, so steps may be written in
            // any order: "wifi@6000,none@3000" still goes offline first.
            Clock::instance().singleShot(this, *at, [this, kinds] { set(kinds); });
        }
    }

    Task<ConnectivityKinds> checkConnectivity() override
    {
        if (_readDelayMs <= 0)
            return Task<ConnectivityKinds>::fromValue(_current);
        auto answer = std::make_shared<Completer<ConnectivityKinds>>();
        // The kinds are copied when the question is asked. With a delay of 500, a read at 2900
        // answers wifi at 3400 even though the stream reported none at 3000. The shared pointer
        // keeps the completer alive until the timer fires.
        Clock::instance().singleShot(this, _readDelayMs, [answer, found = _current] { answer->complete(found); });
        return answer->task();
    }
    Stream<ConnectivityKinds> onConnectivityChanged() override { return _changes.stream(); }

    void set(const ConnectivityKinds& kinds)
    {
        if (!isOffline(kinds))
            _lastOnline = kinds;
        if (kinds == _current)
            return;
        // Stored before the stream is told, so a listener that reads the connections back gets the
        // new kinds.
        _current = kinds;
        QStringList names;
        for (auto k : kinds)
            names << connectivityKindName(k);
        log::console(QStringLiteral("[sim] network: ") + names.join(QLatin1Char('+')));
        _changes.add(kinds);
    }

    void toggle() { set(isOffline(_current) ? _lastOnline : ConnectivityKinds{ConnectivityKind::none}); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // A held key toggles once, since auto-repeats are skipped. The press is not consumed
            // and goes on to the window.
            if (key->key() == Qt::Key_N && key->modifiers() == Qt::NoModifier && !key->isAutoRepeat())
                toggle();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Bluetooth alone counts as offline, and so does an empty list; "bluetooth+wifi" is online.
    // From bluetooth alone, toggle() therefore goes to the last online kinds, not to none.
    static bool isOffline(const ConnectivityKinds& k)
    {
        for (auto kind : k)
            if (kind != ConnectivityKind::none && kind != ConnectivityKind::bluetooth)
                return false;
        return true;
    }

    ConnectivityKinds _current;
    ConnectivityKinds _lastOnline;
    qint64 _readDelayMs = 0;
    StreamController<ConnectivityKinds> _changes;
};

const bool registered = SimulatedPlatform::registerInstaller("connectivity", [](SimulatedPlatform& p, Host& host) {
    auto* sim = p.keep(std::make_unique<SimConnectivity>(p.options()));
    if (host.window)
        host.window->installEventFilter(sim);
    host.provide<ConnectivityPlatform>(sim);
});

} // namespace
} // namespace zenvoro::host
