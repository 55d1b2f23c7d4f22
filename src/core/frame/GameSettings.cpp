/*
 * Reads and writes the player's options in the settings store and passes changes on to the running
 * sound, display and player objects. Getters other than the full-screen one read the store on each
 * call, so there is no cached copy to keep in step. Volumes are stored as internal levels and
 * multiplied by kVolumeScale on the way to the sound manager and the listeners.
 */
#include "core/frame/GameSettings.hpp"

#include "core/frame/GameManager.hpp"
#include "audio/SoundManager.hpp"
#include "player/PlayerController.hpp"
#include "engine/render/Display.hpp"
#include "core/frame/Prefs.hpp"
#include "engine/store/SettingsStore.hpp"

namespace {
engine::SettingsStore& S() { return Prefs::Store(); }
}

bool GameSettings::IsBonusUnlocked() { return S().GetInt(Keys::BonusUnlocked, 0) == 1; }

float GameSettings::MusicVolume() { return InternalMusicVolume() * kVolumeScale; }
float GameSettings::InternalMusicVolume() { return S().GetFloat(Keys::MusicVolume, 1.f); }
// The new level is stored before the event goes out, so a listener that calls MusicVolume() gets
// the same value it was sent. For v = 0.5 the store holds 0.5, while the sound manager and the
// listeners receive 0.125.
void GameSettings::SetInternalMusicVolume(float v) {
    S().SetFloat(Keys::MusicVolume, v);
    if (SoundManager* sm = SoundManager::Existing()) sm->SetMusicVolume(v * kVolumeScale, false);
    S().Flush();
    OnMusicVolumeChange.Raise(v * kVolumeScale);
}

float GameSettings::SFXVolume() { return InternalSfxVolume() * kVolumeScale; }
float GameSettings::InternalSfxVolume() { return S().GetFloat(Keys::SFXVolume, 1.f); }
void GameSettings::SetInternalSfxVolume(float v) {
    S().SetFloat(Keys::SFXVolume, v);
    if (SoundManager* sm = SoundManager::Existing()) sm->SetSFXVolume(v * kVolumeScale);
    S().Flush();
    OnSFXVolumeChange.Raise(v * kVolumeScale);
}

bool GameSettings::TouchVibration() { return S().GetInt(Keys::TouchVibration, 0) == 1; }
void GameSettings::SetTouchVibration(bool b) {
    _touchVibration = b;
    S().SetInt(Keys::TouchVibration, b ? 1 : 0);
    OnTouchVibrationChange.Raise(b);
}

int GameSettings::Vsync() { return S().GetInt(Keys::Vsync, 0); }
void GameSettings::SetVsync(int n) {
    engine::Display::SetVSyncCount(n);
    // Stores the count the display reports after the change, not the one asked for, so the option
    // shows what is in effect.
    int reported = engine::Display::vSyncCount();
    S().SetInt(Keys::Vsync, reported);
}

bool GameSettings::ThumbControl() { return S().GetInt(Keys::ThumbControl, 0) > 0; }
void GameSettings::SetThumbControl(bool b) {
    S().SetInt(Keys::ThumbControl, b ? 1 : 0);
    // A running game changes its touch layout at once; in the main menu the
    // lookup warns and nothing else happens.
    if (GameManager::instance())
        if (PlayerController* p = PlayerController::Live()) p->UpdatePlayerInputSetup();
}

bool GameSettings::Fullscreen() { return engine::Display::fullScreen(); }
void GameSettings::SetFullscreen(bool b) {
    engine::Display::SetFullScreen(b);
    S().SetInt(Keys::Fullscreen, b ? 1 : 0);
}

// Goes through the setters, so the volume and vibration listeners hear of the reset. Thumb
// control, full screen and the bonus flag keep their values.
void GameSettings::SetDefaults() {
    SetInternalMusicVolume(1.f);
    SetInternalSfxVolume(1.f);
    SetTouchVibration(false);
    SetVsync(0);
}

// Pushes the stored volumes to an existing sound manager without writing the store or raising the
// change events.
void GameSettings::Load() {
    if (SoundManager* sm = SoundManager::Existing()) {
        sm->SetMusicVolume(InternalMusicVolume() * kVolumeScale, false);
        sm->SetSFXVolume(InternalSfxVolume() * kVolumeScale);
    }
}

void GameSettings::ApplyStoredDisplayOptions() {
    // Without a stored choice the window keeps the mode it has. Vertical sync has no such test: a
    // missing key applies 0.
    if (S().Has(Keys::Fullscreen)) engine::Display::SetFullScreen(S().GetInt(Keys::Fullscreen, 0) == 1);
    engine::Display::SetVSyncCount(Vsync());
}
