/*
 * Renders a stored vector as text regardless of locale, so x = 1.5 and y = -2 give
 * "SerializableV2(1.5,-2)".
 */
#include "world/saveload/SaveData.hpp"

#include <charconv>

namespace {

void AppendShortest(std::string& out, float v) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

}  // namespace

std::string SerializableV2::ToString() const {
    std::string s = "SerializableV2(";
    AppendShortest(s, x);
    s += ',';
    AppendShortest(s, y);
    s += ')';
    return s;
}
