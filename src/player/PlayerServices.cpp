/*
 * Hands out the four services the player calls through pointers that can be swapped at run time.
 * Each pointer starts at a recording object and goes back to it when its setter gets null, so the
 * accessors can always dereference. The recorders write calls as text,
 * "Manager.Method(arguments)", and Rec appends them to one shared list, which keeps the order of
 * calls across all four services. Installed objects are not owned here: they must be taken out
 * again before they are destroyed.
 */
#include "player/PlayerServices.hpp"

#include <cstdio>

#include <memory>

#include "core/frame/StandIns.hpp"
#include "engine/object/GameObject.hpp"

namespace {

// %g gives up to six significant digits without trailing zeros, so 0.5f reads "0.5" and 2.0f reads
// "2". Text compared with the call list must use this form.
std::string F(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}
std::string B(bool v) { return v ? "true" : "false"; }
void Rec(std::string s) { StandIns::Calls().push_back(std::move(s)); }

struct RecordingWorld final : IPlayerWorld {
    void OpenLockedDoor(int id, engine::GameObject& s) override {
        Rec("InteractionsManager.OpenLockedDoor(" + std::to_string(id) + "," + s.name() + ")");
    }
    void OpenSequentialDoor(int id, engine::GameObject& s) override {
        Rec("InteractionsManager.OpenSequentialDoor(" + std::to_string(id) + "," + s.name() + ")");
    }
    void OpenTimedDoor(int id, engine::GameObject& s) override {
        Rec("InteractionsManager.OpenTimedDoor(" + std::to_string(id) + "," + s.name() + ")");
    }
    void ActivateNearbyZombies(engine::Vec3 p, const std::string& clip) override {
        // Only x and y are recorded. Position (1.5, 2, 0) with the clip "wake" gives
        // "(1.5,2,wake)"; an empty clip leaves the comma in place, "(1.5,2,)".
        Rec("InteractionsManager.ActivateNearbyZombies(" + F(p.x) + "," + F(p.y) + "," + clip + ")");
    }
    void SetAutofireballState(bool a, const std::string& clip) override {
        Rec("InteractionsManager.SetAutofireballState(" + B(a) + "," + clip + ")");
    }
    void ActivateFireTiles(int id) override { Rec("InteractionsManager.ActivateFireTiles(" + std::to_string(id) + ")"); }
    void WipeZombies() override { Rec("InteractionsManager.WipeZombies"); }
    void PseudoSaveJumpBubble(int id) override {
        Rec("InteractionsManager.PseudoSaveJumpBubble(" + std::to_string(id) + ")");
    }
    void PseudoSaveAutoSave(int id) override { Rec("InteractionsManager.PseudoSaveAutoSave(" + std::to_string(id) + ")"); }
    void PseudoSaveSolidTile(int id) override {
        Rec("InteractionsManager.PseudoSaveSolidTile(" + std::to_string(id) + ")");
    }
    void SaveGame() override { Rec("InteractionsManager.SaveGame"); }
    void SaveCommitedObjs(bool cp) override { Rec("InteractionsManager.SaveCommitedObjs(" + B(cp) + ")"); }
    void ResetZombiesPosition() override { Rec("InteractionsManager.ResetZombiesPosition"); }
    void ResetZombies() override { Rec("InteractionsManager.ResetZombies"); }
};

struct RecordingUi final : IPlayerUi {
    // The kind is written as its number, so JetPack appears as 1.
    void ShowPupHint(PUP_TYPE t) override { Rec("UIManager.ShowPupHint(" + std::to_string(static_cast<int>(t)) + ")"); }
    void UpdateJetpackBar(float) override {}  // every step while owned: too many to record
    void ActivateJetpackBar() override {}
    void DeactivateJetpackBar() override { Rec("UIManager.DeactivateJetpackBar"); }
    void ShowSaveIndicator() override { Rec("UIManager.ShowSaveIndicator"); }
    void ShowGloomLogo() override { Rec("UIManager.ShowGloomLogo"); }
    void ShowMabelsLogo() override { Rec("UIManager.ShowMabelsLogo"); }
    void ActivateWhiteCourtain() override { Rec("UIManager.ActivateWhiteCourtain"); }
    void ShowEndgameZerada() override { Rec("UIManager.ShowEndgameZerada"); }
    void ShowMabelEndZerada() override { Rec("UIManager.ShowMabelEndZerada"); }
    void ShowWarpToEntrance(std::function<void()> onDone) override {
        Rec("UIManager.ShowWarpToEntrance");
        // The callback is kept, not run: nothing that waits for the warp text goes on until
        // someone calls lastWarpCallback. A second warp replaces the first callback.
        lastWarpCallback = std::move(onDone);
    }
    std::function<void()> lastWarpCallback;
};

struct RecordingAudio final : IPlayerAudio {
    int next = 0;
    void FadeOutMusicTheme(const std::string& t) override { Rec("SoundManager.FadeOutMusicTheme(" + t + ")"); }
    void FadeInMusicVolume(float v, float d, float delay) override {
        Rec("SoundManager.FadeInMusicVolume(" + F(v) + "," + F(d) + "," + F(delay) + ")");
    }
    int PlayLoop(const std::string& clip, float v) override {
        Rec("SoundManager.PlayLoop(" + clip + "," + F(v) + ")");
        // Counting up before returning makes the first id 1, since 0 means that no loop was
        // started.
        return ++next;
    }
    void StopLoop(int id) override {
        // Stopping id 0 leaves no entry, so callers may stop without checking. The id is not part
        // of the text, and an id stopped twice is recorded twice.
        if (id) Rec("SoundManager.StopLoop");
    }
};

struct RecordingPlatform final : IPlayerPlatform {
    void SaveLeaderboardScore(float t) override { Rec("PlatformManager.SaveLeaderboardScore(" + F(t) + ")"); }
};

// These objects live as long as the program, so the pointers below can fall back to them at any
// time.
RecordingWorld gWorld;
RecordingUi gUi;
RecordingAudio gAudio;
RecordingPlatform gPlatform;
IPlayerWorld* sWorld = &gWorld;
IPlayerUi* sUi = &gUi;
IPlayerAudio* sAudio = &gAudio;
IPlayerPlatform* sPlatform = &gPlatform;

}  // namespace

// Fetch the service for each use: a reference kept across a setter call still leads to the former
// object.
IPlayerWorld& PlayerServices::World() { return *sWorld; }
IPlayerUi& PlayerServices::UI() { return *sUi; }
IPlayerAudio& PlayerServices::Audio() { return *sAudio; }
IPlayerPlatform& PlayerServices::Platform() { return *sPlatform; }
void PlayerServices::SetWorld(IPlayerWorld* w) { sWorld = w ? w : &gWorld; }
void PlayerServices::SetUI(IPlayerUi* u) { sUi = u ? u : &gUi; }
void PlayerServices::SetAudio(IPlayerAudio* a) { sAudio = a ? a : &gAudio; }
void PlayerServices::SetPlatform(IPlayerPlatform* p) { sPlatform = p ? p : &gPlatform; }
// Also drops the stored warp callback and whatever it captured, which the setters do not do with
// null. The call list and the loop id counter are left alone, so recorded entries stay and ids go
// on from the last one.
void PlayerServices::ResetToStandIns() {
    sWorld = &gWorld;
    sUi = &gUi;
    sAudio = &gAudio;
    sPlatform = &gPlatform;
    gUi.lastWarpCallback = nullptr;
}
