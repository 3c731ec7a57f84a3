#pragma once
// What the phone host and the watch program do before their QGuiApplication
// exists: read the command line, answer --help or a bad option, and choose
// the offscreen platform when asked or when there is no display.
#include <QString>
#include <QStringList>

namespace zenvoro {

QStringList argumentsOf(int argc, char** argv);

// Prints the error (unless it is "help") and the usage; answers the exit code.
int reportOptionError(const char* program, const QString& error, const QString& usage);

// Sets the Qt platform before the application is made; answers whether the
// program runs offscreen.
bool prepareDisplay(bool offscreenAsked);

} // namespace zenvoro
