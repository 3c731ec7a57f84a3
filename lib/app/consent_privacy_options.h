#pragma once
// The settings page's privacy options, served by the consent platform: the
// requirement after a fresh consent information update, and the form, after
// which the consent signals reach analytics and the attribution SDK again.
#include "lib/ui/pages/settings_page.h"

namespace zenvoro {

class ConsentPrivacyOptions : public PrivacyOptions {
public:
    static constexpr qint64 kUpdateWaitMs = 5000;

    Task<bool> privacyOptionsRequired() override;
    Task<void> showPrivacyOptionsForm() override;
};

} // namespace zenvoro
