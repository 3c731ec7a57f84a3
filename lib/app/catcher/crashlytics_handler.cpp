/*
 * Turns a report into a crash-reporting entry: collection is switched on, one line of parameters
 * is logged, then the error is recorded. The steps are awaited one after another, so a step that
 * throws ends the sequence and handle answers false. The print switch affects the local log alone,
 * not what is sent.
 */
#include "lib/app/catcher/crashlytics_handler.h"
#include "lib/platform/analytics_platform.h"
#include "lib/platform/host.h"
#include "runtime/log.h"

#include <stdexcept>

namespace zenvoro {

CrashlyticsHandler::CrashlyticsHandler(bool enableDeviceParameters, bool enableApplicationParameters,
                                       bool enableCustomParameters, bool printLogs)
    : _enableDeviceParameters(enableDeviceParameters),
      _enableApplicationParameters(enableApplicationParameters),
      _enableCustomParameters(enableCustomParameters),
      _printLogs(printLogs)
{
}

Task<bool> CrashlyticsHandler::handle(const Report& report)
{
    try {
        _printLog(QStringLiteral("Sending crashlytics report"));
        CrashReportingPlatform* crash = platform<CrashReportingPlatform>();
        // Thrown inside the try so that a missing platform takes the same path as a failed call: a
        // local log line, then false.
        if (!crash)
            throw std::runtime_error("crash reporting is not available");
        co_await crash->setCollectionEnabled(true);
        co_await crash->log(_getLogMessage(report));
        if (report.errorDetails) {
            // This reference into the report may live across the awaits below, because the report
            // outlives the task.
            const FrameworkErrorDetails& d = *report.errorDetails;
            // The details win where they are filled, with the report's own text as fallback.
            // Exception "X" with context "building Home" is recorded as "X (thrown building
            // Home)".
            QString error = d.exception.isEmpty() ? report.error : d.exception;
            if (!d.context.isEmpty())
                error += QStringLiteral(" (thrown %1)").arg(d.context);
            const QString stack = d.stackTrace.isEmpty() ? report.stackTrace : d.stackTrace;
            co_await crash->recordError(error, stack, /*frameworkError=*/true, /*fatal=*/false);
        } else {
            co_await crash->recordError(report.error, report.stackTrace, /*frameworkError=*/false, /*fatal=*/false);
        }
        _printLog(QStringLiteral("Crashlytics report sent"));
        co_return true;
    } catch (...) {
        _printLog(QStringLiteral("Failed to send crashlytics report: ") + describeException(std::current_exception()));
    }
    co_return false;
}

QString CrashlyticsHandler::_getLogMessage(const Report& report) const
{
    // One entry os = 14 gives "||| Device parameters ||| os: 14 ", and an empty map still yields
    // its title. The trailing space keeps the next section apart.
    auto section = [](const QString& title, const QMap<QString, QString>& params) {
        QString s = QStringLiteral("||| %1 ||| ").arg(title);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            s += it.key() + QStringLiteral(": ") + it.value() + QLatin1Char(' ');
        return s;
    };
    QString msg;
    if (_enableDeviceParameters)
        msg += section(QStringLiteral("Device parameters"), report.deviceParameters);
    if (_enableApplicationParameters)
        msg += section(QStringLiteral("Application parameters"), report.applicationParameters);
    if (_enableCustomParameters)
        msg += section(QStringLiteral("Custom parameters"), report.customParameters);
    return msg;
}

void CrashlyticsHandler::_printLog(const QString& text) const
{
    if (_printLogs)
        log::d(QStringLiteral("[CrashlyticsHandler] ") + text);
}

} // namespace zenvoro
