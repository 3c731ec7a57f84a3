#pragma once
// The in-app event modal's state: which state's content it shows, the
// countdown to the event's start, the moves from teaser to countdown to live
// as schedule points pass (and on each return to the foreground), the
// impression and dismissal records, and the action.
#include "lib/managers/in_app_event_manager.h"
#include "lib/models/in_app_event_model.h"
#include "runtime/clock.h"
#include "runtime/stream.h"

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace zenvoro {

class InAppEventModalController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString state READ stateName NOTIFY changed)
    Q_PROPERTY(bool live READ isLive NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QString image READ image NOTIFY changed)
    Q_PROPERTY(QString ctaText READ ctaText NOTIFY changed)
    Q_PROPERTY(bool hasCta READ hasCta NOTIFY changed)
    Q_PROPERTY(QString closeText READ closeText CONSTANT)
    Q_PROPERTY(bool showCountdown READ showCountdown NOTIFY changed)
    Q_PROPERTY(QStringList countdownParts READ countdownParts NOTIFY changed)
    Q_PROPERTY(QStringList countdownLabels READ countdownLabels CONSTANT)
public:
    static constexpr qint64 kTickMs = 1000;
    static constexpr qint64 kTransitionSlackMs = 1000;
    static constexpr qint64 kTransitionHorizonMs = 24LL * 3600 * 1000;

    InAppEventModalController(InAppEventModel model, bool countImpression, QString source, QObject* parent = nullptr);
    ~InAppEventModalController() override;

    InAppEventState state() const { return _state; }
    QString stateName() const { return inAppEventStateName(_state); }
    bool isLive() const { return _state == InAppEventState::live; }
    QString title() const { return _content().title; }
    QString body() const { return _content().body; }
    QString image() const { return _content().image; }
    QString ctaText() const { return _content().ctaText; }
    bool hasCta() const { return _content().hasCta(); }
    QString closeText() const { return _model.closeText; }
    bool showCountdown() const { return _state == InAppEventState::countdown && _model.liveStart.has_value(); }
    QStringList countdownParts() const;
    QStringList countdownLabels() const { return {_model.daysLabel, _model.hoursLabel, _model.minsLabel, _model.secsLabel}; }
    bool transitionScheduled() const { return _transition.isActive(); }

    // Days, hours, minutes and seconds of a remaining time, two digits at least.
    static QStringList parts(qint64 remainingMs);
    // The earliest schedule point strictly after now, or none.
    static std::optional<QDateTime> nextThreshold(const InAppEventModel& model, const QDateTime& nowUtc);

    Q_INVOKABLE void closeTapped();
    Q_INVOKABLE void ctaTapped();
    // Follows the clock (the transition timer and every return to the front).
    void recomputeState();

signals:
    void changed();
    // The dialog closes (the manager drops the modal).
    void closeRequested();

private:
    const InAppEventStateContent& _content() const { return _model.contentFor(_state); }
    void _startTickerIfNeeded();
    void _scheduleTransition();

    InAppEventModel _model;
    QString _source;
    InAppEventState _state;
    bool _closing = false;
    Timer _ticker;
    Timer _transition;
    Subscription _lifecycle;
};

// The app's modal maker: the in-app event manager opens its modals through it.
class InAppEventModalMaker : public InAppEventModals {
public:
    QObject* create(const InAppEventModel& model, bool countImpression, const QString& source,
                    InAppEventManager& owner) override;
};

} // namespace zenvoro
