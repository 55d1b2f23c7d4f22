// Area sound triggers placed in a map by class, in a running game: a
// fixture level whose music-theme area stands a few tiles to the right of
// the spawner, the player running through it. The area is the rectangle
// drawn in Tiled (a trigger on the sound layer) and its theme takes over
// the music channel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

#include "ContentCopy.hpp"
#include "audio/AreaSoundTriggers.hpp"
#include "audio/SoundManager.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/object/Layers.hpp"
#include "engine/physics/Collider2D.hpp"
#include "game/GameApp.hpp"
#include "player/PlayerController.hpp"

namespace {

namespace fs = std::filesystem;

std::string Theme() {
    SoundManager* sm = SoundManager::Existing();
    const std::optional<std::string> clip = sm ? sm->CurrentMusicThemeClip() : std::nullopt;
    return clip ? *clip : std::string("(none)");
}

TEST(AreaSoundsInTheGame, AMusicThemeAreaDrawnInAMapStartsItsThemeWhenThePlayerRunsIn) {
    const fs::path dir = fs::temp_directory_path() / ("gv_areasounds_" + std::to_string(::getpid()));
    gvtest::CopyContentWithLevels(dir, {"levels/music/Level3.tmj"});
    std::ofstream(dir / "input.txt") << "20 key RightArrow down\n";
    GameOptions opts = gvtest::ContentCopyOptions(dir);
    opts.level = "Level3";
    opts.inputScript = (dir / "input.txt").string();
    opts.frames = 150;

    bool checkedArea = false;
    std::string beforeArea, whenEntered;
    float areaLeft = 0.f;
    opts.onFrame = [&](int) {
        engine::GameObject* go = engine::GameObject::Find("ClimbTheme");
        PlayerController* p = PlayerController::Live();
        if (!go || !p) return;
        if (!checkedArea) {
            checkedArea = true;
            ASSERT_NE(go->GetComponent<MusicThemeSoundTrigger>(), nullptr);
            auto* box = go->GetComponent<engine::BoxCollider2D>();
            ASSERT_NE(box, nullptr) << "the area has a trigger to enter";
            EXPECT_TRUE(box->isTrigger);
            EXPECT_NEAR(box->size.x, 0.32f, 1e-4f) << "the rectangle drawn in the map sizes it";
            EXPECT_NEAR(box->size.y, 1.28f, 1e-4f);
            EXPECT_EQ(go->layer(), engine::Layers::NameToLayer("Sound"));
            areaLeft = go->transform().position().x - 0.16f;
        }
        const float playerRight = p->transform().position().x + 0.14f;
        if (playerRight < areaLeft - 0.1f) beforeArea = Theme();
        if (whenEntered.empty() && playerRight > areaLeft + 0.1f) whenEntered = Theme();
    };
    std::ostringstream out, err;
    ASSERT_EQ(RunGame(opts, out, err), 0) << err.str();
    const nlohmann::json j = nlohmann::json::parse(out.str());
    fs::remove_all(dir);
    EXPECT_TRUE(checkedArea);
    EXPECT_FALSE(beforeArea.empty());
    EXPECT_EQ(beforeArea.find("level6climb"), std::string::npos) << "nothing starts the area's theme early: " << beforeArea;
    EXPECT_EQ(whenEntered, "level6climbintro") << "the area's intro starts as the player enters";
    EXPECT_EQ(j["musicTheme"], "level6climbintro") << "and keeps playing after the player has passed";
}

}  // namespace
