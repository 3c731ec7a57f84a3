#pragma once
// One visit of the AR page as a session of analytics events that share a
// stream identifier and the AR capability tier.
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <utility>
#include <vector>

namespace zenvoro {

enum class ArTier { fullAr, pseudoAr, compass2d };

QString arTierName(ArTier tier);

class ArAnalytics : public QObject {
    Q_OBJECT
public:
    ArAnalytics(QString streamId, ArTier tier, QObject* parent = nullptr);

    // "<microseconds since the epoch>_<0..99999>".
    static QString newStreamId();
    // ar_entry_tapped, sent without a session object.
    static void logEntryTapped(ArTier tier, const QString& streamId);

    const QString& streamId() const { return _streamId; }
    ArTier tier() const { return _tier; }
    bool alignedSent() const { return _alignedSent; }
    std::optional<qint64> sessionStartMs() const { return _sessionStartMs; }

    void capability();
    void permissionResult(bool camera, bool location);
    // from: "unsupported", "permission_denied" or "istiwa_help_button".
    void fallback(const QString& from);
    // view: the AR view whose session this is. Each view's ar_view_end
    // measures from its own start, while the time to align counts from the
    // newest start.
    void sessionStart(const void* view = nullptr);
    // At most once per object.
    void aligned(bool istiwa = false);
    // Nothing for a view that endOpenViews ended already.
    void viewEnd(const void* view = nullptr);
    // The page switches to its other view: the sessions still open end now,
    // before the next view can start its own (the old view is destroyed
    // only later).
    void endOpenViews();
    // errorType: "camera_unavailable", "tracking_lost" or "arkit_error".
    void error(const QString& errorType);
    void customizeOpen();
    void themeSelect(const QString& palette, const QString& motif);
    // At most once per object.
    void istiwaQiblaVerified();

private:
    using Params = std::vector<std::pair<QString, QVariant>>;
    void _fire(const QString& name, const Params& params = {});
    static qint64 _nowMs();

    QString _streamId;
    ArTier _tier;
    std::optional<qint64> _sessionStartMs;
    std::vector<std::pair<const void*, qint64>> _viewStarts;
    std::vector<const void*> _endedViews;
    bool _alignedSent = false;
    bool _verifiedSent = false;
};

} // namespace zenvoro
