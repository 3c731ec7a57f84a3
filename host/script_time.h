#pragma once
// When a scripted step of a simulation comes: "MS" after the host started, or
// "EVENT[#N][+MS]", MS after the Nth (default first) analytics event of that
// name. A start that runs slow (a sanitized build, a busy machine) moves the
// events with it, so a step tied to one comes once the app has got there.
#include <QObject>
#include <QString>
#include <functional>

namespace zenvoro::host {

// Runs fn at `when` (see above) while owner lives; false when `when` cannot
// be read, and nothing is scheduled.
bool runAtScriptTime(QObject* owner, const QString& when, std::function<void()> fn);
// What a script time takes, with the ranges of its numbers, for the line that
// names one it could not read.
QString scriptTimeForm();

} // namespace zenvoro::host
