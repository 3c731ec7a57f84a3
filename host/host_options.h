#pragma once
// Command-line options of the desktop host. Keep them stable: tours, checks
// and CI depend on them.
#include "runtime/numbers.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <limits>
#include <optional>

namespace zenvoro::host {

using numbers::kNeverMs;
using numbers::numberRange;
using numbers::wholeRange;

struct HostOptions {
    bool offscreen = false;
    QString dataDir;            // all stored state; a fresh dir is a fresh install
    QString eventsFile;         // JSON lines of events, properties, traces, crashes
    QString screenshotFile;
    qint64 screenshotAfterMs = 3000;
    std::optional<qint64> exitAfterMs;
    QString screenshotOn;       // events-line condition: the screenshot once it is written
    qint64 screenshotLingerMs = 0; // after it, wait this long before the screenshot
    QStringList exitOn;         // events-line conditions: quit once each has been written
    qint64 exitLingerMs = 0;    // after them, stay this long before quitting
    QString dumpStateFile;      // JSON object of observable state, written on exit
    QString tourDir;            // walk the pages, screenshot each
    QString configFile;         // host config: simulation settings as a JSON object
    std::optional<double> latitude, longitude, heading;
    QStringList extra;          // options later simulations read (name=value)
    QString error;              // parse error, empty when fine

    static HostOptions parse(const QStringList& args);
    static QString usage();
    // Value of an extra option "--name VALUE" (simulations use these).
    QString value(const QString& name) const;
    // A numeric simulation setting inside min..max; nothing when it is not
    // given. One given but not a number there ("nan", "inf", "abc", "-1" for a
    // delay) is named on the console with the range it takes, and reads as
    // not given, so the simulation's default holds.
    std::optional<double> number(const QString& name, double min, double max) const;
    // The same for a setting in whole units (ms, Hz, bytes).
    std::optional<qint64> whole(const QString& name, qint64 min, qint64 max) const;
    // The same with the range the settings table gives the name.
    std::optional<double> number(const QString& name) const;
    std::optional<qint64> whole(const QString& name) const;
    // The console line of a setting value that was ignored.
    static void ignored(const QString& name, const QString& text, const QString& range);
    // Checks every setting given against the settings table
    // (host/host_settings.h): a name it does not know, or a value the
    // setting does not take, is named in one line with what is accepted and
    // dropped, so the simulation's default holds. Each run of the host does
    // this once, after the command line and the config file are read.
    void checkSettings();
    void loadConfigFile();
    // The config file's content; sets `error` when it is not usable.
    void loadConfig(const QByteArray& json);
    bool flag(const QString& name) const;

private:
    // name -> value of `extra` (the first entry of a name wins), rebuilt when
    // `extra` has grown, so a config file of many settings stays linear.
    const QHash<QString, QString>& index() const;
    mutable QHash<QString, QString> _index;
    mutable qsizetype _indexed = -1;
};

} // namespace zenvoro::host
