#pragma once
// User-visible text by key, in the current language.
#include <QString>

namespace zenvoro {

class Translator {
public:
    virtual ~Translator() = default;
    virtual QString translate(const QString& key) = 0;
    virtual bool isRtl() = 0;
};

} // namespace zenvoro
