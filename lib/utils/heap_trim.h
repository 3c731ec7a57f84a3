#pragma once
// Hands the allocator's free pages back to the system once a burst of work
// is over. Building a page (compiling its views, drawing its pictures, laying
// out its texts) leaves many short-lived blocks behind; glibc keeps the pages
// they freed inside its heap, where they count as the app's memory until
// something reuses them. A trim a moment after the burst returns them.
#include <QObject>

namespace zenvoro {

class HeapTrim {
public:
    // Trims once no further burst has begun for `quietMs`.
    static void after(int quietMs = 1500);
    // Trims at once; answers whether any memory went back.
    static bool now();
};

} // namespace zenvoro
