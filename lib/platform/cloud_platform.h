#pragma once
// The cloud backend as the app needs it: initialising it with the build's
// options, activating app attestation and asking for an attestation token.
// Every call may fail (the task ends with an exception) or never answer;
// callers bound their waits and fall back.
#include "runtime/task.h"
#include <QString>
#include <QVariantMap>
#include <optional>

namespace zenvoro {

class CloudPlatform {
public:
    virtual ~CloudPlatform() = default;
    // Initialises the backend with the built-in options (project id, API key).
    virtual Task<void> initializeBackend() = 0;
    // True when the backend brings the options it starts with (a simulated
    // backend stands for a configured deployment); otherwise it starts only
    // when the build's options record is configured.
    virtual bool hasOwnOptions() const { return false; }
    // Activates app attestation; fails when the attestation service refuses.
    virtual Task<void> activateAppCheck() = 0;
    // A fresh attestation token, or nothing when the service has none to give.
    // Fails when the service errs.
    virtual Task<std::optional<QString>> appCheckToken() = 0;
    // Base address of the document store's REST interface when the host
    // points it elsewhere (a local double); empty for the real service.
    virtual QString documentStoreBaseUrl() const { return {}; }
    // Remote values a simulated backend serves as already synced (bool, whole
    // number or text by key); empty for the real service.
    virtual QVariantMap simulatedRemoteValues() const { return {}; }
    // Likewise for the object storage's upload interface.
    virtual QString objectStorageBaseUrl() const { return {}; }
};

} // namespace zenvoro
