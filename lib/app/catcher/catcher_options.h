#pragma once
// Settings of the crash catcher (one set for product builds, one for
// development builds).
#include "lib/app/catcher/report_handler.h"

#include <QMap>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace zenvoro {

enum class ReportMode {
    Silent, // straight to the handlers, nothing shown to the user
};

struct CatcherOptions {
    ReportMode reportMode = ReportMode::Silent;
    // Handlers, started in this order for each report.
    std::vector<std::shared_ptr<ReportHandler>> handlers;
    // A handler that has not answered by then is abandoned.
    qint64 handlerTimeoutMs = 5000;
    // A report of the same error text within this time of an earlier handled
    // one is skipped.
    qint64 duplicateWindowMs = 3000;
    // false drops the report.
    std::function<bool(const Report&)> filterFunction;
    // Errors the UI toolkit reports quietly are reported like any other.
    bool handleSilentError = true;
    QMap<QString, QString> customParameters;
    QStringList excludedParameters;
    QString screenshotsPath;
};

} // namespace zenvoro
