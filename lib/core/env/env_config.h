#pragma once
// Where the deployment's build configuration comes from at run time.
//
// Credentials and identifiers of outside services are never part of the
// repository or of the built library: they are read from an untracked
// configuration file (config/local.env, KEY=VALUE lines; see
// config/example.env) and from ZENVORO_* environment variables, which win over
// the file. A value that is configured nowhere reads as empty, and the
// features that need it stay off. Values are never written to any log.
#include <QMap>
#include <QString>

namespace zenvoro {

class EnvConfig {
public:
    // The configuration file to read; empty means ZENVORO_ENV_FILE or none.
    // Set by the host before the first value is read.
    static void setConfigFile(const QString& path);
    static QString configFile();

    // The configured value of a key ("ZENVORO_FIREBASE_API_KEY"), or empty.
    // The file is read once, at the first lookup.
    static QString value(const QString& key);

    // KEY=VALUE lines: blank lines and lines starting with '#' are skipped, an
    // optional "export " prefix is allowed, the key and value are trimmed, and
    // matching single or double quotes around the value are removed. The
    // value is everything after the first '='. Lines without a key are
    // skipped (counted in *badLines).
    static QMap<QString, QString> parse(const QByteArray& text, int* badLines = nullptr);

    // Tests: forget the file that was read (and the path that was set).
    static void resetForTests();
};

} // namespace zenvoro
