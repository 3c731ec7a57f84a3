// The watch program's app object: what it builds, it frees again.
#include "watch/platform/user_defaults.h"
#include "watch/zenvoro_watch_app_app.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace zenvoro::watch;

class TestWatchApp : public QObject {
    Q_OBJECT
private slots:
    // The root view holds the dial images (megabytes): it goes with the app.
    void rootViewIsFreedWithTheApp()
    {
        QTemporaryDir dir;
        WatchOptions o;
        o.offscreen = true;
        o.dataDir = dir.path();
        o.noSession = true;
        o.permission = QStringLiteral("granted");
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
