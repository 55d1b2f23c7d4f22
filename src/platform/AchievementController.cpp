/*
 * Turns game events into achievements. Register connects the handlers, each handler checks the
 * game state against its rule, and every earned achievement goes through SetAchievement or
 * SetAchievements, which log it and pass it to PlatformAchievement or, without one, to the queue.
 * No handler remembers what was granted before, so the same achievement can be passed on many
 * times. Player events hang on one player at a time, swapped by AttachPlayer, which does nothing
 * until Register has run.
 */
#include "platform/AchievementController.hpp"

#include <algorithm>

#include "core/frame/GameEvents.hpp"
#include "platform/GameServiceClient.hpp"
#include "platform/IPlatformAchievement.hpp"
#include "player/PlayerController.hpp"
#include "ui/UIManager.hpp"
#include "world/InteractionsManager.hpp"

using GA = AchievementController::GloomAchievement;

namespace {
// Indexed by the enum's number, so the order here must follow GloomAchievement: value 7 gives
// "CollectOcd". A new value needs its name at the same place and a higher kAchievementCount.
const char* const kNames[AchievementController::kAchievementCount] = {
    "Dash",
    "Breaker",
    "JetPack",
    "Armor",
    "FinishGame",
    "Collect10",
    "Collect20",
    "CollectOcd",
    "FinishWithin30Min",
    "FinishDieLessThan100",
    "FinishNeverDied",
    "FinishCollect20Within35Min",
    "FinishBonus",
};
}  // namespace

const char* GloomAchievementName(GA a) {
    const int i = static_cast<int>(a);
    // A number outside the table answers "?" instead of reading past its end.
    return i >= 0 && i < AchievementController::kAchievementCount ? kNames[i] : "?";
}

// Destroying this pointer deletes the reporter, which needs the full IPlatformAchievement type;
// the header only declares it.
std::unique_ptr<IPlatformAchievement> AchievementController::PlatformAchievement;

AchievementController::AchievementController() = default;
AchievementController::~AchievementController() = default;

void AchievementController::Register() {
    // Set before AttachPlayer below, which returns at once while this is false.
    _registered = true;
    if (UIManager* ui = UIManager::Existing())
        _pupHintConnection = ui->OnPupHint.Connect([this](PUP_TYPE p) { OnPupHint(p); });
    _dvdConnection = GameEvents::OnCollected.Connect([this] { OnDvdCollected(); });
    _noteConnection = GameManager::OnNoteShown.Connect([this] { CheckOcd(); });
    _torchConnection = GameManager::OnTorchLit.Connect([this] { CheckOcd(); });
    _diedConnection = GameEvents::OnPlayerDies.Connect([this] { OnPlayerDied(); });
    _loadGameConnection = InteractionsManager::OnLoadGame.Connect([this] { OnLoadGame(); });
    ::PlayerController* player = nullptr;
    if (GameManager* gm = GameManager::Existing()) player = gm->PlayerController.Get();
    // Forgetting the old player first keeps AttachPlayer from taking the same player for one
    // already connected and skipping it.
    _player = nullptr;
    AttachPlayer(player);
}

void AchievementController::UnRegister() {
    // Runs while _player is still set, since HeldPupBits reads it. The flag makes a second
    // UnRegister report nothing.
    if (_registered) ReportHeldPowerUps(HeldPupBits());
    _registered = false;
    _pupHintConnection.Disconnect();
    _dvdConnection.Disconnect();
    _noteConnection.Disconnect();
    _torchConnection.Disconnect();
    _diedConnection.Disconnect();
    _loadGameConnection.Disconnect();
    _gameOverConnection.Disconnect();
    _impossibleEnderConnection.Disconnect();
    _player = nullptr;
}

void AchievementController::AttachPlayer(::PlayerController* player) {
    // The same player again is ignored, so its connections stay as they are. A null player drops
    // the old connections and leaves none.
    if (!_registered || _player.Get() == player) return;
    _gameOverConnection.Disconnect();
    _impossibleEnderConnection.Disconnect();
    _player = player;
    if (!player) return;
    _gameOverConnection = player->OnGameOver.Connect([this](GameManager::GameMode m) { OnGameOver(m); });
    _impossibleEnderConnection = player->OnImpossibleEnder.Connect([this] { OnImpossibleEnder(); });
}

// Asks the attached player first, then the one the game state knows. With neither, 0 means no
// power-up bits, and ReportHeldPowerUps reports nothing.
int32_t AchievementController::HeldPupBits() const {
    if (const ::PlayerController* p = _player.Get()) return p->pupLevel;
    if (GameManager* gm = GameManager::Existing())
        if (const ::PlayerController* p = gm->PlayerController.Get()) return p->pupLevel;
    return 0;
}

void AchievementController::OnPupHint(PUP_TYPE pupType) {
    switch (pupType) {
        case PUP_TYPE::BalletSuit: SetAchievement(GA::Dash); break;
        case PUP_TYPE::JetPack: SetAchievement(GA::JetPack); break;
        case PUP_TYPE::InvisbleGauntlets: SetAchievement(GA::Breaker); break;
        case PUP_TYPE::Armor: SetAchievement(GA::Armor); break;
        // A known type without an achievement; listed so that it does not reach the error below.
        case PUP_TYPE::EndlessJetpack: break;
        default: Log.Error("PUP_TYPE not known!"); break;
    }
}

// The bits are tested independently, so a player holding two power-ups reports two achievements.
void AchievementController::ReportHeldPowerUps(int32_t bits) {
    if (bits & PowerUpLevels::BalletSuit) SetAchievement(GA::Dash);
    if (bits & PowerUpLevels::InvisibleGauntlets) SetAchievement(GA::Breaker);
    if (bits & PowerUpLevels::JetPack) SetAchievement(GA::JetPack);
    if (bits & PowerUpLevels::ArmoredSuit) SetAchievement(GA::Armor);
}

void AchievementController::OnPlayerDied() {
    // A death during a power-up hint cuts it short: what is held counts.
    ReportHeldPowerUps(HeldPupBits());
}

void AchievementController::OnLoadGame() {
    // A continued game: the power-ups it holds and its notes and torches.
    if (GameManager* gm = GameManager::Existing())
        if (!_player) AttachPlayer(gm->PlayerController.Get());
    ReportHeldPowerUps(HeldPupBits());
    CheckOcd();
}

void AchievementController::OnGameOver(GameManager::GameMode gamemode) {
    // This mode ends without achievements and without the error that other unexpected modes log.
    if (gamemode == GameManager::GameMode::MabelsDream) return;
    if (gamemode != GameManager::GameMode::Normal) {
        Log.Error("GameMode not known!");
        return;
    }
    GameManager* gm = GameManager::Existing();
    if (!gm) return;
    std::vector<GA> list;
    list.reserve(4);
    list.push_back(GA::FinishGame);
    // Play time is in seconds: 1800 is 30 minutes, and exactly 1800 is too late. The 35-minute
    // rule below accepts exactly 2100. A run of 1750 seconds with all DVDs and no deaths earns all
    // five.
    if (gm->playTime < 1800.f) list.push_back(GA::FinishWithin30Min);
    if (gm->DvdsCollected() == GameManager::MaxDVDs && gm->playTime <= 2100.f)
        list.push_back(GA::FinishCollect20Within35Min);
    if (gm->deathCounter < 100) list.push_back(GA::FinishDieLessThan100);
    if (gm->deathCounter == 0) list.push_back(GA::FinishNeverDied);
    SetAchievements(list);
}

void AchievementController::OnImpossibleEnder() { SetAchievement(GA::FinishBonus); }

void AchievementController::OnDvdCollected() {
    GameManager* gm = GameManager::Existing();
    if (!gm) return;
    // Sent again for each DVD from the tenth on; at MaxDVDs both achievements go out.
    if (gm->DvdsCollected() >= 10) SetAchievement(GA::Collect10);
    if (gm->DvdsCollected() == GameManager::MaxDVDs) SetAchievement(GA::Collect20);
}

// An unset registry counts as 0. Ids 3, 5, 3 in one level count as 2, while the same id in two
// levels counts twice, because levels are searched separately.
int AchievementController::CountDistinct(const PerLevelIdSet& set) {
    if (!set) return 0;
    int n = 0;
    // Each id counted at its first place in its level's list (the lists are
    // a level's few dozen ids: no sorted copy, nothing allocated).
    for (const auto& [level, ids] : *set)
        for (auto it = ids.begin(); it != ids.end(); ++it)
            if (std::find(ids.begin(), it, *it) == it) ++n;
    return n;
}

void AchievementController::CheckOcd() {
    InteractionsManager* im = InteractionsManager::Existing();
    if (!im) return;
    // Torches are counted first, so the notes are not scanned while too few torches are lit.
    if (CountDistinct(im->torchesLit) >= GameManager::MaxTorches &&
        CountDistinct(im->notesRead) >= GameManager::MaxNotesShown)
        SetAchievement(GA::CollectOcd);
}

void AchievementController::SetAchievement(GA achievement) {
    AnalyticsSdk::LogEvent("achievement", {{"name", GloomAchievementName(achievement)}});
    if (PlatformAchievement) {
        PlatformAchievement->Unlock(achievement);
        return;
    }
    _achievementQueue.push_back(achievement);
}

// Logs each achievement separately but gives the reporter the whole list in one Unlock call.
void AchievementController::SetAchievements(const std::vector<GA>& list) {
    for (GA a : list) AnalyticsSdk::LogEvent("achievement", {{"name", GloomAchievementName(a)}});
    if (PlatformAchievement) {
        PlatformAchievement->Unlock(list);
        return;
    }
    for (GA a : list) _achievementQueue.push_back(a);
}
