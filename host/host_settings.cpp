/*
 * Judges and describes the text a run may give for its simulation settings, working from one list
 * of rows that is built on first use. Small helpers make most rows, and hostSettings() joins them
 * in the order the usage text prints. hostSetting() finds a row through a hash that points into
 * that list. A row then answers accepts() for a given text and accepted() for the words that
 * describe its values. Both switch on the same kind and read the same fields, so a new kind needs
 * a case in each. Nothing here applies a setting.
 */
#include "host/host_settings.h"
#include "runtime/numbers.h"
#include "runtime/watch_session/socket_location.h"

#include <QHash>
#include <QRegularExpression>

namespace zenvoro::host {

namespace {
using Kind = HostSetting::Kind;
using numbers::kNeverMs;

// These helpers fill HostSetting by position: name, kind, values, lowest, highest, min, max,
// separator, help. A field added to the struct anywhere but at its end shifts the values after it,
// here and in the watch_socket row that is written out by hand.
HostSetting choice(const char* name, const QStringList& values, const char* help = "")
{
    return {QString::fromLatin1(name), Kind::Choice, values, 0, 0, 0, 0, QLatin1Char(','), QString::fromUtf8(help)};
}
// The separator is a parameter because lists differ: prompt answers are joined by commas, while
// network uses a plus sign. There "wifi+vpn" is two connections, and "wifi,vpn" is one unknown
// word and is refused.
HostSetting choices(const char* name, const QStringList& values, QChar separator, const char* help = "")
{
    return {QString::fromLatin1(name), Kind::Choices, values, 0, 0, 0, 0, separator, QString::fromUtf8(help)};
}
HostSetting flag(const char* name, const char* help = "")
{
    return {QString::fromLatin1(name), Kind::Flag, {}, 0, 0, 0, 0, QLatin1Char(','), QString::fromUtf8(help)};
}
// The bounds go into the integer pair lowest and highest. The floating-point pair min and max
// stays 0 and is not read for a Whole.
HostSetting whole(const char* name, qint64 lowest, qint64 highest, const char* help = "")
{
    return {QString::fromLatin1(name), Kind::Whole, {}, lowest, highest, 0, 0, QLatin1Char(','), QString::fromUtf8(help)};
}
// A delay is an ordinary Whole from 0 to kNeverMs, so a negative one is refused and accepted()
// describes it as a range.
HostSetting delay(const char* name, const char* help = "") { return whole(name, 0, kNeverMs, help); }
// The words are taken beside the range, not instead of it: camera_shadow_deg accepts "sun" as well
// as a number from -360 to 360.
HostSetting number(const char* name, double min, double max, const QStringList& words = {}, const char* help = "")
{
    return {QString::fromLatin1(name), Kind::Number, words, 0, 0, min, max, QLatin1Char(','), QString::fromUtf8(help)};
}
// The form is only a description. It is stored as the first entry of values, where accepted()
// reads it back, and accepts() never compares a text with it.
HostSetting text(const char* name, const char* form, const char* help = "")
{
    return {QString::fromLatin1(name), Kind::Text, {QString::fromUtf8(form)}, 0, 0, 0, 0, QLatin1Char(','), QString::fromUtf8(help)};
}

// The comparison with these is exact, so "True" or "yes" is refused. The usage text prints them in
// this order.
const QStringList kFlagValues{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("true"), QStringLiteral("false"),
                              QStringLiteral("on"), QStringLiteral("off")};

// A value "word:WORD" of a list takes "word:" and any text after it (its
// form is checked where it is read).
bool matchesValue(const QString& value, const QString& text)
{
    // Lower-case letters or underscores, a colon and then a word in capitals mark a placeholder.
    // For "delay:MS" the capture is "delay:", so "delay:300" matches, and so does a bare "delay:".
    // A value in lower case after the colon would be compared literally.
    static const QRegularExpression placeholder(QStringLiteral("^([a-z_]+:)[A-Z]+$"));
    const QRegularExpressionMatch m = placeholder.match(value);
    if (m.hasMatch())
        return text.startsWith(m.captured(1));
    // Without a placeholder the whole text has to be equal, case included: "fail" does not match
    // "fail_first".
    return value == text;
}

// An empty list matches nothing, so a Choice row without values would refuse any text.
bool isOneOf(const QStringList& values, const QString& text)
{
    for (const QString& v : values)
        if (matchesValue(v, text))
            return true;
    return false;
}
} // namespace

QString HostSetting::accepted() const
{
    // The switch has no default, so a compiler that checks enum switches can point at a Kind that
    // was added without a case. Keep the cases in step with accepts(), or the usage text describes
    // values that are refused.
    switch (kind) {
    case Kind::Choice:
        return QStringLiteral("one of ") + values.join(QLatin1Char('|'));
    case Kind::Choices:
        return QStringLiteral("a list of %1 joined by \"%2\"").arg(values.join(QLatin1Char('|')), QString(separator));
    case Kind::Flag:
        return QStringLiteral("one of ") + kFlagValues.join(QLatin1Char('|'));
    case Kind::Whole:
        return numbers::wholeRange(lowest, highest);
    case Kind::Number:
        // The words are appended only when the row has some, so a plain Number reads as its range
        // alone and camera_shadow_deg ends in " or sun".
        return numbers::numberRange(min, max) + (values.isEmpty() ? QString() : QStringLiteral(" or ") + values.join(QLatin1Char('|')));
    case Kind::SocketName:
        return watchsession::socketNameRule();
    case Kind::Text:
        // value(0) gives an empty string when the list is empty, where at(0) would be out of
        // range.
        return values.value(0);
    }
    return {};
}

bool HostSetting::accepts(const QString& text) const
{
    switch (kind) {
    case Kind::Choice:
        return isOneOf(values, text);
    case Kind::Choices: {
        // Splitting an empty text gives one empty part, which matches no listed value, so an empty
        // list is refused. A doubled separator fails the same way: "allow,,deny" has an empty
        // middle part. Spaces around a part are trimmed, so "allow, deny" passes.
        const QStringList parts = text.split(separator);
        for (const QString& part : parts)
            if (!isOneOf(values, part.trimmed()))
                return false;
        return true;
    }
    case Kind::Flag:
        return kFlagValues.contains(text);
    case Kind::Whole:
        return numbers::parseWhole(text, lowest, highest).has_value();
    case Kind::Number:
        // The words are tried first, as they would not parse as numbers. A text that is neither a
        // word nor a number in range is refused.
        return values.contains(text) || numbers::parseInRange(text, min, max).has_value();
    case Kind::SocketName:
        return watchsession::isSocketName(text);
    case Kind::Text:
        // A malformed script or list passes here, so code that reads a Text setting has to cope
        // with any string, an empty one included.
        return true;
    }
    return false;
}

const QList<HostSetting>& hostSettings()
{
    // A function-local static is built at the first call and, being const, is not changed
    // afterwards. hostSetting() relies on that, since it hands out pointers to these elements.
    // Names have to be unique: the lookup keeps one row per name, while the usage text would print
    // both.
    static const QList<HostSetting> all{
        // The start of the run.
        whole("page", 0, 4, "open a main-screen page once it is up"),
        text("time", "a date and time (ISO 8601)", "the device clock starts there"),
        text("timezone", "a zone name, e.g. Europe/Istanbul"),
        text("languages", "language codes, e.g. tr-TR,en"),
        text("region", "a region code, e.g. TR"),
        text("device_model", "a model name, e.g. iPhone14,5"),
        text("system_version", "a version, e.g. 17.5", "the phone system's version the device reports"),
        text("app_version", "a version, e.g. 2.0.1"),
        choice("vendor_id", {"none"}, "a device without a vendor id"),
        choice("vibrator", {"0", "1"}, "0: a device without a vibrator"),
        flag("dark", "the device's dark appearance"),
        text("lifecycle", "pause@MS,resume@MS,... (or pause@EVENT#N+MS)"),
        text("route", "a route, e.g. /notification_permission", "the route the app opens at its start"),
        flag("release_build", "a development build runs with the product's crash-catcher options"),
        flag("startup_marks", "startup_mark events lines (make bench measures start-up with them)"),
        // Sensors.
        text("heading_script", "DEG@MS,..."),
        whole("compass_hz", 1, 1000, "the compass's rate, default 50"),
        flag("heading_marks", "events lines from a heading event to the next frame"),
        text("compass_error", "MS or EVENT[#N][+MS]", "the heading sensor fails once, then is silent for 3 s"),
        choice("magnet", {"quiet", "magnet", "strong_magnet", "drift"}, "the magnetic field, timed from when the app last listens to it"),
        choice("compass", {"none"}, "a phone without a compass"),
        choice("compass_accuracy", {"none"}, "a compass that never reports its accuracy"),
        delay("fix_delay", "how long the device takes to find its position"),
        // Permissions.
        choice("location_permission", {"granted", "while_in_use", "always", "denied", "denied_forever", "ask"}),
        choice("location_service", {"on", "off"}),
        choice("notification_permission", {"granted", "authorized", "provisional", "denied", "ask"}),
        choice("tracking", {"authorized", "granted", "denied", "restricted", "not_supported", "ask"}),
        choices("location_prompt", {"allow", "allow_always", "allow_once", "deny", "deny_forever", "manual"}, QLatin1Char(','),
                "the answers to successive location prompts"),
        choices("notification_prompt", {"allow", "deny", "provisional", "dismiss", "manual"},
                QLatin1Char(','), "the answers to successive notification prompts"),
        choices("tracking_prompt", {"allow", "deny", "manual"}, QLatin1Char(','),
                "the answers to successive tracking prompts"),
        delay("prompt_delay"),
        text("after_settings", "location:STATE,service:on|off,notifications:STATE,tracking:STATE",
             "what the person changes in the system settings the app opens"),
        delay("settings_return_ms"),
        text("permission_script", "KIND:STATE@MS,..."),
        // First-run pages.
        choice("onboarding", {"walk", "stay"}, "offscreen runs tap through the first-run pages"),
        delay("tap_delay", "how long each first-run page is looked at before it is tapped through, default 600"),
        choice("notification_choice", {"allow", "not_now"}),
        choice("calibration_choice", {"continue", "later"}),
        text("tap", "NAME[/NAME]@MS,... (marker:PREFIX, key:NAME)"),
        text("items", "NAME,...", "the state dump tells where each shown item of that object name lies"),
        text("shots", "a directory", "where the first-run pages and consent forms are saved as pictures"),
        text("tour_steps", "FIRST..LAST,NAME,...", "the part of the tour that --tour walks"),
        // Network and services.
        choices("network", {"wifi", "mobile", "ethernet", "vpn", "bluetooth", "other", "none"}, QLatin1Char('+'),
                "the connections at the start"),
        text("network_script", "KIND@MS,..."),
        delay("network_read_delay", "a read of the current connections answers that late"),
        choice("backend", {"ok", "fail", "hang", "delay:MS"}),
        choice("appcheck", {"ok", "fail", "none"}),
        text("firestore_base", "a URL"),
        text("remote_values", "a JSON object", "remote values served as synced"),
        choice("engage_fixture", {"demo"}, "an in-app event and a banner card served on loopback"),
        choice("consent", {"obtained", "required", "not_required", "error", "hang", "show_error"}),
        delay("consent_delay"),
        choice("consent_answer", {"accept", "reject", "purposes:DIGITS", "wait"}, "the consent form's scripted answer"),
        choice("ads", {"ok", "fail", "hang"}),
        delay("ads_start_delay", "the ad SDK's start, default 200"),
        text("ads_banner", "STEP,... (fill|nofill|error:CODE|hang, +latency:MS, +show_fail, +auto_dismiss:S, +stay, +click)"),
        text("ads_interstitial", "STEP,... as ads_banner"),
        text("ads_app_open", "STEP,... as ads_banner"),
        choice("attribution", {"ok", "fail"}),
        text("deep_link", "a deep-link value, e.g. Qibla-Day"),
        text("conversion_tag", "a tag", "a conversion tag the attribution SDK captures 1.5 s after it starts"),
        text("searchads_auth_base", "a URL"),
        text("searchads_api_base", "a URL"),
        choice("analytics", {"ok", "fail"}),
        choice("crash_reporting", {"ok", "fail"}),
        choice("dns", {"ok", "fail", "hang"}, "the map's reachability probe"),
        choice("mosques", {"demo", "empty", "broken", "hang"}, "a loopback nearby-mosque service"),
        choice("geocoding", {"ok", "fail", "none"}),
        choice("links", {"ok", "fail"}),
        choice("share", {"completed", "dismissed", "unavailable"}),
        choice("save_image", {"ok", "fail"}),
        choice("review", {"available", "unavailable", "fail"}),
        text("store_version", "a version, e.g. 3.5.0"),
        text("store_release_notes", "a text"),
        choice("store_check", {"ok", "fail"}),
        text("quick_action", "a quick action type, e.g. quickactions_rate"),
        // Push messages.
        text("push_cold", "KEY=VALUE;...", "the message the app is started from"),
        text("push_script", "MODE@MS:DATA,... (warm|foreground|background|rotate)"),
        choices("push_permission", {"allow", "deny", "provisional", "dismiss", "manual"}, QLatin1Char(','),
                "the notification prompt's answers when notification_prompt is not given"),
        choice("push_authorization", {"not_determined", "denied", "authorized", "provisional"}),
        choice("push_token", {"none"}),
        choice("push_fail", {"initial", "presentation", "settings"}),
        // The map.
        number("map_min_rotatable_zoom", 1, 19),
        flag("map_refuse_heading"),
        flag("map_int_zoom"),
        flag("map_fail_animate"),
        delay("map_reply_delay"),
        // Camera and AR.
        choice("camera", {"auto", "synthetic", "real", "back", "front", "none", "fail"}),
        choice("camera_scene", {"room", "floor", "uniform", "low_light"}),
        number("camera_shadow_deg", -360, 360, {"sun"}, "where the upright stick's shadow points"),
        choice("camera_permission", {"granted", "denied", "denied_forever", "restricted", "ask"}),
        choice("camera_prompt", {"allow", "deny", "deny_forever"}),
        // A camera pads a row by a few cache lines at most; far more would make a
        // frame's buffer of any size.
        whole("camera_stride_pad", 0, 4096, "the padding of a frame's rows, in bytes"),
        choice("ar_scene", {"on", "off"}, "on: the phone offers the simulated AR scene"),
        delay("ar_plane_ms"),
        number("ar_lumens", 0, 100000, {}, "the light of the AR scene; 100000 is full daylight"),
        // The live page.
        choice("live", {"fixture", "real"}),
        choices("live_list", {"ok", "recovered", "fail_first", "all_fail", "500", "not_list", "bad_items", "late", "hang"},
                QLatin1Char(','), "the stream list's answers in turn"),
        text("live_taps", "card1..card9|retry|fullscreen|exit_fullscreen@MS,..."),
        // The watch session.
        {QStringLiteral("watch_socket"), Kind::SocketName, {}, 0, 0, 0, 0, QLatin1Char(','),
         QStringLiteral("the watch session's socket, in the user's private runtime directory")},
    };
    return all;
}

const HostSetting* hostSetting(const QString& name)
{
    // The index is built once from the finished list and holds pointers, not copies, so a row
    // found by name is the very element that hostSettings() returns. For a repeated name, insert()
    // replaces the earlier pointer and the later row wins.
    static const QHash<QString, const HostSetting*> byName = [] {
        QHash<QString, const HostSetting*> h;
        for (const HostSetting& s : hostSettings())
            h.insert(s.name, &s);
        return h;
    }();
    // value() gives a null pointer for a name the hash does not hold, so callers test the result
    // before they use it.
    return byName.value(name);
}

QString hostSettingsUsage()
{
    QString out = QStringLiteral("settings (--set NAME=VALUE, or a --config file's names):\n");
    for (const HostSetting& s : hostSettings()) {
        // The two-argument arg() fills both places in one pass, so a percent sign in an accepted()
        // text is not taken for a placeholder. The compass row comes out as "  compass: one of
        // none; a phone without a compass".
        out += QStringLiteral("  %1: %2").arg(s.name, s.accepted());
        if (!s.help.isEmpty())
            out += QStringLiteral("; ") + s.help;
        out += QLatin1Char('\n');
    }
    return out;
}

} // namespace zenvoro::host
