#pragma once
// Value utilities shared by the game's components.

#include <string>
#include <string_view>

#include "core/log/HobLog.hpp"
#include "engine/math/Vector.hpp"

class Utils {
public:
    static inline const Hob::LogSystem::HobLog<Utils> Log{};

    /// True when every component of a and b differs by at most `precision`
    /// (inclusive).
    static bool AlmostEqualV2(engine::Vec2 a, engine::Vec2 b, float precision);
    static bool AlmostEqualV3(engine::Vec3 a, engine::Vec3 b, float precision);

    /// True when |a - b| < tolerance (strict).
    static bool FloatIsApproximately(float a, float b, float tolerance);

    /// Parses `str` as a decimal integer (surrounding spaces and a sign
    /// allowed, 32-bit range) and answers whether it is not 0. A text that is
    /// not such an integer is logged as an error naming the text and answers
    /// false; nothing is thrown.
    static bool StringToBool(std::string_view str);

    /// Play time text "HHh MMm SSs" for `time` seconds, truncated toward zero
    /// to whole seconds: 5025 -> "01h 23m 45s". Hours are written as they are
    /// past a day (90000 -> "25h 00m 00s"), at least two digits. A negative or
    /// not-a-number time reads as zero.
    static std::string FormatTime(float time);

    /// True when the camera box contains a corner of the collider's 2D box
    /// (centre of `colBounds` +- `colExtents`, at z = 0), or, with
    /// `testCollCenter`, the centre of `colBounds`. A collider larger than 20
    /// units on an axis is tested against the camera box grown by 4 units on
    /// each side; the caller's `cameraBounds` is not changed.
    static bool IsCloseToCameraBounds(const engine::Bounds& colBounds, engine::Vec2 colExtents,
                                      engine::Bounds cameraBounds, bool testCollCenter);
};
