// Simulated link opener and system settings. Nothing leaves the machine: each
// call is a line of the events file,
//   {"type":"open_url","url":...}            a link (query kept, user info dropped)
//   {"type":"mail","to":...,"subject":...,"body":...}   a composed mail (mailto:)
//   {"type":"open_settings","page":"app"|"location_service"|"notifications"|"network"}
// and a line on the console, so a person sees what the phone would have opened.
// A scripted change in the system settings (--set after_settings=...) follows
// an opened settings page (host/sim_permission_state.h).
//
// Options: --set links=ok|fail   fail: the system refuses every call
#include "host/events_log.h"
#include "host/sim_permission_state.h"
#include "host/simulated_platform.h"
#include "lib/platform/links_platform.h"
#include "runtime/log.h"

#include <QJsonObject>
#include <QUrlQuery>

namespace zenvoro::host {

namespace {

QString pageName(SettingsPage page)
{
    switch (page) {
    case SettingsPage::App: return QStringLiteral("app");
    case SettingsPage::LocationService: return QStringLiteral("location_service");
    case SettingsPage::Notifications: return QStringLiteral("notifications");
    case SettingsPage::Network: return QStringLiteral("network");
    }
    return QStringLiteral("app");
}

class SimLinks : public LinksPlatform {
public:
    SimLinks(const HostOptions& options, SimPermissionState& state)
        : _fail(options.value(QStringLiteral("links")) == QLatin1String("fail")), _state(state)
    {
    }

    Task<bool> openUrl(const QUrl& url) override
    {
        if (_fail || !url.isValid())
            return Task<bool>::fromValue(false);
        if (url.scheme() == QLatin1String("mailto")) {
            const QUrlQuery query(url);
            const QString to = url.path(QUrl::FullyDecoded);
            const QString subject = query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded);
            const QString body = query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
            EventsLog::instance().write(QStringLiteral("mail"), {{QStringLiteral("to"), to},
                                                                 {QStringLiteral("subject"), subject},
                                                                 {QStringLiteral("body"), body}});
            log::console(QStringLiteral("[Host] mail composed to %1: %2").arg(to, subject));
            return Task<bool>::fromValue(true);
        }
        const QString shown = url.adjusted(QUrl::RemoveUserInfo).toString();
        EventsLog::instance().write(QStringLiteral("open_url"), {{QStringLiteral("url"), shown}});
        log::console(QStringLiteral("[Host] opened %1").arg(shown));
        return Task<bool>::fromValue(true);
    }

    Task<bool> openSettings(SettingsPage page) override
    {
        if (_fail)
            return Task<bool>::fromValue(false);
        EventsLog::instance().write(QStringLiteral("open_settings"), {{QStringLiteral("page"), pageName(page)}});
        log::console(QStringLiteral("[Host] opened the system settings (%1)").arg(pageName(page)));
        _state.settingsOpened(page);
        return Task<bool>::fromValue(true);
    }

private:
    bool _fail;
    SimPermissionState& _state;
};

const bool registered = SimulatedPlatform::registerInstaller("links", [](SimulatedPlatform& p, Host& host) {
    host.provide<LinksPlatform>(p.keep(std::make_unique<SimLinks>(p.options(), SimPermissionState::of(p, host))));
});

} // namespace

} // namespace zenvoro::host
