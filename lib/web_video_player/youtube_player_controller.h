#pragma once
// The app's side of the embedded player: sends commands to the player page
// as JavaScript and publishes what the page reports as YoutubePlayerValue.
//
// Commands go to the page view currently attached (see attachPage); while no
// page is attached they are dropped, nothing is queued. Values are delivered
// asynchronously (a zero-delay timer on the app clock): value() changes only
// at delivery, then valueChanged is emitted.
#include "lib/web_video_player/youtube_player_value.h"

#include <QObject>
#include <QPointer>

namespace zenvoro {

// What the controller needs of a page view: run a JavaScript text, forget the
// answer.
class PlayerPageRunner {
public:
    virtual ~PlayerPageRunner() = default;
    virtual void runJavaScript(const QString& script) = 0;
};

class YoutubePlayerController : public QObject {
    Q_OBJECT
public:
    explicit YoutubePlayerController(QString initialVideoId, QObject* parent = nullptr);
    ~YoutubePlayerController() override;

    // The id the page's embed address is built from; never changes.
    const QString& initialVideoId() const { return _initialVideoId; }
    const YoutubePlayerValue& value() const { return _value; }

    // A page view takes the commands from now on; detaching only clears the
    // page that is attached (an older view going away changes nothing).
    void attachPage(PlayerPageRunner* page);
    void detachPage(PlayerPageRunner* page);
    bool hasPage() const { return _page != nullptr; }

    // Loads and plays an id: only an id of 11 letters, digits, '_' or '-'
    // reaches the page (JSON-encoded); any other publishes invalidParam and
    // pauses instead.
    void load(const QString& videoId);
    void play() { _run(QStringLiteral("play()")); }
    void pause() { _run(QStringLiteral("pause()")); }
    void stop() { _run(QStringLiteral("stop()")); }
    void mute() { _run(QStringLiteral("mute()")); }
    void unMute() { _run(QStringLiteral("unMute()")); }

    // Publishes a value (delivered asynchronously).
    void add(const YoutubePlayerValue& value);
    // No value is delivered after this.
    void close();
    bool isClosed() const { return _closed; }

    // The page view reports full screen and asks the owner to resume after
    // the app came back to the front with the video playing.
    void reportFullscreen(bool on) { emit on ? enterFullscreen() : exitFullscreen(); }
    void requestResume() { emit resumeRequested(); }
    // Numbers each error report, so a listener can tell a new error from one
    // that a later value still carries.
    int nextErrorReport() { return ++_errorReports; }

signals:
    void valueChanged();
    // A load was sent: the page view forgets the error it reported before.
    void loadIssued();
    void enterFullscreen();
    void exitFullscreen();
    void resumeRequested();

private:
    void _run(const QString& script);

    QString _initialVideoId;
    YoutubePlayerValue _value;
    PlayerPageRunner* _page = nullptr;
    bool _closed = false;
    int _errorReports = 0;
};

} // namespace zenvoro
