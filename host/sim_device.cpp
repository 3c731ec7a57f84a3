// Simulated device: package and device information, app lifecycle and haptics.
//
// Options: --set device_model=iPhone15,2   model identifier (default iPhone14,5)
//          --set system_version=17.5
//          --set app_version=2.0.1         installed app version (default 3.4.0)
//          --set vendor_id=none            the platform gives no vendor id
//          --set languages=tr-TR,en        preferred languages (default: system locale)
//          --set region=TR                 region code (default: from the first language)
//          --set timezone=Europe/Istanbul  IANA time zone (default: the system's)
//          --set dark=1                    dark platform brightness
//          --set vibrator=0                no vibrator
//          --set lifecycle=pause@3000,resume@5000   scripted lifecycle (ms after start)
//          --set lifecycle=pause@app_open_ad_fail#2+100,resume@app_open_ad_fail#2+1100
//                                  a step after the Nth (default 1st) analytics
//                                  event of that name, plus MS (script_time.h)
// Keys in the window: B sends the app to the background (paused), F brings it
// back (resumed), I makes it inactive. The vendor id is stable per data dir.
// Lifecycle changes and haptics are written to the events file.
#include "host/events_log.h"
#include "host/script_time.h"
#include "host/sim_permission_state.h"
#include "host/simulated_platform.h"
#include "lib/platform/device_platform.h"
#include "runtime/clock.h"
#include "runtime/log.h"
#include "runtime/private_files.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLocale>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimeZone>
#include <QUuid>

namespace zenvoro::host {

namespace {

QString stateName(AppLifecycleState s)
{
    switch (s) {
    case AppLifecycleState::Resumed: return QStringLiteral("resumed");
    case AppLifecycleState::Inactive: return QStringLiteral("inactive");
    case AppLifecycleState::Paused: return QStringLiteral("paused");
    case AppLifecycleState::Detached: return QStringLiteral("detached");
    case AppLifecycleState::Hidden: return QStringLiteral("hidden");
    }
    return {};
}

std::optional<AppLifecycleState> parseState(const QString& word)
{
    const QString w = word.trimmed().toLower();
    if (w == QLatin1String("pause") || w == QLatin1String("paused") || w == QLatin1String("background"))
        return AppLifecycleState::Paused;
    if (w == QLatin1String("resume") || w == QLatin1String("resumed") || w == QLatin1String("foreground"))
        return AppLifecycleState::Resumed;
    if (w == QLatin1String("inactive"))
        return AppLifecycleState::Inactive;
    if (w == QLatin1String("hidden") || w == QLatin1String("hide"))
        return AppLifecycleState::Hidden;
    if (w == QLatin1String("detached") || w == QLatin1String("detach"))
        return AppLifecycleState::Detached;
    return std::nullopt;
}

// The vendor id of this "install": made once and kept in the data dir, in the
// platform's upper-case form.
QString vendorIdFor(const QString& dataDir)
{
    const QString path = QDir(dataDir).filePath(QStringLiteral("device_vendor_id"));
    privatefiles::restrictFile(path);
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        const QString kept = QString::fromLatin1(f.readAll()).trimmed();
        if (!QUuid::fromString(kept).isNull())
            return kept;
        f.close();
    }
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        privatefiles::restrictFile(path);
        f.write(made.toLatin1());
    }
    return made;
}

class SimDevice : public QObject,
                  public DeviceInfoPlatform,
                  public LifecyclePlatform,
                  public HapticsPlatform,
                  public SimLifecycleDriver {
public:
    SimDevice(const HostOptions& options, Host& host) : _window(host.window), _host(&host)
    {
        const QString model = options.value(QStringLiteral("device_model"));
        _device.machine = model.isEmpty() ? QStringLiteral("iPhone14,5") : model;
        const QString appVersion = options.value(QStringLiteral("app_version")).trimmed();
        _appVersion = appVersion.isEmpty() ? QStringLiteral("3.4.0") : appVersion;
        const QString sys = options.value(QStringLiteral("system_version"));
        _device.systemVersion = sys.isEmpty() ? QStringLiteral("17.5") : sys;
        _device.isPhysicalDevice = true;
        if (options.value(QStringLiteral("vendor_id")) != QLatin1String("none"))
            _device.identifierForVendor = vendorIdFor(host.dataDir.isEmpty() ? QDir::tempPath() : host.dataDir);

        const QString langs = options.value(QStringLiteral("languages"));
        _languages = langs.isEmpty() ? QLocale::system().uiLanguages() : langs.split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (QString& l : _languages)
            l = l.trimmed();

        _region = options.value(QStringLiteral("region")).toUpper();
        if (_region.isEmpty() && !_languages.isEmpty()) {
            const QLocale first(QString(_languages.first()).replace(QLatin1Char('-'), QLatin1Char('_')));
            if (first.territory() != QLocale::AnyTerritory)
                _region = QLocale::territoryToCode(first.territory());
        }
        const QString tz = options.value(QStringLiteral("timezone"));
        _timeZone = tz.isEmpty() ? QString::fromUtf8(QTimeZone::systemTimeZoneId()) : tz;
        _dark = options.flag(QStringLiteral("dark"));
        _hasVibrator = options.value(QStringLiteral("vibrator")) != QLatin1String("0");

        if (_window)
            _window->installEventFilter(this);
        scheduleScript(options.value(QStringLiteral("lifecycle")));
    }

    // --- device information
    Task<PackageInfo> packageInfo() override
    {
        return Task<PackageInfo>::fromValue(PackageInfo{_appVersion, QStringLiteral("112")});
    }
    Task<DeviceInfo> deviceInfo() override { return Task<DeviceInfo>::fromValue(_device); }
    QStringList preferredLanguages() override { return _languages; }
    QString regionCode() override { return _region; }
    QString ianaTimeZone() override { return _timeZone; }
    bool platformDark() override { return _dark; }

    // --- lifecycle
    std::optional<AppLifecycleState> state() const override { return _state; }
    Stream<AppLifecycleState> changes() override { return _changes.stream(); }

    void setState(AppLifecycleState s)
    {
        if (_state == s)
            return;
        _state = s;
        log::d(QStringLiteral("[Host] lifecycle: %1").arg(stateName(s)));
        EventsLog::instance().write(QStringLiteral("lifecycle"), {{QStringLiteral("state"), stateName(s)}});
        _changes.add(s);
    }

    void driveLifecycle(AppLifecycleState s) override { setState(s); }

    // --- haptics
    Task<bool> hasVibrator() override { return Task<bool>::fromValue(_hasVibrator); }
    Task<void> vibrate(qint64 pauseMs, qint64 durationMs, int intensity) override
    {
        haptic(QStringLiteral("vibrate"), {{QStringLiteral("pause_ms"), pauseMs},
                                           {QStringLiteral("duration_ms"), durationMs},
                                           {QStringLiteral("intensity"), intensity}});
        return Task<void>::done();
    }
    void mediumImpact() override { haptic(QStringLiteral("medium_impact"), {}); }
    void selectionClick() override { haptic(QStringLiteral("selection_click"), {}); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The event's type first: the window's teardown still sends it events
        // when it is a QQuickWindow no more, and reading _window then would
        // downcast a plain QWindow.
        if (event->type() == QEvent::KeyPress && watched == _window && !typingIntoText()) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
                return false;
            switch (key->key()) {
            case Qt::Key_B: setState(AppLifecycleState::Paused); return true;
            case Qt::Key_F: setState(AppLifecycleState::Resumed); return true;
            case Qt::Key_I: setState(AppLifecycleState::Inactive); return true;
            default: break;
            }
        }
        return false;
    }

private:
    bool typingIntoText() const
    {
        QQuickItem* focus = _window ? _window->activeFocusItem() : nullptr;
        return focus && (focus->inherits("QQuickTextInput") || focus->inherits("QQuickTextEdit"));
    }

    void scheduleScript(const QString& script)
    {
        for (const QString& step : script.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const auto s = parseState(step.section(QLatin1Char('@'), 0, 0));
            QPointer<SimDevice> self(this);
            if (!s || !runAtScriptTime(this, step.section(QLatin1Char('@'), 1), [self, s] {
                    if (self)
                        self->setState(*s);
                }))
                log::console(QStringLiteral("[Host] lifecycle script: cannot read \"%1\"; %2").arg(step, scriptTimeForm()));
        }
    }

    void haptic(const QString& kind, QJsonObject fields)
    {
        fields.insert(QStringLiteral("kind"), kind);
        EventsLog::instance().write(QStringLiteral("haptic"), fields);
        flash();
    }

    // A brief light veil over the window, so a person sees the pulse.
    void flash()
    {
        if (!_window || !_host->engine)
            return;
        if (!_veil) {
            QQmlComponent c(_host->engine);
            c.setData("import QtQuick\nRectangle { color: \"#55FFFFFF\"; visible: false }", QUrl());
            _veil = qobject_cast<QQuickItem*>(c.create());
            if (!_veil)
                return;
            QQuickItem* content = _window->contentItem();
            _veil->setParent(content);
            _veil->setParentItem(content);
            _veil->setZ(1e6);
            _veil->setSize(content->size());
            QObject::connect(content, &QQuickItem::widthChanged, _veil, [v = _veil, content] { v->setWidth(content->width()); });
            QObject::connect(content, &QQuickItem::heightChanged, _veil, [v = _veil, content] { v->setHeight(content->height()); });
        }
        _veil->setVisible(true);
        _flashTimer.start(120, [v = _veil] {
            if (v)
                v->setVisible(false);
        });
    }

    QPointer<QQuickWindow> _window;
    // Its engine is made once the app first asks for it.
    Host* _host = nullptr;
    DeviceInfo _device;
    QStringList _languages;
    QString _region;
    QString _appVersion;
    QString _timeZone;
    bool _dark = false;
    bool _hasVibrator = true;
    std::optional<AppLifecycleState> _state = AppLifecycleState::Resumed;
    StreamController<AppLifecycleState> _changes;
    QPointer<QQuickItem> _veil;
    Timer _flashTimer;
};

const bool registered = SimulatedPlatform::registerInstaller("device", [](SimulatedPlatform& p, Host& host) {
    auto* dev = p.keep(std::make_unique<SimDevice>(p.options(), host));
    host.provide<DeviceInfoPlatform>(dev);
    host.provide<LifecyclePlatform>(dev);
    host.provide<HapticsPlatform>(dev);
    host.provide<SimLifecycleDriver>(dev);
});

} // namespace

} // namespace zenvoro::host
