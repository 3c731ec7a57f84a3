#pragma once
// The settings page's rules and actions: which rows it shows (remote flags,
// store update, privacy options), the tap gate (no row acts while an
// interstitial or the review prompt is on screen), the row actions
// (SettingsUtils), the marker sheet, and the language picker with its change
// sequence (LanguageSelector). The page (SettingsView.qml) only lays out and
// binds SettingsPageState.
#include "runtime/clock.h"
#include "runtime/task.h"

#include <QObject>
#include <QString>
#include <QVariantList>

namespace zenvoro {

// The map's marker style as the settings page chooses it.
class MarkerStyles {
public:
    virtual ~MarkerStyles() = default;
    virtual int markerStyle() = 0;
    virtual void changeAvatar(int style) = 0;
    // Emits changed() when the style moved (may be null).
    virtual QObject* notifier() = 0;
};

// The store: the in-app review prompt, the listing and the update check.
class StoreActions {
public:
    virtual ~StoreActions() = default;
    virtual Task<bool> isReviewAvailable() = 0;
    virtual Task<void> requestReview() = 0;
    virtual Task<bool> openStoreListing() = 0;
    // The store reports a newer version than the installed one.
    virtual bool updateAvailable() = 0;
};

// The consent platform's privacy options.
class PrivacyOptions {
public:
    virtual ~PrivacyOptions() = default;
    // Whether the user must be able to change the consent choice, asked after
    // a fresh consent information update (waited for at most 5 s). Throws
    // when the platform cannot say.
    virtual Task<bool> privacyOptionsRequired() = 0;
    // Shows the privacy-options form until the user closes it, then passes
    // the consent signals on again. A form error is logged, not thrown.
    virtual Task<void> showPrivacyOptionsForm() = 0;
};

// The remote values of a new language.
class RemoteReload {
public:
    virtual ~RemoteReload() = default;
    virtual Task<void> reloadForLanguage() = 0;
};

class PrivacyOptionsSettingsButton;
class PushPermissionFollowUps;
class QuickActionsSetup;
class ThemeViewModel;

class SettingsPages {
public:
    struct Collaborators {
        MarkerStyles* markers = nullptr;
        StoreActions* store = nullptr;
        PrivacyOptions* privacy = nullptr;
        RemoteReload* reload = nullptr;
        PushPermissionFollowUps* push = nullptr;
        QuickActionsSetup* quickActions = nullptr;
        // The dark-mode row switches the app's theme.
        ThemeViewModel* theme = nullptr;
        QStringList missing() const;
    };
    static void setCollaborators(const Collaborators& c);
    static const Collaborators& collaborators();
};

class SettingsRows {
public:
    struct Flags {
        bool calibrateDevice = true;  // remote calibrate_device_screen
        bool calibrateSession = true; // remote calibrate_session_screen
        bool updateAvailable = false;
        bool privacyRequired = false;
    };
    // Rows in order: {id, title (translation key), icon, trailing, divider}.
    static QVariantList rows(const Flags& flags);
    static Flags currentFlags();
};

class SettingsUtils {
public:
    static constexpr qint64 kRateDialogSeconds = 2;
    // False in review mode (and then nothing happens); true when the in-app
    // review prompt was asked for, false when the store listing opened.
    static Task<bool> rateApp();
    // The feedback mail: composed by the platform, never sent by the app.
    static Task<bool> launchURL();
    // A link of remote values: opens only when it is https.
    static Task<bool> launchWeb(const QString& link, const QString& tag);
    static Task<bool> updateApp();

    // The mail's recipient: the remote value when it is one plain address,
    // else the app's own feedback address.
    static QString feedbackRecipient(const QString& remote, const QString& fallback);
    static bool isPlainAddress(const QString& address);
    static QString feedbackSubject(const QString& version, const QString& machine);
    static QString feedbackBody(const QString& deviceId, const QString& appInstanceId);

    // The vibration switch: stores it, pulses 50 ms when turned on, reports it.
    static void changeVibrationStatus(bool on);
};

class LanguageSelector {
public:
    static constexpr qint64 kReloadCapMs = 10000;
    // Switches the whole app to the language, remembers it, reloads the
    // remote values (waiting at most 10 s), refreshes the banner card and the
    // in-app event, reports the change, registers the push token again and
    // re-labels the quick actions. Never fails.
    static Task<void> changeLanguage(const QString& code);
    static QString flagSource(const QString& code);
};

class SettingsPageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool vibrationOn READ vibrationOn NOTIFY changed)
    Q_PROPERTY(int markerStyle READ markerStyle NOTIFY changed)
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY changed)
    Q_PROPERTY(QString languageName READ languageName NOTIFY changed)
    Q_PROPERTY(QVariantList languages READ languages NOTIFY changed)
    Q_PROPERTY(bool markerSheetOpen READ markerSheetOpen NOTIFY changed)
    Q_PROPERTY(bool languageSheetOpen READ languageSheetOpen NOTIFY changed)
    Q_PROPERTY(bool languageBusy READ languageBusy NOTIFY changed)
    Q_PROPERTY(bool rateDialogOpen READ rateDialogOpen NOTIFY changed)
    Q_PROPERTY(QStringList markerImages READ markerImages CONSTANT)
    Q_PROPERTY(QObject* privacyRow READ privacyRow CONSTANT)

public:
    explicit SettingsPageState(QObject* parent = nullptr);

    QVariantList rows() const { return _rows; }
    bool vibrationOn() const;
    int markerStyle() const;
    QString languageCode() const;
    QString languageName() const;
    // The 16 languages in picker order: {code, name, flag, current}.
    QVariantList languages() const;
    bool markerSheetOpen() const { return _markerSheetOpen; }
    bool languageSheetOpen() const { return _languageSheetOpen; }
    bool languageBusy() const { return _languageBusy; }
    bool rateDialogOpen() const { return _rateDialogOpen; }
    // The privacy-options row's state; the row is listed while it is required.
    QObject* privacyRow() const;
    // The plain image of each of the 13 marker styles, for the sheet's tiles.
    static QStringList markerImages();

    Q_INVOKABLE QString flagSource(const QString& code) const { return LanguageSelector::flagSource(code); }
    // A tap on a row; nothing while an interstitial or the review prompt is up.
    Q_INVOKABLE void tap(const QString& id);
    // The switches (not subject to the tap gate).
    Q_INVOKABLE void setVibration(bool on);
    Q_INVOKABLE void toggleDarkMode();
    Q_INVOKABLE void selectMarker(int style);
    Q_INVOKABLE void chooseLanguage(const QString& code);
    Q_INVOKABLE void closeMarkerSheet();
    Q_INVOKABLE void closeLanguageSheet();
    Q_INVOKABLE void closeRateDialog();
    // Rebuilds the rows (remote flags and the update check are read anew).
    Q_INVOKABLE void refresh();

signals:
    void changed();

private:
    Task<void> _chooseLanguage(QString code);
    void _showRateDialog();

    QVariantList _rows;
    PrivacyOptionsSettingsButton* _privacy = nullptr;
    bool _markerSheetOpen = false;
    bool _languageSheetOpen = false;
    bool _languageBusy = false;
    bool _rateDialogOpen = false;
    Timer _rateDialogTimer;
};

} // namespace zenvoro
