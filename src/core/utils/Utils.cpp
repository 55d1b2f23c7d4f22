#include "core/utils/Utils.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/utils/MathUtils.hpp"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The text quoted for a log line, control bytes written as \xNN so a bad
// value cannot break the line apart.
std::string Quoted(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace

bool Utils::AlmostEqualV2(engine::Vec2 a, engine::Vec2 b, float precision) {
    return std::fabs(a.x - b.x) <= precision && std::fabs(a.y - b.y) <= precision;
}

bool Utils::AlmostEqualV3(engine::Vec3 a, engine::Vec3 b, float precision) {
    return std::fabs(a.x - b.x) <= precision && std::fabs(a.y - b.y) <= precision &&
           std::fabs(a.z - b.z) <= precision;
}

bool Utils::FloatIsApproximately(float a, float b, float tolerance) { return std::fabs(a - b) < tolerance; }

bool Utils::StringToBool(std::string_view str) {
    std::string_view s = str;
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    // from_chars takes '-' but not '+'.
    if (s.size() > 1 && s[0] == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
    std::int32_t value = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc{} || ptr != s.data() + s.size()) {
        const char* why = ec == std::errc::result_out_of_range ? "is out of the integer range" : "is not an integer";
        Log.Error("StringToBool: {0} {1}; reading it as false", Quoted(str), why);
        return false;
    }
    return value != 0;
}

std::string Utils::FormatTime(float time) {
    // Truncate toward zero. Play time is never negative; a negative or NaN
    // value (a corrupt record) reads as zero rather than as a minus sign.
    double t = static_cast<double>(time);
    std::int64_t total = 0;
    if (t > 0) total = t >= 9.0e15 ? static_cast<std::int64_t>(9.0e15) : static_cast<std::int64_t>(t);
    long long hours = total / 3600;
    int minutes = static_cast<int>(total / 60 % 60);
    int seconds = static_cast<int>(total % 60);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02lldh %02dm %02ds", hours, minutes, seconds);
    return buf;
}

bool Utils::IsCloseToCameraBounds(const engine::Bounds& colBounds, engine::Vec2 colExtents,
                                  engine::Bounds cameraBounds, bool testCollCenter) {
    engine::Vec2 centre = colBounds.center.XY();
    engine::Vec2 max = centre + colExtents;
    engine::Vec2 min = centre - colExtents;
    engine::Vec2 size = colExtents * 2.f;
    // Large colliders are tested against a camera box 4 units bigger on each
    // side (cameraBounds is our own copy).
    if (size.x > 20.f || size.y > 20.f) cameraBounds.Expand(8.f);
    if (cameraBounds.Contains({min.x, min.y, 0.f}) || cameraBounds.Contains({max.x, max.y, 0.f}) ||
        cameraBounds.Contains({min.x, max.y, 0.f}) || cameraBounds.Contains({max.x, min.y, 0.f}))
        return true;
    return testCollCenter && cameraBounds.Contains(colBounds.center);
}

int MathUtils::CycleIndex(int totalCount, int currentIndex, int offset) {
    if (totalCount <= 0) {
        Utils::Log.Error("CycleIndex: totalCount is {0}, it must be positive; answering 0", totalCount);
        return 0;
    }
    std::int64_t sum = static_cast<std::int64_t>(totalCount) + currentIndex + offset;
    return static_cast<int>(sum % totalCount);
}
