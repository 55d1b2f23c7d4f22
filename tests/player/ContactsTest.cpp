// The contact dispatch, death and respawn: armour, autosaves, the quick
// respawner after a respawn, no second death while dead, stored facing,
// the halt state restored from the respawn point, tractor rays, zombies,
// breakable tiles, warps and the background save.

#include "engine/scene/level/TiledLevel.hpp"
#include <cmath>

#include "camera/CameraAreas.hpp"
#include "core/frame/Prefs.hpp"
#include "engine/physics/Collider2D.hpp"
#include "objects/C2Object.hpp"
#include "objects/Collectibles.hpp"
#include "objects/Portals.hpp"
#include "objects/Triggerable.hpp"
#include "objects/Zombies.hpp"
#include "player/PlayerRig.hpp"

using namespace playertest;

namespace {

// Each power-up is one bit, so a test joins them with | for Build: kBallet | kGauntlets is 3.
constexpr int kBallet = 1, kGauntlets = 2, kJetpack = 4, kArmor = 8;

// The id sits on a C2Object beside the trigger script, and the tests look for it in the
// PseudoSaveAutoSave call.
AutoSaveTriggerScript* AutoSave(engine::GameObject& o, int uid, bool disposable) {
    o.AddComponent<C2Object>()->SetUid(uid);
    auto* a = o.AddComponent<AutoSaveTriggerScript>();
    a->isDisposble = disposable;
    return a;
}
/// A zombie walking at a set velocity that counts its deaths.
struct Zombie : ZombieBehaviour {
    int deaths = 0;
    void SetVelocity(engine::Vec3 v) { _velocity = v; }
    // Does not call the base version, so the zombie's own dying is not run and the object is still
    // there when the test reads the counter.
    void ZombieDies(engine::Vec3) override { ++deaths; }
};
// Placed on a quick respawner to show whether the handling of a contact went on to the object's
// ITriggerable components.
struct Sound : engine::Component, ITriggerable {
    int calls = 0;
    void OnTrigger(engine::BoxCollider2D&) override { ++calls; }
};

// Assumes the object has a collider, as those from AddTrigger do; without one this dereferences
// null.
engine::Collider2D& Col(engine::GameObject* o) { return *o->GetComponent<engine::Collider2D>(); }

// The tests use two kinds of contact. A trigger placed over the character is reported by the
// physics step while frames run; one placed far away is handed over by a direct call to the
// player's event method, so the test decides exactly when it enters and leaves.
class Contacts : public PlayerRig {
public:
    bool Dead() const { return pc->isDead(); }
};

struct ArmourCase {
    const char* tag;
    bool armour;
    bool dies;
};
class Armour : public PlayerRig, public ::testing::WithParamInterface<ArmourCase> {};

}  // namespace

// Spikes and lethal areas reach the hitbox, invisible-death areas the
// collision box: placed over the character, the physics step reports them.
TEST_P(Armour, ProtectsFromSpikesAndInvisibleDeathButNotLethalAreas) {
    const ArmourCase& c = GetParam();
    Build(FlatMap(), 10.f, 1.f, c.armour ? kArmor : 0);
    // Lets the character settle on the floor before the trigger appears over it.
    Frames(5);
    AddTrigger(c.tag, 10.f, 1.3f, 1.f, 1.f);
    Frames(5);
    EXPECT_EQ(pc->isDead(), c.dies) << c.tag;
    // The trigger stays over the character for five frames, yet the count and the sound must be 1
    // and not one per frame.
    EXPECT_EQ(gm->deathCounter, c.dies ? 1 : 0);
    EXPECT_EQ(Count("SoundManager.PlayAndDestroy(death)"), c.dies ? 1 : 0);
}
// Armour changes the result for "Spike" and "InvisibleDead"; "Lethal" kills in both of its rows.
INSTANTIATE_TEST_SUITE_P(Cases, Armour,
                         ::testing::Values(ArmourCase{"Spike", false, true}, ArmourCase{"Spike", true, false},
                                           ArmourCase{"InvisibleDead", false, true},
                                           ArmourCase{"InvisibleDead", true, false}, ArmourCase{"Lethal", true, true},
                                           ArmourCase{"Lethal", false, true}));

TEST_F(Contacts, DeathFlashesAndRespawnsAtTheRespawnPointThreeTenthsLater) {
    Build(FlatMap(), 10.f, 1.f);
    // The floor's top is at y 1, so half the box plus the skin puts the character standing on it.
    // That matters below: on the ground it is held still after the respawn, in the air it is not.
    gm->currQuickRespawnerData.currentRespawnPos = {4.f, 1.f + kBoxH * 0.5f + kSkin};
    gm->currQuickRespawnerData.playerFacingDirection = 1.f;
    Frames(5);
    pc->PlayerDies();
    // These are checked before any frame runs: the death sets them within the call itself.
    EXPECT_TRUE(GameManager::PlayerDying);
    EXPECT_TRUE(pc->inputLocked);
    EXPECT_TRUE(cc->ignoreCollisions);
    // The death lasts 0.3 s, which is 18 frames. The checks at 16 and 19 frames stand on either
    // side of it, so one frame of rounding does not matter.
    Frames(16);  // 0.267 s
    EXPECT_TRUE(Dead());
    EXPECT_NEAR(X(), 10.f, 1e-4f);
    Frames(3);  // 0.317 s
    EXPECT_FALSE(Dead());
    EXPECT_NEAR(X(), 4.f, 1e-4f);
    EXPECT_EQ(Count("SoundManager.PlayAndDestroy(respawn)"), 1);
    EXPECT_FALSE(GameManager::PlayerDying);
    EXPECT_TRUE(Called("InteractionsManager.ResetZombiesPosition"));
    EXPECT_TRUE(Called("InteractionsManager.ResetZombies"));
    // On the ground: held still, input locked, until 0.5 s later.
    EXPECT_FALSE(pc->_canMove);
    // Now 51 frames, or 0.85 s, after the death. The unlock was due at 0.3 + 0.5 = 0.8 s and the
    // blink ends at 0.3 + 0.6 = 0.9 s, so movement is back while collisions are still ignored. Six
    // more frames reach 0.95 s and pass the blink's end.
    Frames(32);
    EXPECT_TRUE(pc->_canMove);
    EXPECT_FALSE(pc->inputLocked);
    // The blink ends 0.6 s after the respawn and wakes nearby zombies.
    EXPECT_TRUE(cc->ignoreCollisions);
    EXPECT_FALSE(Called("InteractionsManager.ActivateNearbyZombies(4,1.3,)"));
    Frames(6);
    EXPECT_FALSE(cc->ignoreCollisions);
    EXPECT_TRUE(Called("InteractionsManager.ActivateNearbyZombies(4,1.3,)")) << ::testing::PrintToString(StandIns::Calls());
}

TEST_F(Contacts, NoSecondDeathWhileDead) {
    Build(FlatMap(), 10.f, 1.f);
    Frames(5);
    pc->PlayerDies();
    Frames(3);
    // Tried once by a direct call and once through a lethal contact. Both fall within the 0.3 s of
    // the first death, so neither may count or play the sound again.
    pc->PlayerDies();
    AddTrigger("Lethal", 10.f, 1.3f, 1.f, 1.f);
    Frames(2);
    EXPECT_EQ(gm->deathCounter, 1);
    EXPECT_EQ(Count("SoundManager.PlayAndDestroy(death)"), 1);
    // After the 40 frames the first death is long over, so being dead no longer explains why the
    // last call is refused.
    pc->DEBUG_INVINCIBLE = true;
    Frames(40);
    pc->PlayerDies();
    EXPECT_EQ(gm->deathCounter, 1);
}

TEST_F(Contacts, ASecondDeathInsideTheUnlockWindowKeepsTheDeadCharacterStill) {
    Build(FlatMap(), 10.f, 1.f);
    // The respawn point is above the floor so that the character can move at once; on the floor it
    // would be held still anyway and the checks below would prove less.
    gm->currQuickRespawnerData.currentRespawnPos = {4.f, 4.f};  // in the air: it falls at once
    Frames(5);
    pc->PlayerDies();
    RunUntil([&] { return !Dead(); });
    ASSERT_TRUE(pc->_canMove) << "respawned in the air";
    Frames(18);  // 0.3 s into the 0.5 s unlock window
    pc->PlayerDies();
    ASSERT_TRUE(Dead());
    const float x = X(), y = Y();
    // The first respawn's unlock (0.5 s) and blink end (0.6 s) fall inside
    // this death, which lasts until 0.6 s.
    for (int i = 0; i < 16; ++i) {
        // The sixteen frames cover 0.3 s to 0.567 s after the first respawn. The first unlock is
        // due at 0.5 s, about the twelfth pass; if it still ran, it would free the input and let
        // the dead character fall.
        Frames(1);
        SCOPED_TRACE(i);
        ASSERT_TRUE(Dead());
        EXPECT_TRUE(pc->inputLocked);
        EXPECT_FALSE(pc->_canMove);
        EXPECT_TRUE(cc->ignoreCollisions);
        // Compared exactly, without a tolerance, because a dead character must not move at all,
        // not even by one frame of gravity.
        EXPECT_EQ(X(), x);
        EXPECT_EQ(Y(), y);
    }
    RunUntil([&] { return !Dead(); });
    EXPECT_EQ(gm->deathCounter, 2);
    // The second respawn unlocks on its own time.
    Frames(40);
    // 40 frames are 0.667 s, past both the 0.5 s unlock and the 0.6 s blink of the second respawn.
    EXPECT_FALSE(pc->inputLocked);
    EXPECT_FALSE(cc->ignoreCollisions);
}

TEST_F(Contacts, ARespawnStandingExactlyOnTheFloorIsGroundedAndHeldStill) {
    Build(FlatMap(), 10.f, 1.f);
    // The box's bottom exactly on the floor's top (y 1), as a spawner puts it.
    gm->currQuickRespawnerData.currentRespawnPos = {4.f, 1.f + kBoxH * 0.5f};
    Frames(5);
    pc->PlayerDies();
    RunUntil([&] { return !Dead(); });
    EXPECT_TRUE(pc->CheckGrounded());
    EXPECT_FALSE(pc->_canMove) << "held still until the unlock";
    // Up to a skin above the floor is standing; more is in the air.
    for (auto [lift, grounded] : {std::pair{0.f, true}, std::pair{0.5f * kSkin, true}, std::pair{1.5f * kSkin, false},
                                  std::pair{0.5f, false}}) {
        SCOPED_TRACE(lift);
        // The character is moved and asked in the same step with no frame between, so gravity
        // cannot change the height under test. Half a skin above the floor still stands; one and a
        // half skins do not.
        player->transform().SetPosition({4.f, 1.f + kBoxH * 0.5f + lift, 0.f});
        EXPECT_EQ(pc->CheckGrounded(), grounded);
    }
}

TEST_F(Contacts, AStoredFacingOfZeroFacesLeft) {
    Build(FlatMap(), 10.f, 1.f);
    gm->currQuickRespawnerData.currentRespawnPos = {6.f, 2.f};
    gm->currQuickRespawnerData.playerFacingDirection = 0.f;
    Frames(3);
    pc->Respawn();
    // The zero must not reach the scale as it is: a scale of 0 in x would leave the character
    // without width. It is taken as left, -1.
    EXPECT_EQ(player->transform().localScale().x, -1.f);
    EXPECT_EQ(pc->Facing(), -1.f);
}

TEST_F(Contacts, TheQuickRespawnerRightAfterARespawnIsSkippedTheNextOneCommits) {
    Build(FlatMap(), 10.f, 1.f);
    engine::GameObject* qr = AddTrigger("QuickRespawner", 20.f, 1.5f, 1.f, 1.f, "QR");
    qr->AddComponent<Sound>();
    Frames(3);
    // This first entry is no respawn, so it commits at once and records the point that the death
    // below returns to.
    pc->OnTriggerEnterEvent(Col(qr));
    ASSERT_EQ(Count("InteractionsManager.SaveCommitedObjs(true)"), 1);
    // The record: the respawner's x, its bottom + half the box + the skin.
    EXPECT_FLOAT_EQ(gm->currQuickRespawnerData.currentRespawnPos.x, 20.f);
    // The respawner is 1 high and centred at y 1.5, so its bottom is at 1.0, the floor's top. The
    // recorded height therefore stands the character on the floor, not at the trigger's centre.
    EXPECT_NEAR(gm->currQuickRespawnerData.currentRespawnPos.y, 1.f + kBoxH * 0.5f + kSkin, 1e-5f);
    EXPECT_EQ(qr->GetComponent<Sound>()->calls, 1);
    pc->PlayerDies();
    Frames(20);
    ASSERT_FALSE(Dead());
    ASSERT_NEAR(X(), 20.f, 1e-4f);  // back inside the respawner: the physics step reports it
    // The skip is already used up by the entry that the physics step reported after the respawn.
    // If the mark stayed set, the next real checkpoint would be lost; the direct entry below shows
    // that it commits.
    EXPECT_FALSE(pc->_ignoreFirstQuickRespawnerAfterDeath);
    EXPECT_EQ(Count("InteractionsManager.SaveCommitedObjs(true)"), 1) << "the respawner at the respawn point";
    EXPECT_EQ(qr->GetComponent<Sound>()->calls, 1) << "no later handling either";
    pc->OnTriggerEnterEvent(Col(qr));
    EXPECT_EQ(Count("InteractionsManager.SaveCommitedObjs(true)"), 2);
    EXPECT_EQ(qr->GetComponent<Sound>()->calls, 2);
}

TEST_F(Contacts, NonDisposableAutosavesSaveOnEveryEntryDisposableOnesOnce) {
    Build(FlatMap(), 10.f, 1.f);
    engine::GameObject* keep = AddTrigger("AutoSaveTrigger", 20.f, 2.f, 1.f, 1.f, "Keep");
    AutoSave(*keep, 3, false);
    engine::GameObject* once = AddTrigger("AutoSaveTrigger", 25.f, 2.f, 1.f, 1.f, "Once");
    AutoSave(*once, 4, true);
    Frames(2);
    pc->OnTriggerEnterEvent(Col(keep));
    // The second entry comes with no frame between, as for the disposable trigger below.
    pc->OnTriggerEnterEvent(Col(keep));
    EXPECT_EQ(Count("InteractionsManager.PseudoSaveAutoSave(3)"), 2);
    EXPECT_EQ(Count("InteractionsManager.SaveGame"), 2);
    EXPECT_EQ(Count("UIManager.ShowSaveIndicator"), 2);
    pc->OnTriggerEnterEvent(Col(once));
    // No frame has run since the first entry, so the trigger has not yet gone through the frame
    // that removes it. The second save must be refused by the trigger's own state and not by its
    // absence.
    pc->OnTriggerEnterEvent(Col(once));
    EXPECT_EQ(Count("InteractionsManager.PseudoSaveAutoSave(4)"), 1);
    // Two saves from the lasting trigger and one from the disposable one.
    EXPECT_EQ(Count("InteractionsManager.SaveGame"), 3);
    Frames(1);
    EXPECT_EQ(engine::GameObject::Find("Once"), nullptr) << "a disposable trigger is destroyed";
}

TEST_F(Contacts, TheHaltStateComesBackFromTheRespawnPoint) {
    Build(FlatMap(), 10.f, 1.f);
    Frames(3);
    // Set before the contact, because the quick respawner copies the camera state at the moment it
    // is entered.
    cam->cameraStateData = {true, false, 7.5f, 0.f};
    engine::GameObject* qr = AddTrigger("QuickRespawner", 20.f, 1.5f, 1.f, 1.f, "QR");
    pc->OnTriggerEnterEvent(Col(qr));
    const CameraStateData recorded{true, false, 7.5f, 0.f};
    EXPECT_EQ(gm->currQuickRespawnerData.cameraState, recorded);
    cam->cameraStateData = {false, true, 0.f, 3.f};  // a halter after the checkpoint
    pc->PlayerDies();
    // 20 frames are 0.333 s, just past the 0.3 s death, so the respawn has put the recorded state
    // back.
    Frames(20);
    EXPECT_EQ(cam->cameraStateData, recorded);
}

TEST_F(Contacts, ATractorRayStopsARunningJetpackRefillsItAndLifts) {
    Build(FlatMap(), 10.f, 1.f, kJetpack);
    engine::GameObject* ray = AddTrigger("TractorRay", 30.f, 6.f, 1.f, 1.f, "Ray");
    // The ray is far from the character, so the physics step does not report it and only the
    // direct enter and exit calls below count.
    ray->AddComponent<TractorRayData>()->speed = 225.f;
    Play(Script().Down(5, "R").Down(5, "L"));
    // The buttons go down at frame 5, so the jetpack has had about 0.25 s, well past its 0.05 s
    // warm-up: it is running and has used fuel.
    Frames(20);
    ASSERT_EQ(pc->jetpackState(), PlayerController::JetpackState::On);
    ASSERT_LT(pc->jetpackTimer, pc->jetpackDuration);
    pc->OnTriggerEnterEvent(Col(ray));
    EXPECT_EQ(pc->jetpackState(), PlayerController::JetpackState::Off);
    EXPECT_EQ(pc->jetpackTimer, pc->jetpackDuration);
    EXPECT_TRUE(Called("SoundManager.PlayAndLoop(tractor,1)"));
    Frames(5);
    // (225 - 25) × 0.01 = 2 units/s, gravity off.
    EXPECT_NEAR(pc->_velocity.y, 2.f, 1e-4f);
    EXPECT_EQ(pc->gravity, 0.f);
    // The script never releases the two buttons, so the jetpack stays off because of the ray and
    // not for want of input.
    EXPECT_EQ(pc->jetpackState(), PlayerController::JetpackState::Off) << "jetpack input is ignored in a ray";
    pc->OnTriggerExitEvent(Col(ray));
    EXPECT_EQ(pc->gravity, -25.f);
    EXPECT_TRUE(Called("SoundManager.StopSound"));
}

TEST_F(Contacts, ALevelChangeInsideATractorRayStopsItsHum) {
    Build(FlatMap(), 10.f, 1.f, 0);
    engine::GameObject* ray = AddTrigger("TractorRay", 30.f, 6.f, 1.f, 1.f, "Ray");
    ray->AddComponent<TractorRayData>()->speed = 225.f;
    pc->OnTriggerEnterEvent(Col(ray));
    ASSERT_TRUE(Called("SoundManager.PlayAndLoop(tractor,1)"));
    ASSERT_FALSE(Called("SoundManager.StopSound"));
    // No exit event is sent for the ray, so the transition itself has to end the looped sound and
    // give gravity back. Otherwise both would carry over into the next level.
    pc->OnLevelTransition();
    EXPECT_TRUE(Called("SoundManager.StopSound"));
    EXPECT_EQ(pc->gravity, -25.f) << "out of the ray";
}

// The level loader's reset: the character enters the next level at rest,
// whatever speed it left the last one with (a jump, a fall, a dash).
TEST_F(Contacts, ALevelLoadLeavesTheCharacterAtRest) {
    Build(FlatMap(), 10.f, 1.f, 0);
    pc->_velocity = {3.4f, -7.5f, 0.f};
    pc->normalizedHorizontalSpeed = 1.f;
    pc->ResetForLevelLoad();
    EXPECT_EQ(pc->_velocity, engine::Vec3::Zero());
    EXPECT_EQ(pc->normalizedHorizontalSpeed, 0.f);
    // A tap left in the buffer could pair with the first tap in the new level and start a dash the
    // player did not ask for.
    EXPECT_EQ(pc->dashBuffer, MOVE_DIR::NONE);
}

struct ZombieCase {
    const char* name;
    bool dashing;
    // The dash goes right, so a negative speed means the zombie walks towards the player and a
    // positive one means it walks away and is hit from behind.
    float zombieVx;
    bool zombieDies;
};
class ZombieHits : public PlayerRig, public ::testing::WithParamInterface<ZombieCase> {};

TEST_P(ZombieHits, HeadOnDashWithGauntletsKillsTheZombieOtherwiseThePlayerDies) {
    const ZombieCase& c = GetParam();
    Build(FlatMap(), 10.f, 1.f, kBallet | kGauntlets);
    // The taps are three frames, 0.05 s, apart, which is in time for a dash, and the check at
    // frame 9 comes just after it starts.
    if (c.dashing) Play(Script().Tap(5, "R").Down(8, "R"));
    Frames(9);
    ASSERT_EQ(pc->_isDashing, c.dashing);
    engine::GameObject* z = AddTrigger("Zombie", 30.f, 5.f, 0.5f, 0.5f, "Z");
    auto* zb = z->AddComponent<Zombie>();
    zb->SetVelocity({c.zombieVx, 0.f, 0.f});
    // The zombie stands far away and the hit is handed over directly, so the result depends on the
    // dash and the two directions, not on where the zombie is.
    pc->OnHitboxTriggerEnterEvent(Col(z));
    EXPECT_EQ(zb->deaths, c.zombieDies ? 1 : 0) << c.name;
    EXPECT_EQ(pc->isDead(), !c.zombieDies) << c.name;
}
INSTANTIATE_TEST_SUITE_P(Cases, ZombieHits,
                         ::testing::Values(ZombieCase{"head-on dash", true, -2.f, true},
                                           ZombieCase{"dash from behind", true, 2.f, false},
                                           ZombieCase{"not dashing", false, -2.f, false}));

TEST_F(Contacts, ADashWithGauntletsBreaksABreakableTileOnce) {
    Build(FlatMap(), 10.f, 1.f, kBallet | kGauntlets);
    engine::GameObject* tile = engine::GameObject::Create("Breakable");
    // Kept inactive until the tag, layer, collider and id are set, so the tile does not come into
    // the scene half set up.
    tile->SetActive(false);
    tile->SetTag("SolidTileBreakable");
    tile->SetLayer(kSolidLayer);
    tile->transform().SetPosition({11.5f, 1.5f, 0.f});
    tile->AddComponent<engine::BoxCollider2D>();
    tile->AddComponent<engine::tiled::BreakableTile>()->uid = 1234;  // a tile cut out of a Tiled layer
    tile->SetActive(true);
    Play(Script().Tap(5, "R").Down(8, "R").Up(30, "R"));
    Frames(12);
    EXPECT_EQ(Count("InteractionsManager.PseudoSaveSolidTile(1234)"), 1) << "saved under the id the restore reads";
    // An id of 0 would mean that the tile's own uid was not used, and the saved entry would not
    // match the tile.
    EXPECT_EQ(Count("InteractionsManager.PseudoSaveSolidTile(0)"), 0);
    EXPECT_EQ(Count("SoundManager.PlayAndDestroy(breaker)"), 1);
    EXPECT_EQ(engine::GameObject::Find("Breakable"), nullptr);
    // Breaking the tile ends the dash. The right button is held until frame 30, so the character
    // then runs on and passes the tile's centre within the next fifteen frames.
    EXPECT_FALSE(pc->_isDashing);
    Frames(15);
    EXPECT_GT(X(), 11.5f) << "the character goes on through the broken tile";
}

TEST_F(Contacts, TheEarthWarpStoresTheEndOfTheGameAndTheBestTime) {
    Build(FlatMap(), 10.f, 1.f);
    Prefs::Store().SetFloat("BestTime", 120.f);
    engine::GameObject* w = AddTrigger("Gloomwarp", 30.f, 6.f, 1.f, 1.f, "Warp");
    w->AddComponent<GloomwarpScript>()->type = "earth";
    MemorySaves saves;
    engine::GameObject::Create("Platform")->AddComponent<RecordingPlatformManager>();
    int gameOvers = 0;
    // Adds 1 only for the Normal mode, so a game over reported with another mode would leave the
    // count at 0 and fail the check below.
    pc->OnGameOver.Add([&](GameManager::GameMode m) { gameOvers += m == GameManager::GameMode::Normal; });
    Frames(2);
    gm->playTime = 100.f;
    pc->OnTriggerEnterEvent(Col(w));
    EXPECT_EQ(Prefs::Store().GetInt("GameBeaten"), 1);
    EXPECT_TRUE(Prefs::Store().Has("SentLeaderboard"));
    // The default of 7 tells a stored 0 from a missing key, which would give 7 back.
    EXPECT_EQ(Prefs::Store().GetInt("SentLeaderboard", 7), 0);
    // 100 s beats the stored 120 s, so it replaces it and is sent as the score. The 150 s of the
    // second pass does neither.
    EXPECT_FLOAT_EQ(Prefs::Store().GetFloat("BestTime"), 100.f);
    EXPECT_TRUE(Called("PlatformManager.SaveLeaderboardScore(100)"));
    EXPECT_TRUE(Called("UIManager.ShowEndgameZerada"));
    EXPECT_EQ(gameOvers, 1);
    EXPECT_TRUE(gm->paused);
    EXPECT_TRUE(pc->inputLocked);
    // A slower finish keeps the best time.
    StandIns::Clear();
    gm->playTime = 150.f;
    pc->OnTriggerEnterEvent(Col(w));
    EXPECT_FLOAT_EQ(Prefs::Store().GetFloat("BestTime"), 100.f);
    EXPECT_FALSE(Called("PlatformManager.SaveLeaderboardScore(150)"));
}

TEST_F(Contacts, SentToTheBackgroundThePlayerSaves) {
    Build(FlatMap(), 10.f, 1.f);
    Frames(2);
    gm->InSaveBlocker = true;  // the player's own save does not look at it
    // Drops the calls made during start-up, so the count below belongs to the pause alone.
    StandIns::Clear();
    rt.SendApplicationPause(true);
    EXPECT_EQ(Count("InteractionsManager.SaveGame"), 1);
    rt.SendApplicationPause(false);
    // Still 1: coming back to the foreground does not save again.
    EXPECT_EQ(Count("InteractionsManager.SaveGame"), 1);
}

TEST_F(Contacts, ASafetyNetRespawnsOnlyAfterTheFirstSecondOfTheLevel) {
    Build(FlatMap(), 10.f, 1.f);
    gm->currQuickRespawnerData.currentRespawnPos = {4.f, 2.f};
    engine::GameObject* net = AddTrigger("SafetyNet", 30.f, 6.f, 1.f, 1.f, "Net");
    // 30 frames are 0.5 s, inside the first second. The 40 further down bring the level to 70
    // frames, about 1.17 s, when the same contact is obeyed.
    Frames(30);
    pc->OnTriggerEnterEvent(Col(net));
    EXPECT_NEAR(X(), 10.f, 1e-4f) << "ignored within the first second";
    Frames(40);
    pc->OnTriggerEnterEvent(Col(net));
    // No frame runs after the contact, so the respawn happens within the call, without the 0.3 s
    // wait of a death.
    EXPECT_NEAR(X(), 4.f, 1e-4f);
    EXPECT_EQ(gm->deathCounter, 0);
}

namespace {
// Counts instead of lighting, so the test can see that one lasting contact lights the torch once
// and not on every frame.
struct Torch : TorchBehaviour {
    int lit = 0;
    void LightUp() override { ++lit; }
};
}  // namespace

TEST_F(Contacts, InsideANoWakeAreaTheRespawnWakesNoZombiesAndTorchesLightFromTheHitbox) {
    Build(FlatMap(), 10.f, 1.f);
    // The area covers x 8.5 to 11.5 and y 0.5 to 3.5, so the character both dies and respawns
    // inside it.
    gm->currQuickRespawnerData.currentRespawnPos = {10.f, 1.32f};
    engine::GameObject* area = AddTrigger("DontActivateZombieArea", 10.f, 2.f, 3.f, 3.f, "NoWake");
    Frames(3);
    EXPECT_TRUE(pc->_inDontAwakeZombieArea);
    pc->PlayerDies();
    // One second is past the 0.9 s at which the blink ends and would wake the zombies; the cleared
    // ignoreCollisions shows that this moment has gone by.
    Frames(60);
    EXPECT_FALSE(pc->isDead());
    EXPECT_FALSE(cc->ignoreCollisions);
    EXPECT_EQ(Count("InteractionsManager.ActivateNearbyZombies(10,1.3,)"), 0);
    pc->OnTriggerExitEvent(Col(area));
    EXPECT_FALSE(pc->_inDontAwakeZombieArea);

    engine::GameObject* torch = AddTrigger("Torch", 10.f, 1.3f, 0.5f, 0.5f, "Torch");
    auto* t = torch->AddComponent<Torch>();
    Frames(3);
    EXPECT_EQ(t->lit, 1);
    EXPECT_FALSE(pc->isDead());
}

// A hole in the floor with nothing below: past the map's bottom (less the
// margin) the character respawns as on a safety net, also within the first
// second of the level, when a safety net is ignored.
TEST_F(Contacts, ACharacterFallingOutOfTheMapRespawnsEvenInTheFirstSecond) {
    std::string m;
    for (int i = 0; i < 11; ++i) m += std::string(40, '.') + "\n";
    // The last row is the lowest, so the floor fills y 0 to 1. Its parts add up to 10 + 4 + 26 =
    // 40 columns, the width of the rows above.
    m += std::string(10, '#') + std::string(4, '.') + std::string(26, '#') + "\n";  // the hole at x 10..14
    Build(m, 12.f, 1.f);
    gm->currQuickRespawnerData.currentRespawnPos = {4.f, 1.f + kBoxH * 0.5f + kSkin};
    int respawns = 0;
    // The event is static and outlives the test, and the listener holds a reference to a local. It
    // is removed before the first ASSERT, which could leave the test early.
    const int token = PlayerController::OnPlayerRespawn.Add([&] { ++respawns; });
    float lowest = Y();
    for (int f = 0; f < 240 && respawns == 0; ++f) {
        Frames(1);
        // On the frame of the respawn Y() is already back near the floor, so the minimum keeps the
        // value of the last falling frame.
        lowest = std::fmin(lowest, Y());
    }
    PlayerController::OnPlayerRespawn.Remove(token);
    ASSERT_EQ(respawns, 1) << "lowest y " << lowest;
    // The map's bottom is y 0; the last frame before the respawn is the
    // margin (10) below it, give or take one frame of terminal falling.
    EXPECT_LT(lowest, -10.f + 8.f / 60.f) << "it fell to the margin first";
    EXPECT_GT(lowest, -10.f) << "and no further";
    EXPECT_NEAR(X(), 4.f, 1e-4f);
    EXPECT_EQ(gm->deathCounter, 0) << "as a safety net: no death counted";
    EXPECT_TRUE(capture.Contains("fell out of the map"));
}
