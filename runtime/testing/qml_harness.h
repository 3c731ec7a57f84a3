#pragma once
// Loads a QML component offscreen with test objects as context properties and
// finds items by objectName. Any Qt or QML warning while it lives (a binding
// loop, a failed load or request) fails the running test function.
#include <QObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>

#include "runtime/testing/qt_warnings.h"

namespace zenvoro::testing {

class QmlHarness {
public:
    QmlHarness();
    ~QmlHarness();

    QQmlEngine& engine() { return *_engine; }
    QQmlContext* context() { return _engine->rootContext(); }
    void setContextObject(const QString& name, QObject* o) { context()->setContextProperty(name, o); }

    // Loads url (qrc:/ or file) into an offscreen window of the given size.
    // Answers the root item, or nullptr with errors().
    QQuickItem* load(const QUrl& url, QSize size = QSize(414, 896));
    // By objectName, in the object tree and then in the visual tree.
    // By objectName, in the object tree and then in the visual tree.
    QQuickItem* find(const QString& objectName) const;
    QString errors() const { return _errors; }
    QQuickWindow* window() { return _window.get(); }
    QImage grab();
    // The warnings no allowance covers, so far.
    QStringList warnings() const { return _warnings.unexpected(); }

private:
    WarningWatch _warnings; // first in, last out: it sees the views go too
    std::unique_ptr<QQmlEngine> _engine;
    std::unique_ptr<QQuickWindow> _window;
    QQuickItem* _root = nullptr;
    QString _errors;
};

} // namespace zenvoro::testing
