#include "runtime/task.h"
#include "runtime/peer_text.h"

#include <QStringList>
#include <cxxabi.h>
#include <execinfo.h>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <cstdlib>

#include <QCoreApplication>

namespace zenvoro {

namespace detail {

namespace {
// The process's unfinished frames, newest first. Frames are made and end on
// the thread of the event loop that resumes them, but the list does not rely
// on it.
std::mutex g_liveMutex;
PromiseBase* g_liveFrames = nullptr;
std::atomic<bool> g_sweeping{false};
std::atomic<bool> g_sweepArmed{false};

void sweepAtApplicationEnd()
{
    g_sweepArmed = false;
    destroySuspendedFrames();
}

PromiseBase* firstSuspendedFrame()
{
    std::lock_guard<std::mutex> lock(g_liveMutex);
    PromiseBase* p = g_liveFrames;
    while (p && !p->suspended)
        p = p->nextLive;
    return p;
}
} // namespace

bool sweepingFrames() { return g_sweeping; }

void destroySuspendedFrames()
{
    g_sweeping = true;
    // Destroying one frame can end others (what it owned): look again from
    // the start each time.
    while (PromiseBase* p = firstSuspendedFrame()) {
        p->suspended = false;
        p->frame.destroy();
    }
    g_sweeping = false;
}

void PromiseBase::registerFrame(std::coroutine_handle<> h)
{
    {
        std::lock_guard<std::mutex> lock(g_liveMutex);
        frame = h;
        nextLive = g_liveFrames;
        if (g_liveFrames)
            g_liveFrames->prevLive = this;
        g_liveFrames = this;
    }
    if (!g_sweepArmed.exchange(true))
        qAddPostRoutine(&sweepAtApplicationEnd);
}

void PromiseBase::unregisterFrame()
{
    std::lock_guard<std::mutex> lock(g_liveMutex);
    if (!frame)
        return;
    if (prevLive)
        prevLive->nextLive = nextLive;
    else
        g_liveFrames = nextLive;
    if (nextLive)
        nextLive->prevLive = prevLive;
    prevLive = nextLive = nullptr;
    frame = {};
}

bool postToEventLoop(std::function<void()> fn)
{
    // At the application's end the awaiters of a destroyed frame are woken
    // at once (and not resumed, see resumeOrDestroy): no loop runs any more.
    if (g_sweeping)
        return false;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
    return true;
}
} // namespace detail

QString describeException(std::exception_ptr e)
{
    if (!e)
        return QStringLiteral("no error");
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return QString::fromUtf8(ex.what());
    } catch (const QString& s) {
        return s;
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

namespace {
DetachedFailureSink& sink()
{
    static DetachedFailureSink s;
    return s;
}
bool g_reporting = false;
constexpr int kCallSiteFrames = 24;
} // namespace

void setDetachedFailureSink(DetachedFailureSink s) { sink() = std::move(s); }

namespace detail {

CallSite captureCallSite()
{
    void* frames[kCallSiteFrames];
    const int n = ::backtrace(frames, kCallSiteFrames);
    // The first frame is this function.
    return std::make_shared<std::vector<void*>>(frames + std::min(n, 1), frames + std::max(n, 0));
}

QString describeCallSite(const CallSite& site)
{
    if (!site || site->empty())
        return {};
    QStringList lines;
    char** symbols = ::backtrace_symbols(site->data(), int(site->size()));
    for (size_t i = 0; i < site->size(); ++i) {
        QString line = symbols ? QString::fromLocal8Bit(symbols[i]) : QString();
        // "binary(mangled+0x12) [0x...]": the function's name made readable.
        const qsizetype open = line.indexOf(QLatin1Char('('));
        const qsizetype plus = line.indexOf(QLatin1Char('+'), open);
        if (open >= 0 && plus > open + 1) {
            const QByteArray mangled = line.mid(open + 1, plus - open - 1).toLatin1();
            int status = 0;
            char* readable = abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status);
            if (status == 0 && readable)
                line = line.left(open + 1) + QString::fromLatin1(readable) + line.mid(plus);
            std::free(readable);
        }
        if (line.isEmpty())
            line = QStringLiteral("0x%1").arg(quintptr(site->at(i)), 0, 16);
        lines << QStringLiteral("#%1 %2").arg(i).arg(line);
    }
    std::free(symbols);
    return lines.join(QLatin1Char('\n'));
}

void reportDetachedFailure(const QString& tag, std::exception_ptr error, const CallSite& site)
{
    // A failing report of a failure must not report itself again.
    if (g_reporting || !sink())
        return;
    g_reporting = true;
    try {
        sink()(tag, error, describeCallSite(site));
    } catch (...) {
    }
    g_reporting = false;
}

void reportDetachedOutcome(const QString& tag, std::exception_ptr error, const CallSite& site)
{
    if (!error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const TaskCancelled&) {
        log::d(tag + QStringLiteral(": cancelled"));
    } catch (...) {
        // What failed may carry another program's words (a peer's error code).
        log::console(tag + QStringLiteral(" failed: ") + log::peerText(describeException(error)));
        reportDetachedFailure(tag, error, site ? site : captureCallSite());
    }
}

} // namespace detail

} // namespace zenvoro
