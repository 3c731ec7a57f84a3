/*
 * Writes a report to the console as a block between two ruler lines, in a fixed order: time,
 * device and application parameters, error, optional context, stack trace. The printing is done
 * before handle returns, so the finished task it gives back refers to nothing in the report.
 */
#include "lib/app/catcher/console_handler.h"
#include "runtime/log.h"

namespace zenvoro {

namespace {
void printParameters(const QString& title, const QMap<QString, QString>& params)
{
    log::console(QStringLiteral("[Catcher] ------- %1 -------").arg(title));
    // QMap iterates in key order, so reports list the same parameters in the same order; an empty
    // map leaves just the title line.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        log::console(QStringLiteral("[Catcher] %1: %2").arg(it.key(), it.value()));
}
} // namespace

Task<bool> ConsoleHandler::handle(const Report& report)
{
    log::console(QStringLiteral("[Catcher] ============================== CATCHER LOG =============================="));
    log::console(QStringLiteral("[Catcher] Crash occurred on %1").arg(report.dateTime.toString(Qt::ISODateWithMs)));
    printParameters(QStringLiteral("DEVICE INFO"), report.deviceParameters);
    printParameters(QStringLiteral("APP INFO"), report.applicationParameters);
    log::console(QStringLiteral("[Catcher] ---------- ERROR ----------"));
    log::console(QStringLiteral("[Catcher] %1").arg(report.error));
    if (report.errorDetails && !report.errorDetails->context.isEmpty())
        log::console(QStringLiteral("[Catcher] thrown %1").arg(report.errorDetails->context));
    log::console(QStringLiteral("[Catcher] ------- STACK TRACE -------"));
    // Empty lines of the trace are skipped; an empty trace prints nothing under its heading.
    for (const QString& line : report.stackTrace.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        log::console(QStringLiteral("[Catcher] %1").arg(line));
    log::console(QStringLiteral("[Catcher] ======================================================================"));
    return Task<bool>::fromValue(true);
}

} // namespace zenvoro
