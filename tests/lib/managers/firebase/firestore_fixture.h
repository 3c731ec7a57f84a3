/*
 * Puts the remote-value client on controlled ground: its clock, settings folder, cloud token,
 * locale, version and server address are all supplied by the test. A test fills docs, calls sync,
 * and then reads the cache or asks askedSince what the client requested. Each query reaches
 * answer, which filters docs by the date in the request body. The constructor opens the store
 * before the cache helper is initialised and starts the server before its address is handed out;
 * the destructor undoes the process-wide settings, so one fixture at a time.
 */
#pragma once
// A fresh store on a fake clock, the remote-value state reset, and a document
// store double on 127.0.0.1 that answers runQuery like the service does.
#include "lib/managers/connectivity_manager.h"
#include "lib/managers/firebase/firebase_env.h"
#include "lib/managers/firebase/firestore_cache_helper.h"
#include "lib/managers/firebase/firestore_service.h"
#include "lib/platform/cloud_platform.h"
#include "lib/platform/host.h"
#include "lib/utils/cache_helper.h"
#include "runtime/fake_clock.h"
#include "runtime/json.h"
#include "runtime/testing/loopback_http_server.h"
#include "runtime/testing/test_support.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

namespace zenvoro::testing {

// Cloud backend whose attestation token the test scripts.
class FakeCloud : public CloudPlatform {
public:
    // Value answers with the token, None with an empty optional, Fail with an error, Hang not at
    // all, and Gate when the test completes the gate.
    enum class Token { Value, None, Fail, Hang, Gate };
    Token mode = Token::Value;
    QString token = QStringLiteral("tok-secret-123");
    Completer<std::optional<QString>> gate; // for Token::Gate, once
    int tokenCalls = 0;

    Task<void> initializeBackend() override { return Task<void>::done(); }
    Task<void> activateAppCheck() override { return Task<void>::done(); }
    Task<std::optional<QString>> appCheckToken() override
    {
        // Counted before the mode is looked at, so failed and hanging requests are included.
        ++tokenCalls;
        using R = Task<std::optional<QString>>;
        switch (mode) {
        case Token::Value:
            return R::fromValue(std::optional<QString>(token));
        case Token::None:
            return R::fromValue(std::optional<QString>());
        case Token::Fail:
            return R::fromError(std::make_exception_ptr(std::runtime_error("refused")));
        case Token::Hang:
            // Nothing completes this one, so the task stays pending as long as the fake lives,
            // which lets a test reach the caller's timeout.
            return _never.task();
        case Token::Gate:
            // Switched before the task is handed out: the first caller waits on the gate while a
            // second one, even if it comes meanwhile, already gets the token.
            mode = Token::Value; // later calls answer at once
            return gate.task();
        }
        return R::fromValue(std::optional<QString>());
    }

private:
    Completer<std::optional<QString>> _never;
};

// A remote-value tree (QVariantMap of maps, texts, bools and qint64) as the
// store's value objects.
inline QJsonObject toFields(const QVariantMap& m);
// Wraps one value in an object whose single key names its type, and recurses through toFields for
// maps. A map holding only b = true becomes mapValue, then fields, then b with booleanValue true.
inline QJsonObject toValue(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return {{QStringLiteral("booleanValue"), v.toBool()}};
    case QMetaType::Int:
    case QMetaType::LongLong:
        // The service's JSON carries 64-bit integers as decimal text, since a JSON number may lose
        // digits above 2^53. So 42 travels as the string "42".
        return {{QStringLiteral("integerValue"), QString::number(v.toLongLong())}};
    case QMetaType::Double:
        return {{QStringLiteral("doubleValue"), v.toDouble()}};
    case QMetaType::QVariantMap:
        return {{QStringLiteral("mapValue"), QJsonObject{{QStringLiteral("fields"), toFields(v.toMap())}}}};
    // Types not listed above, lists and dates among them, end up as whatever text QVariant makes
    // of them.
    default:
        return {{QStringLiteral("stringValue"), v.toString()}};
    }
}
inline QJsonObject toFields(const QVariantMap& m)
{
    QJsonObject o;
    for (auto it = m.cbegin(); it != m.cend(); ++it)
        o.insert(it.key(), toValue(it.value()));
    return o;
}

struct RemoteDoc {
    QString id;
    QVariantMap tree;
    QDateTime updated; // UTC
};

inline QJsonObject documentJson(const QString& projectId, const RemoteDoc& d)
{
    QJsonObject fields = toFields(d.tree);
    // Inserted after the tree, so it replaces an updatedDate the tree may contain. The appended
    // 456 turns milliseconds into microseconds, 07:00:00.123 into 07:00:00.123456Z, so the client
    // has to read a finer fraction than QDateTime keeps.
    fields.insert(QStringLiteral("updatedDate"),
                  QJsonObject{{QStringLiteral("timestampValue"),
                               d.updated.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("456Z")}});
    return {{QStringLiteral("name"), QStringLiteral("projects/%1/databases/(default)/documents/remote_data_secondary/%2")
                                         .arg(projectId, d.id)},
            {QStringLiteral("fields"), fields}};
}

struct FirestoreFixture {
    // Members are destroyed in reverse order, so the folder, being first, is removed after
    // everything that may use it.
    QTemporaryDir dir;
    FakeClockScope clock;
    FakeCloud cloud;
    Host host;
    LoopbackHttpServer server;
    QList<RemoteDoc> docs;
    // Read through the providers set below each time the service asks, so a test may change locale
    // or version between two syncs.
    QString locale = QStringLiteral("en_TR");
    QString version = QStringLiteral("3.4.0");

    FirestoreFixture()
    {
        clock.clock.setTimeZone(QTimeZone(3 * 3600));
        // Ten o'clock at three hours ahead of UTC is 07:00 UTC, the moment the server double
        // reports as its read time.
        clock.clock.setNow(QDateTime(QDate(2025, 3, 5), QTime(10, 0), QTimeZone(3 * 3600)));
        openStore();
        FirestoreCacheHelper::resetForTests();
        FirestoreService::resetForTests();
        ConnectivityManager::resetForTests();
        FirebaseEnv::setOverrides(QStringLiteral("demo-project"), QStringLiteral("secret-key-XYZ"));
        host.provide<CloudPlatform>(&cloud);
        Host::setCurrent(&host);
        // This lambda and the two below keep a pointer to the fixture, so it must stay where it
        // was built.
        server.setHandler([this](const HttpRequestRecord& r) { return answer(r); });
        if (!server.start())
            qFatal("loopback server did not start");
        FirestoreService::setBaseUrlOverride(server.baseUrl().toString());
        FirestoreService::setLocaleNameProvider([this] { return locale; });
        FirestoreService::setCurrentVersionProvider([this] { return version; });
        FirestoreCacheHelper::init();
    }
    ~FirestoreFixture()
    {
        // Close the client's kept-alive connections and let the server see
        // them go while it is whole (its destructor trips over open sockets).
        HttpClient::manager().clearConnectionCache();
        // Waits by running the event loop, not by sleeping, because the closed connections are
        // noticed only when their events are handled.
        QTest::qWait(30);
        server.stop();
        Host::setCurrent(nullptr);
        FirebaseEnv::setOverrides(std::nullopt, std::nullopt);
        FirestoreService::resetForTests();
        FirestoreCacheHelper::resetForTests();
        ConnectivityManager::resetForTests();
        CacheHelper::resetForTests();
    }

    // Uses the same folder each time, so a test can call it again to open the store anew on what
    // is already there.
    void openStore()
    {
        CacheHelper::resetForTests();
        CacheHelper::setDataDirectory(dir.path());
        auto t = CacheHelper::instance().initializeHive();
        // Opening has to finish within the call, as nothing here waits for it.
        Q_ASSERT(t.isDone());
    }

    // Like the service: the documents updated at or after the asked date.
    std::function<HttpAnswer(const HttpRequestRecord&)> override;
    // A test's override sees each request first and replaces the whole behaviour, the answer to
    // other paths included.
    HttpAnswer answer(const HttpRequestRecord& r)
    {
        if (override)
            return override(r);
        if (!r.path.endsWith(QLatin1String("documents:runQuery")))
            return HttpAnswer::json("{}", 200);
        const auto body = json::parseObject(r.body);
        const QString since = body ? body->value("structuredQuery")["where"]["fieldFilter"]["value"]["timestampValue"].toString()
                                   : QString();
        // Without a readable date the result is invalid and all documents are sent. The comparison
        // includes equality: a client asking from .123456Z is read as .123, so a document stamped
        // .123 is sent again.
        const QDateTime from = QDateTime::fromString(since, Qt::ISODateWithMs);
        QJsonArray out;
        for (const auto& d : docs)
            if (!from.isValid() || d.updated >= from)
                out.append(QJsonObject{{QStringLiteral("document"), documentJson(QStringLiteral("demo-project"), d)},
                                       {QStringLiteral("readTime"), QStringLiteral("2025-03-05T07:00:00Z")}});
        // No match is still a list with one entry, a read time without a document, so the client
        // must not expect a document in each entry.
        if (out.isEmpty())
            out.append(QJsonObject{{QStringLiteral("readTime"), QStringLiteral("2025-03-05T07:00:00Z")}});
        return HttpAnswer::json(QJsonDocument(out).toJson(QJsonDocument::Compact));
    }

    // Takes the index of a recorded request, starting at 0. The text is empty if the body is no
    // JSON object or has no date filter.
    QString askedSince(int request) const
    {
        const auto body = json::parseObject(server.requests().at(request).body);
        return body ? body->value("structuredQuery")["where"]["fieldFilter"]["value"]["timestampValue"].toString() : QString();
    }

    // Tells only what waitFor reports; an error in the task is left for the caller to look at.
    bool run(const Task<void>& t) { return waitFor(t); }
    bool sync()
    {
        // A new service object for each sync, so what carries over from one to the next has to
        // come from the cache or from static state. True means finished and without error.
        FirestoreService s;
        auto t = s.init();
        return waitFor(t) && !t.hasError();
    }
};

} // namespace zenvoro::testing
