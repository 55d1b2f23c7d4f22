/*
 * Keeps one current implementation per manager interface and hands it to callers that must not
 * depend on the real managers. The interfaces returned by reference start at recording objects
 * defined here and fall back to them when a setter gets null, while the main menu, player and
 * camera pointers may be null. The recording objects append one line of text per logged call to
 * the list in StandIns::Calls(), arguments included where they matter, so a test can look for an
 * exact call. Nothing here owns a registered component.
 */
#include "core/frame/GameServices.hpp"

#include <algorithm>
#include <memory>

#include "core/frame/StandIns.hpp"
#include "world/saveload/SaveData.hpp"

namespace {
RecordingSoundManager gSoundStandIn;
RecordingUIManager gUiStandIn;
RecordingLocalization gLocStandIn;
RecordingPools gPoolsStandIn;
RecordingInteractions gInteractionsStandIn;
MemorySaveLoadHandler gSaveStandIn;

ISoundManager* gSound = &gSoundStandIn;
IUIManager* gUi = &gUiStandIn;
ILocalizationManager* gLoc = &gLocStandIn;
IPlatformSaveLoadHandler* gSave = &gSaveStandIn;
IPoolRegistry* gPools = &gPoolsStandIn;
IInteractions* gInteractions = &gInteractionsStandIn;
IMainMenuUi* gMainMenu = nullptr;
IPlayerControl* gPlayer = nullptr;
ICameraControl* gCamera = nullptr;

// Formats a float for the call log with at most six significant digits and no trailing zeros, so
// 0.25f gives "0.25" and 1.f gives "1". A test has to spell the number the same way. The longest
// %g result is far shorter than the 32-byte buffer.
std::string F(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}
}  // namespace

// These four hooks are empty until something installs them. Calling an empty std::function throws,
// so a caller has to test the hook first.
std::function<void(engine::GameObject&)> GameServices::addPlatformManager;
std::function<IAchievementController*()> GameServices::createAchievementController;
std::function<void(bool)> GameServices::setEntityCulling;
std::function<void(engine::GameObject&)> GameServices::destroyChildZombies;

ISoundManager& GameServices::Sound() { return *gSound; }
IUIManager& GameServices::UI() { return *gUi; }
ILocalizationManager& GameServices::Localization() { return *gLoc; }
IPlatformSaveLoadHandler& GameServices::SaveLoad() { return *gSave; }
IPoolRegistry& GameServices::Pools() { return *gPools; }
IInteractions& GameServices::Interactions() { return *gInteractions; }
IMainMenuUi* GameServices::MainMenuUi() { return gMainMenu; }
IPlayerControl* GameServices::Player() { return gPlayer; }
ICameraControl* GameServices::Camera() { return gCamera; }

// Passing null unregisters whatever is set at that moment, without checking who set it. The
// pointer is borrowed: a component has to stay alive until it is replaced or unregistered.
void GameServices::SetSound(ISoundManager* s) { gSound = s ? s : &gSoundStandIn; }
void GameServices::SetUI(IUIManager* u) { gUi = u ? u : &gUiStandIn; }
void GameServices::SetLocalization(ILocalizationManager* l) { gLoc = l ? l : &gLocStandIn; }
void GameServices::SetSaveLoad(IPlatformSaveLoadHandler* h) { gSave = h ? h : &gSaveStandIn; }
void GameServices::SetPools(IPoolRegistry* p) { gPools = p ? p : &gPoolsStandIn; }
void GameServices::SetInteractions(IInteractions* i) { gInteractions = i ? i : &gInteractionsStandIn; }
void GameServices::SetMainMenuUi(IMainMenuUi* m) { gMainMenu = m; }
void GameServices::SetPlayer(IPlayerControl* p) { gPlayer = p; }
void GameServices::SetCamera(ICameraControl* c) { gCamera = c; }

void GameServices::ResetToStandIns() {
    gSound = &gSoundStandIn;
    gUi = &gUiStandIn;
    gUiStandIn = {};
    gLoc = &gLocStandIn;
    gSave = &gSaveStandIn;
    gSaveStandIn.stored.reset();
    gPools = &gPoolsStandIn;
    gPoolsStandIn.pools.clear();
    gInteractions = &gInteractionsStandIn;
    gMainMenu = nullptr;
    gPlayer = nullptr;
    gCamera = nullptr;
}

// ---- Stand-ins ----------------------------------------------------------------------

std::vector<std::string>& StandIns::Calls() {
    // A function-local static is built on first use, so recording also works during the start-up
    // of other static objects. The list is returned by reference, which lets a test clear it.
    static std::vector<std::string> calls;
    return calls;
}
bool StandIns::Called(const std::string& call) { return Count(call) > 0; }
// Compares whole strings, so the arguments must be part of the text: "SoundManager.SetMusicVolume"
// does not match the entry "SoundManager.SetMusicVolume(0.25,false)".
int StandIns::Count(const std::string& call) {
    return static_cast<int>(std::count(Calls().begin(), Calls().end(), call));
}

void RecordingSoundManager::StopMusicTheme() { StandIns::Calls().push_back("SoundManager.StopMusicTheme"); }
void RecordingSoundManager::PauseAll() { StandIns::Calls().push_back("SoundManager.PauseAll"); }
void RecordingSoundManager::UnpauseAll() { StandIns::Calls().push_back("SoundManager.UnpauseAll"); }
void RecordingSoundManager::SetMusicVolume(float v, bool temp) {
    StandIns::Calls().push_back("SoundManager.SetMusicVolume(" + F(v) + "," + (temp ? "true" : "false") + ")");
}
void RecordingSoundManager::SetSFXVolume(float v) { StandIns::Calls().push_back("SoundManager.SetSFXVolume(" + F(v) + ")"); }
void RecordingSoundManager::PlayOneShot(const std::string& clip) {
    StandIns::Calls().push_back("SoundManager.PlayOneShot(" + clip + ")");
}
void RecordingSoundManager::StopAllRoutines() { StandIns::Calls().push_back("SoundManager.StopAllRoutines"); }

void RecordingUIManager::ShowPause() { StandIns::Calls().push_back("UIManager.ShowPause"); }
void RecordingUIManager::ShowIntroZerada() { StandIns::Calls().push_back("UIManager.ShowIntroZerada"); }
void RecordingUIManager::ShowMabelIntroZerada() { StandIns::Calls().push_back("UIManager.ShowMabelIntroZerada"); }

void RecordingLocalization::ResetLanguage() { StandIns::Calls().push_back("LocalizationManager.ResetLanguage"); }

// The first request for a template only remembers its name and returns false, with nothing logged.
// A second request for the same name finds it, logs the reset and returns true.
bool RecordingPools::ResetPoolFor(const std::string& t) {
    if (std::find(pools.begin(), pools.end(), t) != pools.end()) {
        StandIns::Calls().push_back("PoolDictionary.ResetPool(" + t + ")");
        return true;
    }
    pools.push_back(t);
    return false;
}

void RecordingInteractions::SetLevelEntities(const LevelEntities&) {
    StandIns::Calls().push_back("InteractionsManager.levelEntities");
}
void RecordingInteractions::ResetPseudoSave() { StandIns::Calls().push_back("InteractionsManager.ResetPseudoSave"); }
void RecordingInteractions::ProcessLoadedSaveData(const SaveData* d) {
    // "none" is logged both for missing data and for data without a current level, so the log
    // cannot tell the two apart.
    StandIns::Calls().push_back(std::string("InteractionsManager.ProcessLoadedSaveData(") + (d && d->currLevel ? *d->currLevel : std::string("none")) + ")");
}
void RecordingInteractions::PseudoLoad() { StandIns::Calls().push_back("InteractionsManager.PseudoLoad"); }
void RecordingInteractions::SetPlayerStartingPosition(int s) {
    StandIns::Calls().push_back("InteractionsManager.SetPlayerStartingPosition(" + std::to_string(s) + ")");
}
void RecordingInteractions::SaveGame() { StandIns::Calls().push_back("InteractionsManager.SaveGame"); }

void MemorySaveLoadHandler::Save(const SaveData* data, std::function<void()> onDone) {
    StandIns::Calls().push_back(std::string("SaveLoad.Save(") + (data && data->currLevel ? *data->currLevel : std::string("none")) + ")");
    stored = data ? std::make_shared<SaveData>(*data) : nullptr;
    if (onDone) onDone();
}
void MemorySaveLoadHandler::Load(std::function<void(const SaveData*)> onLoaded) {
    StandIns::Calls().push_back("SaveLoad.Load");
    // The callback runs before Load returns and gets null when nothing is stored. The pointer
    // belongs to `stored`, so a receiver must not keep it past the next Save or reset.
    if (onLoaded) onLoaded(stored.get());
}

void RecordingVibration::Vibrate(uint32_t ms) { StandIns::Calls().push_back("Vibration.Vibrate(" + std::to_string(ms) + ")"); }
void RecordingVibration::Haptic(engine::HapticType t) {
    StandIns::Calls().push_back("Vibration.Haptic(" + std::to_string(static_cast<int>(t)) + ")");
}
void RecordingVibration::Stop() { StandIns::Calls().push_back("Vibration.StopVibration"); }
