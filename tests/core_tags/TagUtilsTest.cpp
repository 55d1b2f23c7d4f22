/*
 * Runs the tag predicates, the hierarchy path names and the animator parameter lookup against
 * small objects built inside a live runtime. Each test constructs its own engine::Runtime before
 * it creates any object. The expectations pin exact, case-sensitive matching, so near misses such
 * as a changed letter case or an added suffix must fail.
 */
#include <gtest/gtest.h>

#include "core/utils/TagUtils.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/runtime/Runtime.hpp"

namespace {

TEST(TagUtilsTest, OneWayTagsAreExactAndCaseSensitive) {
    engine::Runtime rt;
    // A moving tile satisfies both predicates: "1wayTileMoving" gives true for Is1wayTile as well,
    // so a caller that wants only the still ones has to test both.
    struct Case {
        const char* tag;
        bool oneWay, moving;
    } cases[] = {{"1wayTile", true, false}, {"1wayTileMoving", true, true}, {"1waytile", false, false},
                 {"Untagged", false, false}, {"1wayTileMovingX", false, false}};
    for (auto c : cases) {
        auto* go = engine::GameObject::Create("t");
        go->SetTag(c.tag);
        EXPECT_EQ(TagUtils::Is1wayTile(go->transform()), c.oneWay) << c.tag;
        EXPECT_EQ(TagUtils::Is1wayTileMoving(go->transform()), c.moving) << c.tag;
    }
}

TEST(TagUtilsTest, FullNameIsThePathFromTheRoot) {
    engine::Runtime rt;
    auto* a = engine::GameObject::Create("A");
    auto* b = engine::GameObject::Create("B");
    b->transform().SetParent(&a->transform());
    auto* c = engine::GameObject::Create("C");
    c->transform().SetParent(&b->transform());
    EXPECT_EQ(BasicHobExtensions::FullName(*a), "/A");
    EXPECT_EQ(BasicHobExtensions::FullName(*b), "/A/B");
    EXPECT_EQ(BasicHobExtensions::FullName(c->transform()), "/A/B/C");
}

}  // namespace

#include "core/utils/AnimatorExtensions.hpp"
#include "engine/render/Animator.hpp"
#include "engine/render/ArtLibrary.hpp"

namespace {

TEST(AnimatorExtensionsTest, ContainsParamIsExact) {
    engine::Runtime rt;
    engine::ArtLibrary art;
    art.MakeCurrent();
    ASSERT_TRUE(art.LoadFolder(std::string(GV_SOURCE_DIR) + "/content/art"));
    auto* a = engine::GameObject::Create("P")->AddComponent<engine::Animator>();
    ASSERT_TRUE(a->SetController("JetPackAnimator"));
    EXPECT_TRUE(AnimatorExtensions::ContainsParam(*a, "Jetpacking"));
    EXPECT_FALSE(AnimatorExtensions::ContainsParam(*a, "jetpacking")) << "case-sensitive";
    // The same animator gets another controller, so the lookup must follow the current one.
    // "Grounded" is found afterwards, which shows that the missing "Dash" does not come from an
    // empty parameter list.
    ASSERT_TRUE(a->SetController("NakedAnimator"));
    EXPECT_FALSE(AnimatorExtensions::ContainsParam(*a, "Dash")) << "the suit that cannot dash has no such parameter";
    EXPECT_TRUE(AnimatorExtensions::ContainsParam(*a, "Grounded"));
}

}  // namespace
