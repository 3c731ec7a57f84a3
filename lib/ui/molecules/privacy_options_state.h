#pragma once
// The settings list's privacy-options row: shown only when the consent
// platform says the user must be able to change the consent choice. When it
// comes up it asks for a consent information update (waiting at most 5 s),
// then for the privacy-options requirement. A tap shows the privacy-options
// form (not twice at once); afterwards the consent signals are passed on
// again and the requirement is checked anew. Failures leave the row as it was.
#include "runtime/task.h"

#include <QObject>
#include <QQmlParserStatus>

namespace zenvoro {

class PrivacyOptionsState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool isRequired READ isRequired NOTIFY changed)
    Q_PROPERTY(bool formShowing READ formShowing NOTIFY changed)
public:
    static constexpr qint64 kUpdateWaitMs = 5000;

    explicit PrivacyOptionsState(QObject* parent = nullptr) : QObject(parent) {}

    void classBegin() override {}
    void componentComplete() override { resolve(); }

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
