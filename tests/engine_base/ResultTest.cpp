/*
 * Checks Error and Result through two small readers that hand failures upward: ReadItem returns an
 * error without a place, and ReadList adds the item's place and returns it at once. The tests then
 * check how nested places are printed, how a value or an error is read back, and how move-only
 * values and strings pass through. No state is shared between the tests.
 */
#include "engine/base/Result.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using engine::Error;
using engine::Result;

namespace {

// A reader in the shape the loaders have: a list of items, each of which can
// fail, the failure named by its item and then by the list.
Result<int> ReadItem(int v) {
    // The place stays empty because the item does not know its index; ReadList puts it in.
    if (v < 0) return Error{"", "expected a positive number, got " + std::to_string(v)};
    return v * 2;
}

Result<std::vector<int>> ReadList(const std::vector<int>& in) {
    std::vector<int> out;
    for (size_t i = 0; i < in.size(); ++i) {
        Result<int> r = ReadItem(in[i]);
        // Returning here ends the loop at the first failure: for {1, -5, -7} the error is that of
        // "item 1" and -7 is never read.
        if (!r) return std::move(r).error().Within("item " + std::to_string(i));
        out.push_back(*r);
    }
    return out;
}

}  // namespace

TEST(ErrorTest, PrintsPlaceThenMessageAsTheLoadersDid) {
    struct Case {
        Error error;
        std::vector<std::string> outer;  // innermost first
        std::string printed;
    };
    const std::vector<Case> cases = {
        {{"", "the file is empty"}, {}, "the file is empty"},
        {{"line 3", "malformed key"}, {}, "line 3: malformed key"},
        {{"", "expected an array"}, {"torches"}, "torches: expected an array"},
        {{"item 2", "bad"}, {"torches", "a.json: object 'A/B'"}, "a.json: object 'A/B': torches: item 2: bad"},
        {{"line 1", "x"}, {"", ""}, "line 1: x"},  // an empty enclosing place adds nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed);
        // A copy, because Within changes the error it is called on and c.error is still needed for
        // the message check below.
        Error e = c.error;
        // Each call puts its place in front of those already there: "item 2" becomes "torches:
        // item 2", then "a.json: object 'A/B': torches: item 2".
        for (const std::string& o : c.outer) e.Within(o);
        EXPECT_EQ(e.ToString(), c.printed);
        EXPECT_EQ(e.message, c.error.message) << "the message must not take the places in";
    }
}

TEST(ResultTest, CarriesTheValueOrTheErrorOfTheFirstBadItem) {
    Result<std::vector<int>> good = ReadList({1, 2, 3});
    ASSERT_TRUE(good);
    EXPECT_EQ(*good, (std::vector<int>{2, 4, 6}));

    Result<std::vector<int>> bad = ReadList({1, -5, -7});
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().where, "item 1");
    EXPECT_EQ(bad.error().ToString(), "item 1: expected a positive number, got -5");
}

TEST(ResultTest, VoidResultIsSuccessUntilGivenAnError) {
    Result<void> ok;
    EXPECT_TRUE(ok);
    Result<void> failed = Error{"settings.txt", "cannot write"};
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().ToString(), "settings.txt: cannot write");
}

TEST(ResultTest, MovesOutMoveOnlyValues) {
    Result<std::unique_ptr<int>> r = std::make_unique<int>(7);
    ASSERT_TRUE(r);
    // A unique_ptr cannot be copied, so value() has to hand it out of the moved Result.
    std::unique_ptr<int> p = std::move(r).value();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*p, 7);
}

TEST(ResultTest, ValueOfTheSameTypeAsTheMessageStaysAValue) {
    // A Result<std::string> built from a string is a value, never an error.
    Result<std::string> r = std::string("levels/Level1.tmj");
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, "levels/Level1.tmj");
    Result<std::string> e = Error{"--frames", "needs a value"};
    ASSERT_FALSE(e);
}
