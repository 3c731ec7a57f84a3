#pragma once
// Diagnostic log. Lines carry a bracketed tag of their component ("[AR] ") or
// "LOG E: " for start-up failures. The developer log is silent in release
// builds; console lines are always written. Never put secrets in a line.
#include <QString>
#include <functional>

namespace zenvoro::log {

enum class Level { Developer, Console, Error };

// Developer log (silent in release builds).
void d(const QString& line);
// Console line (always written).
void console(const QString& line);
// Start-up failure: "LOG E: " + line.
void e(const QString& line);

// Tests capture what is logged; pass nullptr to stop.
using Sink = std::function<void(Level, const QString&)>;
void setSink(Sink sink);
bool developerLogEnabled();

// A URL fit for a log line: scheme, host and path only (keys and tokens travel
// in queries and user info).
QString redactUrl(const QString& url);
// Scheme and host (and port) only: for lines about calls whose paths carry
// identifiers of a project, a user or a device.
QString hostOnly(const QString& url);

} // namespace zenvoro::log
