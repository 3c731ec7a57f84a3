/*
 * Lets a test script how push, store, link and attestation calls turn out, including their
 * failures. Each fake answers with a finished task: a value taken from a field, or an error when
 * the matching switch is set. Incoming messages and token changes go through stream controllers
 * that the test feeds, while counters and lists keep what the code under test asked for.
 */
#pragma once
// Fakes of the engagement platforms: push messaging, the store (review sheet
// and version check), links, and the cloud backend's attestation token.
#include "lib/platform/cloud_platform.h"
#include "lib/platform/links_platform.h"
#include "lib/platform/push_platform.h"
#include "lib/platform/store_platform.h"

#include <QList>
#include <QUrl>
#include <stdexcept>

namespace zenvoro::testing {

class FakePush : public PushMessagingPlatform {
public:
    std::optional<PushMessage> initial;
    bool initialFails = false;
    bool presentationFails = false;
    bool settingsFail = false;
    // Empty stands for a device without a token. Sending a token through refresh does not update
    // this field.
    std::optional<QString> currentToken = QStringLiteral("push-token-1");
    PushAuthorization auth = PushAuthorization::notDetermined;
    PushAuthorization promptAnswer = PushAuthorization::authorized;
    int prompts = 0;
    std::optional<bool> presentation; // alert || badge || sound as last set
    // Holds the registered handler so the test can call it as if a message had come in the
    // background; it is empty until one is registered.
    std::function<void(const PushMessage&)> background;
    StreamController<PushMessage> foreground;
    StreamController<PushMessage> opened;
    StreamController<QString> refresh;

    Task<std::optional<PushMessage>> initialMessage() override
    {
        if (initialFails)
            return Task<std::optional<PushMessage>>::fromError(std::make_exception_ptr(std::runtime_error("no initial")));
        // The launch message is given out once: a second call returns nothing. A failing call
        // returns earlier and leaves it in place for a retry.
        return Task<std::optional<PushMessage>>::fromValue(std::exchange(initial, std::nullopt));
    }
    Stream<PushMessage> foregroundMessages() override { return foreground.stream(); }
    Stream<PushMessage> openedMessages() override { return opened.stream(); }
    void setBackgroundHandler(std::function<void(const PushMessage&)> h) override { background = std::move(h); }
    Task<void> setForegroundPresentationOptions(bool a, bool b, bool s) override
    {
        if (presentationFails)
            return Task<void>::fromError(std::make_exception_ptr(std::runtime_error("refused")));
        // Reached only on success, so after a refusal the field keeps its earlier value, or stays
        // empty if nothing was ever set.
        presentation = a || b || s;
        return Task<void>::done();
    }
    Task<std::optional<QString>> token() override { return Task<std::optional<QString>>::fromValue(currentToken); }
    Stream<QString> tokenRefreshes() override { return refresh.stream(); }
    Task<PushAuthorization> authorization() override
    {
        if (settingsFail)
            return Task<PushAuthorization>::fromError(std::make_exception_ptr(std::runtime_error("no settings")));
        return Task<PushAuthorization>::fromValue(auth);
    }
    Task<PushAuthorization> requestPermission() override
    {
        ++prompts;
        // The scripted answer counts only while the state is undecided. With auth already denied,
        // a request still raises prompts by one but returns denied, whatever promptAnswer says.
        if (auth == PushAuthorization::notDetermined)
            auth = promptAnswer;
        return Task<PushAuthorization>::fromValue(auth);
    }
};

// One object serves both store interfaces, with separate switches: checkFails affects only the
// version check, and available only isAvailable(). requestReview() counts even when available is
// false.
class FakeStore : public StoreReviewPlatform, public StoreVersionPlatform {
public:
    bool available = true;
    int reviews = 0;
    bool checkFails = false;
    StoreVersionInfo info{QStringLiteral("3.4.0"), std::nullopt, {}};
    Task<bool> isAvailable() override { return Task<bool>::fromValue(available); }
    Task<void> requestReview() override
    {
        ++reviews;
        return Task<void>::done();
    }
    Task<StoreVersionInfo> check() override
    {
        if (checkFails)
            return Task<StoreVersionInfo>::fromError(std::make_exception_ptr(std::runtime_error("store down")));
        return Task<StoreVersionInfo>::fromValue(info);
    }
};

class FakeLinks : public LinksPlatform {
public:
    QList<QUrl> opened;
    // Holds every URL passed to openUrl(), while opened holds just the accepted ones, so a refused
    // link shows up only here.
    QList<QUrl> tried;
    // Must stay callable, as openUrl() calls it unchecked. Replace it to refuse certain links and
    // exercise a fallback.
    std::function<bool(const QUrl&)> accepts = [](const QUrl&) { return true; };
    Task<bool> openUrl(const QUrl& url) override
    {
        tried << url;
        const bool ok = accepts(url);
        if (ok)
            opened << url;
        return Task<bool>::fromValue(ok);
    }
    Task<bool> openSettings(SettingsPage) override { return Task<bool>::fromValue(true); }
};

class FakeAttestation : public CloudPlatform {
public:
    // None and Fail differ for the caller: None completes normally with no token, while Fail
    // completes with an error.
    enum class Mode { Value, None, Fail } mode = Mode::Value;
    QString token = QStringLiteral("attest-secret-9");
    Task<void> initializeBackend() override { return Task<void>::done(); }
    Task<void> activateAppCheck() override { return Task<void>::done(); }
    Task<std::optional<QString>> appCheckToken() override
    {
        using R = Task<std::optional<QString>>;
        if (mode == Mode::Fail)
            return R::fromError(std::make_exception_ptr(std::runtime_error("attestation refused")));
        if (mode == Mode::None)
            return R::fromValue(std::optional<QString>());
        return R::fromValue(std::optional<QString>(token));
    }
};

} // namespace zenvoro::testing
