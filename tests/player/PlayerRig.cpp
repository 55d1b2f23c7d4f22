#include "player/PlayerRig.hpp"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "core/frame/ApplicationManager.hpp"
#include "core/frame/Prefs.hpp"
#include "engine/object/Layers.hpp"
#include "engine/physics/Collider2D.hpp"
#include "player/PlayerHitbox.hpp"
#include "player/PlayerTrace.hpp"

namespace playertest {

namespace {
// Separates rigs within one process; the process id separates test processes running side by side.
int gCounter = 0;
}

// Appends one script line and returns the builder for chaining: Tap(10, "R") adds 10 action "Move
// Right" tap. A button other than "R" becomes Move Left. The std::string matters, since == on two
// char pointers would compare addresses.
Script& Script::Line(int frame, const char* b, const char* s) {
    const char* action = std::string(b) == "R" ? "\"Move Right\"" : "\"Move Left\"";
    _text += std::to_string(frame) + " action " + action + " " + s + "\n";
    return *this;
}

PlayerRig::PlayerRig() {
    dir = std::filesystem::temp_directory_path() /
          ("gv_player_" + std::to_string(::getpid()) + "_" + std::to_string(gCounter++));
    std::filesystem::create_directories(dir);
    store = std::make_unique<engine::SettingsStore>(engine::SettingsStore::FileIn(dir));
    // Prefs gets a plain pointer while the rig keeps ownership, so the destructor has to detach it
    // before the store goes.
    Prefs::SetStore(store.get());
    StandIns::Clear();
    InstallDoubles(kAllDoubles);
    ApplicationManager::SetHackForceFixed(false);
    GameManager::PlayerDying = false;
    engine::Layers::ResetToDefaults();
    engine::Layers::SetName(kSolidLayer, "Solid");
    engine::Layers::SetName(kHitboxLayer, "PlayerHitBox");
    engine::InputSystem::SetCurrent(&input);
    rt.AddHook(engine::Phase::PollInput, 0, [this] { input.BeginFrame(); });
}

PlayerRig::~PlayerRig() {
    PlayerTrace::Stop();
    // Members die in reverse order of declaration, so the script would go before the input system
    // that still lists it; it is taken off first.
    if (scripted) input.RemoveBackend(scripted.get());
    rt.world().Clear();
    engine::InputSystem::SetCurrent(nullptr);
    Prefs::SetStore(nullptr);
    store.reset();
    std::filesystem::remove_all(dir);
    ApplicationManager::SetHackForceFixed(false);
    GameManager::PlayerDying = false;
    engine::Layers::ResetToDefaults();
}

engine::GameObject* PlayerRig::AddTrigger(const std::string& tag, float x, float y, float w, float h,
                                          const std::string& name) {
    engine::GameObject* go = engine::GameObject::Create(name.empty() ? tag : name);
    // Kept inactive while it is filled in, so that activation finds the tag, position and box
    // already set.
    go->SetActive(false);
    go->SetTag(tag);
    go->transform().SetPosition({x, y, 0.f});
    auto* box = go->AddComponent<engine::BoxCollider2D>();
    box->size = {w, h};
    box->isTrigger = true;
    go->SetActive(true);
    return go;
}

void PlayerRig::Build(const std::string& map, float x, float y, int pupLevel) {
    // The game state (unpaused: the level loader's culling start-up is not part of these tests).
    engine::GameObject* game = engine::GameObject::Create("Game");
    gm = game->AddComponent<GameManager>();
    gm->paused = false;

    // The level grid and its trigger areas.
    std::vector<std::string> rows;
    std::istringstream in(map);
    std::string line;
    struct Area {
        std::string tag, name;
        float x, y, w, h;
    };
    std::vector<Area> areas;
    while (std::getline(in, line)) {
        // A lone '#' or one followed by a space is a comment, so a level row that starts solid
        // needs another non-space cell next. Blank lines add no row.
        if (line.empty() || (line[0] == '#' && (line.size() == 1 || line[1] == ' '))) continue;  // a comment
        if (line[0] == '@') {
            std::istringstream ls(line.substr(1));
            Area a;
            ls >> a.tag >> a.x >> a.y >> a.w >> a.h >> a.name;
            areas.push_back(a);
            continue;
        }
        rows.push_back(line);
    }
    const int h = static_cast<int>(rows.size());
    int w = 0;
    for (auto& r : rows) w = std::max(w, static_cast<int>(r.size()));
    tiles = engine::GameObject::Create("Tiles");
    tiles->SetActive(false);
    tiles->SetLayer(kSolidLayer);
    auto* grid = tiles->AddComponent<engine::TilemapCollider2D>();
    grid->grid.Reset(w, h, 1.f, 1.f);
    // Corners are relative to the cell centre. The top of the lower half climbs from -0.5 to 0,
    // that of the upper half from 0 to 0.5, so 'a' followed by 'b' makes one ramp rising 1 over 2
    // cells.
    const engine::Vec2 lower[3] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.f}};
    const engine::Vec2 upper[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.f}};
    engine::ConvexPolygon pa, pb;
    engine::ConvexPolygon::FromPoints(lower, 3, pa);
    engine::ConvexPolygon::FromPoints(upper, 4, pb);
    const int sa = grid->grid.AddShape(pa), sb = grid->grid.AddShape(pb);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < static_cast<int>(rows[row].size()); ++col) {
            // Text runs from the top down, the grid from the bottom up: with 12 rows, row 0 lands
            // at 11 and row 11 at 0.
            const int gy = h - 1 - row;
            switch (rows[row][col]) {
                case '#': grid->grid.SetFull(col, gy); break;
                case 'a': grid->grid.SetShape(col, gy, sa); break;
                case 'b': grid->grid.SetShape(col, gy, sb); break;
                default: break;
            }
        }
    tiles->SetActive(true);
    for (const Area& a : areas) AddTrigger(a.tag, a.x, a.y, a.w, a.h, a.name);

    // The character.
    player = engine::GameObject::Create("Player1");
    player->SetActive(false);
    player->SetTag("Player");
    // The position is the box centre, so feet at y 1 give 1 + 0.3 + 0.02 = 1.32.
    player->transform().SetPosition({x, y + kBoxH * 0.5f + kSkin, 0.f});
    auto* box = player->AddComponent<engine::BoxCollider2D>();
    box->size = {kBoxW, kBoxH};
    player->AddComponent<engine::Rigidbody2D>();
    pc = player->AddComponent<PlayerController>();
    cc = player->AddComponent<CharacterController2D>();
    cc->platformMask = 1u << kSolidLayer;
    pc->pupLevel = pupLevel;
    // Clips are plain names here, so a test can look for a recorded call such as
    // SoundManager.PlayAndDestroy(dash).
    pc->deathClip = "death";
    pc->respawnClip = "respawn";
    pc->dashClip = "dash";
    pc->jumpClip = "jump";
    pc->jumpDestroyClip = "jumpDestroy";
    pc->groundPoundingClip = "land";
    pc->jetpackClip = "jetpack";
    pc->tractorRayClip = "tractor";
    pc->breakerClip = "breaker";
    pc->deathPunchClip = "punch";
    pc->dvdCollectedClip = "dvd";
    pc->gloomwarpClip = "gloomwarp";
    pc->awakeFireballClip = "awake";
    pc->wakeUp = "wakeUp";
    hitbox = engine::GameObject::Create("Hitbox");
    hitbox->transform().SetParent(&player->transform(), false);
    hitbox->SetLayer(kHitboxLayer);
    auto* hb = hitbox->AddComponent<engine::BoxCollider2D>();
    hb->size = {kBoxW * 0.8f, kBoxH * 0.8f};
    hb->isTrigger = true;
    hitbox->AddComponent<PlayerHitbox>();
    player->SetActive(true);

    // The main camera, after the player so that it finds its target at creation.
    cameraObject = engine::GameObject::Create("Main Camera");
    cameraObject->SetActive(false);
    cameraObject->SetTag("MainCamera");
    cameraObject->AddComponent<engine::Camera>();
    cam = cameraObject->AddComponent<CameraController>();
    cameraObject->SetActive(true);
}

void PlayerRig::BuildFromFixture(const std::string& file, float x, float y, int pupLevel) {
    std::ifstream f(std::filesystem::path(GV_SOURCE_DIR) / "tests/player/fixtures" / file);
    ASSERT_TRUE(f) << "missing fixture " << file;
    std::stringstream ss;
    ss << f.rdbuf();
    Build(ss.str(), x, y, pupLevel);
}

void PlayerRig::Play(const Script& s) {
    auto parsed = engine::InputScript::Parse(s.Text(), "test script");
    ASSERT_TRUE(parsed) << parsed.error().ToString();
    // A second Play replaces the first script; the old backend must leave the input system before
    // the assignment below destroys it.
    if (scripted) input.RemoveBackend(scripted.get());
    scripted = std::make_unique<engine::ScriptedInput>(std::move(*parsed));
    input.AddBackend(scripted.get());
}

// Checks the condition before each frame, so one that already holds runs none. The default 600
// frames are 10 seconds of game time. Running out records a failure, but the calling test goes on.
void PlayerRig::RunUntil(const std::function<bool()>& cond, int max) {
    for (int i = 0; i < max; ++i) {
        if (cond()) return;
        rt.RunFrame();
    }
    ADD_FAILURE() << "condition not reached in " << max << " frames";
}

}  // namespace playertest
