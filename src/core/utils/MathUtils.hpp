#pragma once
// Index arithmetic of the menus.

struct MathUtils {
    /// (totalCount + currentIndex + offset) % totalCount, the remainder
    /// taking the sign of the dividend (as C++'s % does). Menu carousels step
    /// with offsets of +1 and -1: CycleIndex(5, 4, 1) == 0, CycleIndex(5, 0, -1)
    /// == 4. `totalCount` must be positive; for 0 or less (an empty menu) the
    /// answer is 0 instead of a division by zero, and the failure is logged.
    static int CycleIndex(int totalCount, int currentIndex, int offset);
};
