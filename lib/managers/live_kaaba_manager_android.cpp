/*
 * Keeps the selected story's video id in one process-wide value, empty until updateVideo() first
 * runs.
 */
#include "lib/managers/live_kaaba_manager_android.h"
#include "lib/web_video_player/video_service_hosts.h"

namespace zenvoro {

namespace {
QString& androidVideoId()
{
    static QString id;
    return id;
}
} // namespace

QString LiveKaabaManagerAndroid::currentVideoId() { return androidVideoId(); }

void LiveKaabaManagerAndroid::updateVideo()
{
    if (_selectedStoryIndex < 0)
        return;
    resetStreamStarted();
    // An index past the list gives an empty address; when no id can be read from the address, the
    // default id is used.
    const QString url = _selectedStoryIndex < _stories.size() ? _stories[_selectedStoryIndex].url : QString();
    androidVideoId() = getYouTubeVideoId(url).value_or(QString::fromLatin1(kDefaultVideoId));
    notifyListeners();
}

} // namespace zenvoro
