// The settings file format: any bytes round-trip, floats round-trip exactly,
// and every damaged or truncated file is refused with the line at fault.

#include "engine/store/StoreFormat.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "StoreTestUtil.hpp"

namespace {

using engine::StoreEntries;
namespace SF = engine::StoreFormat;

// One entry or more for each of the three value types, so the truncation and bit-flip tests below
// run over float, integer and string lines alike.
StoreEntries Sample() {
    StoreEntries e;
    e["MusicVolume"] = 0.75f;
    e["Vsync"] = std::int32_t{1};
    e["GameLanguage"] = std::string("English");
    e["GloomvaultSaveData"] = std::string("AAEAAAD/////AQAAAAAAAAAMAgAAAA==");
    return e;
}

// Pins the exact text for one small store, so an accidental change to the format shows up here
// even if writer and reader still agree with each other.
TEST(StoreFormat, SerializedTextIsReadable) {
    StoreEntries e;
    e["Vsync"] = std::int32_t{-3};
    e["Music Volume"] = 0.5f;
    e["Lang"] = std::string("");
    std::string text = SF::Serialize(e);
    // Keys in byte order; the space of the key escaped; the empty value is "%".
    std::string body = "gloomvault-settings 1\ns Lang %\nf Music%20Volume 0.5\ni Vsync -3\n";
    // This has to be an ASSERT: a text that starts with body is at least as long as it, and substr
    // in the next check throws when its start lies past the end.
    ASSERT_EQ(text.substr(0, body.size()), body);
    // The count is pinned, but not the checksum after it, which depends on SF::Hash.
    EXPECT_EQ(text.substr(body.size(), 6), "end 3 ");
    EXPECT_EQ(text.back(), '\n');
}

TEST(StoreFormat, AnyBytesRoundTripInKeysAndValues) {
    StoreEntries e;
    std::string all = storetest::AllBytes();
    e[all] = all;
    // The explicit lengths keep the zero bytes; a string built from the bare literal would stop at
    // the first one and be empty.
    e[std::string("\0", 1)] = std::string("\0\0", 2);
    e[""] = std::string("");
    e["newline\nkey"] = std::string("line1\nline2\r\n");
    e["%"] = std::string("%");
    e["\xFF\xFE"] = std::int32_t{7};
    // Adds 256 distinct keys, one for each byte value, to the six entries above: 262 entries, so
    // 264 newlines are expected below.
    for (int i = 0; i < 256; ++i) e["byte" + std::string(1, static_cast<char>(i))] = std::string(1, static_cast<char>(i));

    std::string text = SF::Serialize(e);
    // One line per entry plus header and end line: no raw newline leaks.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(e.size() + 2));
    auto back = SF::Parse(text);
    ASSERT_TRUE(back) << back.error().ToString();
    EXPECT_EQ(*back, e);
}

TEST(StoreFormat, FloatsRoundTripBitForBit) {
    const float values[] = {0.f, -0.f, 1.f, 0.1f, 0.25f, -123.456f, 3.4028235e38f, 1.17549435e-38f,
                            1.4e-45f /* smallest subnormal */, std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    for (float v : values) {
        StoreEntries e{{"f", v}};
        auto back = SF::Parse(SF::Serialize(e));
        ASSERT_TRUE(back) << v << ": " << back.error().ToString();
        // Compares bit patterns because 0.f == -0.f is true, and a lost sign would pass a plain
        // comparison.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(std::get<float>(back->at("f"))), std::bit_cast<std::uint32_t>(v)) << v;
    }
    // NaN is handled apart from the table: it has to come back as some NaN, but its exact bits are
    // not compared.
    StoreEntries e{{"nan", std::nanf("")}};
    auto back = SF::Parse(SF::Serialize(e));
    ASSERT_TRUE(back) << back.error().ToString();
    EXPECT_TRUE(std::isnan(std::get<float>(back->at("nan"))));
}

TEST(StoreFormat, EveryTruncationIsRefused) {
    std::string text = SF::Serialize(Sample());
    // Stops one byte short of the full text. The last prefix lacks just the final newline and must
    // still be refused.
    for (size_t len = 0; len < text.size(); ++len) {
        auto out = SF::Parse(text.substr(0, len));
        ASSERT_FALSE(out) << "prefix of " << len << " bytes was accepted";
        EXPECT_FALSE(out.error().message.empty());
    }
}

TEST(StoreFormat, EverySingleByteChangeIsRefused) {
    std::string text = SF::Serialize(Sample());
    for (size_t i = 0; i < text.size(); ++i) {
        std::string damaged = text;
        // Flipping the lowest bit gives a different byte at each position, for example '1' (0x31)
        // becomes '0' (0x30), so no round tests an undamaged file.
        damaged[i] = static_cast<char>(damaged[i] ^ 0x01);
        // EXPECT rather than ASSERT lets the loop go on and list all the accepted positions in one
        // run.
        EXPECT_FALSE(SF::Parse(damaged)) << "flip at byte " << i << " was accepted";
    }
}

// Builds a file whose end line is right for its body, so each case fails for
// the one reason it shows.
std::string WithEnd(const std::string& body, size_t count) {
    // The longest end line needs 4 + 20 + 1 + 16 + 1 characters and the terminator, 43 bytes, with
    // a 64-bit count.
    char end[64];
    std::snprintf(end, sizeof end, "end %zu %016llx\n", count, static_cast<unsigned long long>(SF::Hash(body)));
    return body + end;
}

TEST(StoreFormat, DamagedFilesNameTheFault) {
    const std::string h = "gloomvault-settings 1\n";
    struct Case {
        const char* name;
        std::string text;
        const char* error;
    } cases[] = {
        {"empty", "", "the file is empty"},
        {"other file", "{\"MusicVolume\": 1}\n", "line 1: not a settings file"},
        {"header only", h, "line 2: the end line is missing"},
        {"unknown type", WithEnd(h + "x Key 1\n", 1), "line 2: unknown entry"},
        {"missing value", WithEnd(h + "i Key\n", 1), "line 2: an entry needs exactly a key and a value"},
        {"extra field", WithEnd(h + "i Key 1 2\n", 1), "line 2: an entry needs exactly a key and a value"},
        {"bad integer", WithEnd(h + "i Key 1.5\n", 1), "line 2: malformed integer value"},
        {"integer overflow", WithEnd(h + "i Key 2147483648\n", 1), "line 2: malformed integer value"},
        {"bad float", WithEnd(h + "f Key abc\n", 1), "line 2: malformed float value"},
        {"bad escape", WithEnd(h + "s Key %4\n", 1), "line 2: malformed string value"},
        {"lower-case escape", WithEnd(h + "s Key %4a\n", 1), "line 2: malformed string value"},
        {"raw byte in key", WithEnd(h + "s K\x01y v\n", 1), "line 2: malformed key"},
        {"duplicate key", WithEnd(h + "i A 1\ni A 2\n", 2), "line 3: the key 'A' appears twice"},
        {"wrong count", WithEnd(h + "i A 1\n", 2), "line 3: the end line counts 2 entries but the file has 1"},
        {"wrong checksum", h + "i A 1\nend 1 0000000000000000\n", "line 3: checksum mismatch"},
        {"short checksum", h + "i A 1\nend 1 12ab\n", "line 3: malformed end line"},
        {"data after end", WithEnd(h + "i A 1\n", 1) + "i B 2\n", "line 4: data after the end line"},
        {"no final newline", WithEnd(h + "i A 1\n", 1).substr(0, WithEnd(h + "i A 1\n", 1).size() - 1),
         "line 3: the file ends in the middle of a line"},
    };
    for (const auto& c : cases) {
        auto out = SF::Parse(c.text);
        ASSERT_FALSE(out) << c.name;
        const std::string error = out.error().ToString();
        // rfind with position 0 matches at the start alone, so this is a "begins with" check; the
        // parser may add detail after the expected text.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.name << ": " << error;
    }
    // And the well-formed version of the same body parses.
    auto out = SF::Parse(WithEnd(h + "i A 1\n", 1));
    // Shows that WithEnd produces a count and checksum the parser accepts, so the failures above
    // come from the bodies and not from the helper.
    ASSERT_TRUE(out) << out.error().ToString();
    EXPECT_EQ(std::get<std::int32_t>(out->at("A")), 1);
}

TEST(StoreFormat, EscapeTable) {
    struct Case {
        std::string raw;
        const char* escaped;
    } cases[] = {
        {"", "%"},
        {"abc", "abc"},
        {"a b", "a%20b"},
        {"%", "%25"},
        {std::string("\0", 1), "%00"},
        {"\n", "%0A"},
        {"\xFF", "%FF"},
        {"~!", "~!"},
        {"\x7F", "%7F"},
    };
    // Each row is checked in both directions, so the table fixes the written form and the way
    // back.
    for (const auto& c : cases) {
        EXPECT_EQ(SF::Escape(c.raw), c.escaped);
        std::string back;
        ASSERT_TRUE(SF::Unescape(c.escaped, back)) << c.escaped;
        EXPECT_EQ(back, c.raw);
    }
    std::string out;
    // In order: empty text (an empty value is written "%"), a cut-off escape, a digit that is not
    // hexadecimal, a lone percent after text, a raw space, and a percent followed by another.
    for (const char* bad : {"", "%4", "%G0", "a%", "a b", "%%"}) EXPECT_FALSE(SF::Unescape(bad, out)) << bad;
}

}  // namespace
