/*
 * Gives the player's values their text forms, translates numeric error codes, and derives each new
 * value from an existing one by overriding chosen fields.
 */
#include "lib/web_video_player/youtube_player_value.h"

namespace zenvoro {

QString toString(PlayerState s)
{
    // The enumerator's number is the index, so this order must follow the declaration of
    // PlayerState: playing is 3 and picks names[3]. A state added to the enum needs its name at
    // the same position, or the lookup takes a wrong entry or runs past the end.
    static const char* names[] = {"unknown", "unStarted", "ended", "playing", "paused", "buffering", "cued"};
    return QStringLiteral("PlayerState.") + QLatin1String(names[int(s)]);
}

QString toString(YoutubeError e)
{
    // Indexed the same way, in the order of YoutubeError: notEmbeddable is 4.
    static const char* names[] = {"none",     "invalidParam",    "html5Error",          "videoNotFound",
                                  "notEmbeddable", "cannotFindVideo", "sameAsNotEmbeddable", "unknown"};
    return QStringLiteral("YoutubeError.") + QLatin1String(names[int(e)]);
}

YoutubeError youtubeErrorFromCode(int code)
{
    switch (code) {
    case 2: return YoutubeError::invalidParam;
    case 5: return YoutubeError::html5Error;
    case 100: return YoutubeError::videoNotFound;
    case 101: return YoutubeError::notEmbeddable;
    case 105: return YoutubeError::cannotFindVideo;
    case 150: return YoutubeError::sameAsNotEmbeddable;
    default: return YoutubeError::unknown;
    }
}

QString YoutubeMetaData::toString() const
{
    // The duration is cut to whole seconds: 61999 ms prints as 61.
    return QStringLiteral("YoutubeMetaData(videoId: %1, title: %2, author: %3, duration: %4 sec.)")
        .arg(videoId, title, author)
        .arg(durationMs / 1000);
}

YoutubePlayerValue YoutubePlayerValue::copyWith(const Changes& c) const
{
    // An empty optional keeps the field as it is. playbackQuality is optional twice: an empty
    // outer one keeps the old quality, while a filled outer one holding an empty inner one clears
    // it.
    YoutubePlayerValue v = *this;
    if (c.isReady) v.isReady = *c.isReady;
    if (c.hasPlayed) v.hasPlayed = *c.hasPlayed;
    if (c.positionMs) v.positionMs = *c.positionMs;
    if (c.buffered) v.buffered = *c.buffered;
    if (c.playbackRate) v.playbackRate = *c.playbackRate;
    if (c.playerState) v.playerState = *c.playerState;
    if (c.error) v.error = *c.error;
    if (c.playbackQuality) v.playbackQuality = *c.playbackQuality;
    if (c.metaData) v.metaData = *c.metaData;
    if (c.errorReport) v.errorReport = *c.errorReport;
    // Changes has no volume entry; each copy carries 100 whatever this value held.
    v.volume = 100;
    return v;
}

QString YoutubePlayerValue::toString() const
{
    // The enum conversions below need the zenvoro:: prefix because the member toString hides the
    // free functions.
    return QStringLiteral("YoutubePlayerValue(isReady: %1, position: %2 sec., buffered: %3, volume: %4, playerState: %5, "
                          "playbackRate: %6, playbackQuality: %7, errorCode: %8, metaData: %9)")
        .arg(isReady ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(positionMs / 1000)
        .arg(buffered)
        .arg(volume)
        .arg(zenvoro::toString(playerState))
        .arg(playbackRate)
        .arg(playbackQuality.value_or(QStringLiteral("null")))
        .arg(zenvoro::toString(error))
        .arg(metaData.toString());
}

} // namespace zenvoro
