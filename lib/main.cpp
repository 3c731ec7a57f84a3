#include "lib/main.h"

#include "lib/app/services.h"
#include "lib/generated/asset_catalog.h"
#include "lib/generated/tr.h"
#include "lib/managers/language_manager.h"
#include "lib/platform/host.h"
#include "runtime/clock.h"
#include "runtime/frame.h"
#include "runtime/log.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace zenvoro {

namespace {
Stopwatch _coldStartSw;

QQuickItem* showItem(Host& host, const QUrl& url, QQuickItem* replace)
{
    if (!host.engine || !host.window)
        return nullptr;
    QQmlComponent component(host.engine, url);
    QObject* obj = component.create(host.engine->rootContext());
    auto* item = qobject_cast<QQuickItem*>(obj);
    if (!item) {
        log::console(QStringLiteral("cannot load %1: %2").arg(url.toString(), component.errorString()));
        delete obj;
        return nullptr;
    }
    QQuickItem* content = host.window->contentItem();
    item->setParentItem(content);
    item->setSize(content->size());
    QObject::connect(content, &QQuickItem::widthChanged, item, [item, content] { item->setWidth(content->width()); });
    QObject::connect(content, &QQuickItem::heightChanged, item, [item, content] { item->setHeight(content->height()); });
    if (replace)
        replace->deleteLater();
    return item;
}
} // namespace

Task<void> main(Host& host)
{
    _coldStartSw.start();
    Host::setCurrent(&host);
    if (host.engine) {
        host.engine->addImportPath(QStringLiteral("qrc:/"));
        host.engine->addImageProvider(QStringLiteral("asset"), new AssetImageProvider);
        Tr::install(*host.engine);
    }
    if (host.window)
        FrameScheduler::instance().attach(host.window);

    // The boot placeholder is the first thing on screen.
    QQuickItem* placeholder = showItem(host, QUrl(QStringLiteral("qrc:/ui/pages/BootPlaceholderView.qml")), nullptr);

    co_await Services::init();

    // The root shows the language chosen on an earlier run, else the device's
    // when supported, else English.
    LanguageManager::instance().setInterfaceLanguage(LanguageManager::startLanguage());
    showItem(host, QUrl(QStringLiteral("qrc:/ui/pages/AppRoot.qml")), placeholder);
    co_return;
}

} // namespace zenvoro
