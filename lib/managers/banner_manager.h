#pragma once
// The banner card of the settings page, built from the remote value
// banner_card (JSON). A bad document never removes the last good card.
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace zenvoro {

struct BannerModel {
    QString imageLink;  // image_link
    QString targetLink; // target_link
    bool visibility = false;
    QString eventKey; // event_key

    // Texts must be texts and visibility a boolean, or absent; other types throw.
    static BannerModel fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const BannerModel&) const = default;
};

class BannerManager : public QObject {
    Q_OBJECT
    // For the settings page's card.
    Q_PROPERTY(bool cardVisible READ cardVisible NOTIFY changed)
    Q_PROPERTY(QString imageLink READ imageLink NOTIFY changed)
public:
    static BannerManager& instance();
    static void resetForTests();

    // The cached model, built on first use.
    std::optional<BannerModel> getBannerModel();
    // Rebuilds from banner_card; an empty text leaves the model unchanged and a
    // bad one is logged and leaves it too. Answers the cached model.
    std::optional<BannerModel> createBannerModel();
    // The same from a given text (the remote value's content).
    std::optional<BannerModel> createBannerModelFrom(const QString& text);

    // The card shows while the model is visible and has a picture that may
    // be loaded (https only).
    bool cardVisible() const;
    QString imageLink() const;
    // The card's tap: opens the target link when it is https (or the store's
    // own link) and the system takes it, then sends the event named by
    // event_key, whether or not the link opened.
    Q_INVOKABLE void tapCard();

signals:
    void changed();

private:
    BannerManager() = default;
    std::optional<BannerModel> _model;
    bool _built = false;
};

} // namespace zenvoro
