#pragma once
// The search-ads campaign listing. Parsing is strict: a key whose type does
// not allow none must be present with that type, else the whole listing
// fails (fromJson answers nothing). Numbers may come as integers or reals and
// are kept as integers.
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace zenvoro {

struct BudgetAmount {
    QString amount;
    QString currency;
};
using DailyBudgetAmount = BudgetAmount;

struct Pagination {
    qint64 totalResults = 0;
    qint64 startIndex = 0;
    qint64 itemsPerPage = 0;
};

struct CampaignModel {
    qint64 id = 0;
    qint64 orgId = 0;
    QString name;
    std::optional<BudgetAmount> budgetAmount;
    std::optional<DailyBudgetAmount> dailyBudgetAmount;
    qint64 adamId = 0;
    QString paymentModel;
    QJsonValue locInvoiceDetails;
    QList<qint64> budgetOrders;
    QString startTime;
    std::optional<QString> endTime;
    QString status;
    QString servingStatus;
    QString creationTime;
    QJsonValue servingStateReasons;
    QString modificationTime;
    bool deleted = false;
    QString sapinLawResponse;
    QStringList countriesOrRegions;
    QJsonObject countryOrRegionServingStateReasons;
    QStringList supplySources;
    QString adChannelType;
    QString billingEvent;
    QString displayStatus;
    std::optional<QString> conversionType;

    static std::optional<CampaignModel> fromJson(const QJsonObject& o);
};

struct CampaignData {
    QList<CampaignModel> data;
    Pagination pagination;
    QJsonValue error;

    static std::optional<CampaignData> fromJson(const QJsonObject& o);
};

} // namespace zenvoro
