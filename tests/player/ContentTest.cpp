// The authored fields reach the components through the content registry,
// and a wrong field is reported with its object and field.

#include <gtest/gtest.h>

#include "camera/CameraAreas.hpp"
#include "camera/CameraController.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/scene/Prefab.hpp"
#include "engine/scene/Value.hpp"
#include "player/PlayerController.hpp"
#include "player/PlayerHitbox.hpp"

namespace {

// Fixture that builds objects from inline JSON into a scene of its own, so no test sees what
// another one built. The tests index built.roots in the order of the JSON array: roots[0] is the
// first object listed, and children are reached through their parent.
struct Content : testing::Test {
    engine::Runtime rt{engine::RuntimeConfig{1.0 / 60.0}};
    engine::Scene* scene = nullptr;
    engine::BuildResult built;
    // Both Register calls run in the constructor, before any test body, because Build can only
    // match a "type" string to a component that has been registered by then.
    Content() {
        PlayerController::Register();
        CameraController::Register();
        scene = rt.world().CreateScene("Test");
    }
    engine::Result<void> Build(const std::string& json) {
        auto v = engine::Value::ParseJson(json);
        // Parse and build errors leave by the same route, and built is assigned only after both
        // steps succeed.
        if (!v) return std::move(v).error();
        auto b = engine::BuildObjects(*v, scene, nullptr, "test.json");
        if (!b) return std::move(b).error();
        built = std::move(*b);
        return {};
    }
    /// The build's error as printed (empty when it built).
    std::string ErrorOf(const std::string& json) {
        auto b = Build(json);
        return b ? std::string() : b.error().ToString();
    }
};

}  // namespace

TEST_F(Content, AuthoredFieldsOfThePlayerAndTheCameraAreasAreSet) {
    // jetpackParticles is authored as the path "Player1/Exhaust", which points at a child created
    // by this same build.
    auto b = Build(R"([
      {"name":"Player1","tag":"Player","components":[{"type":"PlayerController","gravity":-30,"groundRunSpeed":4,
         "jumpHeight":5,"dashXspeed":18,"jetpackDuration":2,"DEBUG_INVINCIBLE":true,"deathClip":"Sounds/SFX/death",
         "JetPackAnimator":"JP","jetpackParticles":"Player1/Exhaust"}],
       "children":[{"name":"Hitbox","components":[{"type":"PlayerHitbox"}]},{"name":"Exhaust"}]},
      {"name":"Halter","components":[{"type":"CameraHalterData","HalterType":1,"haltX":true,"pinCameraToRight":true,
         "mustChangeState":true}]},
      {"name":"Panner","components":[{"type":"CameraPanner","amount":[0,0.64]}]},
      {"name":"Zoomer","components":[{"type":"CameraZoomer","zoom":2,"lerp":0.5}]},
      {"name":"Cam","components":[{"type":"CameraController","smoothDampTimeX":5,"followCam":true,
         "cameraOffset":[1,2,0]}]}
    ])");
    ASSERT_TRUE(b) << b.error().ToString();
    auto* pc = built.roots[0]->GetComponent<PlayerController>();
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->gravity, -30.f);
    EXPECT_EQ(pc->groundRunSpeed, 4.f);
    EXPECT_EQ(pc->jumpHeight, 5.f);
    EXPECT_EQ(pc->dashXspeed, 18.f);
    EXPECT_EQ(pc->jetpackDuration, 2.f);
    EXPECT_TRUE(pc->DEBUG_INVINCIBLE);
    EXPECT_EQ(pc->deathClip, "Sounds/SFX/death");
    EXPECT_EQ(pc->JetPackAnimator, "JP");
    // The path string has become an object reference; the assert guards the dereference on the
    // next line.
    ASSERT_TRUE(pc->jetpackParticles);
    EXPECT_EQ(pc->jetpackParticles->name(), "Exhaust");
    auto* h = built.roots[1]->GetComponent<CameraHalterData>();
    // The authored integer 1 arrives as the enumerator X.
    EXPECT_EQ(h->HalterType, CameraHalterData::HalterAxis::X);
    EXPECT_TRUE(h->haltX && h->pinCameraToRight && h->mustChangeState);
    // 0.64 has no exact float form, hence the tolerant comparison; the whole numbers checked with
    // EXPECT_EQ are exact.
    EXPECT_FLOAT_EQ(built.roots[2]->GetComponent<CameraPanner>()->amount.y, 0.64f);
    EXPECT_EQ(built.roots[3]->GetComponent<CameraZoomer>()->zoom, 2);
    auto* cam = built.roots[4]->GetComponent<CameraController>();
    EXPECT_EQ(cam->smoothDampTimeX, 5.f);
    EXPECT_TRUE(cam->followCam);
    EXPECT_EQ(cam->cameraOffset.y, 2.f);
    rt.world().DiscardBuilt(built.roots);
}

TEST_F(Content, AWrongFieldNamesTheObjectAndTheField) {
    // A string where a number belongs must fail the build rather than leave gravity at its
    // default.
    std::string err = ErrorOf(R"([{"name":"Player1","components":[{"type":"PlayerController","gravity":"down"}]}])");
    ASSERT_NE(err, "") << "a wrong field was accepted";
    EXPECT_NE(err.find("Player1"), std::string::npos) << err;
    EXPECT_NE(err.find("gravity"), std::string::npos) << err;
    // zoom takes whole numbers, so 1.5 has to be refused, not truncated to 1.
    err = ErrorOf(R"([{"name":"Z","components":[{"type":"CameraZoomer","zoom":1.5}]}])");
    ASSERT_NE(err, "") << "a fractional zoom was accepted";
    EXPECT_NE(err.find("zoom"), std::string::npos) << err;
}
