#include "support/Doubles.hpp"

#include <algorithm>
#include <cstdio>

#include "audio/EffectSoundSource.hpp"
#include "engine/object/GameObject.hpp"

namespace {
// Formats with %g, so trailing zeros vanish and six significant digits remain: 1.0 becomes "1" and
// 0.25 becomes "0.25". Expected strings in tests must be written in that form.
std::string F(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}
std::string B(bool v) { return v ? "true" : "false"; }
void Rec(std::string s) { StandIns::Record(std::move(s)); }
}  // namespace

// The list is created on first use and lasts for the whole process, so entries stay from one test
// to the next unless they are cleared through this reference.
std::vector<std::string>& StandIns::Calls() {
    static std::vector<std::string> calls;
    return calls;
}
bool StandIns::Called(const std::string& call) { return Count(call) > 0; }
// Matches the whole string, arguments included: "SoundManager.PlayMusicTheme" alone doesn't find
// "SoundManager.PlayMusicTheme(a,b)".
int StandIns::Count(const std::string& call) {
    return static_cast<int>(std::count(Calls().begin(), Calls().end(), call));
}

// ---- Sound ----------------------------------------------------------------------------

void RecordingSoundManager::PlayAndDestroy(const std::string& clip, float volumeScale) {
    // The volume is written only when it differs from 1: clip "hit" gives
    // "SoundManager.PlayAndDestroy(hit)" at full volume and "SoundManager.PlayAndDestroy(hit,0.5)"
    // at half.
    Rec("SoundManager.PlayAndDestroy(" + clip + (volumeScale != 1.f ? "," + F(volumeScale) : "") + ")");
}
// The request is recorded even when loopsAvailable is false; the null result then lets a test
// drive the caller's path without a source. Otherwise the caller gets a real component on a new
// object, which StopSound destroys.
EffectSoundSource* RecordingSoundManager::PlayAndLoop(const std::string& clip, float v) {
    Rec("SoundManager.PlayAndLoop(" + clip + "," + F(v) + ")");
    if (!loopsAvailable) return nullptr;
    engine::GameObject* go = engine::GameObject::Create("Loop " + clip);
    return go->AddComponent<EffectSoundSource>();
}
void RecordingSoundManager::StopSound(EffectSoundSource* source) {
    // A null source leaves no entry, so a count of StopSound covers just the calls that had
    // something to stop.
    if (!source) return;
    Rec("SoundManager.StopSound");
    // Destroys the whole object, not just the component, because PlayAndLoop made that object for
    // this one source.
    engine::Destroy(source->gameObject());
}
void RecordingSoundManager::SetSFXVolume(float v) { Rec("SoundManager.SetSFXVolume(" + F(v) + ")"); }
void RecordingSoundManager::PlayMusicTheme(const std::string& loop) { Rec("SoundManager.PlayMusicTheme(" + loop + ")"); }
// Shares its recorded name with the overload above; the two are told apart by the number of
// arguments in the text.
void RecordingSoundManager::PlayMusicTheme(const std::string& intro, const std::string& loop) {
    Rec("SoundManager.PlayMusicTheme(" + intro + "," + loop + ")");
}
void RecordingSoundManager::StopMusicTheme() { Rec("SoundManager.StopMusicTheme"); }
void RecordingSoundManager::FadeOutMusicTheme(const std::string& t) { Rec("SoundManager.FadeOutMusicTheme(" + t + ")"); }
void RecordingSoundManager::SetMusicVolume(float v, bool temp) {
    Rec("SoundManager.SetMusicVolume(" + F(v) + "," + B(temp) + ")");
}
void RecordingSoundManager::FadeInMusicVolume(float v, float d, float delay) {
    Rec("SoundManager.FadeInMusicVolume(" + F(v) + "," + F(d) + "," + F(delay) + ")");
}
void RecordingSoundManager::PauseAll() { Rec("SoundManager.PauseAll"); }
void RecordingSoundManager::UnpauseAll() { Rec("SoundManager.UnpauseAll"); }
void RecordingSoundManager::StopAllRoutines() {
    Rec("SoundManager.StopAllRoutines");
    // The base method still runs, so routines started on this manager really stop and can't go on
    // into later frames.
    SoundManager::StopAllRoutines();
}

// ---- Interface --------------------------------------------------------------------------

void RecordingUIManager::ResumeGame() { Rec("UIManager.ResumeGame"); }

void RecordingUIManager::ShowPause() {
    Rec("UIManager.ShowPause");
    // Runs the real pause as well, unlike ResumeGame above, which is recorded and has no further
    // effect.
    UIManager::ShowPause();
}
void RecordingUIManager::ShowIntroZerada() { Rec("UIManager.ShowIntroZerada"); }
void RecordingUIManager::ShowMabelIntroZerada() { Rec("UIManager.ShowMabelIntroZerada"); }
// The enum is recorded as its number, so changing the order of PUP_TYPE changes the strings that
// tests must expect.
void RecordingUIManager::ShowPupHint(PUP_TYPE t) { Rec("UIManager.ShowPupHint(" + std::to_string(static_cast<int>(t)) + ")"); }
void RecordingUIManager::DeactivateJetpackBar() { Rec("UIManager.DeactivateJetpackBar"); }
void RecordingUIManager::ShowSaveIndicator() { Rec("UIManager.ShowSaveIndicator"); }
void RecordingUIManager::ShowDvdsCollected() { Rec("UIManager.ShowDvdsCollected"); }
void RecordingUIManager::ShowDialog(int index) { Rec("UIManager.ShowDialog(" + std::to_string(index) + ")"); }
void RecordingUIManager::HideDialog() { Rec("UIManager.HideDialog"); }
void RecordingUIManager::ShowGloomLogo() { Rec("UIManager.ShowGloomLogo"); }
void RecordingUIManager::ShowMabelsLogo() { Rec("UIManager.ShowMabelsLogo"); }
void RecordingUIManager::ActivateWhiteCourtain() { Rec("UIManager.ActivateWhiteCourtain"); }
void RecordingUIManager::ShowEndgameZerada() { Rec("UIManager.ShowEndgameZerada"); }
void RecordingUIManager::ShowMabelEndZerada() { Rec("UIManager.ShowMabelEndZerada"); }
void RecordingUIManager::ShowWarpToEntrance(std::function<void()> onDone) {
    Rec("UIManager.ShowWarpToEntrance");
    // The callback is kept, not called, so the warp stays unfinished until a test invokes it. A
    // second call replaces the first callback.
    lastWarpCallback = std::move(onDone);
}

void RecordingLocalization::ResetLanguage() { Rec("LocalizationManager.ResetLanguage"); }

// The object's name is part of the entry, which lets a test tell several pools apart.
void RecordingPoolSystem::ResetPool() { Rec("PoolSystem.ResetPool(" + gameObject()->name() + ")"); }

// ---- World registry --------------------------------------------------------------------------

void RecordingInteractions::SetLevelEntities(const LevelEntities&) { Rec("InteractionsManager.levelEntities"); }
void RecordingInteractions::ResetPseudoSave() { Rec("InteractionsManager.ResetPseudoSave"); }
void RecordingInteractions::ProcessLoadedSaveData(const SaveData* d) {
    // Both a null pointer and a save without a level are written as "none"; the checks run in this
    // order so that neither is dereferenced.
    Rec(std::string("InteractionsManager.ProcessLoadedSaveData(") + (d && d->currLevel ? *d->currLevel : std::string("none")) +
        ")");
}
void RecordingInteractions::PseudoLoad() { Rec("InteractionsManager.PseudoLoad"); }
void RecordingInteractions::SetPlayerStartingPosition(int s) {
    Rec("InteractionsManager.SetPlayerStartingPosition(" + std::to_string(s) + ")");
}
void RecordingInteractions::SaveGame() { Rec("InteractionsManager.SaveGame"); }
void RecordingInteractions::PseudoSaveAutoSave(int32_t id) { Rec("InteractionsManager.PseudoSaveAutoSave(" + std::to_string(id) + ")"); }
void RecordingInteractions::PseudoSaveSolidTile(int32_t id) {
    Rec("InteractionsManager.PseudoSaveSolidTile(" + std::to_string(id) + ")");
}
void RecordingInteractions::PseudoSaveJumpBubble(int32_t id) {
    Rec("InteractionsManager.PseudoSaveJumpBubble(" + std::to_string(id) + ")");
}
// The three door methods record the id and the name of the object passed in: id 4 with object
// "Lever" gives "InteractionsManager.OpenLockedDoor(4,Lever)". No door is opened.
void RecordingInteractions::OpenLockedDoor(int id, engine::GameObject& s) {
    Rec("InteractionsManager.OpenLockedDoor(" + std::to_string(id) + "," + s.name() + ")");
}
void RecordingInteractions::OpenSequentialDoor(int id, engine::GameObject& s) {
    Rec("InteractionsManager.OpenSequentialDoor(" + std::to_string(id) + "," + s.name() + ")");
}
void RecordingInteractions::OpenTimedDoor(int id, engine::GameObject& s) {
    Rec("InteractionsManager.OpenTimedDoor(" + std::to_string(id) + "," + s.name() + ")");
}
// Only x and y go into the entry; a difference in z can't be seen by a test.
void RecordingInteractions::ActivateNearbyZombies(engine::Vec3 p, const std::string& clip) {
    Rec("InteractionsManager.ActivateNearbyZombies(" + F(p.x) + "," + F(p.y) + "," + clip + ")");
}
void RecordingInteractions::SetAutofireballState(bool a, const std::string& clip) {
    Rec("InteractionsManager.SetAutofireballState(" + B(a) + "," + clip + ")");
}
void RecordingInteractions::ActivateFireTiles(int32_t id) { Rec("InteractionsManager.ActivateFireTiles(" + std::to_string(id) + ")"); }
void RecordingInteractions::WipeZombies() { Rec("InteractionsManager.WipeZombies"); }
void RecordingInteractions::ResetZombies() { Rec("InteractionsManager.ResetZombies"); }
void RecordingInteractions::ResetZombiesPosition() { Rec("InteractionsManager.ResetZombiesPosition"); }
void RecordingInteractions::SaveCommitedObjs(bool cp) { Rec("InteractionsManager.SaveCommitedObjs(" + B(cp) + ")"); }

void RecordingPlatformManager::SaveLeaderboardScore(float t) { Rec("PlatformManager.SaveLeaderboardScore(" + F(t) + ")"); }

// ---- Saves and vibration ------------------------------------------------------------------------

void MemorySaveLoadHandler::Save(const SaveData* data, std::function<void()> onDone) {
    Rec(std::string("SaveLoad.Save(") + (data && data->currLevel ? *data->currLevel : std::string("none")) + ")");
    stored = data ? std::make_shared<SaveData>(*data) : nullptr;
    if (onDone) onDone();
}
// Answers before it returns, with null when nothing is stored. The pointer still belongs to this
// handler, and a later Save can end its life, so receivers copy what they want to keep.
void MemorySaveLoadHandler::Load(std::function<void(const SaveData*)> onLoaded) {
    Rec("SaveLoad.Load");
    if (onLoaded) onLoaded(stored.get());
}

// Keep this object alive for as long as the test needs memory saves: the hook is set here and
// reset in the destructor. Each call of the hook makes a separate handler.
MemorySaves::MemorySaves() {
    PlatformManager::createSaveLoad = [] { return std::make_unique<MemorySaveLoadHandler>(); };
}
// Sets the hook to null and not to its earlier value, so two of these objects must not overlap:
// the first to go would switch off the other.
MemorySaves::~MemorySaves() { PlatformManager::createSaveLoad = nullptr; }
MemorySaveLoadHandler* MemorySaves::Handler() {
    // Gives null when the current handler is of another type, for example one made before the hook
    // was set.
    return dynamic_cast<MemorySaveLoadHandler*>(PlatformManager::SaveLoadHandler());
}

void RecordingVibration::Vibrate(uint32_t ms) { Rec("Vibration.Vibrate(" + std::to_string(ms) + ")"); }
void RecordingVibration::Haptic(engine::HapticType t) { Rec("Vibration.Haptic(" + std::to_string(static_cast<int>(t)) + ")"); }
void RecordingVibration::Stop() { Rec("Vibration.StopVibration"); }

// ---- Installation -------------------------------------------------------------------------------

namespace {
// Refers to the latest host through a handle and not a raw pointer, since the object can be
// destroyed while this static lives on; the lookups below check Get() for null.
engine::Handle<engine::GameObject>& Host() {
    static engine::Handle<engine::GameObject> h;
    return h;
}
}  // namespace

// kinds is a set of bits: kSoundDouble | kUiDouble adds those two components and leaves the others
// out. The host is kept across scene loads. A second call creates another host and points the
// lookups at it, without destroying the first.
engine::GameObject* InstallDoubles(unsigned kinds) {
    engine::GameObject* go = engine::GameObject::Create("TestDoubles");
    engine::DontDestroyOnLoad(go);
    if (kinds & kSoundDouble) go->AddComponent<RecordingSoundManager>();
    if (kinds & kUiDouble) go->AddComponent<RecordingUIManager>();
    if (kinds & kLocalizationDouble) go->AddComponent<RecordingLocalization>();
    if (kinds & kInteractionsDouble) go->AddComponent<RecordingInteractions>();
    Host() = go;
    return go;
}

// Null means either that the host is gone or that this kind wasn't asked for in InstallDoubles.
RecordingSoundManager* SoundDouble() {
    engine::GameObject* go = Host().Get();
    return go ? go->GetComponent<RecordingSoundManager>() : nullptr;
}
RecordingUIManager* UiDouble() {
    engine::GameObject* go = Host().Get();
    return go ? go->GetComponent<RecordingUIManager>() : nullptr;
}
