#pragma once
// A geographic position in degrees. Other position attributes of the platform
// (altitude, speed, ...) are not kept by the app and read as 0.
namespace zenvoro {
struct Position {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const Position&) const = default;
};
} // namespace zenvoro
