// Value utilities, index arithmetic, vectors, the tag vocabulary and the
// build flags: the edge cases the game depends on.

#include "core/utils/Utils.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "core/utils/HobMath.hpp"
#include "core/utils/MathUtils.hpp"
#include "core/utils/PlatformUtils.hpp"
#include "core/utils/TagMap.hpp"
#include "core/utils/Vector3Extension.hpp"
#include "engine/log/Log.hpp"

namespace {

using engine::Bounds;
using engine::Vec2;
using engine::Vec3;

// Each component is compared by itself, not by the length of the difference. The values 1, 1.5 and
// 0.5 are exact in binary, so the first row really tests the boundary and not a rounding error.
TEST(Utils, AlmostEqualIsInclusivePerComponent) {
    struct Case {
        Vec3 a, b;
        float precision;
        bool v2, v3;
    } cases[] = {
        {{1, 1, 0}, {1.5f, 1, 0}, 0.5f, true, true},       // exactly the precision counts as equal
        {{1, 1, 0}, {1.5001f, 1, 0}, 0.5f, false, false},  // just over
        {{1, 1, 0}, {1, 0.4f, 0}, 0.5f, false, false},     // y alone decides
        {{1, 1, 0}, {1, 1, 3}, 0.5f, true, false},         // z only matters in 3D
        {{-2, 3, 1}, {-2, 3, 1}, 0.f, true, true},         // zero precision: identical only
        {{0, 0, 0}, {0, 0, 0}, -1.f, false, false},        // negative precision never holds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.x << "," << c.a.y << "," << c.a.z << " vs " << c.b.x << ","
                                        << c.b.y << "," << c.b.z << " p=" << c.precision);
        EXPECT_EQ(Utils::AlmostEqualV2(c.a.XY(), c.b.XY(), c.precision), c.v2);
        EXPECT_EQ(Utils::AlmostEqualV3(c.a, c.b, c.precision), c.v3);
    }
}

// Unlike AlmostEqualV2 and AlmostEqualV3, the limit itself does not count here. With precision 0
// even 2 and 2 are not approximately equal, so a caller cannot use 0 to ask for identity.
TEST(Utils, FloatIsApproximatelyIsStrict) {
    EXPECT_FALSE(Utils::FloatIsApproximately(1.f, 1.5f, 0.5f));
    EXPECT_TRUE(Utils::FloatIsApproximately(1.f, 1.4f, 0.5f));
    EXPECT_TRUE(Utils::FloatIsApproximately(-1.f, -1.4f, 0.5f));
    EXPECT_FALSE(Utils::FloatIsApproximately(2.f, 2.f, 0.f));
    // Comparisons with NaN are false, so the test has to be written as "difference below
    // precision". The negated form, "not at or above", would answer true here.
    EXPECT_FALSE(Utils::FloatIsApproximately(std::nanf(""), 1.f, 10.f));
}

// The text is read as a signed 32-bit decimal number, and anything but zero is true. Spaces around
// it, a single sign and leading zeros are accepted, and both ends of the int range still fit.
TEST(Utils, StringToBoolReadsIntegers) {
    struct Case {
        const char* text;
        bool value;
    } cases[] = {
        {"1", true}, {"0", false}, {"-1", true}, {"  2 ", true}, {"+3", true},
        {"007", true}, {"00", false}, {"-0", false}, {"2147483647", true}, {"-2147483648", true},
    };
    // One capture spans the whole table, so the empty log at the end shows that no accepted text
    // was reported as an error.
    engine::LogCapture capture(true);
    for (const auto& c : cases) EXPECT_EQ(Utils::StringToBool(c.text), c.value) << c.text;
    EXPECT_EQ(capture.Lines().size(), 0u) << capture.Dump();
}

TEST(Utils, StringToBoolOnBadTextLogsItAndAnswersFalse) {
    // Holds the numbers just past both ends of the int range, and texts that start with a valid
    // number but go on, such as "1 2" and "1abc". The word "true" is bad text as well and answers
    // false.
    const char* bad[] = {"", "   ", "abc", "1.5", "true", "2147483648", "-2147483649", "0x1", "+-1", "1 2", "1abc"};
    for (const char* text : bad) {
        // A new capture for each text, so that exactly one line can be demanded per call.
        engine::LogCapture capture(true);
        EXPECT_FALSE(Utils::StringToBool(text)) << text;
        auto lines = capture.Lines();
        ASSERT_EQ(lines.size(), 1u) << text;
        EXPECT_EQ(lines[0].level, engine::LogLevel::Error);
        // Searching backwards from position 0 can only match at the start, so this checks a
        // prefix. What follows the quoted text in the message is left open.
        EXPECT_EQ(lines[0].text.rfind("Utils - [ERROR] - StringToBool: \"" + std::string(text) + "\"", 0), 0u)
            << lines[0].text;
    }
}

TEST(Utils, StringToBoolQuotesControlBytesInTheLog) {
    engine::LogCapture capture(true);
    // The explicit length of 4 keeps the zero byte in the view; built from the pointer alone, it
    // would end after "2". The log must show both control bytes as two-digit hex, which keeps the
    // message on one line.
    EXPECT_FALSE(Utils::StringToBool(std::string_view("1\n2\0", 4)));
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_NE(capture.Lines()[0].text.find("\"1\\x0A2\\x00\""), std::string::npos) << capture.Dump();
}

// Fractions are cut off and not rounded. 5025 seconds are 1 * 3600 + 23 * 60 + 45, hence "01h 23m
// 45s". Hours do not wrap at 24 and may take a third digit, while negative time and NaN count as
// zero.
TEST(Utils, FormatTime) {
    struct Case {
        float time;
        const char* text;
    } cases[] = {
        {0.f, "00h 00m 00s"},
        {0.999f, "00h 00m 00s"},
        {59.999f, "00h 00m 59s"},  // never 60
        {60.f, "00h 01m 00s"},
        {5025.f, "01h 23m 45s"},
        {5025.9f, "01h 23m 45s"},
        {86399.f, "23h 59m 59s"},
        {86400.f, "24h 00m 00s"},
        {90000.f, "25h 00m 00s"},
        {360000.f, "100h 00m 00s"},
        {-5.f, "00h 00m 00s"},
        {std::nanf(""), "00h 00m 00s"},
    };
    for (const auto& c : cases) EXPECT_EQ(Utils::FormatTime(c.time), c.text) << c.time;
    // An absurd value still gives the same shape.
    std::string huge = Utils::FormatTime(std::numeric_limits<float>::infinity());
    // The number of hours is left open for infinity; only the last nine characters, from the "h"
    // on, are fixed.
    EXPECT_EQ(huge.substr(huge.size() - 9), "h 00m 00s") << huge;
}

// Camera box: x and y in [-5, 5], z in [-10, 10].
const Bounds kCamera({0, 0, 0}, {10, 10, 20});

// A box is close when one of its four corners, taken at z = 0, lies in the camera box, edges
// included. A collider that covers the whole view has no corner inside: extents of 8 put the
// corners at 8 while the camera ends at 5. The optional centre test catches that case, and it uses
// the collider's real z.
TEST(Utils, IsCloseToCameraBoundsTestsCorners) {
    struct Case {
        const char* name;
        Vec3 centre;
        Vec2 extents;
        bool testCentre;
        bool close;
    } cases[] = {
        {"inside", {0, 0, 0}, {1, 1}, false, true},
        {"min corner on the edge", {6, 0, 0}, {1, 1}, false, true},
        {"just outside", {6.01f, 0, 0}, {1, 1}, false, false},
        {"one corner only", {-6, 6, 0}, {1.5f, 1.5f}, false, true},
        {"corners outside, centre inside, centre not tested", {0, 0, 0}, {8, 8}, false, false},
        {"corners outside, centre inside, centre tested", {0, 0, 0}, {8, 8}, true, true},
        {"centre z outside the camera box", {0, 0, 50}, {8, 8}, true, false},
        {"corners use z = 0, not the collider's z", {0, 0, 50}, {1, 1}, false, true},
    };
    for (const auto& c : cases) {
        // Bounds takes full sizes while the cases hold half sizes, hence the doubling.
        Bounds col(c.centre, {c.extents.x * 2, c.extents.y * 2, 0});
        EXPECT_EQ(Utils::IsCloseToCameraBounds(col, c.extents, kCamera, c.testCentre), c.close) << c.name;
    }
}

TEST(Utils, LargeCollidersCountAsCloseUpToFourUnitsFurther) {
    // Left edge of the collider 3 units right of the camera box.
    auto closeAt = [](float gap, float width) {
        Vec2 ext{width / 2, 1};
        // The centre is set so that the left edge lands at 5 + gap. With gap 3 and width 20.5 the
        // centre is at 18.25 and the edge at 8, which is inside the camera grown to 9.
        Bounds col({5 + gap + ext.x, 0, 0}, {width, 2, 0});
        return Utils::IsCloseToCameraBounds(col, ext, kCamera, false);
    };
    EXPECT_FALSE(closeAt(3.f, 20.f));   // 20 is not larger than 20
    EXPECT_TRUE(closeAt(3.f, 20.5f));   // larger: camera grown by 4 per side
    EXPECT_TRUE(closeAt(4.f, 21.f));    // on the grown edge
    EXPECT_FALSE(closeAt(4.1f, 21.f));  // beyond it
    // Tall colliders count too.
    Bounds tall({9.5f, 20, 0}, {2, 30, 0});  // lowest corner (8.5, 5)
    // The height of 30 alone makes it large. The lowest left corner at x = 8.5 is past the plain
    // edge at 5 but within the grown one at 9.
    EXPECT_TRUE(Utils::IsCloseToCameraBounds(tall, {1, 15}, kCamera, false));
}

// The results fit adding the count once before taking the remainder: (0 - 1 + 5) % 5 = 4. A longer
// step back can stay below zero: (0 - 4 + 3) % 3 = -1.
TEST(MathUtils, CycleIndex) {
    struct Case {
        int total, current, offset, expected;
    } cases[] = {
        {5, 4, 1, 0}, {5, 0, -1, 4}, {5, 2, 1, 3}, {5, 2, -1, 1}, {1, 0, 1, 0}, {1, 0, -1, 0},
        {3, 0, -4, -1},  // the remainder keeps the sign of the dividend
        {3, 2, 7, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MathUtils::CycleIndex(c.total, c.current, c.offset), c.expected)
            << c.total << "," << c.current << "," << c.offset;
}

TEST(MathUtils, CycleIndexOfAnEmptyCountLogsAndAnswersZero) {
    // A remainder by zero is undefined in C++, so such a count has to be caught before the
    // division. A negative count is treated the same way.
    for (int total : {0, -3}) {
        engine::LogCapture capture(true);
        EXPECT_EQ(MathUtils::CycleIndex(total, 1, 1), 0);
        EXPECT_EQ(capture.Count(engine::LogLevel::Error, "CycleIndex: totalCount is " + std::to_string(total)), 1)
            << capture.Dump();
    }
}

// No root is taken, so the result has to be compared with a squared radius: offsets of 3 and 4
// give 25, a distance of 5.
TEST(HobMath, SqrDistance) {
    EXPECT_FLOAT_EQ(HobMath::SqrDistance({1, 2, 3}, {4, 6, 3}), 25.f);
    EXPECT_FLOAT_EQ(HobMath::SqrDistance({0, 0, 0}, {0, 0, -2}), 4.f);
    EXPECT_FLOAT_EQ(HobMath::SqrDistance({-1, -1, -1}, {-1, -1, -1}), 0.f);
}

TEST(Vector3Extension, ReplacesOnlyTheNamedComponents) {
    constexpr Vec3 v{1, 2, 3};
    EXPECT_EQ(Vector3Extension::WithX(v, 9), Vec3(9, 2, 3));
    EXPECT_EQ(Vector3Extension::WithY(v, 9), Vec3(1, 9, 3));
    EXPECT_EQ(Vector3Extension::WithZ(v, 9), Vec3(1, 2, 9));
    EXPECT_EQ(Vector3Extension::WithXY(v, 8, 9), Vec3(8, 9, 3));
    EXPECT_EQ(Vector3Extension::WithXZ(v, 8, 9), Vec3(8, 2, 9));
    EXPECT_EQ(Vector3Extension::WithYZ(v, 8, 9), Vec3(1, 8, 9));
}

TEST(TagMap, VocabularyIsCompleteUniqueAndCaseSensitive) {
    EXPECT_EQ(TagMap::PLAYER, "Player");
    EXPECT_EQ(TagMap::ONE_WAY_TILE, "1wayTile");
    EXPECT_EQ(TagMap::ONE_WAY_TILE_MOVING, "1wayTileMoving");
    EXPECT_EQ(LayerMap::SOUND, "Sound");
    // A repeated tag would collapse in the set and make it smaller than the list.
    std::set<std::string_view> unique(TagMap::All.begin(), TagMap::All.end());
    EXPECT_EQ(unique.size(), TagMap::All.size());
    for (const char* t : {"Player", "Jump", "JumpDestroy", "Gloomwarp", "DontActivateZombieArea", "SafetyNet",
                          "NonJumpableZombieArea", "SolidTileBreakable", "SaveBlocker"})
        EXPECT_TRUE(TagMap::IsKnown(t)) << t;
    EXPECT_FALSE(TagMap::IsKnown("player"));
    EXPECT_FALSE(TagMap::IsKnown("Untagged"));
    std::set<std::string_view> layers(LayerMap::All.begin(), LayerMap::All.end());
    // Fixes the complete set of layers, whatever their order in the list. A new layer has to be
    // entered here too.
    EXPECT_EQ(layers, (std::set<std::string_view>{"Sound", "Solid", "MovingPlatform", "PlayerHitBox", "Default"}));
}

TEST(PlatformUtils, DesktopValuesAndTheMobileLayoutSwitch) {
    using Hob::PlataformUtils::PlatformUtils;
    EXPECT_TRUE(PlatformUtils::IsStandalone());
    EXPECT_FALSE(PlatformUtils::IsMobileBuild());
    EXPECT_FALSE(PlatformUtils::IsHandHeld());
    EXPECT_FALSE(PlatformUtils::EngineSplashScreenEnabled());

    // The switch is static state that outlives this test, so it is set back to false below; tests
    // that run later in the same process would otherwise see the mobile layout. Only the
    // standalone and mobile answers swap, the handheld one stays false.
    PlatformUtils::SetMobileLayout(true);
    EXPECT_FALSE(PlatformUtils::IsStandalone());
    EXPECT_TRUE(PlatformUtils::IsMobileBuild());
    EXPECT_FALSE(PlatformUtils::IsHandHeld());
    EXPECT_FALSE(PlatformUtils::EngineSplashScreenEnabled());

    PlatformUtils::SetMobileLayout(false);
    EXPECT_TRUE(PlatformUtils::IsStandalone());
    EXPECT_FALSE(PlatformUtils::IsMobileBuild());
}

}  // namespace
