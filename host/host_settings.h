#pragma once
// The simulation settings the host takes (--set NAME=VALUE, or a --config
// file's names): one table of each name, the values it accepts and what it
// does. The check of what a run is given and --help both read it, so a
// setting is listed where it is checked.
#include <QString>
#include <QStringList>
#include <optional>

namespace zenvoro::host {

struct HostSetting {
    enum class Kind {
        Choice,     // one of `values`
        Choices,    // `values` joined by `separator` (a list that answers in turn)
        Flag,       // on or off
        Whole,      // a whole number in min..max
        Number,     // a finite number in min..max (or one of `values`)
        SocketName, // a plain name in the private runtime directory
        Text,       // free text; its form is checked where it is read (scripts, lists, URLs)
    };
    QString name;
    Kind kind = Kind::Text;
    QStringList values; // a value ending in ":WORD" takes any text after the colon
    qint64 lowest = 0, highest = 0; // of a Whole
    double min = 0, max = 0;        // of a Number
    QChar separator = QLatin1Char(',');
    QString help;

    // What the setting accepts, as a line says it ("one of a|b", "a whole
    // number in 1..1000").
    QString accepted() const;
    // Whether `text` is a value of this setting (a Text one takes any).
    bool accepts(const QString& text) const;
};

// Every setting, in the order --help lists them.
const QList<HostSetting>& hostSettings();
// The setting of that name; nothing for an unknown name.
const HostSetting* hostSetting(const QString& name);
// The --help part that lists them.
QString hostSettingsUsage();

} // namespace zenvoro::host
