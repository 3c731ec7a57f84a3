#pragma once
// Sends reports to the cloud backend's crash reporting, as non-fatal errors.
#include "lib/app/catcher/report_handler.h"

namespace zenvoro {

class CrashlyticsHandler : public ReportHandler {
public:
    CrashlyticsHandler(bool enableDeviceParameters = true, bool enableApplicationParameters = true,
                       bool enableCustomParameters = true, bool printLogs = true);

    QString name() const override { return QStringLiteral("CrashlyticsHandler"); }
    // true when the report reached crash reporting; false (never an error)
    // when anything failed.
    Task<bool> handle(const Report& report) override;

    // "||| Device parameters ||| name: value ... ||| Application parameters
    // ||| ... ||| Custom parameters ||| ..."
    QString _getLogMessage(const Report& report) const;

private:
    void _printLog(const QString& text) const;

    bool _enableDeviceParameters;
    bool _enableApplicationParameters;
    bool _enableCustomParameters;
    bool _printLogs;
};

} // namespace zenvoro
