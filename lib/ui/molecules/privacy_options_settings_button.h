#pragma once
// The settings list's privacy-options row: listed only when the consent
// platform says the user must be able to change the consent choice. It asks
// when it comes up; a tap shows the privacy-options form (never twice at
// once) and afterwards the requirement is asked anew. A failed check leaves
// the row as it was; answers that arrive after the row is gone change nothing.
#include "runtime/task.h"

#include <QObject>

namespace zenvoro {

class PrivacyOptionsSettingsButton : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRequired READ isRequired NOTIFY changed)
    Q_PROPERTY(bool formShowing READ formShowing NOTIFY changed)
public:
    explicit PrivacyOptionsSettingsButton(QObject* parent = nullptr) : QObject(parent) {}

    bool isRequired() const { return _isRequired; }
    bool formShowing() const { return _formShowing; }

    // Checks the requirement (the row's start, and after each form).
    void resolve();
    Q_INVOKABLE void tap();

signals:
    void changed();

private:
    Task<void> _resolve();
    Task<void> _showForm();

    bool _isRequired = false;
    bool _formShowing = false;
};

} // namespace zenvoro
