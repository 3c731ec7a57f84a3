#pragma once
// A scripted native map end for the map suites: answers the map view's
// channel like the platform's map would, records every call, and can send the
// native map's events. Replies come from `answer` (default: success with
// null, setHeading true, actualZoom from `zoom`), optionally held back until
// the test releases them.
#include "lib/apple_map/apple_map_controller.h"
#include "runtime/channel.h"

#include <QCborMap>
#include <QList>
#include <functional>
#include <optional>

namespace zenvoro::testing {

class FakeNativeMap {
public:
    explicit FakeNativeMap(int viewId = 1) : viewId(viewId), channel(&native, AppleMapController::channelNameFor(viewId))
    {
        BinaryMessenger::pair(app, native);
        channel.setMethodCallHandler([this](const MethodCall& call) -> Task<MethodResult> {
            calls.append(call);
            MethodResult r = answer ? answer(call) : defaultAnswer(call);
            if (holdReplies) {
                Completer<MethodResult> c;
                held.append({c, r});
                return c.task();
            }
            return Task<MethodResult>::fromValue(r);
        });
    }

    MethodResult defaultAnswer(const MethodCall& call) const
    {
        if (call.method == QLatin1String("camera#setHeading"))
            return MethodResult::success(true);
        if (call.method == QLatin1String("camera#actualZoom")) {
            QCborMap m;
            m.insert(QStringLiteral("zoom"), QCborValue(zoom));
            m.insert(QStringLiteral("altitude"), QCborValue(500.0));
            return MethodResult::success(m);
        }
        if (call.method == QLatin1String("qibla#maxRotatableZoom")) {
            QCborMap m;
            m.insert(QStringLiteral("zoom"), QCborValue(rotatable));
            return MethodResult::success(m);
        }
        if (call.method == QLatin1String("map#takeSnapshot"))
            return MethodResult::success(QCborValue(QByteArray("PNG")));
        return MethodResult::success();
    }

    void releaseAll()
    {
        auto h = std::move(held);
        held.clear();
        for (auto& [c, r] : h)
            c.complete(r);
    }

    // Sends an event to the app as the native map does; answers its reply.
    MethodResult send(const QString& method, const QCborValue& args = QCborValue())
    {
        const MethodChannel out(&native, AppleMapController::channelNameFor(viewId));
        Task<MethodResult> t = out.invokeMethod(method, args);
        return t.isDone() ? t.result() : MethodResult::error(QStringLiteral("pending"));
    }

    QList<MethodCall> named(const QString& method) const
    {
        QList<MethodCall> out;
        for (const auto& c : calls)
            if (c.method == method)
                out.append(c);
        return out;
    }
    int count(const QString& method) const { return int(named(method).size()); }

    int viewId;
    BinaryMessenger app;
    BinaryMessenger native;
    MethodChannel channel;
    QList<MethodCall> calls;
    std::function<MethodResult(const MethodCall&)> answer;
    bool holdReplies = false;
    QList<std::pair<Completer<MethodResult>, MethodResult>> held;
    double zoom = 18.0;
    double rotatable = 3.0;
};

} // namespace zenvoro::testing
