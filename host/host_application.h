#pragma once
// The host's application object. An exception that escapes an event handler
// (a timer callback, a queued call, an input event) goes to the app's crash
// catcher instead of ending the process.
#include <QGuiApplication>

namespace zenvoro::host {

class HostApplication : public QGuiApplication {
public:
    using QGuiApplication::QGuiApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace zenvoro::host
