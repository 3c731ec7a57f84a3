#pragma once
// Command-line options of the watch program.
#include <QString>
#include <QStringList>
#include <optional>

namespace zenvoro::watch {

struct WatchOptions {
    bool offscreen = false;
    QString dataDir;
    QString eventsFile;
    QString screenshotFile;
    qint64 screenshotAfterMs = 3000;
    std::optional<qint64> exitAfterMs;
    std::optional<double> latitude, longitude, heading;
    QString socketName;            // empty: the default session name
    bool noSession = false;        // a device without a watch session
    QString permission = QStringLiteral("ask"); // ask, ask-deny, granted, denied, restricted, off
    bool disturbed = false;        // start inside a strong magnetic field
    QString error;                 // "help" or a parse error

    static WatchOptions parse(const QStringList& args);
    static QString usage();
};

} // namespace zenvoro::watch
