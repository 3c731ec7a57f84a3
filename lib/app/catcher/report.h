#pragma once
// One error as the crash catcher hands it to its report handlers.
#include <QDateTime>
#include <QMap>
#include <QString>
#include <optional>

namespace zenvoro {

// Present when the error came from the UI toolkit (QML, view building).
struct FrameworkErrorDetails {
    QString exception;  // the error text
    QString context;    // "building <view>" for an error while building a view
    QString library;    // "Qt Quick", "app views" ...
    QString stackTrace; // QML location or empty
};

struct Report {
    QString error;
    QString stackTrace;
    QDateTime dateTime;
    QMap<QString, QString> deviceParameters;      // collected once at installation
    QMap<QString, QString> applicationParameters; // collected once at installation
    QMap<QString, QString> customParameters;      // always empty here
    std::optional<FrameworkErrorDetails> errorDetails;
    QString platformType;
};

} // namespace zenvoro
