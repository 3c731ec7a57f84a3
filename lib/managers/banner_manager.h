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

signals:
    void changed();

private:
    BannerManager() = default;
    std::optional<BannerModel> _model;
    bool _built = false;
};

} // namespace zenvoro
