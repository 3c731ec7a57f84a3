#pragma once
// The system share sheet and the photo library, as far as the app needs them:
// hand over a file with a text, learn whether the user shared or dismissed.
#include "runtime/task.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace zenvoro {

struct SharedFile {
    QByteArray bytes;
    QString mimeType;  // "image/png"
    QString fileName;  // a suggested name, no path
};

enum class ShareResult { Completed, Dismissed, Unavailable };

class SharePlatform {
public:
    virtual ~SharePlatform() = default;
    // Answers once the sheet has closed.
    virtual Task<ShareResult> share(const QList<SharedFile>& files, const QString& text) = 0;
    // Saves an image to the user's photos; false when refused or failed.
    virtual Task<bool> saveImage(const SharedFile& image) = 0;
};

} // namespace zenvoro
