#pragma once
// The player's options over the settings store: volumes, vibration,
// vertical sync, thumb control and full screen, plus the bonus-mode flag.
// Every key the game keeps in the store is listed in GameSettings::Keys.

#include "engine/object/Event.hpp"

class GameSettings {
public:
    struct Keys {
        static constexpr const char* MusicVolume = "MusicVolume";
        static constexpr const char* SFXVolume = "SFXVolume";
        static constexpr const char* TouchVibration = "TouchVibration";
        static constexpr const char* Vsync = "Vsync";
        static constexpr const char* ThumbControl = "ThumbControl";
        static constexpr const char* Fullscreen = "Fullscreen";
        static constexpr const char* FirstRun = "FirstRun";
        static constexpr const char* BonusUnlocked = "BonusUnlocked";
        static constexpr const char* GameBeaten = "GameBeaten";
        static constexpr const char* BestTime = "BestTime";
        static constexpr const char* SentLeaderboard = "SentLeaderboard";
        static constexpr const char* GameLanguage = "GameLanguage";
        /// 1 when the player opted in to analytics (kept in a local file only).
        static constexpr const char* AnalyticsOptIn = "AnalyticsOptIn";
        static constexpr const char* GloomvaultSaveData = "GloomvaultSaveData";
    };
    /// Effective volume = internal level × this.
    static constexpr float kVolumeScale = 0.25f;

    static bool IsBonusUnlocked();
    static float MusicVolume();
    static float InternalMusicVolume();
    static void SetInternalMusicVolume(float v);
    static float SFXVolume();
    static float InternalSfxVolume();
    static void SetInternalSfxVolume(float v);
    static bool TouchVibration();
    static void SetTouchVibration(bool b);
    static int Vsync();
    static void SetVsync(int n);
    static bool ThumbControl();
    static void SetThumbControl(bool b);
    static bool Fullscreen();
    static void SetFullscreen(bool b);

    static void SetDefaults();
    static void Load();
    /// Applies the stored display options (full screen, vertical sync) to
    /// the window at start, not only when they change.
    static void ApplyStoredDisplayOptions();

    static inline bool _touchVibration = false;
    static inline engine::Event<float> OnMusicVolumeChange;
    static inline engine::Event<float> OnSFXVolumeChange;
    static inline engine::Event<bool> OnTouchVibrationChange;
};
