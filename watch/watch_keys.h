/*
 * Keeps in one place the texts that name stored values, events and message fields, together with
 * the range check for dial designs. The texts are data shared with files on disk and with the
 * phone, so changing one cuts the link to what was stored or agreed under the old spelling.
 */
#pragma once
// Keys of the app-group suite and the watch's event names.
#include <QString>

namespace zenvoro::watch {

inline const QString kWatchCompassKey = QStringLiteral("WatchCompass");
inline const QString kWatchCompassSelectedKey = QStringLiteral("WatchCompassSelected");
inline const QString kWatchEventsKey = QStringLiteral("WatchEvents");
// The lower-case first letter is part of the stored key; with another spelling the count would
// read as 0 and start again.
inline const QString kWatchAppOpenCountKey = QStringLiteral("watchAppOpenCount");

inline const QString kEventAppOpened = QStringLiteral("watch_app_opened");
// The open count is appended directly, with no separator.
inline const QString kEventAppCountPrefix = QStringLiteral("watch_app_count");
inline const QString kEventQiblaViewed = QStringLiteral("watch_qibla_viewed");
inline const QString kEventQiblaSuccess = QStringLiteral("watch_qibla_success");
inline const QString kEventPermissionIssue = QStringLiteral("watch_permission_issue");
inline const QString kEventDebugSendAll = QStringLiteral("watch_debug_send_all");

// Session message keys and values.
inline const QString kMsgRequest = QStringLiteral("request");
inline const QString kMsgGetCurrentCompass = QStringLiteral("getCurrentCompass");
inline const QString kMsgGetAllEvents = QStringLiteral("getAllEvents");
inline const QString kMsgSelectedCompass = QStringLiteral("selectedCompass");
inline const QString kMsgCompassChanged = QStringLiteral("compassChanged");
// Carries a single name as text, whereas kMsgAllWatchEvents carries an array of names.
inline const QString kMsgWatchEvent = QStringLiteral("watchEvent");
inline const QString kMsgAllWatchEvents = QStringLiteral("allWatchEvents");
inline const QString kMsgStatus = QStringLiteral("status");
inline const QString kMsgEventCount = QStringLiteral("eventCount");

// Dial designs are indexed 0..8.
inline constexpr int kDesignCount = 9;
// Takes the full 64 bits that UserDefaults::integer() returns, so the check comes before any
// narrowing: 4294967296 is refused here, but cut to 32 bits it would pass as 0.
inline bool isValidDesign(qint64 index) { return index >= 0 && index < kDesignCount; }

} // namespace zenvoro::watch
