#pragma once
// A run's events file: one JSON object per line, with a monotonic time stamp
// "t" (ms on the app clock) and a "type", so a run can be checked afterwards.
// Every line is flushed at once: a killed process loses nothing it wrote.
#include <QFile>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <vector>

namespace zenvoro {

class EventsFile {
public:
    bool open(const QString& path);
    void write(const QString& type, QJsonObject fields = {});
    bool isOpen() const { return _file.isOpen(); }
    void close() { _file.close(); }
    // Sees every line as it is written (a run that ends or acts on an event).
    void addObserver(std::function<void(const QJsonObject&)> observer) { _observers.push_back(std::move(observer)); }

private:
    QFile _file;
    std::vector<std::function<void(const QJsonObject&)>> _observers;
};

} // namespace zenvoro
