#pragma once
// Test doubles for the watch's platform layer: a location service whose
// managers the test drives, a haptic counter and a session that records what
// the watch sends and lets the test answer or fail each message.
#include "watch/platform/haptics.h"
#include "watch/platform/location_manager.h"
#include "watch/platform/user_defaults.h"
#include "watch/platform/watch_session.h"

#include <QCborMap>
#include <QFile>
#include <QList>
#include <QPointer>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace zenvoro::watch::testing {

class FakeLocationManager : public LocationManager {
public:
    using LocationManager::LocationManager;
    AuthorizationStatus status = AuthorizationStatus::AuthorizedWhenInUse;
    int authorizationRequests = 0;
    int locationStarts = 0;
    int headingStarts = 0;
    AuthorizationStatus authorizationStatus() const override { return status; }
    void requestWhenInUseAuthorization() override { ++authorizationRequests; }
    void startUpdatingLocation() override { ++locationStarts; }
    void startUpdatingHeading() override { ++headingStarts; }

    void fix(double lat, double lon) { emit didUpdateLocations({Coordinate{lat, lon}}); }
    // A sample with the given true heading and field strength (all on x).
    void sample(double trueHeading, double microTesla = 45.0) { emit didUpdateHeading({trueHeading, microTesla, 0, 0}); }
    void changeAuthorization(AuthorizationStatus s)
    {
        status = s;
        emit didChangeAuthorization();
    }
};

class FakeLocationService : public LocationService {
public:
    AuthorizationStatus initialStatus = AuthorizationStatus::AuthorizedWhenInUse;
    bool servicesEnabled = true;
    QList<QPointer<FakeLocationManager>> managers;
    bool locationServicesEnabled() const override { return servicesEnabled; }
    LocationManager* createLocationManager(QObject* parent) override
    {
        auto* m = new FakeLocationManager(parent);
        m->status = initialStatus;
        managers.append(m);
        return m;
    }
    FakeLocationManager* manager(int i = 0) const { return managers.value(i); }
};

class FakeHaptics : public Haptics {
public:
    int plays = 0;
    void play(HapticType) override { ++plays; }
};

class FakeSession : public WatchSession {
public:
    struct Sent {
        QCborMap message;
        ReplyHandler onReply;
        ErrorHandler onError;
    };
    bool reachable = true;
    int activations = 0;
    QList<Sent> sent;

    void activate() override { ++activations; }
    ActivationState activationState() const override { return ActivationState::Activated; }
    bool isReachable() const override { return reachable; }
    void sendMessage(const QCborMap& message, ReplyHandler onReply, ErrorHandler onError) override
    {
        sent.append({message, std::move(onReply), std::move(onError)});
    }

    void completeActivation() { emit activationDidComplete(ActivationState::Activated, QString()); }
    void setReachable(bool r)
    {
        reachable = r;
        emit reachabilityDidChange();
    }
    // Messages whose key is `key`.
    QList<Sent> withKey(const QString& key) const
    {
        QList<Sent> out;
        for (const auto& s : sent)
            if (s.message.contains(key))
                out.append(s);
        return out;
    }
    int designRequests() const { return int(withKey(QStringLiteral("request")).size()); }
    QStringList watchEvents() const
    {
        QStringList out;
        for (const auto& s : withKey(QStringLiteral("watchEvent")))
            out << s.message.value(QStringLiteral("watchEvent")).toString();
        return out;
    }
    // Answers the newest design request.
    void answerDesign(const QCborValue& value)
    {
        auto reqs = withKey(QStringLiteral("request"));
        QCborMap reply;
        reply.insert(QStringLiteral("selectedCompass"), value);
        reqs.last().onReply(reply);
    }
    void failLastDesignRequest() { withKey(QStringLiteral("request")).last().onError(QStringLiteral("not_reachable")); }
    // The phone sends a message; answers what the watch replied (or nothing).
    std::optional<QCborMap> receive(const QCborMap& message)
    {
        std::optional<QCborMap> answer;
        int calls = 0;
        emit didReceiveMessage(message, [&answer, &calls](const QCborMap& r) {
            ++calls;
            answer = r;
        });
        return calls == 1 ? answer : std::nullopt;
    }
};

// What tells one write of a file from the next, even of the same bytes: each
// write of a suite replaces its file. Empty when there is no file.
inline QString fileWriteStamp(const QString& path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    return QStringLiteral("%1/%2.%3").arg(st.st_ino).arg(st.st_ctim.tv_sec).arg(st.st_ctim.tv_nsec);
}

// A fresh app-group suite in a temporary directory for each test.
class SuiteScope {
public:
    SuiteScope()
    {
        UserDefaults::setStorageDirectory(dir.path());
        UserDefaults::resetCache();
    }
    ~SuiteScope() { UserDefaults::resetCache(); }
    UserDefaults suite() const { return UserDefaults(kAppGroupSuite); }
    QTemporaryDir dir;
};

} // namespace zenvoro::watch::testing
