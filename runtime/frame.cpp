/*
 * Holds callbacks until a frame has been swapped, or until the idle timer expires with no frame
 * begun; both paths end in _runCallbacks(), which empties the queue.
 */
#include "runtime/frame.h"
#include <QQuickWindow>

namespace zenvoro {

FrameScheduler& FrameScheduler::instance()
{
    static FrameScheduler s;
    return s;
}

void FrameScheduler::addPostFrameCallback(std::function<void()> cb, QObject* owner)
{
    _callbacks.push_back(Entry{std::move(cb), QPointer<QObject>(owner), owner != nullptr});
    if (!_window)
        return;
    // Before the first frame, one is requested. After it, the first waiting callback starts the
    // timer and others do not restart it: callbacks added at 0 and 30 ms both run at 50.
    if (!_windowDrew)
        _window->update();
    else if (!_idle.isActive())
        _idle.start(kIdleFrameMs);
}

void FrameScheduler::attach(QQuickWindow* window)
{
    _window = window;
    _windowDrew = false;
    _idle.setSingleShot(true);
    QObject::disconnect(&_idle, nullptr, nullptr, nullptr);
    QObject::connect(&_idle, &QTimer::timeout, &_idle, [this] { _runCallbacks(); });
    // A frame has begun: the callbacks wait for its end.
    QObject::connect(window, &QQuickWindow::afterAnimating, window, [this] { _idle.stop(); }, Qt::DirectConnection);
    // With Qt's threaded render loop this signal comes from the render thread; queuing runs the
    // callbacks on the window's thread.
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] {
        _windowDrew = true;
        frameEnded();
    }, Qt::QueuedConnection);
}

void FrameScheduler::frameEnded()
{
    ++_frames;
    _runCallbacks();
}

void FrameScheduler::_runCallbacks()
{
    _idle.stop();
    // Moved out first, so a callback queued by a running one waits for the next round.
    auto run = std::move(_callbacks);
    _callbacks.clear();
    for (auto& e : run) {
        // A null owner alone is ambiguous: hasOwner tells a destroyed owner from none given.
        if (e.hasOwner && !e.owner)
            continue;
        e.cb();
    }
}

void FrameScheduler::reset()
{
    _idle.stop();
    _callbacks.clear();
    _frames = 0;
}

} // namespace zenvoro
