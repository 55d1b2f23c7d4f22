// Composite formatting of log messages: items, escapes, number formats, and
// malformed formats that must come out readable instead of throwing.

#include "core/log/CompositeFormat.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using Hob::LogSystem::Format;

// Formatted by its underlying number, so MabelsDream prints as 1 and not as its name.
enum class Mode { Normal = 0, MabelsDream = 1 };

// The result is stored as a string because Format runs while the table is being built. All calls
// of a table are therefore over before its first comparison, and an exception from one row would
// end the test with none compared.
struct Case {
    const char* name;
    std::string actual;
    const char* expected;
};

// Doubled braces are read from the left: in "{{{0}}}" with 7 the first pair gives "{", the item
// gives "7" and the last pair gives "}". In "{{0}}" nothing is left to be an item, so the argument
// goes unused.
TEST(CompositeFormat, ItemsEscapesAndArgumentKinds) {
    // A typed pointer, so the call takes the C string path with a null value; a bare nullptr would
    // have a type of its own.
    const char* nullText = nullptr;
    // Without a format, a number gets the shortest text that reads back as the same value, and
    // very large or small ones switch to an exponent: 0.0001 stays plain, 0.00001 becomes 1E-05.
    // The width in an item is a minimum and is applied after the number format: 2.26 under
    // "{0,6:F1}" first becomes "2.3", then gets three spaces in front.
    const Case cases[] = {
        {"plain text", Format("no items"), "no items"},
        {"two items", Format("{0} of {1}", 3, "x"), "3 of x"},
        {"reordered and repeated", Format("{1}{0}{1}", "a", "b"), "bab"},
        {"escaped braces", Format("{{0}}", 1), "{0}"},
        {"item inside escapes", Format("{{{0}}}", 7), "{7}"},
        {"bool", Format("{0}/{1}", true, false), "True/False"},
        {"char", Format("[{0}]", 'c'), "[c]"},
        {"std::string", Format("{0}", std::string("Level2")), "Level2"},
        {"null text", Format("<{0}>", nullText), "<>"},
        {"enum as number", Format("{0}", Mode::MabelsDream), "1"},
        {"int64 min", Format("{0}", std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {"uint64 max", Format("{0}", std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
        {"float shortest", Format("{0} {1} {2}", 0.1f, 1.5f, 1.0f), "0.1 1.5 1"},
        {"double shortest", Format("{0}", 0.30000000000000004), "0.30000000000000004"},
        {"large double", Format("{0}", 1e20), "1E+20"},
        {"tiny double", Format("{0} {1}", 0.0001, 0.00001), "0.0001 1E-05"},
        {"large float", Format("{0} {1}", 1234567.f, 12345678.f), "1234567 1.2345678E+07"},
        {"non-finite", Format("{0} {1} {2}", std::nan(""), HUGE_VAL, -HUGE_VALF), "NaN Infinity -Infinity"},
        {"format on a string is ignored", Format("{0:F2}", "abc"), "abc"},
        {"right alignment", Format("[{0,5}]", 42), "[   42]"},
        {"left alignment", Format("[{0,-5}]", 42), "[42   ]"},
        {"alignment narrower than text", Format("[{0,2}]", "long"), "[long]"},
        {"alignment and format", Format("[{0,6:F1}]", 2.26), "[   2.3]"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

// The digits after D count digits only, not the sign, so -7 under D3 is "-007". X works on the
// argument's own width, which is why an int of -1 gives eight F's.
TEST(CompositeFormat, NumberFormatStrings) {
    // In custom formats "0" forces a digit and "#" drops a needless zero: 0.5 under "#.##" is
    // ".5". A value that rounds to zero loses its minus sign, as -0.01 does under "0.0".
    const Case cases[] = {
        {"F2", Format("{0:F2}", 3.14159), "3.14"},
        {"F default is 2", Format("{0:F}", 2.0f), "2.00"},
        {"F0 float", Format("{0:F0}", 12.7f), "13"},
        {"F on int", Format("{0:F1}", 5), "5.0"},
        {"D3", Format("{0:D3}", 7), "007"},
        {"D3 negative", Format("{0:D3}", -7), "-007"},
        {"D shorter than number", Format("{0:D2}", 12345), "12345"},
        {"X", Format("{0:X}", 255), "FF"},
        {"x4", Format("{0:x4}", 255), "00ff"},
        {"X of -1 is 32-bit", Format("{0:X}", -1), "FFFFFFFF"},
        {"N0 int", Format("{0:N0}", 1234567), "1,234,567"},
        {"N0 negative", Format("{0:N0}", -1234), "-1,234"},
        {"N default int", Format("{0:N}", 1000), "1,000.00"},
        {"N2 double", Format("{0:N2}", 1234.5), "1,234.50"},
        {"N1 small", Format("{0:N1}", 999.94), "999.9"},
        {"E2", Format("{0:E2}", 1234.5), "1.23E+003"},
        {"E default", Format("{0:E}", 0.5), "5.000000E-001"},
        {"custom 0.00", Format("{0:0.00}", 1.5f), "1.50"},
        {"custom 0.##", Format("{0:0.##}", 2.0), "2"},
        {"custom #.##", Format("{0:#.##}", 0.5), ".5"},
        {"custom 000", Format("{0:000}", 7.4), "007"},
        {"custom on int", Format("{0:0.0}", 3), "3.0"},
        {"custom negative", Format("{0:0.0}", -2.26), "-2.3"},
        {"negative rounding to zero", Format("{0:0.0}", -0.01), "0.0"},
        {"unknown format is ignored", Format("{0:Q7}", 1.5), "1.5"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

// Only the broken piece is copied through, and reading goes on behind it: "{x} {0}" with 1 gives
// "{x} 1". An index past the last argument counts as broken too.
TEST(CompositeFormat, MalformedFormatsAreKeptAsText) {
    const Case cases[] = {
        {"index without argument", Format("a {2} b", 1), "a {2} b"},
        {"no arguments at all", Format("{0}"), "{0}"},
        {"not an index", Format("{x} {0}", 1), "{x} 1"},
        {"unclosed item", Format("value {0", 1), "value {0"},
        {"lone closing brace", Format("a } b {0}", 1), "a } b 1"},
        {"lone opening brace at end", Format("end {", 1), "end {"},
        {"empty item", Format("{}", 1), "{}"},
        {"alignment without digits", Format("{0,}", 1), "{0,}"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

}  // namespace
