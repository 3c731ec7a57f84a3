// The reference for start-up, memory and CPU figures: a bare Qt Quick window
// of the host's size that shows one colour. Prints its first frame's
// CLOCK_MONOTONIC time and exits after --exit-after MS (default 1500).
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>
#include <ctime>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    int exitAfter = 1500;
    const QStringList args = app.arguments();
    const int i = args.indexOf(QStringLiteral("--exit-after"));
    if (i >= 0 && i + 1 < args.size())
        exitAfter = args[i + 1].toInt();
    QQuickWindow window;
    window.resize(414, 896);
    window.setColor(QColor(0x65, 0xCC, 0x96));
    bool first = true;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        if (!first)
            return;
        first = false;
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        std::printf("first_frame_mono_ns %lld\n", (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec);
        std::fflush(stdout);
    });
    window.show();
    QTimer::singleShot(exitAfter, &app, &QGuiApplication::quit);
    return app.exec();
}
