/*
 * Turns the remote banner text into a cached model and answers the settings page from it.
 * createBannerModelFrom() does the parsing, whether the text comes from remote config or from the
 * caller, and emits changed() when the content differs. The card's visibility and picture are
 * worked out from the cached model on each read, and tapCard() uses the same model for its link
 * and event.
 */
#include "lib/managers/banner_manager.h"
#include "lib/managers/analytics_manager.h"
#include "lib/managers/firebase/remote_config_helper.h"
#include "lib/managers/in_app_event_manager.h"
#include "lib/models/in_app_event_model.h"
#include "lib/platform/host.h"
#include "lib/platform/links_platform.h"
#include "runtime/log.h"

#include <QJsonDocument>
#include <stdexcept>

namespace zenvoro {

namespace {
std::unique_ptr<BannerManager>& holder()
{
    static std::unique_ptr<BannerManager> p;
    return p;
}
// Reads an optional text: an absent key gives an empty string, while a present value of another
// type, JSON null included, throws and so rejects the whole document.
QString textOf(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return {};
    if (!v.isString())
        throw std::invalid_argument(std::string(key) + " is not a text");
    return v.toString();
}
} // namespace

BannerModel BannerModel::fromJson(const QJsonObject& json)
{
    BannerModel m;
    m.imageLink = textOf(json, "image_link");
    m.targetLink = textOf(json, "target_link");
    m.eventKey = textOf(json, "event_key");
    const QJsonValue v = json.value(QStringLiteral("visibility"));
    if (!v.isUndefined()) {
        if (!v.isBool())
            throw std::invalid_argument("visibility is not a boolean");
        m.visibility = v.toBool();
    }
    return m;
}

QJsonObject BannerModel::toJson() const
{
    return QJsonObject{
        {QStringLiteral("image_link"), imageLink},
        {QStringLiteral("target_link"), targetLink},
        {QStringLiteral("visibility"), visibility},
        {QStringLiteral("event_key"), eventKey},
    };
}

BannerManager& BannerManager::instance()
{
    auto& p = holder();
    if (!p)
        p.reset(new BannerManager);
    return *p;
}

void BannerManager::resetForTests() { holder().reset(); }

std::optional<BannerModel> BannerManager::getBannerModel()
{
    // Tests _built rather than _model, so an empty or unreadable text is not parsed again on every
    // read; a new attempt needs a call to createBannerModel().
    if (!_built)
        return createBannerModel();
    return _model;
}

std::optional<BannerModel> BannerManager::createBannerModel()
{
    return createBannerModelFrom(RemoteConfigHelper::instance().getString(QStringLiteral("banner_card")));
}

std::optional<BannerModel> BannerManager::createBannerModelFrom(const QString& text)
{
    _built = true;
    if (text.isEmpty())
        return _model;
    try {
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
        if (err.error != QJsonParseError::NoError || !doc.isObject())
            throw std::invalid_argument("not a JSON object");
        // Parsed into a local first, so a throw halfway through leaves _model as it was.
        const BannerModel m = BannerModel::fromJson(doc.object());
        // An identical document emits nothing, which spares the page a needless refresh.
        if (_model != m) {
            _model = m;
            emit changed();
        }
    } catch (const std::exception& e) {
        log::d(QStringLiteral("[Banner] banner_card unreadable: ") + QString::fromUtf8(e.what()));
    }
    return _model;
}

bool BannerManager::cardVisible() const { return _model && _model->visibility && !imageLink().isEmpty(); }

QString BannerManager::imageLink() const
{
    if (!_model)
        return {};
    // Strict mode makes a malformed address invalid instead of repairing it. A refused link reads
    // as empty, and that also hides the card through cardVisible().
    return isSafePictureUrl(QUrl(_model->imageLink.trimmed(), QUrl::StrictMode)) ? _model->imageLink.trimmed() : QString();
}

void BannerManager::tapCard()
{
    if (!_model)
        return;
    // A copy keeps the link and the event key from the same model, even if _model is replaced
    // while the link is being opened.
    const BannerModel m = *_model;
    const QUrl url(m.targetLink.trimmed(), QUrl::StrictMode);
    auto* links = platform<LinksPlatform>();
    // An empty target link is passed over without a log line; for a refused one only the scheme is
    // logged, not the address.
    if (links && InAppEventManager::isAllowedLink(url))
        detach(links->openUrl(url), QStringLiteral("[Banner] link"));
    else if (!m.targetLink.isEmpty())
        log::d(QStringLiteral("[Banner] link refused (not https): ") + url.scheme());
    if (!m.eventKey.isEmpty())
        detach(AnalyticsManager::sendAnalyticsEvent(m.eventKey), QStringLiteral("[Banner] event"));
}

} // namespace zenvoro
