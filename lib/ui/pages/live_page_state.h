#pragma once
// What the live page shows, decided here so the views only lay it out:
// the cards (how many, which is selected, its spinner / play / nothing
// overlay, the https picture, the caption, the extra leading space), whether
// the page takes its landscape form, and whether the player or the error view
// is shown. Everything comes from the live stream manager; taps go back to it.
#include <QObject>
#include <QPointer>
#include <QVariantList>

namespace zenvoro {

class LiveKaabaManagerApple;

struct LiveCard {
    int index = 0;
    QString title;
    QString image;       // https only, else empty
    bool selected = false;
    QString overlay;     // "spinner", "none" or "play"
    bool spaceLeft = false;  // 45 units on the left
    bool spaceRight = true;  // 45 units on the right (every card)
};

class LivePageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* manager READ managerObject WRITE setManagerObject NOTIFY changed)
    Q_PROPERTY(QVariantList cards READ cardList NOTIFY changed)
    Q_PROPERTY(bool showFallback READ showFallback NOTIFY changed)
    Q_PROPERTY(bool isFetchingStories READ isFetchingStories NOTIFY changed)
    Q_PROPERTY(bool rtl READ rtl NOTIFY changed)
    Q_PROPERTY(QObject* playerController READ playerController NOTIFY changed)
public:
    explicit LivePageState(QObject* parent = nullptr);

    QObject* managerObject() const;
    void setManagerObject(QObject* manager);
    void setManager(LiveKaabaManagerApple* manager);

    // The cards for the manager's state, in list order.
    static QList<LiveCard> cardsFor(const LiveKaabaManagerApple& manager, bool rtl);
    QVariantList cardList() const;
    bool showFallback() const;
    bool isFetchingStories() const;
    bool rtl() const;
    QObject* playerController() const;

    // A tap on a card; the selected card ignores it.
    Q_INVOKABLE void tapCard(int index);
    // The error view's retry.
    Q_INVOKABLE void retry();
    // Landscape: wider than high.
    Q_INVOKABLE static bool isLandscape(double width, double height) { return width > height; }

signals:
    void changed();

private:
    QPointer<LiveKaabaManagerApple> _manager;
};

} // namespace zenvoro
