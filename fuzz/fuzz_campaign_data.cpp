// The search-ads campaign listing: any JSON object is read into campaigns or
// refused; a number that is no whole 64-bit number (1e300, 2.5) is refused,
// never converted.
#include "fuzz/fuzz_support.h"
#include "lib/apple_search_ads/campaign_data.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace zenvoro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument doc = QJsonDocument::fromJson(fuzz::bytesOf(data, size));
    if (!doc.isObject())
        return 0;
    (void)CampaignData::fromJson(doc.object());
    (void)CampaignModel::fromJson(doc.object());
    return 0;
}
