/*
 * Holds the process-wide current host and makes its QML engine on first demand, with queued
 * set-ups run inside the factory call.
 */
#include "lib/platform/host.h"

namespace zenvoro {
namespace {
Host* g_host = nullptr;
}
QQmlEngine* Host::ensureEngine()
{
    if (!engine && engineFactory)
        engine = engineFactory();
    return engine;
}
void Host::whenEngineMade(std::function<void(QQmlEngine&)> setUp)
{
    if (engine) {
        setUp(*engine);
        return;
    }
    if (!engineFactory)
        return;
    // Wrapping the previous factory keeps call order: queue A then B, and the engine is made, then
    // A runs, then B. Under ensureEngine `engine` is still null meanwhile, so a set-up must use
    // its argument.
    engineFactory = [make = std::move(engineFactory), setUp = std::move(setUp)]() -> QQmlEngine* {
        QQmlEngine* made = make();
        if (made)
            setUp(*made);
        return made;
    };
}

Host* Host::current() { return g_host; }
void Host::setCurrent(Host* host) { g_host = host; }
} // namespace zenvoro
