/*
 * Turns the live stream manager's state and the app language into card data and flags for the live
 * page, and passes taps and retries back. It stores only a guarded pointer to the manager, and
 * each getter works out its answer when read. Manager and language changes both come out as the
 * one changed signal, which tells views to read the properties again. Without a manager the card
 * list is empty and taps do nothing.
 */
#include "lib/ui/pages/live_page_state.h"
#include "lib/managers/language_manager.h"
#include "lib/managers/live_kaaba_manager_apple.h"

#include <QVariantMap>

namespace zenvoro {

LivePageState::LivePageState(QObject* parent) : QObject(parent)
{
    // Language decides rtl() and with it which card gets the extra space, so a switch must refresh
    // the views.
    connect(&LanguageManager::instance(), &LanguageManager::changed, this, &LivePageState::changed);
}

QObject* LivePageState::managerObject() const { return _manager.data(); }

// An object of another type casts to null, which clears the manager.
void LivePageState::setManagerObject(QObject* manager) { setManager(qobject_cast<LiveKaabaManagerApple*>(manager)); }

void LivePageState::setManager(LiveKaabaManagerApple* manager)
{
    if (_manager == manager)
        return;
    // Dropping the old manager's connections keeps its later changes from refreshing this page.
    if (_manager)
        disconnect(_manager, nullptr, this, nullptr);
    _manager = manager;
    if (_manager)
        connect(_manager, &LiveKaabaManager::changed, this, &LivePageState::changed);
    emit changed();
}

QList<LiveCard> LivePageState::cardsFor(const LiveKaabaManagerApple& m, bool rtl)
{
    QList<LiveCard> out;
    const auto& stories = m.stories();
    // A negative count from the remote value shows no card.
    const int count = std::max(0, std::min<int>(m.storiesNumber(), int(stories.size())));
    for (int i = 0; i < count; ++i) {
        LiveCard c;
        c.index = i;
        c.title = stories[i].title;
        c.image = stories[i].safeImage();
        c.selected = i == m.selectedStoryIndex();
        // Loading is tested before playing, so a selected card that is both shows the spinner; one
        // that is neither shows play again.
        if (!c.selected)
            c.overlay = QStringLiteral("play");
        else if (m.isVideoLoading())
            c.overlay = QStringLiteral("spinner");
        else if (m.isPlaying())
            c.overlay = QStringLiteral("none");
        else
            c.overlay = QStringLiteral("play");
        // The extra space goes to the first card in reading order: index 0
        // left to right, the last index of the whole list right to left.
        c.spaceLeft = rtl ? i == int(stories.size()) - 1 : i == 0;
        c.spaceRight = true;
        out << c;
    }
    return out;
}

QVariantList LivePageState::cardList() const
{
    QVariantList out;
    if (!_manager)
        return out;
    for (const LiveCard& c : cardsFor(*_manager, rtl()))
        out << QVariantMap{{QStringLiteral("index"), c.index},       {QStringLiteral("title"), c.title},
                           {QStringLiteral("image"), c.image},       {QStringLiteral("selected"), c.selected},
                           {QStringLiteral("overlay"), c.overlay},   {QStringLiteral("spaceLeft"), c.spaceLeft},
                           {QStringLiteral("spaceRight"), c.spaceRight}};
    return out;
}

bool LivePageState::showFallback() const { return _manager && _manager->showFallback(); }
bool LivePageState::isFetchingStories() const { return _manager && _manager->isFetchingStories(); }
bool LivePageState::rtl() const { return LanguageManager::isRtlLanguage(LanguageManager::currentLanguage()); }
QObject* LivePageState::playerController() const { return _manager ? _manager->playerControllerObject() : nullptr; }

void LivePageState::tapCard(int index)
{
    if (!_manager || index == _manager->selectedStoryIndex())
        return;
    _manager->clickedCard(index);
}

void LivePageState::retry()
{
    // Ignored during a fetch, so repeated taps don't ask for another refresh.
    if (_manager && !_manager->isFetchingStories())
        _manager->refreshStories();
}

} // namespace zenvoro
