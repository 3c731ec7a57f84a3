// The watch program's app object: what it builds, it frees again.
#include "watch/platform/user_defaults.h"
#include "watch/zenvoro_watch_app_app.h"

#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace zenvoro::watch;

namespace {
// A watch on its own, offscreen, with the location permission given.
WatchOptions grantedOffscreen(const QString& dataDir)
{
    WatchOptions o;
    o.offscreen = true;
    o.dataDir = dataDir;
    o.noSession = true;
    o.permission = QStringLiteral("granted");
    return o;
}
} // namespace

class TestWatchApp : public QObject {
    Q_OBJECT
private slots:
    // Until a card shows, the watch sets up no font and loads no Qt Quick
    // Controls: its dials' letters are kept outlines and its pager is a list
    // view (fonts and controls were a third of its memory).
    void dialsLoadNoFontAndNoControls()
    {
        QTemporaryDir dir;
        const WatchOptions o = grantedOffscreen(dir.path());
        Zenvoro_Watch_AppApp app(o);
        QVERIFY(app.start());
        QQuickItem* dial = nullptr;
        QList<QQuickItem*> items;
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (auto* q = qobject_cast<QQuickWindow*>(w))
                items << q->contentItem();
        while (!items.isEmpty() && !dial) {
            QQuickItem* i = items.takeFirst();
            if (i->objectName() == QLatin1String("dial1"))
                dial = i;
            items += i->childItems();
        }
        QVERIFY(dial);
        QTRY_COMPARE(dial->property("status").toInt(), 1 /* Ready */);
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QString mapped = QString::fromUtf8(maps.readAll());
        for (const QString& what : {QStringLiteral("/fontconfig/"), QStringLiteral("/fonts/"), QStringLiteral("QuickTemplates2"),
                                    QStringLiteral("/QtQuick/Controls/")})
            QVERIFY2(!mapped.contains(what), qPrintable(what));
        UserDefaults::resetCache();
    }

    // The root view holds the dial images (megabytes): it goes with the app.
    void rootViewIsFreedWithTheApp()
    {
        QTemporaryDir dir;
        const WatchOptions o = grantedOffscreen(dir.path());
        QPointer<QQuickItem> root;
        {
            Zenvoro_Watch_AppApp app(o);
            QVERIFY(app.start());
            QQuickWindow* window = nullptr;
            for (QWindow* w : QGuiApplication::topLevelWindows())
                if (auto* q = qobject_cast<QQuickWindow*>(w))
                    window = q;
            QVERIFY(window);
            QVERIFY(!window->contentItem()->childItems().isEmpty());
            root = window->contentItem()->childItems().first();
            QVERIFY(root);
        }
        QVERIFY(!root);
        UserDefaults::resetCache();
    }
};

QTEST_MAIN(TestWatchApp)
#include "tst_watch_app.moc"
