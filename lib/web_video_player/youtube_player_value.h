#pragma once
// What the embedded player last reported: readiness, state, error, quality,
// rate, the playing video's data and the playback time. Values are immutable;
// each report publishes a new one made with copyWith.
#include <QString>
#include <optional>

namespace zenvoro {

enum class PlayerState { unknown, unStarted, ended, playing, paused, buffering, cued };
enum class YoutubeError { none, invalidParam, html5Error, videoNotFound, notEmbeddable, cannotFindVideo, sameAsNotEmbeddable, unknown };

QString toString(PlayerState s);   // "PlayerState.playing"
QString toString(YoutubeError e);  // "YoutubeError.videoNotFound"
// The IFrame API's error codes: 2, 5, 100, 101, 105, 150; anything else is unknown.
YoutubeError youtubeErrorFromCode(int code);

struct YoutubeMetaData {
    QString videoId;
    QString title;
    QString author;
    qint64 durationMs = 0;
    QString toString() const;
    bool operator==(const YoutubeMetaData&) const = default;
};

struct YoutubePlayerValue {
    bool isReady = false;
    bool hasPlayed = false;
    qint64 positionMs = 0;
    double buffered = 0;
    int volume = 100;
    PlayerState playerState = PlayerState::unknown;
    double playbackRate = 1;
    YoutubeError error = YoutubeError::none;
    std::optional<QString> playbackQuality;
    YoutubeMetaData metaData;
    // Counts the player's error reports; a value whose count the listener has
    // seen before carries an error that was already handled.
    int errorReport = 0;

    struct Changes {
        std::optional<bool> isReady{}, hasPlayed{};
        std::optional<qint64> positionMs{};
        std::optional<double> buffered{}, playbackRate{};
        std::optional<PlayerState> playerState{};
        std::optional<YoutubeError> error{};
        std::optional<std::optional<QString>> playbackQuality{};
        std::optional<YoutubeMetaData> metaData{};
        std::optional<int> errorReport{};
    };
    YoutubePlayerValue copyWith(const Changes& c) const;
    QString toString() const;
    bool operator==(const YoutubePlayerValue&) const = default;
};

} // namespace zenvoro
