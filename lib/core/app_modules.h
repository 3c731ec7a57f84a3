#pragma once
// Parts of the app that bring heavy libraries (the web engine, Qt Multimedia)
// are built as small modules beside the app library and loaded on first use,
// so that a start does not map and relocate those libraries.
#include <QString>

namespace zenvoro::appmodules {

// The function `symbol` of the module `name` (libNAME.so in the app
// library's directory), loading the module on the first call; nullptr (and a
// developer log line) when it cannot be loaded. The module stays loaded.
void* resolve(const QString& name, const char* symbol);

} // namespace zenvoro::appmodules
