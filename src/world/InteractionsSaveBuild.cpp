// InteractionsManager: building the save record. Each save gets a record of
// its own, built from the registry and the game state; once it is handed to
// the save handler the game never touches it again (the handler encodes it
// on a worker thread).

#include "core/frame/GameManager.hpp"
#include "platform/PlatformManager.hpp"
#include "world/InteractionsSets.hpp"
#include "world/RegistryCalls.hpp"
#include "world/saveload/SaveLoad.hpp"

using namespace interactions;
using namespace registry_calls;

namespace {

const char* const kMainLevels[] = {"Level2", "Level3", "Level4", "Level5", "Level6"};

}  // namespace

SaveIdArray InteractionsManager::GetBeatenObjects(std::string_view levelName, const PerLevelIdSet& set) {
    if (!set) return std::nullopt;
    auto it = set->find(levelName);
    if (it == set->end()) return std::nullopt;
    return it->second;
}

std::vector<MovingFireballSaveData> InteractionsManager::GetActiveMovingFireballs(std::vector<int32_t>& outIds) const {
    std::vector<MovingFireballSaveData> out;
    outIds.clear();
    for (const auto& h : levelEntities.fireballTiles) {
        FireballTileId* tile = Live(h);
        if (!tile || tile->id == 0) continue;
        SineBehaviour* sine = tile->GetComponent<SineBehaviour>();
        if (!sine || !sine->started()) continue;  // started, not merely shown: culling switches enabled
        out.push_back({tile->id, sine->GetTime()});
        outIds.push_back(tile->id);
    }
    return out;
}

std::vector<ActiveZombieSaveData> InteractionsManager::GetActiveZombiesPos() const {
    std::vector<ActiveZombieSaveData> out;
    for (const auto& h : levelEntities.zombies)
        if (ZombieBehaviour* z = Live(h))
            if (!z->IsDead() && z->isActive) {
                engine::Vec3 p = z->transform().position();
                out.push_back({z->enemyId, {p.x, p.y}});
            }
    return out;
}

SaveIdArray InteractionsManager::GetUncommitedDeadZombies(std::string_view levelName) const {
    if (!deadZombiesToCommit || deadZombiesToCommit->empty()) return std::nullopt;
    return GetBeatenObjects(levelName, deadZombiesToCommit);
}

std::shared_ptr<SaveData> InteractionsManager::BuildSaveData() {
    const std::string level = CurrLevelName();
    if (level == "Level7") return nullptr;
    GameManager* gm = GameManager::Existing();
    if (!gm) {
        Log.Error("No game state to save (GameManager missing); nothing was saved");
        return nullptr;
    }
    auto data = std::make_shared<SaveData>();
    // Records of the last restore are carried over; the five main levels' are rebuilt below.
    PerLevelSaveDataDictionary& dict = data->perLevelSaveDataDictionary.emplace();
    if (loadedLevelData) dict = *loadedLevelData;

    QuickRespawnerData& qr = gm->currQuickRespawnerData;
    if (!qr.levelName || qr.levelName->empty()) qr.levelName = level;

    data->currLevel = level;
    data->powerUpLevel = PlayerPupLevel();
    data->collectibleCount = static_cast<std::uint16_t>(gm->DvdsCollected());
    data->notesShown = static_cast<std::uint16_t>(gm->NotesShown());
    data->logoShown = gm->logoShown;
    data->deathCount = gm->deathCounter;
    data->playTime = gm->playTime;
    data->currentMusicTheme = CurrentMusicTheme();

    SerializableV2 pos = qr.currentRespawnPos;
    CameraStateData cam = qr.cameraState;
    if (pos.x == 0.f && pos.y == 0.f) {
        if (const PlayerSpawnerData* s = FindSpawnerOrFallback(1, "save position")) {
            pos = {s->position.x + s->playerOffsetX * 0.01f, s->position.y};
        }
        cam = CameraState(Camera());
    }

    SaveCommitedObjs(false);

    std::vector<int32_t> fireIds;
    const std::vector<MovingFireballSaveData> fireData = GetActiveMovingFireballs(fireIds);
    for (const char* name : kMainLevels) {
        PerLevelSaveData r;
        for (const RegistrySet& s : kRegistrySets)
            if (s.field && !s.waitsForCommit && s.savedFromSet) r.*s.field = GetBeatenObjects(name, this->*s.member);
        r.playerPosition = pos;
        r.currCameraState = cam;
        r.lastQuickRespawner = qr;
        if (name == level) {
            // Fire-tile ids are unique only within a level: the current level's record only.
            r.activeFireballTilesData = fireData;
            r.activeFireballTilesId = fireIds;
            r.activeZombiesPos = GetActiveZombiesPos();
            r.uncommitedDeadZombieIds = GetUncommitedDeadZombies(name);
        }
        dict[name] = std::move(r);
    }
    return data;
}

void InteractionsManager::SaveGame() {
    if (savesSuppressed) {
        Log.Debug("An ending has started: the game is not saved");
        return;
    }
    std::shared_ptr<SaveData> data = BuildSaveData();
    if (!data) return;
    IPlatformSaveLoadHandler* handler = PlatformManager::SaveLoadHandler();
    if (!handler) return;
    // Our own handler takes the record as it is (built for this save alone);
    // any other copies it.
    if (auto* own = dynamic_cast<Hob::SaveLoadSystem::SaveLoad*>(handler))
        own->Save(std::shared_ptr<const SaveData>(std::move(data)), nullptr);
    else
        handler->Save(data.get(), nullptr);
}
