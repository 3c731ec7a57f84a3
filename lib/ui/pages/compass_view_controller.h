#pragma once
// The compass page's logic: while the compass page is the current page it
// takes each compass event, smooths the heading, runs the page's found gate,
// feeds the app-wide found state after the frame and tells the dial how far to
// turn, where the Kaaba mark sits and whether the fixed arrow is lit. It also
// carries the dial design (its images and colours) and the design selector.
//
// The compass, the found gate, the found state and the design store are
// Collaborators handed over by the app root.
#include "lib/collaborators/compass_feed.h"
#include "lib/collaborators/dial_designs.h"
#include "lib/collaborators/found_state.h"
#include "lib/utils/qibla_found_gate.h"
#include "runtime/stream.h"
#include "runtime/task.h"

#include <QColor>
#include <QObject>
#include <QQmlParserStatus>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

namespace zenvoro {

class CompassViewController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(int design READ design NOTIFY designChanged)
    Q_PROPERTY(bool pageActive READ pageActive NOTIFY headingChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY headingChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY headingChanged)
    Q_PROPERTY(double heading READ heading NOTIFY dialChanged)
    Q_PROPERTY(double dialRotation READ dialRotation NOTIFY dialChanged)
    Q_PROPERTY(bool hasPosition READ hasPosition NOTIFY designChanged)
    Q_PROPERTY(double qiblaBearing READ qiblaBearing NOTIFY designChanged)
    Q_PROPERTY(double qiblaRotation READ qiblaBearing NOTIFY designChanged)
    Q_PROPERTY(QString degreeText READ degreeText NOTIFY designChanged)
    Q_PROPERTY(bool arrowActive READ arrowActive NOTIFY headingChanged)
    Q_PROPERTY(bool found READ found NOTIFY headingChanged)
    Q_PROPERTY(bool hasFixedColors READ hasFixedColors NOTIFY designChanged)
    Q_PROPERTY(QColor fixedBackground READ fixedBackground NOTIFY designChanged)
    Q_PROPERTY(QColor fixedLabelColor READ fixedLabelColor NOTIFY designChanged)
    Q_PROPERTY(QUrl dialSource READ dialSource NOTIFY designChanged)
    Q_PROPERTY(QUrl qiblaSource READ qiblaSource NOTIFY designChanged)
    Q_PROPERTY(QUrl arrowSource READ arrowSource NOTIFY headingChanged)
    Q_PROPERTY(QStringList previewSources READ previewSources CONSTANT)

public:
    static constexpr int kDesignCount = 9;
    static constexpr double kArrowActiveRadians = 0.05;

    // One compass reading as the page sees it.
    using HeadingEvent = CompassFeed::Reading;

    // The parts of the app the page reaches, handed over by the app root (its
    // defaults) or a test.
    struct Collaborators {
        CompassFeed* compass = nullptr;
        QiblaFoundGate* gate = nullptr; // the page's found gate
        FoundState* foundState = nullptr;
        DialDesigns* designs = nullptr;
        // Names of the unset ones.
        QStringList missing() const;
    };

    static void setDefaultCollaborators(const Collaborators& c);
    static const Collaborators& defaultCollaborators();
    // The root notifies here when the found state or the design changed
    // elsewhere (so every page controller refreshes).
    static void notifyExternalChange();

    explicit CompassViewController(QObject* parent = nullptr);
    ~CompassViewController() override;
    void setCollaborators(const Collaborators& c);

    void classBegin() override {}
    void componentComplete() override { start(); }
    // Subscribes to the compass and reads the bearing and design.
    void start();
    // A rebuild of the page (design, theme or language change): re-reads the
    // qibla bearing and the design. The bearing is also re-read whenever the
    // position changes, so a page built before the first fix (or before a
    // journey) never keeps an old bearing.
    Q_INVOKABLE void rebuild();
    // A tap on a design tile.
    Q_INVOKABLE void selectDesign(int index);

    // Handlers (public for tests).
    void onEvent(const HeadingEvent& event);
    void onError(const QString& error);

    int design() const { return _design; }
    bool pageActive() const;
    bool hasError() const { return _error.has_value(); }
    QString errorText() const;
    // The heading the dial is drawn at, 0..360.
    double heading() const { return _heading; }
    double dialRotation() const { return -_heading; }
    // False until there is a position (a fix or a stored one): the page then
    // says the position is being found, shows no Kaaba mark and declares
    // nothing found.
    bool hasPosition() const { return _bearing.has_value(); }
    double qiblaBearing() const { return _bearing.value_or(0.0); }
    QString degreeText() const;
    // Neither lights nor says found while a sensor error stands.
    bool arrowActive() const;
    bool found() const;
    bool hasFixedColors() const { return _design == 1 || _design == 3; }
    QColor fixedBackground() const;
    QColor fixedLabelColor() const { return QColor(Qt::white); }
    QUrl dialSource() const;
    QUrl qiblaSource() const;
    QUrl arrowSource() const;
    QStringList previewSources() const;

    // Image of design index i: compassN.png, compassN_qibla.png, ... (N = i + 1).
    static QString imagePath(int design, const QString& suffix);
    // Unsigned difference on the circle, 0..180.
    static double angleDifference(double a, double b);
    // Heading brought into 0..360 the way the dial does (one +360 for negatives).
    static double dialHeading(double heading);

signals:
    void designChanged();
    // The dial's heading moved.
    void dialChanged();
    // The rest of what the heading decides (arrow, found, error, page shown)
    // changed. Neither is emitted for a sample that changes nothing on
    // screen, so a compass held still draws nothing.
    void headingChanged();

private:
    // Emits dialChanged and headingChanged for what differs from the last
    // time they were emitted.
    void _notifyHeading();
    // Both signals, whatever changed (a rebuild).
    void _notifyHeadingAlways();
    void _refreshDesign();
    // Re-reads the bearing; true when it changed.
    bool _readBearing();

    Collaborators _c;
    Subscription _subscription;
    Subscription _positionSubscription;
    bool _started = false;
    int _design = 1;
    std::optional<double> _bearing;
    double _heading = 0;
    std::optional<double> _lastHeading; // the layout's heading, absent without one
    std::optional<QString> _error;
    // What the page was last told.
    struct Shown {
        double heading = 0;
        bool pageActive = false;
        bool arrowActive = false;
        bool found = false;
        std::optional<QString> error;
        bool operator==(const Shown&) const = default;
    };
    Shown _shown;
};

} // namespace zenvoro
