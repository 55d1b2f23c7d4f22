// The decoration prefabs of the game's content: every frame of their simple
// animators is a sprite of the drawn art, and they animate; a malformed
// animation list is refused with its place.
#include <filesystem>
#include <set>

#include "CullingFixture.hpp"
#include "culling/SimpleAnimator.hpp"
#include "engine/render/Animator.hpp"
#include "engine/scene/LayerTable.hpp"
#include "engine/scene/Prefab.hpp"
#include "engine/scene/Resources.hpp"
#include "engine/scene/Value.hpp"
#include "game/GameApp.hpp"

namespace culling_test {
namespace {

class DecorationPrefabsTest : public CullingFixture {
protected:
    // The content root is set first because the art path is built from it. The game's art then
    // replaces the fixture's as the current library. Problems are reported with ADD_FAILURE, since
    // the fatal assertions return from the function and cannot be used in a constructor.
    DecorationPrefabsTest() {
        RegisterGameComponents();
        engine::Resources::SetRoot((std::filesystem::path(GV_SOURCE_DIR) / "content").string());
        if (auto e = engine::LoadLayerTable("layers.json"); !e) ADD_FAILURE() << e.error().ToString();
        gameArt.MakeCurrent();
        if (auto r = gameArt.LoadFolder(engine::Resources::Root() + "/art"); !r) ADD_FAILURE() << r.error().ToString();
        engine::Prefabs::ClearCache();
    }
    // The body runs before gameArt is destroyed, so the cached prefabs are dropped while their art
    // still exists. It also removes the malformed prefabs registered by a test.
    ~DecorationPrefabsTest() override { engine::Prefabs::ClearCache(); }
    engine::ArtLibrary gameArt;
};

TEST_F(DecorationPrefabsTest, EveryFrameIsDrawnArtAndTheyAnimate) {
    const struct {
        const char* prefab;
        size_t frames;
    } rows[] = {{"TorchFlame", 4}, {"BubbleDecoration", 4}, {"PortalSwirl", 4}, {"WaterDrip", 4}, {"Candle", 3}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.prefab);
        // Clears the messages of the previous row, so a dump on failure shows only what this
        // prefab caused.
        capture.Clear();
        engine::GameObject* go = engine::Instantiate(std::string("prefabs/") + r.prefab, nullptr, engine::Vec3{0, 0, 0});
        ASSERT_NE(go, nullptr) << capture.Dump();
        auto* a = go->GetComponent<SimpleAnimator>();
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(a->animations.size(), 1u);
        EXPECT_EQ(a->animations[0].frames.size(), r.frames) << "a frame the art lacks:\n" << capture.Dump();
        std::set<const engine::Sprite*> shown;
        // At 60 frames a second this is two seconds. Sprites are collected in a set, so repeats do
        // not matter, and comparing whole sets catches both a frame that never shows and a sprite
        // that does not belong to the animation.
        for (int i = 0; i < 120; ++i) {
            rt.RunFrame();
            shown.insert(a->spriteRenderer()->sprite());
        }
        const std::set<const engine::Sprite*> all(a->animations[0].frames.begin(), a->animations[0].frames.end());
        EXPECT_EQ(shown, all) << "every frame shows within two seconds";
        engine::Destroy(go);
        rt.RunFrame();
    }
}

// Each list is valid JSON, as the two parse asserts confirm, so the refusal has to come from
// reading the component. The message must name the component, the field and the detail, for
// example SimpleAnimator, animations and framesPerSec for the first row.
TEST_F(DecorationPrefabsTest, AMalformedAnimationListIsRefusedWithItsPlace) {
    const struct {
        const char* json;
        const char* expect;
    } rows[] = {
        {R"([{"name":"Idle","frames":["f0"],"framesPerSec":"fast"}])", "framesPerSec"},
        {R"([{"name":"Idle","frames":"f0"}])", "frames"},
        {R"({"name":"Idle"})", "expected a list of animations"},
        {R"([{"name":"Idle","speed":3}])", "unknown field \"speed\""},
    };
    int n = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.json);
        auto anims = engine::Value::ParseJson(r.json);
        ASSERT_TRUE(anims);
        const std::string text = std::string(R"({"name":"Bad","components":[{"type":"SimpleAnimator","animations":)") +
                                 r.json + "}]}";
        auto bad = engine::Value::ParseJson(text);
        ASSERT_TRUE(bad);
        // The counter gives each row a prefab name of its own, test/BadDecoration0 to
        // test/BadDecoration3, so no row can pick up the prefab of another.
        const std::string name = "test/BadDecoration" + std::to_string(n++);
        engine::Prefabs::Register(name, *bad);
        auto made = engine::TryInstantiate(name);
        ASSERT_FALSE(made);
        const std::string msg = made.error().ToString();
        EXPECT_NE(msg.find("SimpleAnimator"), std::string::npos) << msg;
        EXPECT_NE(msg.find("animations"), std::string::npos) << msg;
        EXPECT_NE(msg.find(r.expect), std::string::npos) << msg;
    }
}

// The prefabs are created at x = 60, outside the view, and the view then moves to them. Only the
// animator may change with visibility; the mover itself stays disabled in both places.
TEST_F(DecorationPrefabsTest, MoversOfThePrefabsCullTheirObjectsAnimation) {
    for (const char* prefab : {"FireTile", "MovingJumpBehaviour"}) {
        SCOPED_TRACE(prefab);
        engine::GameObject* go = engine::Instantiate(std::string("prefabs/") + prefab, nullptr, engine::Vec3{60, 0, 0});
        ASSERT_NE(go, nullptr) << capture.Dump();
        auto* s = go->GetComponent<SineBehaviour>();
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->animator(), nullptr) << "taken at creation, whatever the order of the components";
        rt.RunFrame();
        EXPECT_FALSE(s->animator()->enabled()) << "out of view";
        EXPECT_FALSE(s->enabled()) << "waiting for its activation";
        MoveView(60.f, 0.f);
        rt.RunFrame();
        EXPECT_TRUE(s->animator()->enabled());
        EXPECT_FALSE(s->enabled()) << "still waiting: culling does not start it";
        // Puts the view back at the origin, so the next prefab starts out of view as well.
        MoveView(0.f, 0.f);
        engine::Destroy(go);
        rt.RunFrame();
    }
}

}  // namespace
}  // namespace culling_test
