#pragma once
// Translated texts for QML. Views bind a text with the revision as a second
// argument, so the binding is re-evaluated whenever the language changes:
//
//     text: Tr.t("FlyingMenuMap", Tr.revision)
//     LayoutMirroring.enabled: Tr.rtl
//
// Installed on the engine's root context as "Tr" (install()).
#include <QObject>
#include <QString>

class QQmlEngine;

namespace zenvoro {

class Tr : public QObject {
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(QString language READ language NOTIFY changed)
    Q_PROPERTY(bool rtl READ rtl NOTIFY changed)

public:
    explicit Tr(QObject* parent = nullptr);

    // Makes a Tr owned by the engine and sets it as the context property "Tr".
    static Tr* install(QQmlEngine& engine);

    // Text of a key in the current language (English, then the key, when
    // missing). The revision argument only ties a QML binding to changes.
    Q_INVOKABLE QString t(const QString& key, int revision = 0) const;

    int revision() const { return _revision; }
    QString language() const;
    bool rtl() const;

signals:
    void changed();

private:
    int _revision = 0;
};

} // namespace zenvoro
