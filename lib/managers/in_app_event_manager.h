#pragma once
// The current in-app event and its modal: builds the event from the remote
// values (the built-in event when the remote one is not usable), offers the
// modal once per run on the map page when its state, country and caps allow
// and no other full-screen overlay is up, opens it from the event button, and
// keeps the modal-open state others wait on.
#include "lib/models/in_app_event_model.h"
#include "runtime/clock.h"
#include "runtime/task.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <memory>
#include <optional>

namespace zenvoro {

class InAppEventManager;

// Makes the modal's view state for an event that opens. The UI provides it
// (the app root installs it), so the manager never names a view. The modal
// tells its owner when it closes (InAppEventManager::modalClosed).
class InAppEventModals {
public:
    virtual ~InAppEventModals() = default;
    // A new modal state, owned by `owner`.
    virtual QObject* create(const InAppEventModel& model, bool countImpression, const QString& source,
                            InAppEventManager& owner) = 0;
};

// What the automatic offer looks at around it; the app root installs it.
class InAppEventSurroundings {
public:
    virtual ~InAppEventSurroundings() = default;
    virtual bool hasNavigator() = 0;
    virtual bool notificationPromptShowing() = 0;
    virtual bool interstitialShowing() = 0;
    virtual bool appOpenAdShown() = 0;
    virtual bool onReview() = 0;
    // The main screen's page (0 map ... 4 AR).
    virtual int currentPage() = 0;
    // The platform's locale name ("ms_MY", "zh-Hans-MY", "sr_RS@latin").
    virtual QString localeName() = 0;
};

class InAppEventManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool modalOpen READ modalOpen NOTIFY changed)
    Q_PROPERTY(QObject* modal READ modal NOTIFY changed)
    Q_PROPERTY(bool displayable READ displayable NOTIFY changed)
public:
    static constexpr int kRetries = 120;
    static constexpr qint64 kRetryMs = 250;

    static InAppEventManager& instance();
    static void resetForTests();

    void setSurroundings(std::shared_ptr<InAppEventSurroundings> s) { _surroundings = std::move(s); }
    void setModals(std::shared_ptr<InAppEventModals> m) { _modals = std::move(m); }
    bool hasModals() const { return _modals != nullptr; }

    // The cached current event, built on first use.
    InAppEventModel getEventModel();
    // Rebuilds it from in_app_event_meta and in_app_event_content.
    InAppEventModel createEventModel();

    bool modalOpen() const { return _modalOpen; }
    QObject* modal() const;
    // The current event can be shown now (the event button's visibility).
    bool displayable() { return isDisplayable(getEventModel()); }

    // The automatic offer, once per run.
    void maybeShowOnAppOpen();
    // Opens the modal unless one is open; completes when it has closed.
    Task<void> show(const InAppEventModel& model, bool countImpression = true, const QString& source = QStringLiteral("auto"));
    bool isDisplayable(const std::optional<InAppEventModel>& model);
    // The event button's tap: no impression counted, source "button".
    Q_INVOKABLE void openFromButton();
    bool markModalShownOncePerSession();
    // The open modal closed (its close button, its action, or its event ended).
    void modalClosed();

    // The region subtag of a locale name: ms_MY, zh_Hans_MY and sr_RS@latin
    // give MY, MY and RS; no region gives "".
    static QString countryCodeOf(const QString& localeName);
    bool _isEligible(const InAppEventModel& model);
    bool _frequencyAllows(const InAppEventModel& model);
    static void _fireAnalytics(const InAppEventModel& model, InAppEventState state, const QString& name,
                               const QString& source = {});
    // Remote links open only over https, or the store's own links.
    static bool isAllowedLink(const QUrl& url);

signals:
    void changed();

private:
    InAppEventManager() = default;
    void _attemptShow(const InAppEventModel& model, int retriesLeft);
    void _followSchedule();

    std::optional<InAppEventModel> _cached;
    bool _modalOpen = false;
    bool _parseFailReported = false;
    bool _modalShownThisRun = false;
    QPointer<QObject> _modal;
    std::shared_ptr<Completer<void>> _modalDone;
    std::shared_ptr<InAppEventSurroundings> _surroundings;
    std::shared_ptr<InAppEventModals> _modals;
    Timer _retry;
    Timer _schedulePoint;
};

} // namespace zenvoro
