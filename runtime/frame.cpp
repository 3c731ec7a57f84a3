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
    if (_window)
        _window->update();
}

void FrameScheduler::attach(QQuickWindow* window)
{
    _window = window;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] { frameEnded(); }, Qt::QueuedConnection);
}

void FrameScheduler::frameEnded()
{
    ++_frames;
    auto run = std::move(_callbacks);
    _callbacks.clear();
    for (auto& e : run) {
        if (e.hasOwner && !e.owner)
            continue;
        e.cb();
    }
}

void FrameScheduler::reset()
{
    _callbacks.clear();
    _frames = 0;
}

} // namespace zenvoro
