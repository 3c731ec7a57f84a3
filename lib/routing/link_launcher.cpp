/*
 * Checks and builds links, hands them to an opener, and gathers failures in one place. Both public
 * open methods end in _open, which answers false instead of throwing, except when the task is
 * cancelled. Synchronous actions go through runGuarded and running tasks through guardTask; these
 * and _open report to reportFailure. The opener, toaster and feedback address live in a single
 * lazily created instance.
 */
#include "lib/routing/link_launcher.h"

#include "lib/generated/translations.h"
#include "lib/platform/analytics_platform.h"
#include "lib/platform/host.h"
#include "lib/platform/links_platform.h"
#include "runtime/log.h"

namespace zenvoro {

namespace {
LinkLauncher* g_instance = nullptr;
}

LinkLauncher& LinkLauncher::instance()
{
    if (!g_instance)
        g_instance = new LinkLauncher();
    return *g_instance;
}

void LinkLauncher::resetForTests()
{
    delete g_instance;
    g_instance = nullptr;
}

bool LinkLauncher::isSafeRemoteLink(const QString& link)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() && url.userInfo().isEmpty();
}

QUrl LinkLauncher::mailUrl(const QString& address, const QString& subject, const QString& body)
{
    // Encoding keeps a subject or body from adding fields of its own: "A & B" becomes
    // "A%20%26%20B". The "@" of the address is exempt and stays readable.
    const QByteArray text = "mailto:" + QUrl::toPercentEncoding(address, "@") + "?subject=" + QUrl::toPercentEncoding(subject)
        + "&body=" + QUrl::toPercentEncoding(body);
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

Task<bool> LinkLauncher::openRemoteLink(const QString& link, const QString& tag)
{
    if (!isSafeRemoteLink(link)) {
        log::console(QStringLiteral("%1 link refused (not https): %2").arg(tag, log::redactUrl(link)));
        return Task<bool>::fromValue(false);
    }
    return _open(QUrl(link.trimmed()), tag);
}

Task<bool> LinkLauncher::openFeedbackMail(const QString& subject, const QString& body)
{
    return _open(mailUrl(_feedbackAddress, subject, body), QStringLiteral("[Feedback]"));
}

// A coroutine: url and tag are taken by value because the callers' temporaries are gone once it
// suspends, while both are still needed after the await.
Task<bool> LinkLauncher::_open(QUrl url, QString tag)
{
    auto* links = platform<LinksPlatform>();
    // A set opener wins over the platform; this branch is taken when there is neither.
    if (!_opener && !links) {
        reportFailure(tag, QStringLiteral("no link opener for %1").arg(log::redactUrl(url.toString())));
        co_return false;
    }
    try {
        const bool ok = _opener ? co_await _opener(url) : co_await links->openUrl(url);
        if (!ok)
            reportFailure(tag, QStringLiteral("cannot open %1").arg(log::redactUrl(url.toString())));
        co_return ok;
    } catch (const TaskCancelled&) {
        // Cancellation is no failure, so it passes on to the awaiting code without a log entry or
        // toast.
        throw;
    } catch (...) {
        reportFailure(tag, describeException(std::current_exception()));
        co_return false;
    }
}

void LinkLauncher::runGuarded(const QString& tag, const std::function<void()>& action)
{
    try {
        action();
    } catch (...) {
        reportFailure(tag, describeException(std::current_exception()));
    }
}

void LinkLauncher::guardTask(const Task<void>& task, const QString& tag)
{
    auto st = task.state();
    task.then([st, tag] {
        if (!st->error)
            return;
        try {
            std::rethrow_exception(st->error);
        } catch (const TaskCancelled&) {
        } catch (...) {
            // Looks the instance up when the task ends instead of capturing this, so a launcher
            // deleted by resetForTests in the meantime is not touched.
            LinkLauncher::instance().reportFailure(tag, describeException(std::current_exception()));
        }
    });
}

void LinkLauncher::reportFailure(const QString& tag, const QString& error)
{
    log::console(QStringLiteral("%1 failed: %2").arg(tag, error));
    if (auto* crash = platform<CrashReportingPlatform>())
        detach(crash->recordError(tag + QStringLiteral(": ") + error, QString(), false, false), QStringLiteral("[Crash]"));
    // The user sees just the general translated text; the error itself goes to the log and the
    // crash record.
    if (_toaster) {
        _toaster(tr(QStringLiteral("actionFailed")));
    }
}

} // namespace zenvoro
