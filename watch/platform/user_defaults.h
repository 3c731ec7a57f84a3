#pragma once
// The app-group defaults suite: named key-value stores shared by the watch's
// processes, kept as one JSON file per suite in the storage directory. A suite
// is opened by name wherever it is used; every write is on disk when the call
// returns (written whole to a temporary file, then renamed over the old one).
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace zenvoro::watch {

inline const QString kAppGroupSuite = QStringLiteral("group.vezorOzira");

class UserDefaults {
public:
    explicit UserDefaults(QString suiteName);

    // Where suites live (the data dir). Tests point it at a temporary dir.
    static void setStorageDirectory(const QString& dir);
    static QString storageDirectory();
    // Forgets what was read, so the next open reads the files again.
    static void resetCache();

    QString filePath() const;
    bool contains(const QString& key) const;
    // Absent or not an integer: 0.
    qint64 integer(const QString& key) const;
    // Absent or not a Boolean: false.
    bool boolean(const QString& key) const;
    // Absent or not a list: empty; entries that are not texts are skipped.
    QStringList stringArray(const QString& key) const;

    void setInteger(const QString& key, qint64 value);
    void setBoolean(const QString& key, bool value);
    void setStringArray(const QString& key, const QStringList& value);
    void remove(const QString& key);
    // Writes are durable at once; answers whether the last write succeeded.
    bool synchronize() const;

private:
    QJsonObject& data() const;
    void save();
    QString _suite;
};

} // namespace zenvoro::watch
