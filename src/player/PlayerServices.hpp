#pragma once
// The managers above the player that its contacts, death and respawn call,
// by their own names: the world-state registry (InteractionsManager), the
// in-game UI (UIManager) beyond what the game frame already reaches, the
// music and looping effects of the sound manager, and the platform's
// leaderboard. Each real manager implements its interface and registers
// with PlayerServices when it comes up (and unregisters when it goes);
// until then a recording stand-in answers and appends every call to the
// game frame's shared call list (StandIns::Calls()), so tests see them.

#include <functional>
#include <string>

#include "engine/math/Vector.hpp"
#include "player/PlayerTypes.hpp"

namespace engine {
class GameObject;
}

/// InteractionsManager as the player calls it.
struct IPlayerWorld {
    virtual ~IPlayerWorld() = default;
    virtual void OpenLockedDoor(int doorId, engine::GameObject& doorSwitch) = 0;
    virtual void OpenSequentialDoor(int doorId, engine::GameObject& doorSeqSwitch) = 0;
    virtual void OpenTimedDoor(int doorId, engine::GameObject& doorSwitch) = 0;
    /// `awakeFireballClip` empty: no clip.
    virtual void ActivateNearbyZombies(engine::Vec3 playerPos, const std::string& awakeFireballClip) = 0;
    virtual void SetAutofireballState(bool active, const std::string& awakeClip) = 0;
    virtual void ActivateFireTiles(int id) = 0;
    virtual void WipeZombies() = 0;
    virtual void PseudoSaveJumpBubble(int jumpId) = 0;
    virtual void PseudoSaveAutoSave(int uid) = 0;
    virtual void PseudoSaveSolidTile(int uid) = 0;
    virtual void SaveGame() = 0;
    /// The commit; `checkpoint` also commits dead zombies.
    virtual void SaveCommitedObjs(bool checkpoint) = 0;
    virtual void ResetZombiesPosition() = 0;
    virtual void ResetZombies() = 0;
};

/// UIManager calls of the player.
struct IPlayerUi {
    virtual ~IPlayerUi() = default;
    /// Shows the hint of a power-up (and locks the player's input until it ends).
    virtual void ShowPupHint(PUP_TYPE type) = 0;
    virtual void UpdateJetpackBar(float jetpackTimer) = 0;
    virtual void ActivateJetpackBar() = 0;
    virtual void DeactivateJetpackBar() = 0;
    virtual void ShowSaveIndicator() = 0;
    virtual void ShowGloomLogo() = 0;
    virtual void ShowMabelsLogo() = 0;
    virtual void ActivateWhiteCourtain() = 0;
    virtual void ShowEndgameZerada() = 0;
    virtual void ShowMabelEndZerada() = 0;
    /// Shows the warp text; `onDone` runs when it has faded.
    virtual void ShowWarpToEntrance(std::function<void()> onDone) = 0;
};

/// SoundManager calls beyond the one-shots (those go through GameServices::Sound()).
struct IPlayerAudio {
    virtual ~IPlayerAudio() = default;
    /// `nextTrack` empty: no next theme.
    virtual void FadeOutMusicTheme(const std::string& nextTrack) = 0;
    virtual void FadeInMusicVolume(float volume, float duration, float delay) = 0;
    /// Starts a looping effect (a pooled effect source); answers its id, 0
    /// when none could be had.
    virtual int PlayLoop(const std::string& clip, float volume) = 0;
    /// Stops and returns a looping effect; an id of 0 or a stopped one is ignored.
    virtual void StopLoop(int id) = 0;
};

/// PlatformManager calls of the player.
struct IPlayerPlatform {
    virtual ~IPlayerPlatform() = default;
    /// Sends the best time (seconds) to the leaderboard.
    virtual void SaveLeaderboardScore(float playTime) = 0;
};

struct PlayerServices {
    static IPlayerWorld& World();
    static IPlayerUi& UI();
    static IPlayerAudio& Audio();
    static IPlayerPlatform& Platform();

    /// nullptr puts the stand-in back.
    static void SetWorld(IPlayerWorld* w);
    static void SetUI(IPlayerUi* u);
    static void SetAudio(IPlayerAudio* a);
    static void SetPlatform(IPlayerPlatform* p);
    static void ResetToStandIns();
};
