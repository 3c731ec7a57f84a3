#pragma once
// The main screen's current page index.
namespace zenvoro {

class CurrentPage {
public:
    virtual ~CurrentPage() = default;
    virtual int currentPageIndex() = 0;
};

} // namespace zenvoro
