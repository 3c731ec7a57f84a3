#pragma once
// What the app library gets from the host that starts it: the window and QML
// engine to draw in (the engine made when the app first asks for it, so that
// its construction is not in the way of the first frame), the messenger for
// named channels, the data directory and the platform services, each behind a
// small interface of lib/platform/.
//
// Services are looked up by interface type: host.provide<LocationPlatform>(&sim)
// in the host, Host::current()->get<LocationPlatform>() in the app (nullptr when
// the host offers none; callers treat that as "not available").
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <typeinfo>
#include <unordered_map>

class QQuickWindow;
class QQmlEngine;

namespace zenvoro {

class BinaryMessenger;

class Host {
public:
    QQuickWindow* window = nullptr;
    // Set once made: by engineFactory on the app's first ensureEngine(), or
    // directly by a host that makes it up front.
    QQmlEngine* engine = nullptr;
    std::function<QQmlEngine*()> engineFactory;
    BinaryMessenger* messenger = nullptr; // the app library's end
    QString dataDir;
    QStringList arguments;
    bool releaseBuild = false;

    // The engine, made now if it is not yet; nullptr for a host without one.
    QQmlEngine* ensureEngine();
    // Runs `setUp` on the engine: now if it is made, else as it is made,
    // after what earlier calls asked for. Nothing runs without an engine.
    void whenEngineMade(std::function<void(QQmlEngine&)> setUp);

    template <typename I> I* get() const
    {
        auto it = _services.find(typeid(I).name());
        return it == _services.end() ? nullptr : static_cast<I*>(it->second);
    }
    template <typename I> void provide(I* impl) { _services[typeid(I).name()] = impl; }

    static Host* current();
    static void setCurrent(Host* host);

private:
    std::unordered_map<std::string, void*> _services;
};

// Shortcut for app code: the current host's service, or nullptr.
template <typename I> I* platform()
{
    Host* h = Host::current();
    return h ? h->get<I>() : nullptr;
}

} // namespace zenvoro
