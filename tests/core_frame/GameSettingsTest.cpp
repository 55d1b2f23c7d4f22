/*
 * Checks that settings read, write and apply as their stored keys say. Values are put into the
 * Prefs store or passed through the setters, and then looked for in three places: the store, the
 * recorded sound manager calls and the engine's display state. The fixture resets the display and
 * gives an empty store, so each test starts from the defaults.
 */
#include "FrameFixture.hpp"
#include "engine/render/Display.hpp"
#include "core/frame/GameSettings.hpp"
#include "core/frame/Prefs.hpp"
#include "engine/store/SettingsStore.hpp"

namespace {

class GameSettingsTest : public FrameFixture {};

TEST_F(GameSettingsTest, DefaultsAndStoredIntegersReadAsTheKeysSay) {
    EXPECT_EQ(GameSettings::InternalMusicVolume(), 1.f);
    EXPECT_EQ(GameSettings::MusicVolume(), 0.25f);
    EXPECT_FALSE(GameSettings::TouchVibration());
    EXPECT_FALSE(GameSettings::ThumbControl());
    EXPECT_EQ(GameSettings::Vsync(), 0);
    // The two switches read the same integer differently: vibration is on only for exactly 1,
    // thumb control for anything above 0. So a stored 2 turns on thumb control alone, and -1
    // neither.
    struct Case {
        int stored;
        bool vibration;
        bool thumb;
    } cases[] = {{0, false, false}, {1, true, true}, {2, false, true}, {-1, false, false}};
    for (auto c : cases) {
        Prefs::Store().SetInt("TouchVibration", c.stored);
        Prefs::Store().SetInt("ThumbControl", c.stored);
        EXPECT_EQ(GameSettings::TouchVibration(), c.vibration) << c.stored;
        EXPECT_EQ(GameSettings::ThumbControl(), c.thumb) << c.stored;
    }
}

TEST_F(GameSettingsTest, SettersWriteReachTheSoundManagerAndRaiseEvents) {
    std::vector<float> music;
    int id = GameSettings::OnMusicVolumeChange.Add([&](float v) { music.push_back(v); });
    GameSettings::SetInternalMusicVolume(0.8f);
    // The event is static and the handler refers to the local vector, so it has to be removed
    // before the vector goes out of scope.
    GameSettings::OnMusicVolumeChange.Remove(id);
    // The store keeps the raw 0.8, while the event and the sound manager get 0.8 * 0.25 = 0.2. The
    // fallback of -1 shows up if the key was never written.
    EXPECT_EQ(Prefs::Store().GetFloat("MusicVolume", -1.f), 0.8f);
    ASSERT_EQ(music.size(), 1u);
    EXPECT_FLOAT_EQ(music[0], 0.2f);
    EXPECT_TRUE(StandIns::Called("SoundManager.SetMusicVolume(0.2,false)"));
    StandIns::Clear();
    GameSettings::Load();
    EXPECT_EQ(StandIns::Calls(), (std::vector<std::string>{"SoundManager.SetMusicVolume(0.2,false)",
                                                          "SoundManager.SetSFXVolume(0.25)"}))
        << "Load applies without events";
}

TEST_F(GameSettingsTest, VsyncStoresTheCountTheEngineReports) {
    GameSettings::SetVsync(3);
    EXPECT_EQ(Prefs::Store().GetInt("Vsync", -1), 1) << "clamped by the renderer";
    GameSettings::SetFullscreen(true);
    EXPECT_EQ(Prefs::Store().GetInt("Fullscreen", -1), 1);
    EXPECT_TRUE(GameSettings::Fullscreen());
}

TEST_F(GameSettingsTest, StoredDisplayOptionsAreAppliedAtStart) {
    // Written straight to the store, past the setters, so the display is still windowed with a
    // count of 0 until the stored options are applied.
    Prefs::Store().SetInt("Fullscreen", 1);
    Prefs::Store().SetInt("Vsync", 1);
    GameSettings::ApplyStoredDisplayOptions();
    EXPECT_TRUE(engine::Display::fullScreen());
    EXPECT_EQ(engine::Display::vSyncCount(), 1);
}

TEST_F(GameSettingsTest, ThumbControlInTheMenuWarnsAndSkipsTheInputSetup) {
    // No GameManager exists here, as in the menu. The choice must still be stored even though the
    // lookup only logs a warning.
    GameSettings::SetThumbControl(true);
    EXPECT_EQ(Prefs::Store().GetInt("ThumbControl", -1), 1);
    EXPECT_TRUE(LogHas("Could not find instance of singleton:GameManager"));
}

}  // namespace
