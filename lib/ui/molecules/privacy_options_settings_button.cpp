/*
 * Keeps the row's two flags and announces changes to either through one signal. The public calls
 * start detached coroutines, and a form that closes without an exception leads back to resolve.
 */
#include "lib/ui/molecules/privacy_options_settings_button.h"

#include "lib/ui/pages/settings_page.h"
#include "runtime/log.h"

#include <stdexcept>

namespace zenvoro {

namespace {
PrivacyOptions* privacyOptions()
{
    PrivacyOptions* p = SettingsPages::collaborators().privacy;
    // Throwing lets both coroutines treat a missing service like any other failure, which their
    // catch blocks log.
    if (!p)
        throw std::runtime_error("no privacy options service");
    return p;
}
} // namespace

void PrivacyOptionsSettingsButton::resolve() { detach(_resolve(), QStringLiteral("[Privacy] requirement")); }

Task<void> PrivacyOptionsSettingsButton::_resolve()
{
    co_await bindTo(this);
    try {
        const bool required = co_await privacyOptions()->privacyOptionsRequired();
        if (required != _isRequired) {
            _isRequired = required;
            emit changed();
        }
    } catch (const TaskCancelled&) {
        // Cancellation is passed on, not logged as a failed check.
        throw;
    } catch (...) {
        log::e(QStringLiteral("privacy options requirement check failed: ") + describeException(std::current_exception()));
    }
}

void PrivacyOptionsSettingsButton::tap()
{
    if (_formShowing)
        return;
    detach(_showForm(), QStringLiteral("[Privacy] form"));
}

Task<void> PrivacyOptionsSettingsButton::_showForm()
{
    co_await bindTo(this);
    _formShowing = true;
    emit changed();
    try {
        Task<void> form = privacyOptions()->showPrivacyOptionsForm();
        co_await form;
        // The new check runs detached, so clearing _formShowing doesn't wait for its answer.
        resolve();
    } catch (const TaskCancelled&) {
        throw;
    } catch (...) {
        log::e(QStringLiteral("showPrivacyOptionsForm failed: ") + describeException(std::current_exception()));
    }
    // Reached after success and after a logged failure alike, so the row can be tapped again.
    _formShowing = false;
    emit changed();
}

} // namespace zenvoro
