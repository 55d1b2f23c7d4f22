/*
 * Checks the path of one-shot effects: a player lists and loads sound files, the sound manager
 * keeps the ids by clip name, and a later play looks the id up and passes on a volume. The same
 * path is run with a recording player, with the Android plugin wrapper over a fake bridge, and
 * with the desktop player on the engine's voices. A player must be set on AudioCenter before the
 * manager loads its files, since the ids in the dictionary come from that player.
 */
#include <gtest/gtest.h>

#include "AudioFixture.hpp"
#include "engine/audio/AudioFormat.hpp"
#include "engine/log/Log.hpp"
#include "engine/object/GameObject.hpp"

namespace {

using AudioCenterTest = AudioFixture;

// The ids follow the fixture's file order: ping.wav is loaded first and gets 1, jump.wav gets 2.
// The fixture writes no jump clip to disk, so the play can only be found through the dictionary.
TEST_F(AudioCenterTest, OneShotsPlayByIdAtTheEffectVolumeTimesTheirScale) {
    ASSERT_EQ(oneShots->loaded, (std::vector<std::string>{"ping.wav", "jump.wav"}));
    ASSERT_EQ(sm->androidClipsDictionary.at("ping"), 1);
    ASSERT_EQ(sm->androidClipsDictionary.at("jump"), 2);
    struct Case {
        float sfx, scale, heard;
    };
    // The heard volume is the product: 0.25 x 2 gives 0.5, so a scale above 1 is passed on. In the
    // last row the product is 0 and the play call is still expected.
    const Case cases[] = {{0.5f, 1.f, 0.5f}, {1.f, 0.3f, 0.3f}, {0.25f, 2.f, 0.5f}, {0.f, 1.f, 0.f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.sfx) + " x " + std::to_string(c.scale));
        // Emptied for each case so that plays[0] belongs to this one.
        oneShots->plays.clear();
        sm->SetSFXVolume(c.sfx);
        sm->PlayAndDestroy("Sounds/SFX/jump", c.scale);
        ASSERT_EQ(oneShots->plays.size(), 1u);
        EXPECT_EQ(oneShots->plays[0].id, 2) << "by the clip's name, whatever its folder";
        EXPECT_FLOAT_EQ(oneShots->plays[0].volume, c.heard);
    }
}

TEST_F(AudioCenterTest, AClipWithoutASoundFileMakesNoPlayCallAndWarnsOnce) {
    engine::LogCapture log(true);
    // Three requests for the same unknown name must give one warning, not three.
    for (int i = 0; i < 3; ++i) sm->PlayAndDestroy("Sounds/SFX/nosuch");
    EXPECT_TRUE(oneShots->plays.empty()) << "no call with an id the player never gave";
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "nosuch"), 1) << log.Dump();
}

TEST(AudioCenterLoading, TwoFilesOfOneNameKeepTheFirstAndRefusedFilesGetNoId) {
    engine::Runtime rt{engine::RuntimeConfig{0.02}};
    engine::LogCapture log(true);
    auto* app = engine::GameObject::Create("Application");
    auto* center = app->AddComponent<AudioCenter>();
    auto player = std::make_unique<RecordingOneShots>();
    // The raw pointer is taken before the move, because the center owns the player afterwards
    // while the test still reads its record.
    RecordingOneShots* rec = player.get();
    rec->files = {"door.wav", "door.ogg", "broken.wav", "zap.wav"};
    rec->refuse = {"broken.wav"};
    center->SetPlayer(std::move(player));
    auto* sm = app->AddComponent<SoundManager>();
    // Called directly because no frame is run here; in the fixture the manager's first frame does
    // the loading.
    sm->LoadAndroidSoundFiles();
    // door.ogg is dropped before loadSound is called, since its name without the extension is
    // already taken by door.wav. broken.wav is passed to the player and refused with 0, but it
    // still uses up a place in the record, so zap gets 3 and not 2.
    EXPECT_EQ(rec->loaded, (std::vector<std::string>{"door.wav", "broken.wav", "zap.wav"}));
    EXPECT_EQ(sm->androidClipsDictionary.size(), 2u);
    EXPECT_EQ(sm->androidClipsDictionary.at("door"), 1);
    EXPECT_EQ(sm->androidClipsDictionary.count("broken"), 0u);
    EXPECT_EQ(sm->androidClipsDictionary.at("zap"), 3);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "door.ogg"), 1) << log.Dump();
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "broken.wav"), 1) << log.Dump();
}

TEST(AudioCenterLoading, ASecondAudioCenterDestroysItself) {
    engine::Runtime rt{engine::RuntimeConfig{0.02}};
    auto* first = engine::GameObject::Create("A")->AddComponent<AudioCenter>();
    auto* second = engine::GameObject::Create("B")->AddComponent<AudioCenter>();
    // The frame gives the removal time to take effect. Only the component goes: the next lookup
    // goes through the object B, which must still be there.
    rt.RunFrame();
    EXPECT_EQ(AudioCenter::instance(), first);
    EXPECT_EQ(engine::GameObject::Find("B")->GetComponent<AudioCenter>(), nullptr);
    (void)second;
}

/// The Android platform layer's bridge as the plugin wrapper sees it.
class FakeBridge : public AndroidPluginBridge {
public:
    std::vector<std::string> assets;
    std::vector<std::string> calls;
    // Stays -1 until Construct is called, so a wrapper that skipped the call would show.
    int constructedWith = -1;
    // Starts at 10 so that an id passed through from the bridge cannot be mistaken for a count
    // from 1 or for the 0 of a failed load.
    int nextId = 10;
    bool Construct(int maxStreams) override {
        constructedWith = maxStreams;
        return true;
    }
    int LoadSound(const std::string& path) override {
        calls.push_back("loadSound(" + path + ")");
        return nextId++;
    }
    void PlaySound(int id, float volume) override {
        calls.push_back("playSound(" + std::to_string(id) + "," + std::to_string(volume) + ")");
    }
    std::vector<std::string> ListStreamingAssets() override { return assets; }
};

TEST(AndroidSoundPlugin, ListsOnlyTheSoundFolderAudioFilesAndLoadsThemUnderResources) {
    auto bridge = std::make_unique<FakeBridge>();
    FakeBridge* b = bridge.get();
    // Only files directly in Sounds/ with a wav, ogg or mp3 ending are to be listed. The text
    // file, the copy in the old subfolder, the music file, the bare folder entry and the json file
    // each test one way to be left out.
    b->assets = {"Sounds/jump.wav",    "Sounds/door.ogg", "Sounds/readme.txt", "Sounds/old/jump.wav",
                 "Music/menuloop.ogg", "Sounds/",         "Sounds/dash.mp3",   "localization.json"};
    AndroidSoundPlugin plugin(std::move(bridge));
    ASSERT_TRUE(plugin.ok());
    EXPECT_EQ(b->constructedWith, AndroidSoundPlugin::kMaxStreams);
    // The names come back without their folder and in the order of the assets; loadSound then puts
    // Resources/Sounds/ in front.
    EXPECT_EQ(plugin.ListSoundFiles(), (std::vector<std::string>{"jump.wav", "door.ogg", "dash.mp3"}));
    EXPECT_EQ(plugin.loadSound("door.ogg"), 10);
    plugin.playSound(10, 0.5f);
    // std::to_string prints six decimals, which is why 0.5 reads 0.500000 here.
    EXPECT_EQ(b->calls, (std::vector<std::string>{"loadSound(Resources/Sounds/door.ogg)", "playSound(10,0.500000)"}));
}

TEST(AndroidSoundPlugin, WithoutThePluginNothingIsCalledAndItSaysSoOnce) {
    class Missing : public FakeBridge {
        // Private here, yet still reached, because the wrapper calls it through the base class,
        // where access is checked.
        bool Construct(int) override { return false; }
    };
    engine::LogCapture log(true);
    auto bridge = std::make_unique<Missing>();
    FakeBridge* b = bridge.get();
    // A file is on offer, so an empty list below must come from the failed Construct and not from
    // an empty bridge.
    b->assets = {"Sounds/jump.wav"};
    AndroidSoundPlugin plugin(std::move(bridge));
    EXPECT_FALSE(plugin.ok());
    EXPECT_TRUE(plugin.ListSoundFiles().empty());
    EXPECT_EQ(plugin.loadSound("jump.wav"), 0);
    plugin.playSound(1, 1.f);
    EXPECT_TRUE(b->calls.empty());
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "native sound plugin"), 1);
}

// Desktop: the effect clips of the sound folder, played on the engine's
// one-shot voices at the volume asked for.
TEST_F(AudioCenterTest, TheDesktopPlayerPlaysTheSoundFolderClipsOnTheOneShotVoices) {
    // Used without the sound manager, so the volume passed to playSound is expected unchanged,
    // with no effect volume multiplied in.
    DesktopOneShotPlayer player;
    const auto files = player.ListSoundFiles();
    EXPECT_NE(std::find(files.begin(), files.end(), "ping.wav"), files.end());
    EXPECT_NE(std::find(files.begin(), files.end(), "hum.wav"), files.end());
    EXPECT_EQ(std::find(files.begin(), files.end(), "boss.wav"), files.end()) << "music is not a one-shot";
    const int id = player.loadSound("ping.wav");
    ASSERT_GT(id, 0);
    EXPECT_EQ(player.loadSound("nosuch.wav"), 0);
    player.playSound(id, 0.4f);
    player.playSound(99, 1.f);  // an id it never gave: nothing
    Run(0.3);
    const auto pings = Plays("ping");
    ASSERT_EQ(pings.size(), 1u);
    EXPECT_FLOAT_EQ(pings[0].volume, 0.4f);
    EXPECT_TRUE(pings[0].ended);
    // One record in the whole history shows that neither the refused load nor the unknown id 99
    // started a voice.
    EXPECT_EQ(audio.history().size(), 1u);
}

// The menu's sounds go through the one-shot path, which PauseAll leaves alone.
TEST_F(AudioCenterTest, PauseAllLeavesOneShotsAudible) {
    center->SetPlayer(std::make_unique<DesktopOneShotPlayer>());
    // The ids held so far were given by the recording player. They are cleared and loaded anew so
    // that ping maps to an id the desktop player knows.
    sm->androidClipsDictionary.clear();
    sm->LoadAndroidSoundFiles();
    sm->PlayMusicTheme("Sounds/Level/boss");
    Run(0.1);
    sm->PauseAll();
    sm->PlayAndDestroy("Sounds/SFX/ping");
    Run(0.3);
    ASSERT_EQ(Plays("ping").size(), 1u);
    EXPECT_TRUE(Plays("ping")[0].ended) << "played to its end while the game's audio was paused";
}

}  // namespace
