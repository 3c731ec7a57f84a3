#pragma once
// Post-frame callbacks: work that runs once the next frame has been drawn.
// In the app the scheduler follows the window's frames; tests pump it by hand.
#include <QObject>
#include <QPointer>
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
    // Follows a window's frames (and asks it for one when callbacks wait).
    void attach(QQuickWindow* window);
    // A frame has ended: runs the callbacks queued before it.
    void frameEnded();
    int pending() const { return int(_callbacks.size()); }
    int frameCount() const { return _frames; }
    void reset();

private:
    struct Entry {
        std::function<void()> cb;
        QPointer<QObject> owner;
        bool hasOwner;
    };
    std::vector<Entry> _callbacks;
    QPointer<QQuickWindow> _window;
    int _frames = 0;
};

} // namespace zenvoro
