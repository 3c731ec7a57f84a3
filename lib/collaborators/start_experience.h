#pragma once
// Chooses the first page and the map mode of this run (once).
namespace zenvoro {

class StartExperience {
public:
    virtual ~StartExperience() = default;
    virtual void resolveStartExperience() = 0;
};

} // namespace zenvoro
