/*
 * Gives QML its texts, language code and text direction by forwarding to the translation table and
 * the language manager, and passes each language change on as a signal.
 */
#include "lib/generated/tr.h"

#include "lib/generated/translations.h"
#include "lib/managers/language_manager.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace zenvoro {

Tr::Tr(QObject* parent) : QObject(parent)
{
    connect(&LanguageManager::instance(), &LanguageManager::changed, this, [this] {
        // Raised before the signal, so bindings that re-read it then see a new number.
        ++_revision;
        emit changed();
    });
}

Tr* Tr::install(QQmlEngine& engine)
{
    auto* tr = new Tr(&engine);
    engine.rootContext()->setContextProperty(QStringLiteral("Tr"), tr);
    return tr;
}

QString Tr::t(const QString& key, int revision) const
{
    Q_UNUSED(revision);
    return zenvoro::tr(key);
}

QString Tr::language() const { return LanguageManager::currentLanguage(); }

bool Tr::rtl() const { return LanguageManager::isRtl(); }

} // namespace zenvoro
