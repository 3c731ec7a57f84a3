/*
 * Puts the root item of a QML component into a real window, so that it can be shown, searched and
 * grabbed as a view. find() answers nullptr until load() has succeeded, and context properties set
 * before load() are there when the bindings first run.
 */
#include "runtime/testing/qml_harness.h"
#include <QQmlComponent>
#include <QTest>
#include <functional>

namespace zenvoro::testing {

QmlHarness::QmlHarness() : _engine(std::make_unique<QQmlEngine>()), _window(std::make_unique<QQuickWindow>())
{
    _engine->addImportPath(QStringLiteral("qrc:/"));
}

QmlHarness::~QmlHarness()
{
    // setParentItem gives the window no ownership, so the root is deleted here, while the window
    // and engine it uses still exist.
    delete _root;
    _root = nullptr;
    _window.reset();
    _engine.reset();
}

QQuickItem* QmlHarness::load(const QUrl& url, QSize size)
{
    QQmlComponent c(_engine.get(), url);
    QObject* o = c.create(_engine->rootContext());
    if (!o) {
        _errors = c.errorString();
        return nullptr;
    }
    _root = qobject_cast<QQuickItem*>(o);
    if (!_root) {
        delete o;
        _errors = QStringLiteral("root is not an Item");
        return nullptr;
    }
    _window->resize(size);
    _root->setSize(size);
    _root->setParentItem(_window->contentItem());
    _window->show();
    QTest::qWait(1);
    return _root;
}

QQuickItem* QmlHarness::find(const QString& objectName) const
{
    if (!_root)
        return nullptr;
    if (_root->objectName() == objectName)
        return _root;
    if (QQuickItem* i = _root->findChild<QQuickItem*>(objectName))
        return i;
    // Delegates of views and containers hang in the visual tree only.
    std::function<QQuickItem*(QQuickItem*)> walk = [&](QQuickItem* item) -> QQuickItem* {
        // Depth first: a child's whole subtree is searched before its next sibling, and the first
        // match wins when names repeat.
        for (QQuickItem* c : item->childItems()) {
            if (c->objectName() == objectName)
                return c;
            if (QQuickItem* r = walk(c))
                return r;
        }
        return nullptr;
    };
    return walk(_root);
}

QImage QmlHarness::grab() { return _window->grabWindow(); }

} // namespace zenvoro::testing
