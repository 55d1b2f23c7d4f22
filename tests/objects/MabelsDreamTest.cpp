// The bonus mode's set-up on the fixture levels: "Level4" carries it, "Level3"
// does not. The character wears the ballet suit before each load.

#include "core/frame/LevelManager.hpp"
#include "engine/render/Animator.hpp"
#include "engine/render/ArtLibrary.hpp"
#include "objects/MabelsDreamScript.hpp"
#include "objects/ObjectsRig.hpp"

using namespace objectstest;

namespace {

constexpr const char* kSuit = "BalletSuitAnimator";
constexpr const char* kNaked = "NakedAnimator";

class MabelsDreamTest : public ObjectsRig {
protected:
    // Gives an empty string when the player, its animator or the controller is missing, so a
    // comparison fails with a readable message instead of a crash.
    std::string Look() const {
        auto* anim = player() ? player()->GetComponent<engine::Animator>() : nullptr;
        return anim && anim->controller() ? anim->controller()->name : std::string();
    }
    // The check confirms the starting look; without it a character that never wore the suit could
    // pass for one that was changed.
    void Suit() {
        player()->SetPupLevelProperty(1);
        ASSERT_EQ(Look(), kSuit);
    }
    // The manager is fetched anew in each test of the condition, and the level counts as entered
    // only once its LevelScript object can be found.
    void Enter(const std::string& level) {
        lm()->LoadLevel(level, false, false, 1);
        RunUntil([&] { return lm() && !lm()->isLoadingLevel && lm()->currLevelName == level && Obj("LevelScript"); },
                 1200);
        Frames(5);
    }
};

TEST_F(MabelsDreamTest, OnlyTheBonusLevelsSetUpShowsTheCharacterNakedOnceItsLevelHasLoaded) {
    // The third row goes back to Level3 after Level4, which shows that the naked look does not
    // stick to later levels.
    const struct {
        const char* level;
        const char* look;
    } cases[] = {{"Level3", kSuit}, {"Level4", kNaked}, {"Level3", kSuit}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        Suit();
        Enter(c.level);
        EXPECT_EQ(Look(), c.look);
    }
}

TEST_F(MabelsDreamTest, TheSetUpAnswersTheLevelsLoadOnlyWhileEnabled) {
    Enter("Level4");
    auto* dream = Get<MabelsDreamScript>("MabelsDream");
    ASSERT_NE(dream, nullptr);
    for (bool enabled : {false, true}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        dream->SetEnabled(enabled);
        Suit();
        // Raising the event by hand tests the answer to it alone, without another load. Suit runs
        // before each pass, so the look never comes from the pass before.
        LevelManager::OnLevelLoaded.Raise();
        EXPECT_EQ(Look(), enabled ? kNaked : kSuit);
    }
    // Without a character the set-up does nothing.
    Suit();
    // Held in a variable so that the same object can be switched on again after the call.
    engine::GameObject* character = player()->gameObject();
    character->SetActive(false);
    dream->Setup();
    character->SetActive(true);
    EXPECT_EQ(Look(), kSuit);
}

}  // namespace
