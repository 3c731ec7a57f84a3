// The host's watch relay with a busy watch: names a second through it (each
// new name recorded on disk, synced, handed to the app and counted by its
// analytics before the watch's message is answered) and the bytes it writes
// per name, over more names than it remembers, so that its store is full for
// most of the run.
//
// Prints "bench: <figure> | <value> | <unit>".
#include "host/watch_name_path.h"
#include "runtime/watch_session/session_client.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUuid>
#include <cstdio>
#include <functional>

using namespace zenvoro;
using namespace zenvoro::host;

namespace {
bool spinUntil(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return done();
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    const QString socket = QStringLiteral("zw-bench-") + QUuid::createUuid().toString(QUuid::Id128).left(12);

    WatchNamePath path(data, socket);
    WatchRelay& relay = path.relay();
    if (!path.listening()) {
        std::puts("bench: watch relay | n/a (no session socket) |");
        return 0;
    }
    watchsession::SessionClient watch(socket);
    watch.endpoint().setMessageHandler(
        [](const QCborMap&, watchsession::SessionEndpoint::ReplyHandler reply) { reply(QCborMap()); });
    watch.start();
    if (!spinUntil([&] { return watch.endpoint().isConnected() && relay.server().endpoint().isConnected(); }, 10000)) {
        std::puts("bench: watch relay | n/a (the watch did not connect) |");
        return 0;
    }

    // A few names in flight at once, as a watch logging quickly has them.
    const int total = 2 * WatchRelay::kMaxDeliveredNames;
    constexpr int kInFlight = 8;
    int sent = 0;
    int answered = 0;
    std::function<void()> sendNext = [&] {
        if (sent >= total)
            return;
        QCborMap body;
        body.insert(QStringLiteral("watchEvent"), QStringLiteral("watch_app_count%1").arg(sent++));
        watch.endpoint().sendMessage(
            body,
            [&](const QCborMap&) {
                ++answered;
                sendNext();
            },
            [&](const QString&) {
                ++answered;
                sendNext();
            });
    };
    const qint64 before = relay.bytesWritten();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kInFlight; ++i)
        sendNext();
    const bool done = spinUntil([&] { return answered >= total; }, 120000);
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    if (!done) {
        std::printf("bench: watch relay | n/a (%d of %d names answered in 120 s) |\n", answered, total);
        return 0;
    }
    std::printf("bench: watch relay: new names a second from the watch (%d names, each on disk before it is answered) | "
                "%.0f | names/s\n",
                total, total / seconds);
    std::printf("bench: watch relay: bytes written per name (journal and store file, %d names remembered) | %.0f | B\n",
                WatchRelay::kMaxDeliveredNames, double(relay.bytesWritten() - before) / total);
    return 0;
}
