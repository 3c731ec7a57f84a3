#pragma once
// A timed in-app event: its identity, schedule, targeting, frequency caps and
// the texts of each state, read from the two remote documents
// in_app_event_meta and in_app_event_content by a tolerant parser; the state
// it is in at a given time; and the key namespace of its caps.
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace zenvoro {

enum class InAppEventState { off, teaser, countdown, live, ended };

QString inAppEventStateName(InAppEventState state);

// Remote pictures load only over https (or from a double on the loopback
// address); file:, qrc:, data: and plain http elsewhere are refused.
bool isSafePictureUrl(const QUrl& url);

struct InAppEventStateContent {
    QString title;
    QString body;
    QString image;     // a picture's https address; anything else reads as none
    QString ctaText;
    QString ctaTarget;
    QString ctaType = QStringLiteral("url");

    bool hasCta() const { return !ctaText.isEmpty(); }
    // From a state's JSON object; none gives the empty content.
    static InAppEventStateContent fromMap(const std::optional<QJsonObject>& map);
    bool operator==(const InAppEventStateContent&) const = default;
};

class InAppEventModel {
public:
    static constexpr int kMaxEventIdLength = 64;

    QString eventId;
    int revision = 0;
    bool enabled = false;
    std::optional<QDateTime> teaserStart;
    std::optional<QDateTime> countdownStart;
    std::optional<QDateTime> liveStart;
    std::optional<QDateTime> eventEnd;
    QStringList countries;         // upper case
    QStringList excludedCountries; // upper case
    int maxImpressions = 0;
    int minIntervalHours = 0;
    bool closePermanent = true;
    InAppEventStateContent teaser;
    InAppEventStateContent countdown;
    InAppEventStateContent live;
    QString eventKey;
    bool parseFailed = false;
    QString daysLabel = QStringLiteral("Days");
    QString hoursLabel = QStringLiteral("Hours");
    QString minsLabel = QStringLiteral("Mins");
    QString secsLabel = QStringLiteral("Secs");
    QString closeText = QStringLiteral("Close");

    // Never fails: an unreadable meta document gives the parse-failure model,
    // an unreadable content document empty contents.
    static InAppEventModel fromRemote(const QString& metaText, const QString& contentText);
    static InAppEventModel disabled() { return {}; }
    // The event that takes over while the remote one is not usable.
    static InAppEventModel builtIn();
    static QString builtInMetaText();
    static QString builtInContentText();

    // ISO-8601 to UTC: "Z"/"z" or a numeric offset (+03:00, +0300) is
    // converted; a text without a zone is read as UTC. None when unreadable.
    static std::optional<QDateTime> parseUtc(const QJsonValue& value);
    // A JSON integer as is, a real cut to its integer part, else the value's
    // text as a decimal integer, else the fallback.
    static int asInt(const QJsonValue& value, int fallback);
    // Whether an event id may become part of stored keys: 1 to 64 of
    // A-Z a-z 0-9 _ -.
    static bool isSafeEventId(const QString& id);

    // The state at a time (taken in UTC).
    InAppEventState computeState(const QDateTime& at) const;
    // The content of a state (empty for off and ended).
    const InAppEventStateContent& contentFor(InAppEventState state) const;
    // "iae_" + id + "_v" + revision, e.g. iae_qibla_day_2026_v1.
    QString freqNamespace() const;
    // The namespace + "_" + the state's name, e.g. iae_qibla_day_2026_v1_teaser.
    QString freqNamespaceFor(InAppEventState state) const;
};

} // namespace zenvoro
