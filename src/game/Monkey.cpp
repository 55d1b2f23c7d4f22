#include "game/Monkey.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/frame/GameManager.hpp"
#include "core/frame/LevelManager.hpp"
#include "engine/input/InputControl.hpp"
#include "engine/object/World.hpp"
#include "engine/physics/Collider2D.hpp"
#include "engine/store/SettingsStore.hpp"
#include "ui/UIManager.hpp"
#include "ui/menu/MainMenuUiManager.hpp"
#include "ui/menu/OptionsScreen.hpp"
#include "player/PlayerController.hpp"
#include "world/saveload/GenericSaveLoad.hpp"
#include "world/saveload/SaveDataCodec.hpp"

namespace {

/// How long the character may stay outside the level (a fall, a death and
/// its respawn take less).
constexpr std::int64_t kOutsideFrames = 600;
/// How far outside the level's tiles still counts as inside (a jump above
/// the top row, a body half past the edge), in world units.
constexpr float kMargin = 4.f;

}  // namespace

Monkey::Monkey(std::uint64_t seed, engine::SettingsStore& store) : _rng(seed), _store(store) {
    _listener = engine::Log::AddListener(&Monkey::OnLog, this);
}

Monkey::~Monkey() { engine::Log::RemoveListener(_listener); }

void Monkey::OnLog(void* self, engine::LogLevel level, std::string_view line) {
    if (level != engine::LogLevel::Error) return;
    auto* m = static_cast<Monkey*>(self);
    std::lock_guard<std::mutex> lock(m->_errorMutex);
    if (m->_firstError.empty()) m->_firstError = std::string(line);
}

void Monkey::Press(engine::InputSystem& sys, Hold hold) {
    const bool left = hold == Hold::Left || hold == Hold::Both;
    const bool right = hold == Hold::Right || hold == Hold::Both;
    const bool wasLeft = _held == Hold::Left || _held == Hold::Both;
    const bool wasRight = _held == Hold::Right || _held == Hold::Both;
    if (left != wasLeft) sys.QueueKey(engine::Key::LeftArrow, left);
    if (right != wasRight) sys.QueueKey(engine::Key::RightArrow, right);
    _held = hold;
}

void Monkey::Tap(engine::InputSystem& sys, int key) {
    sys.QueueKey(static_cast<engine::Key>(key), true);
    sys.QueueKey(static_cast<engine::Key>(key), false);
}

void Monkey::Poll(engine::InputSystem& sys, std::int64_t frame) {
    if (_downHeld) {
        sys.QueueKey(engine::Key::DownArrow, false);
        _downHeld = false;
    }
    // In the main menu: move through the entries and start one, never Quit.
    if (auto* menu = engine::World::Get().FindObjectOfType<MainMenuUiManager>()) {
        Press(sys, Hold::None);
        if (_rng() % 20 != 0) return;
        // Any screen over the column (options, a list, the dialog) is left
        // with Escape; on the column only the entries that start a game are
        // chosen.
        const std::string on = menu->SelectedEntryName();
        const bool starts = on == "Continue" || on == "NewGame" || on == "Bonus";
        const bool overlay = (menu->confirmationDialog && menu->confirmationDialog->activeSelf()) ||
                             (menu->servicePanel && menu->servicePanel->activeSelf());
        if (overlay) {
            // The dialog's Yes is its first button: confirm it, or step back.
            Tap(sys, static_cast<int>(_rng() % 2 ? engine::Key::Return : engine::Key::Escape));
            return;
        }
        switch (_rng() % 4) {
            case 0: Tap(sys, static_cast<int>(engine::Key::UpArrow)); break;
            case 1: Tap(sys, static_cast<int>(engine::Key::DownArrow)); break;
            default: Tap(sys, static_cast<int>(starts ? engine::Key::Return : engine::Key::DownArrow)); break;
        }
        return;
    }
    // Paused: after a while, continue (or now and then go to the main menu).
    if (GameManager* gm = GameManager::Existing(); gm && gm->paused) {
        Press(sys, Hold::None);
        // The options screen over the pause menu is left with Escape (which
        // resumes the game) after a while.
        const UIManager* ui = UIManager::Existing();
        if (ui && ui->optionsScreen() && ui->optionsScreen()->gameObject()->activeSelf()) {
            if (_rng() % 60 == 0) Tap(sys, static_cast<int>(engine::Key::Escape));
            return;
        }
        const std::uint64_t r = _rng() % 600;
        if (r < 10)
            Tap(sys, static_cast<int>(engine::Key::Return));
        else if (r < 11) {
            sys.QueueKey(engine::Key::DownArrow, true);  // to the options entry, or on to the menu's quit
            _downHeld = true;
        }
        return;
    }
    // Rare visits: the pause screen, the main menu.
    const std::uint64_t roll = _rng() % 10000;
    if (roll < 17) {
        Tap(sys, static_cast<int>(engine::Key::Escape));
        return;
    }
    if (frame < _segmentEnd) return;
    // A new spell of the two buttons: run, jetpack, stand, or a dash (two
    // taps, then a run).
    switch (_rng() % 8) {
        case 0:
        case 1: Press(sys, Hold::Left); break;
        case 2:
        case 3: Press(sys, Hold::Right); break;
        case 4: Press(sys, Hold::Both); break;
        case 5: Press(sys, Hold::None); break;
        default: {
            Hold side = _rng() % 2 ? Hold::Left : Hold::Right;
            Press(sys, Hold::None);
            Tap(sys, static_cast<int>(side == Hold::Left ? engine::Key::LeftArrow : engine::Key::RightArrow));
            Press(sys, side);
            break;
        }
    }
    _segmentEnd = frame + 1 + static_cast<std::int64_t>(_rng() % 120);
}

std::optional<std::string> Monkey::CheckPlayer(std::int64_t frame) {
    PlayerController* player = PlayerController::Live();
    if (!player) {
        _outsideSince = -1;
        return std::nullopt;
    }
    const engine::Vec3 p = player->transform().position();
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return "the character's position is not a number";
    std::vector<engine::TilemapCollider2D*> grids;
    engine::World::Get().FindObjectsOfType(grids);
    if (grids.empty()) return std::nullopt;
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const auto* g : grids) {
        x0 = std::min(x0, g->origin().x);
        y0 = std::min(y0, g->origin().y);
        x1 = std::max(x1, g->origin().x + g->grid.width() * g->grid.cellWidth());
        y1 = std::max(y1, g->origin().y + g->grid.height() * g->grid.cellHeight());
    }
    const bool inside = p.x >= x0 - kMargin && p.x <= x1 + kMargin && p.y >= y0 - kMargin && p.y <= y1 + kMargin;
    if (inside) {
        _outsideSince = -1;
        return std::nullopt;
    }
    if (_outsideSince < 0) _outsideSince = frame;
    if (frame - _outsideSince <= kOutsideFrames) return std::nullopt;
    char where[160];
    std::snprintf(where, sizeof where,
                  "the character is at (%.2f, %.2f), outside the level (%.2f, %.2f)..(%.2f, %.2f), since frame %lld",
                  p.x, p.y, x0, y0, x1, y1, static_cast<long long>(_outsideSince));
    return std::string(where);
}

std::optional<std::string> Monkey::CheckCounters() {
    GameManager* gm = GameManager::Existing();
    if (!gm) return std::nullopt;
    const std::int64_t now[4] = {gm->deathCounter, gm->DvdsCollected(), gm->NotesShown(), gm->TorchesLitCount()};
    static const char* names[4] = {"deathCounter", "DvdsCollected", "NotesShown", "TorchesLitCount"};
    const bool newGame = now[0] == 0 && now[1] == 0 && now[2] == 0 && now[3] == 0;
    std::optional<std::string> bad;
    if (_haveCounters && !newGame)
        for (int i = 0; i < 4 && !bad; ++i)
            if (now[i] < _counters[i])
                bad = std::string(names[i]) + " went down from " + std::to_string(_counters[i]) + " to " +
                      std::to_string(now[i]);
    for (int i = 0; i < 4; ++i) _counters[i] = now[i];
    _haveCounters = true;
    return bad;
}

std::optional<std::string> Monkey::CheckSave() {
    std::string text = _store.GetString(Hob::SaveLoadSystem::GenericSaveLoad::SaveDataKey);
    if (text.empty() || text == _lastSave) return std::nullopt;
    _lastSave = std::move(text);
    const auto decoded = Hob::SaveLoadSystem::DecodeSaveDataText(_lastSave);
    if (!decoded) return "the stored saved game does not decode: " + decoded.error().ToString();
    return std::nullopt;
}

std::optional<std::string> Monkey::Check(std::int64_t frame) {
    {
        std::lock_guard<std::mutex> lock(_errorMutex);
        if (!_firstError.empty()) return "logged at error level: " + _firstError;
    }
    if (auto bad = CheckCounters()) return bad;
    if (frame % 30 == 0)
        if (auto bad = CheckSave()) return bad;
    // The character: inside the level, or back inside within a respawn's time.
    if (auto bad = CheckPlayer(frame)) return bad;
    return std::nullopt;
}
