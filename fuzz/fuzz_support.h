#pragma once
// Shared by the fuzz targets: a Qt application object for code that needs one
// (made once), and a cap on input sizes so a run spends its time on shapes,
// not on megabytes.
#include <QByteArray>
#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

namespace zenvoro::fuzz {

inline constexpr size_t kMaxInput = 256 * 1024;

inline void ensureApp()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

inline QByteArray bytesOf(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size < kMaxInput ? size : kMaxInput));
}

} // namespace zenvoro::fuzz
