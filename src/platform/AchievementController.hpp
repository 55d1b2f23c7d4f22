#pragma once
// The achievement rules: listens to game events and hands every earned
// achievement to the platform's reporter. The game state creates one when it
// is first enabled and registers it while enabled.
//
// The events: the in-game UI's power-up hint (UIManager::OnPupHint, raised
// when a hint ends or is cut short), a DVD collected (GameEvents::OnCollected,
// after the counter rose), a note shown or a torch lit (GameManager's
// OnNoteShown and OnTorchLit), the player's OnGameOver and OnImpossibleEnder,
// the player's death and the restore of a continued game
// (InteractionsManager::OnLoadGame). Listeners only read the game state and
// report; they never change it.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <memory>
#include <vector>

#include "core/frame/GameManager.hpp"
#include "core/log/HobLog.hpp"
#include "engine/object/Connection.hpp"
#include "player/PlayerTypes.hpp"

struct IPlatformAchievement;
class InteractionsManager;

class AchievementController {
public:
    enum class GloomAchievement : int32_t {
        Dash = 0,
        Breaker = 1,
        JetPack = 2,
        Armor = 3,
        FinishGame = 4,
        Collect10 = 5,
        Collect20 = 6,
        CollectOcd = 7,
        FinishWithin30Min = 8,
        FinishDieLessThan100 = 9,
        FinishNeverDied = 10,
        FinishCollect20Within35Min = 11,
        FinishBonus = 12,
    };
    static constexpr int kAchievementCount = 13;

    static inline const Hob::LogSystem::HobLog<AchievementController> Log{};

    /// The reporter, installed once per run by the platform handler; none
    /// when no platform handler runs (achievements then only queue).
    static std::unique_ptr<IPlatformAchievement> PlatformAchievement;

    /// Earned achievements while no reporter is installed.
    std::deque<GloomAchievement> _achievementQueue;
    bool consuming = false;

    AchievementController();
    virtual ~AchievementController();

    /// Adds the listeners to the game events (the player's two events on the
    /// player the game state knows now; AttachPlayer for a later one).
    virtual void Register();
    /// Removes them. Power-ups held at that moment are reported first (a
    /// quit during a hint cuts the hint short).
    virtual void UnRegister();
    /// Listens to this player's game-over and bonus-ending events instead of
    /// the previous one's (the game state calls it when it finds the player).
    void AttachPlayer(::PlayerController* player);

    // ---- Rules --------------------------------------------------------------------
    void OnPupHint(PUP_TYPE pupType);
    void OnGameOver(GameManager::GameMode gamemode);
    void OnImpossibleEnder();
    void OnDvdCollected();
    /// CollectOcd: at least 40 distinct torches lit and 16 distinct notes read
    /// over all levels, counted from the world-state registry (golden notes
    /// are kept apart there and do not count). The objects pseudo-save their
    /// id before they raise the counter.
    void CheckOcd();
    /// The power-up achievements of the PowerUpLevels bits held (a hint cut
    /// short by a death or a quit, a continued game).
    void ReportHeldPowerUps(int32_t pupLevelBits);

    // ---- Dispatch ---------------------------------------------------------------
    void SetAchievement(GloomAchievement achievement);
    void SetAchievements(const std::vector<GloomAchievement>& list);

    /// Distinct (level, id) pairs of one registry set.
    static int CountDistinct(const std::optional<std::map<std::string, std::vector<int32_t>, std::less<>>>& set);

private:
    void OnPlayerDied();
    void OnLoadGame();
    int32_t HeldPupBits() const;

    bool _registered = false;
    engine::Handle<::PlayerController> _player;
    engine::Connection _pupHintConnection, _dvdConnection, _noteConnection, _torchConnection;
    engine::Connection _gameOverConnection, _impossibleEnderConnection, _diedConnection, _loadGameConnection;
};

/// "Dash", "Breaker", ... "FinishBonus".
const char* GloomAchievementName(AchievementController::GloomAchievement a);
