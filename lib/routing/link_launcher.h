#pragma once
// Opens links and runs user actions without ever letting a failure escape as
// a crash. A link taken from remote values opens only when it is https with a
// host; mail opens only for the app's feedback address, its subject and body
// percent-encoded. A failed link or action is logged, reported to crash
// reporting as non-fatal and shown to the user as a short toast.
#include "runtime/task.h"

#include <QString>
#include <QUrl>
#include <functional>

namespace zenvoro {

class LinkLauncher {
public:
    // Tests replace the platform's opener; the app uses LinksPlatform.
    using Opener = std::function<Task<bool>(const QUrl&)>;
    using Toaster = std::function<void(const QString&)>;

    static LinkLauncher& instance();
    static void resetForTests();

    void setOpener(Opener opener) { _opener = std::move(opener); }
    void setToaster(Toaster toaster) { _toaster = std::move(toaster); }
    void setFeedbackAddress(const QString& address) { _feedbackAddress = address; }
    QString feedbackAddress() const { return _feedbackAddress; }

    // https with a host, nothing else (no http, javascript:, file:, intent:...).
    static bool isSafeRemoteLink(const QString& link);
    // "mailto:" + address + "?subject=...&body=..." with both percent-encoded.
    static QUrl mailUrl(const QString& address, const QString& subject, const QString& body);

    // A link from remote values; false when refused or when opening failed.
    Task<bool> openRemoteLink(const QString& link, const QString& tag);
    // A mail to the feedback address.
    Task<bool> openFeedbackMail(const QString& subject, const QString& body);

    // Runs a user action; a failure is reported (see the file comment).
    void runGuarded(const QString& tag, const std::function<void()>& action);
    void guardTask(const Task<void>& task, const QString& tag);
    // Logs, records a non-fatal error and shows the toast.
    void reportFailure(const QString& tag, const QString& error);

private:
    LinkLauncher() = default;
    Task<bool> _open(QUrl url, QString tag);

    Opener _opener;
    Toaster _toaster;
    QString _feedbackAddress = QStringLiteral("feedback@zenvoro.app");
};

} // namespace zenvoro
