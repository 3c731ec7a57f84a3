/*
 * Turns player commands into script calls on the attached page, and hands each new value to
 * listeners through the clock instead of setting it at once.
 */
#include "lib/web_video_player/youtube_player_controller.h"
#include "lib/web_video_player/video_service_hosts.h"
#include "runtime/clock.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace zenvoro {

YoutubePlayerController::YoutubePlayerController(QString initialVideoId, QObject* parent)
    : QObject(parent), _initialVideoId(std::move(initialVideoId))
{
}

YoutubePlayerController::~YoutubePlayerController() = default;

void YoutubePlayerController::attachPage(PlayerPageRunner* page) { _page = page; }

void YoutubePlayerController::detachPage(PlayerPageRunner* page)
{
    if (_page == page)
        _page = nullptr;
}

void YoutubePlayerController::load(const QString& videoId)
{
    if (!isValidVideoId(videoId)) {
        add(_value.copyWith({.error = YoutubeError::invalidParam, .errorReport = nextErrorReport()}));
        pause();
        return;
    }
    // The new video has not started: a value that still said "playing" would
    // count the new stream as started before it played.
    add(_value.copyWith({.hasPlayed = false, .playerState = PlayerState::unknown, .error = YoutubeError::none}));
    emit loadIssued();
    // With the id abcdefghijk the page runs loadById({"startSeconds":0,"videoId":"abcdefghijk"});
    // QJsonObject sorts its keys, and the compact form keeps the call on one line.
    const QJsonObject settings{{QStringLiteral("videoId"), videoId}, {QStringLiteral("startSeconds"), 0}};
    _run(QStringLiteral("loadById(%1)").arg(QString::fromUtf8(QJsonDocument(settings).toJson(QJsonDocument::Compact))));
}

void YoutubePlayerController::add(const YoutubePlayerValue& value)
{
    if (_closed)
        return;
    // Passing this as owner cancels the delivery if the controller is destroyed first. _closed is
    // tested again inside because close() may run between this call and the delivery. The capture
    // is a complete value, so delivery replaces every field of _value.
    Clock::instance().singleShot(this, 0, [this, value] {
        if (_closed)
            return;
        _value = value;
        emit valueChanged();
    });
}

void YoutubePlayerController::close() { _closed = true; }

void YoutubePlayerController::_run(const QString& script)
{
    if (_page)
        _page->runJavaScript(script);
}

} // namespace zenvoro
