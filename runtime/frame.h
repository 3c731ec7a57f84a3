#pragma once
// Post-frame callbacks: work that runs once the next frame has been drawn.
// In the app the scheduler follows the window's frames; tests pump it by hand.
//
// Once the window has drawn its first frame, a callback does not force a
// frame of its own: a change on screen asks for one anyway, and when no frame
// has begun a few frame intervals later, the screen already shows everything
// and the callbacks run then. So a page whose state did not change (a compass
// held still) draws nothing.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <vector>

class QQuickWindow;

namespace zenvoro {

class FrameScheduler {
public:
    static FrameScheduler& instance();

    // cb runs once, after the next frame. With an owner, it is dropped when the
    // owner is destroyed first.
    void addPostFrameCallback(std::function<void()> cb, QObject* owner = nullptr);
    // Follows a window's frames (and, until its first frame, asks it for one
    // when callbacks wait).
    void attach(QQuickWindow* window);
    // How long callbacks wait for a frame to begin before they run without
    // one, once the window has drawn.
    static constexpr int kIdleFrameMs = 50;
    // A frame has ended: runs the callbacks queued before it.
    void frameEnded();
    int pending() const { return int(_callbacks.size()); }
    int frameCount() const { return _frames; }
    void reset();

private:
    void _runCallbacks();

    struct Entry {
        std::function<void()> cb;
        QPointer<QObject> owner;
        bool hasOwner;
    };
    std::vector<Entry> _callbacks;
    QPointer<QQuickWindow> _window;
    QTimer _idle; // no frame began: nothing changed on screen
    bool _windowDrew = false;
    int _frames = 0;
};

} // namespace zenvoro
