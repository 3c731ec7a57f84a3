#pragma once
// Names of the collaborators in a list that are not set.
#include <QStringList>
#include <initializer_list>
#include <utility>

namespace zenvoro {

inline QStringList missingCollaborators(std::initializer_list<std::pair<const char*, const void*>> all)
{
    QStringList out;
    for (const auto& [name, p] : all)
        if (!p)
            out << QString::fromLatin1(name);
    return out;
}

} // namespace zenvoro
