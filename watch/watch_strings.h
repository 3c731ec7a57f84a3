#pragma once
// The watch's string table: texts by key, in English and Turkish; a missing
// key reads as the key itself.
#include <QString>

namespace zenvoro::watch {

struct WatchStrings {
    static QString text(const QString& key);
    // "en" or "tr"; other languages read the English texts.
    static void setLanguage(const QString& language);
};

} // namespace zenvoro::watch
