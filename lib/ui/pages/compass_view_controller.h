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
    Q_PROPERTY(double heading READ heading NOTIFY headingChanged)
    Q_PROPERTY(double dialRotation READ dialRotation NOTIFY headingChanged)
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
    // qibla bearing and the design.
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
    double qiblaBearing() const { return _bearing; }
    QString degreeText() const;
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
    void headingChanged();

private:
    void _refreshDesign();

    Collaborators _c;
    Subscription _subscription;
    bool _started = false;
    int _design = 1;
    double _bearing = 0;
    double _heading = 0;
    std::optional<double> _lastHeading; // the layout's heading, absent without one
    std::optional<QString> _error;
};

} // namespace zenvoro
