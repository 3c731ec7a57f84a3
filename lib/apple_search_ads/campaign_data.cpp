/*
 * Turns the JSON of a campaign listing into plain structs, all or nothing. Small readers each
 * fetch one key, check its JSON type and throw ParseError on a mismatch; parseCampaign chains them
 * for one campaign. The two fromJson methods are the boundary: they catch ParseError and answer
 * nullopt, so a caller never gets a half-filled struct.
 */
#include "lib/apple_search_ads/campaign_data.h"
#include "runtime/numbers.h"

#include <QJsonArray>
#include <cmath>
#include <stdexcept>

namespace zenvoro {

namespace {
// Its own type lets the fromJson methods catch bad input alone; other exceptions, such as
// std::bad_alloc, still reach the caller. The text is the key that failed.
struct ParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Only a missing key fails here. An explicit null is returned as a value, and the typed readers
// then refuse it by their own type check.
QJsonValue need(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        throw ParseError(key);
    return v;
}

// A server number as a whole number: 1e300 or 2.5 are not ids or counts, and
// a double outside the integer's range must never be converted.
qint64 toInteger(const QJsonValue& v, const char* key)
{
    // A number sent as text, such as "42", is refused rather than converted.
    if (!v.isDouble())
        throw ParseError(key);
    const auto n = numbers::wholeInt64(v.toDouble());
    if (!n)
        throw ParseError(key);
    return *n;
}

qint64 integer(const QJsonObject& o, const char* key) { return toInteger(need(o, key), key); }

QString text(const QJsonObject& o, const char* key)
{
    const QJsonValue v = need(o, key);
    if (!v.isString())
        throw ParseError(key);
    return v.toString();
}

// A missing key and an explicit null both mean none, but a value of another type still throws: 5
// is an error, not an absent text.
std::optional<QString> optText(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        throw ParseError(key);
    return v.toString();
}

bool boolean(const QJsonObject& o, const char* key)
{
    const QJsonValue v = need(o, key);
    if (!v.isBool())
        throw ParseError(key);
    return v.toBool();
}

QJsonArray array(const QJsonObject& o, const char* key)
{
    const QJsonValue v = need(o, key);
    if (!v.isArray())
        throw ParseError(key);
    return v.toArray();
}

QJsonObject object(const QJsonObject& o, const char* key)
{
    const QJsonValue v = need(o, key);
    if (!v.isObject())
        throw ParseError(key);
    return v.toObject();
}

QStringList texts(const QJsonObject& o, const char* key)
{
    QStringList out;
    // One element that is not a string fails the whole list; an empty array gives an empty list.
    for (const QJsonValue& v : array(o, key)) {
        if (!v.isString())
            throw ParseError(key);
        out << v.toString();
    }
    return out;
}

// Once the object is there, both of its texts are required, so a budget without a currency throws
// instead of counting as absent.
std::optional<BudgetAmount> optBudget(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isObject())
        throw ParseError(key);
    const QJsonObject b = v.toObject();
    return BudgetAmount{text(b, "amount"), text(b, "currency")};
}

CampaignModel parseCampaign(const QJsonObject& o)
{
    CampaignModel c;
    c.id = integer(o, "id");
    c.orgId = integer(o, "orgId");
    c.name = text(o, "name");
    c.budgetAmount = optBudget(o, "budgetAmount");
    c.dailyBudgetAmount = optBudget(o, "dailyBudgetAmount");
    c.adamId = integer(o, "adamId");
    c.paymentModel = text(o, "paymentModel");
    // Kept as raw JSON with no type check: a missing key is stored as Undefined and null as Null,
    // and neither fails the parse.
    c.locInvoiceDetails = o.value(QLatin1String("locInvoiceDetails"));
    // Elements have no key of their own, so an error names the array: [12, 2.5] throws
    // "budgetOrders" at the second element.
    for (const QJsonValue& v : array(o, "budgetOrders"))
        c.budgetOrders << toInteger(v, "budgetOrders");
    c.startTime = text(o, "startTime");
    c.endTime = optText(o, "endTime");
    c.status = text(o, "status");
    c.servingStatus = text(o, "servingStatus");
    c.creationTime = text(o, "creationTime");
    c.servingStateReasons = o.value(QLatin1String("servingStateReasons"));
    c.modificationTime = text(o, "modificationTime");
    c.deleted = boolean(o, "deleted");
    c.sapinLawResponse = text(o, "sapinLawResponse");
    c.countriesOrRegions = texts(o, "countriesOrRegions");
    c.countryOrRegionServingStateReasons = object(o, "countryOrRegionServingStateReasons");
    c.supplySources = texts(o, "supplySources");
    c.adChannelType = text(o, "adChannelType");
    c.billingEvent = text(o, "billingEvent");
    c.displayStatus = text(o, "displayStatus");
    c.conversionType = optText(o, "conversionType");
    return c;
}
} // namespace

std::optional<CampaignModel> CampaignModel::fromJson(const QJsonObject& o)
{
    try {
        return parseCampaign(o);
    } catch (const ParseError&) {
        return std::nullopt;
    }
}

std::optional<CampaignData> CampaignData::fromJson(const QJsonObject& o)
{
    try {
        CampaignData d;
        // A single bad campaign discards the whole listing, while an empty array is valid and
        // gives no campaigns.
        for (const QJsonValue& v : array(o, "data")) {
            if (!v.isObject())
                throw ParseError("data");
            d.data << parseCampaign(v.toObject());
        }
        const QJsonObject p = object(o, "pagination");
        d.pagination = Pagination{integer(p, "totalResults"), integer(p, "startIndex"), integer(p, "itemsPerPage")};
        d.error = o.value(QLatin1String("error"));
        return d;
    } catch (const ParseError&) {
        return std::nullopt;
    }
}

} // namespace zenvoro
