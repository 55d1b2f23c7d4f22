/*
 * Runs the whole game from its command line: options are parsed and checked against one another,
 * then one call sets up, plays and takes down a run. Modes that check or paint content, verify a
 * run log or play routes branch off first. A normal run opens the log and the settings store,
 * loads layers and art, and builds the runtime with its systems in an inner block, so that these
 * are gone before the store closes. A hook after each frame keeps the run's books and decides when
 * to quit, and a shared status carries the result out.
 */
#include "game/GameApp.hpp"

#include "game/ContentCheck.hpp"

#include <algorithm>
#include <csignal>
#include <signal.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "audio/SoundManager.hpp"
#include "core/frame/ApplicationManager.hpp"
#include "core/frame/GameManager.hpp"
#include "platform/PlatformManager.hpp"
#include "player/PlayerController.hpp"
#include "world/InteractionsManager.hpp"
#include "world/saveload/SaveLoad.hpp"
#include "core/frame/LevelManager.hpp"
#include "engine/object/Connection.hpp"
#include "core/frame/Prefs.hpp"
#include "core/utils/PlatformUtils.hpp"
#include "core/frame/GameSettings.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/input/InputRuntime.hpp"
#include "engine/input/InputScript.hpp"
#include "player/input/InputSettings.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/input/TouchControls.hpp"
#include "engine/render/sdl/SdlSpriteDrawer.hpp"
#include "engine/log/Log.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/routine/RoutineScheduler.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/scene/LayerTable.hpp"
#include "engine/scene/Resources.hpp"
#include "engine/scene/SceneManager.hpp"
#include "engine/scene/level/CheckMap.hpp"
#include "engine/scene/level/TiledLevel.hpp"
#include "engine/store/DataDirectory.hpp"
#include "game/Monkey.hpp"
#include "engine/render/ArtLibrary.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/RenderWorld.hpp"
#include "engine/render/sdl/SdlFrontEnd.hpp"
#include "engine/store/SettingsStore.hpp"
#include "game/DesktopShell.hpp"
#include "ui/menu/MainMenuUiManager.hpp"
#include "ui/menu/OptionsScreen.hpp"
#include "ui/menu/CreditsScript.hpp"
#include "engine/ui/UiSystem.hpp"
#include "engine/ui/sdl/UiSdlRenderer.hpp"
#include "localization/LocalizationLanguage.hpp"
#include "player/PlayerTrace.hpp"
#include "game/RoutePlayer.hpp"
#include "game/RunVerifier.hpp"
#include "leaderboard/Assists.hpp"
#include "leaderboard/RunRecorder.hpp"
#include "leaderboard/RunReplay.hpp"
#include "leaderboard/Splits.hpp"
#include "engine/render/sdl/TextRenderer.hpp"
#include "leaderboard/ServerClient.hpp"

#include <SDL.h>

namespace {

// The input components read the player's options through this.
struct GameInputSettings : InputSettingsSource {
    bool TouchVibration() const override { return GameSettings::TouchVibration(); }
    bool ThumbControl() const override { return GameSettings::ThumbControl(); }
    // The authored window holds until the player has stored a choice of their own. HasStore is
    // tested first so that Prefs::Store() is not called while no store is set.
    float DoubleTapWindow(float authored) const override {
        if (!Prefs::HasStore() || !Prefs::Store().Has(leaderboard::AssistKeys::DoubleTapWindow)) return authored;
        return leaderboard::CurrentAssists().doubleTapWindow;
    }
    float JetpackGrace() const override { return leaderboard::CurrentAssists().jetpackGrace; }
    bool JetpackToggle() const override { return leaderboard::CurrentAssists().jetpackToggle; }
};

// SIGTERM or SIGINT (a session ending, Ctrl+C): the game quits as when the
// player quits, with the quit save written and the store flushed.
/// The on-screen touch buttons over everything else: each shown button's art
/// kept square in the middle of its rectangle (a button the screen's shape
/// made narrow or wide keeps round art), fainter while no finger holds it.
void DrawTouchButtons(engine::SdlSpriteDrawer& sprites, const engine::TouchControls& touch) {
    for (const auto& b : touch.Buttons()) {
        if (!b->visible || b->sprite.empty()) continue;
        const engine::Sprite* art = engine::Sprite::Find(b->sprite);
        if (!art) continue;
        const engine::Rect r = b->ScreenRect(touch.ScreenSize());
        // The shorter side sets the square and the rest is split evenly: a rectangle of 120 by 80
        // at x 10 gives side 80, moved right by 20 to x 30 and not moved down.
        const float side = std::min(r.width, r.height);
        const engine::Rect square{r.x + (r.width - side) * 0.5f, r.y + (r.height - side) * 0.5f, side, side};
        sprites.DrawSprite(*art, square, engine::Color{1.f, 1.f, 1.f, b->IsHeld() ? 0.95f : 0.6f});
    }
}

// Written by the signal handler and read by the frame hook in RunGame. This type is one a handler
// may store to; zero means that no signal has come.
volatile std::sig_atomic_t gStopSignal = 0;
// Only stores the number. Logging or saving here could cut into the same work in the interrupted
// code, so that waits for the end of the frame.
void OnStopSignal(int signal) { gStopSignal = signal; }

/// Installs the stop handlers for the life of a run, then puts back what was there.
class StopSignals {
public:
    // The flag is cleared first, so a signal that ended an earlier run in this process does not
    // end this one. Each sigaction call also hands back the handler it replaces, which the
    // destructor needs.
    StopSignals() {
        gStopSignal = 0;
        struct sigaction sa {};
        sa.sa_handler = OnStopSignal;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGTERM, &sa, &_term);
        sigaction(SIGINT, &sa, &_int);
    }
    ~StopSignals() {
        sigaction(SIGTERM, &_term, nullptr);
        sigaction(SIGINT, &_int, nullptr);
    }

private:
    struct sigaction _term {}, _int {};
};
// Stops the recorder and writes what it took as script text. The stream is flushed before it is
// tested, because a full disk may only show when the buffer goes out; a file that could not be
// opened fails the same test.
bool WriteRecord(const std::string& file, engine::InputRecorder& recorder, std::ostream& err) {
    recorder.Stop();
    std::ofstream out(file, std::ios::binary);
    out << recorder.Script().ToText();
    if (out.flush()) return true;
    err << "gloomvault: --record: cannot write " << file << "\n";
    return false;
}

// Reads a whole decimal number and leaves out alone on failure. The end pointer must stand on the
// closing zero, so "12x" fails at the x; an empty text would pass that test and is refused by
// itself. strtol clamps a number that is too long, and the clamped value lies past the limit of
// one billion, which also keeps the cast to int exact.
bool ParseInt(const std::string& s, int& out) {
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || v < -1000000000L || v > 1000000000L) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

// Plain text that nothing ties to ParseGameOptions: an option added, renamed or given other limits
// there has to be changed here by hand.
std::string GameUsage() {
    return "usage: gloomvault [options]\n"
           "  --headless             run without window or sound (a virtual clock, 60 frames a second)\n"
           "  --level NAME           open a level scene directly (as the level would start by itself)\n"
           "  --spawner N            with --level: start at spawner N (default 1)\n"
           "  --save                 with --level: save the game as a normal run does (without it the\n"
           "                         stored game is left as it was)\n"
           "  --input-script FILE    play an input script (see src/engine/input/SCRIPT_FORMAT.md)\n"
           "  --frames N             stop after N frames\n"
           "  --dump-state           print the game state as JSON at exit\n"
           "  --data-dir DIR         where the settings store and the log file live\n"
           "  --content DIR          the content folder\n"
           "  --language NAME        interface language\n"
           "  --mobile-layout        use the phone layouts and input paths\n"
           "  --splash, --no-splash  show the splash before the main menu, or not (default: only in a\n"
           "                         window on the real clock)\n"
           "  --trace FILE           write one CSV row per player update\n"
           "  --screenshot FILE      with --frames N: write frame N as PNG and exit\n"
           "  --shot N FILE          write frame N as PNG and go on (repeatable; with --frames M of N or\n"
           "                         more; drawn as --screenshot draws: hidden window, virtual clock)\n"
           "  --window-size WxH      the window's size in pixels (default 1280x720)\n"
           "  --check-map FILE       load one Tiled map as the game would and print a summary\n"
           "  --check-content        load every map and scene of the content and check what joins them\n"
           "  --write-tileset FILE   paint a tileset's picture (its image) from the art definitions\n"
           "  --power-up N           give the player these power-up bits (as in the save: 1 dash, 2 gauntlets,\n"
           "                         4 jetpack, 8 armour, 16 endless jetpack; 31 all) whenever a level loads\n"
           "  --monkey SEED          with --headless --frames N: random play, checking the game each frame\n"
           "  --record FILE          write the run's input as an input script (replays it)\n"
"  --leaderboard-server URL  send new best times with their run logs to this leaderboard server\n"
           "                         (http://host:port; kept for later runs; \"none\" sends nowhere)\n"
           "  --verify-run FILE      play a run log again, headless, from a new game, and confirm its\n"
           "                         ending and time (status 0), or say why not (status 1)\n"
           "  --play-routes FOLDER   headless: start a new game in the main menu and play each level by its\n"
           "                         route (FOLDER/<level>.txt, made for a --level run) into the credits;\n"
           "                         report each level (status 1 when a route does not lead on); with\n"
           "                         --record FILE the run is written there\n"
           "  --bonus                with --play-routes: start the bonus mode (unlocked in --data-dir) instead\n";
}

// Takes the arguments in order after the program name, then checks combinations once all are
// known, so their order does not matter to those checks. A repeated option overwrites its earlier
// value, except --shot, which adds to a list.
engine::Result<GameOptions> ParseGameOptions(int argc, char** argv) {
    GameOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument and moves the loop's own i on to it, so the value is not read
        // again as an option.
        auto value = [&](std::string& dst) -> engine::Result<void> {
            if (i + 1 >= argc) return engine::Error{"", a + " needs a value"};
            dst = argv[++i];
            return {};
        };
        // Built on value, so it uses up an argument too. dst may already hold a number below min
        // when the error is returned; the caller then drops the whole set of options.
        auto intValue = [&](int& dst, int min) -> engine::Result<void> {
            std::string v;
            if (auto e = value(v); !e) return e;
            if (!ParseInt(v, dst) || dst < min)
                return engine::Error{a, "\"" + v + "\" is not a whole number of " + std::to_string(min) + " or more"};
            return {};
        };
        // Starts as success, so flags without a value need not touch it. Options with a value
        // leave their outcome here for the test at the end of the loop.
        engine::Result<void> e;
        if (a == "--headless")
            o.headless = true;
        else if (a == "--mobile-layout")
            o.mobileLayout = true;
        else if (a == "--splash")
            o.splash = true;
        else if (a == "--no-splash")
            o.splash = false;
        else if (a == "--dump-state")
            o.dumpState = true;
        else if (a == "--save")
            o.saveFromLevel = true;
        else if (a == "--data-dir")
            e = value(o.dataDir);
        else if (a == "--content")
            e = value(o.contentDir);
        else if (a == "--level")
            e = value(o.level);
        else if (a == "--spawner")
            e = intValue(o.spawner, 0);
        else if (a == "--input-script")
            e = value(o.inputScript);
        else if (a == "--frames")
            e = intValue(o.frames, 0);
        else if (a == "--language") {
            // Any letter case; stored as the enumeration name the game reads.
            if ((e = value(o.language))) {
                if (std::optional<Localization> l = LocalizationLanguage::ParseName(o.language))
                    o.language = LocalizationName(*l);
                else
                    e = engine::Error{
                        a, "\"" + o.language + "\" is not a language; use one of " + LocalizationLanguage::NameList()};
            }
        } else if (a == "--check-map")
            e = value(o.checkMap);
        else if (a == "--play-routes")
            e = value(o.playRoutes);
        else if (a == "--bonus")
            o.bonus = true;
        else if (a == "--check-content")
            o.checkContent = true;
        else if (a == "--write-tileset")
            e = value(o.writeTileset);
        else if (a == "--trace")
            e = value(o.traceFile);
        else if (a == "--screenshot")
            e = value(o.screenshot);
        else if (a == "--shot") {
            // Two arguments follow, the frame and the file. The && stops at the first that fails,
            // with its error left in e, and the pair joins the list only when both were read.
            int n = 0;
            std::string file;
            if ((e = intValue(n, 1)) && (e = value(file))) o.shots.emplace_back(n, file);
        }
        else if (a == "--window-size") {
            std::string size;
            if ((e = value(size))) {
                int w = 0, h = 0;
                char rest = 0;
                // The %c catches leftovers: "1280x720" fills two values and passes, "1280x720p"
                // fills three and is refused, as is "1280" with only one.
                if (std::sscanf(size.c_str(), "%dx%d%c", &w, &h, &rest) != 2 || w < 320 || h < 240 || w > 7680 ||
                    h > 4320)
                    e = engine::Error{
                        a, "\"" + size + "\" is not a window size; use WIDTHxHEIGHT from 320x240 to 7680x4320"};
                else
                    o.windowWidth = w, o.windowHeight = h;
            }
        } else if (a == "--monkey")
            e = intValue(o.monkey, 0);
        else if (a == "--record")
            e = value(o.record);
        else if (a == "--leaderboard-server")
            e = value(o.leaderboardServer);
        else if (a == "--verify-run")
            e = value(o.verifyRun);
        else if (a == "--power-up") {
            // The value is a sum of bits: 5 is dash (1) with jetpack (4), 31 is all five, and 32
            // would set a sixth. Zero is not the same as leaving the option out, as RunGame then
            // gives the player no bits at all.
            e = intValue(o.powerUp, 0);
            if (e && o.powerUp > 31)
                return engine::Error{
                    a, "\"" + std::to_string(o.powerUp) + "\" has bits past the five power-ups (31 is all)"};
        } else if (a == "--help" || a == "-h") {
            // Options before this one were already read, so an error among them is returned
            // instead of the usage.
            o.help = true;
            return o;  // the usage is all that is asked for: the rest is not read
        } else
            return engine::Error{"", "unknown option " + a};
        if (!e) return std::move(e).error();
    }
    if (!o.screenshot.empty() && o.frames < 1)
        return engine::Error{"", "--screenshot needs --frames N (N of 1 or more)"};
    // The frame has to be reached before the run stops: --shot 300 with --frames 200 is refused
    // here, not after the run, while --frames 300 is just enough.
    for (const auto& [n, file] : o.shots)
        if (o.frames < n)
            return engine::Error{"--shot", "frame " + std::to_string(n) + " needs --frames N of " + std::to_string(n) +
                                               " or more"};
    if (o.bonus && o.playRoutes.empty()) return engine::Error{"--bonus", "needs --play-routes FOLDER"};
    // A route run chooses its own start, input and end, so options that set any of these would
    // clash with it. For the seed and the frame count, zero and up means that they were given.
    if (!o.playRoutes.empty() && (!o.level.empty() || !o.inputScript.empty() || o.monkey >= 0 || o.frames >= 0))
        return engine::Error{"--play-routes", "plays the game from the main menu by itself: not with --level, "
                                              "--input-script, --monkey or --frames"};
    // Seed 0 is a real seed, hence the test for zero and up. Random play has no finishing point of
    // its own, so it needs the frame limit.
    if (o.monkey >= 0 && (!o.headless || o.frames < 1))
        return engine::Error{"", "--monkey needs --headless and --frames N (N of 1 or more)"};
    return o;
}

namespace {

// Describes the state for --dump-state once the loop has ended but while the scenes still stand.
// Any manager may be missing, so each pointer is tested. The ordered JSON type keeps keys in the
// order they are set, which makes two dumps easy to compare.
nlohmann::ordered_json StateJson(engine::SceneManager& sm, int frame) {
    nlohmann::ordered_json j;
    j["frame"] = frame;  // the frames run (fewer than --frames when the game quit first)
    LevelManager* lm = LevelManager::Existing();
    GameManager* gm = GameManager::Existing();
    std::string level = lm ? lm->currLevelName : std::string();
    engine::Scene* active = sm.GetActiveScene();
    j["scene"] = active ? active->name() : "";
    // The game's scenes that are loaded now (the credits load on top of the game).
    nlohmann::ordered_json scenes = nlohmann::ordered_json::array();
    // The names are asked for one by one, so a new scene shows in the dump only after it is added
    // here. The order is that of this list, not of loading.
    for (const char* name : {"Splash", "MainMenu", "Common", "Level2", "Level3", "Level4", "Level5", "Level6", "Level7",
                             "EndingCredits", "EndingCreditsMabelsDream"})
        if (sm.GetSceneByName(name)) scenes.push_back(name);
    j["scenes"] = scenes;
    // Decided by the level name alone: all but Level7, even no level yet, is Normal.
    j["mode"] = level == "Level7" ? "MabelsDream" : "Normal";
    j["currentLevel"] = level;
    j["loadingLevel"] = lm ? lm->isLoadingLevel : false;
    if (gm) {
        j["paused"] = gm->paused;
        j["playTime"] = gm->playTime;
        j["counters"] = {{"deathCounter", gm->deathCounter},
                         {"DvdsCollected", gm->DvdsCollected()},
                         {"NotesShown", gm->NotesShown()},
                         {"TorchesLitCount", gm->TorchesLitCount()},
                         {"ZombieInTractorCount", gm->ZombieInTractorCount},
                         {"logoShown", gm->logoShown},
                         {"CanPause", gm->CanPause},
                         {"InSaveBlocker", gm->InSaveBlocker}};
    } else {
        // Null keeps "no game manager" apart from a game that runs unpaused at time 0. The
        // counters are left out altogether.
        j["paused"] = nullptr;
        j["playTime"] = nullptr;
    }
    // These keys appear only while the main menu is found, so a reader of the dump must test for
    // them. The same goes for credits, musicTheme, camera and player below.
    if (auto* menu = engine::World::Get().FindObjectOfType<MainMenuUiManager>()) {
        j["menu"] = nlohmann::ordered_json::array();
        for (const std::string& e : menu->EntryNames()) j["menu"].push_back(e);
        j["menuReady"] = menu->ready();
        j["menuSelected"] = MainMenuUiManager::EntryLabel(menu->SelectedEntryName());
        OptionsScreen* options = menu->optionScreen.Get();
        j["optionsShown"] = options && options->gameObject()->activeSelf();
    }
    if (auto* credits = engine::World::Get().FindObjectOfType<CreditsScript>())
        j["credits"] = {{"over", credits->creditsOver}, {"speed", credits->animationSpeed()}};
    if (SoundManager* sound = SoundManager::Existing()) {
        std::optional<std::string> theme = sound->CurrentMusicThemeClip();
        // Null means that no theme is set; the key is missing only when there is no sound manager.
        j["musicTheme"] = theme ? nlohmann::ordered_json(*theme) : nlohmann::ordered_json(nullptr);
    }
    if (engine::Camera* cam = engine::Camera::main()) {
        engine::Vec3 c = cam->transform().position();
        j["camera"] = {{"position", {c.x, c.y}}, {"orthographicSize", cam->orthographicSize()}};
    }
    if (PlayerController* p = PlayerController::Live()) {
        engine::Vec3 pos = p->transform().position();
        j["player"] = {{"position", {pos.x, pos.y}}, {"pupLevel", p->PupLevel()}};
    }
    return j;
}

}  // namespace

// Plays one run from setup to shutdown and returns the exit status: 0 for a good run or when there
// is no display, 1 when something could not be set up, loaded or written, 2 for an input script
// that does not load, 3 when the monkey's check finds a fault. Modes that branch off return their
// own status. Runs may follow one another in a process but not overlap, as they share the current
// store, the input system and the signal handlers.
int RunGame(const GameOptions& options, std::ostream& out, std::ostream& err) {
    GameOptions o = options;
    // Comes before the modes branch off, because the content checks and the art folder are found
    // through Resources::Root().
    if (!o.contentDir.empty()) engine::Resources::SetRoot(o.contentDir);
    if (o.checkContent) return ContentCheck::CheckContentMain(engine::Resources::Root(), out);
    if (!o.writeTileset.empty()) return ContentCheck::WriteTilesetMain(engine::Resources::Root(), o.writeTileset, out);
    if (!o.checkMap.empty()) {
        // The map is checked against the game's own layer table and with the
        // game's components, which the prefabs its objects name are made of.
        RegisterGameComponents();
        // Trouble with layers or art is only printed in this mode and the map is still checked; a
        // normal run ends on either failure.
        if (auto e = engine::LoadLayerTable("layers.json"); !e) err << "gloomvault: " << e.error().ToString() << "\n";
        engine::ArtLibrary art;  // the sprites the prefabs draw with
        art.MakeCurrent();
        if (auto r = art.LoadFolder(engine::Resources::Root() + "/art"); !r)
            err << "gloomvault: " << r.error().ToString() << "\n";
        return engine::tiled::CheckMapMain(o.checkMap, out);
    }
    if (!o.verifyRun.empty()) return VerifyRunMain(o, out, err);
    if (!o.playRoutes.empty()) return PlayRoutesMain(o, out, err);
    if (o.mobileLayout) Hob::PlataformUtils::PlatformUtils::SetMobileLayout(true);

    // A window when asked for (the screenshot mode draws into a hidden one,
    // on SDL's dummy driver where there is no display).
    const bool capture = o.capturing();
    // A capturing run needs something to draw on, so it gets a window even with --headless.
    bool window = !o.headless || capture;
    if (window) {
        if (auto display = engine::SdlFrontEnd::DisplayAvailable(); !display) {
            // Without a display an ordinary run explains how to go headless and ends with status
            // 0, before it has touched the data folder. A capturing run carries on below.
            if (!capture) {
                out << "No display here (" << display.error().ToString()
                    << "): run headless with  bash tools/run-game.sh --headless --input-script FILE --frames N "
                       "--dump-state\n";
                return 0;
            }
            // The last argument decides about a value already set: 1 replaces the video driver,
            // which has no display to use, while 0 keeps a render driver chosen in the
            // environment. Both must be set before the window opens.
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_RENDER_DRIVER", "software", 0);
        }
    }
    // Splits the runs in two from here on. True gives the real clock, sound, the stored full
    // screen setting and, unless told otherwise, the splash; false gives a virtual clock and
    // silence.
    const bool realTime = window && !capture;

    // Data directory, log file and the settings store.
    std::filesystem::path dataDir = engine::ResolveDataDirectory(o.dataDir);
    // A folder that exists already is no error. The return below is a plain one, since there is no
    // store or log for finish to close yet.
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) {
        err << "gloomvault: cannot create the data directory " << dataDir << ": " << ec.message() << "\n";
        return 1;
    }
    // The log holds this run; the previous run's log is kept beside it as
    // gloomvault.log.1 and older ones go, so the folder does not grow.
    {
        // Has to happen before SetLogFile opens the new file. The rename replaces an older
        // gloomvault.log.1, and a failure does not stop the run.
        std::error_code rotate;
        if (std::filesystem::exists(dataDir / "gloomvault.log", rotate))
            std::filesystem::rename(dataDir / "gloomvault.log", dataDir / "gloomvault.log.1", rotate);
    }
    engine::Log::SetLogFile(dataDir / "gloomvault.log");
    // Every start-up error goes to the error stream and to the log file.
    auto report = [&err](const std::string& line) {
        err << line << "\n";
        engine::Log::WriteToFile(engine::LogLevel::Error, "[ERROR] " + line);
    };
    // Static, so it outlives a run: an error left by an earlier one would end this run in the hook
    // after its first frame.
    LevelManager::requiredSceneError.clear();
    // A run before this one in the process may have stopped in a portal's transition.
    LevelManager::InLevelTransition = false;
    // A level opened directly is a development run: the player's saved game
    // stays as it was unless --save asks otherwise.
    Hob::SaveLoadSystem::SaveLoad::writesDisabled = !o.level.empty() && !o.saveFromLevel;
    // Prefs gets a plain pointer, so the store must live until finish has set it back to nullptr.
    // Each return after this one goes through finish.
    auto store = std::make_unique<engine::SettingsStore>(engine::SettingsStore::FileIn(dataDir));
    Prefs::SetStore(store.get());
    // The language flag chooses the interface language as the language
    // selection does: it is kept for later runs.
    if (!o.language.empty()) store->SetString(GameSettings::Keys::GameLanguage, o.language);
    // So does the leaderboard server.
    if (!o.leaderboardServer.empty())
        store->SetString(leaderboard::ServerClient::kServerOption, o.leaderboardServer == "none" ? "" : o.leaderboardServer);
    // Settings are written and the store is shut down before Prefs loses it; the log closes after
    // that. writesDisabled is static and is put back for a later run. Call this only when the
    // runtime's objects are gone, since game code reads its settings through Prefs.
    auto finish = [&](int status) {
        store->Flush();
        store->Shutdown();
        Prefs::SetStore(nullptr);
        engine::Log::CloseLogFile();
        Hob::SaveLoadSystem::SaveLoad::writesDisabled = false;
        return status;
    };

    std::optional<engine::InputScript> script;
    if (!o.inputScript.empty()) {
        // Loaded before components, layers and art, so a bad script ends the run early and with a
        // status of its own, 2.
        auto loaded = engine::InputScript::LoadFile(o.inputScript);
        if (!loaded) {
            err << loaded.error().ToString();
            engine::Log::WriteToFile(engine::LogLevel::Error, "[ERROR] " + loaded.error().ToString());
            return finish(2);
        }
        script = std::move(*loaded);
    }

    RegisterGameComponents();
    if (auto e = engine::LoadLayerTable("layers.json"); !e) {
        report("gloomvault: " + e.error().ToString());
        return finish(1);
    }
    // Lives outside the block below, so it is destroyed only after the runtime, the scenes and the
    // window that use its sprites.
    engine::ArtLibrary art;
    art.MakeCurrent();
    if (auto r = art.LoadFolder(engine::Resources::Root() + "/art"); !r) {
        report("gloomvault: " + r.error().ToString());
        return finish(1);
    }

    if (!o.traceFile.empty()) {
        if (auto e = PlayerTrace::Start(o.traceFile); !e) {
            report("gloomvault: " + e.error().Within("--trace").ToString());
            return finish(1);
        }
    }
    // Shared by the frame hook and the code after the loop. The hook sets it only while it is 0,
    // so a failure is not replaced there by one that follows from it.
    int status = 0;
    {
        // Objects in this block refer to those declared above them and are destroyed in reverse,
        // so keep the order when adding one. The setting is 0.0 for the real clock and o.frameTime
        // for the virtual one.
        engine::Runtime rt(engine::RuntimeConfig{realTime ? 0.0 : o.frameTime});
        engine::SceneManager sm(rt);
        engine::tiled::RegisterTiledLevels(sm);
        engine::PhysicsWorld physics(&rt);
        engine::RenderWorld render(rt);
        // Sound where a player listens (a window on the real clock); the
        // silent backend elsewhere, and wherever no sound device opens.
        engine::AudioSystem audio(window && realTime ? engine::AudioOutput::Auto : engine::AudioOutput::Silent);
        // The record of what played is for tests: a long run keeps none.
        audio.SetRecording(false);
        audio.AttachToRuntime(rt);
        engine::InputSystem input;
        // Makes a local object reachable from the whole game, as InputSettings::Set does below.
        // Both pointers are cleared at the end of the block, before the objects go.
        engine::InputSystem::SetCurrent(&input);
        engine::InstallInputSystem(rt, input);
        GameInputSettings inputSettings;
        InputSettings::Set(&inputSettings);
        std::unique_ptr<engine::ScriptedInput> scripted;
        if (script) {
            // The script is moved out here, so later code must ask scripted, not script.
            scripted = std::make_unique<engine::ScriptedInput>(std::move(*script));
            input.AddBackend(scripted.get());
        }
        if (o.routePlayer) input.AddBackend(o.routePlayer);
        std::unique_ptr<Monkey> monkey;
        if (o.monkey >= 0) {
            monkey = std::make_unique<Monkey>(static_cast<std::uint64_t>(o.monkey), *store);
            input.AddBackend(monkey.get());
        }
        engine::InputRecorder recorder;
        if (!o.record.empty()) recorder.Start(input);
        // Every new game's run log (a replay keeps none of its own).
        std::unique_ptr<leaderboard::RunRecorder> runLog;
        // A run is either a replay or logged, and runLog stays null for a replay. The server and
        // the split display need a log and are left out with it.
        if (o.replay)
            o.replay->Attach(rt);
        else
            runLog = std::make_unique<leaderboard::RunRecorder>(rt, dataDir);
        // New best times go to the leaderboard server when one is set;
        // without one the game service's local file is the leaderboard.
        std::unique_ptr<leaderboard::ServerClient> server;
        // An empty stored address means no server, and "none" was stored as just that. The option
        // was saved further up, so an address given on this command line already counts.
        if (runLog && !store->GetString(leaderboard::ServerClient::kServerOption, "").empty()) {
            leaderboard::ServerClient::Config sc;
            sc.url = store->GetString(leaderboard::ServerClient::kServerOption, "");
            sc.dataDir = dataDir;
            sc.playerName = store->GetString(leaderboard::ServerClient::kNameOption, "");
            server = std::make_unique<leaderboard::ServerClient>(sc);
            // A run that cannot be handed over is only logged; play goes on and the exit status is
            // not touched.
            runLog->onNewBest = [client = server.get()](const leaderboard::RunLog& log) {
                if (auto e = client->Submit(log); !e)
                    engine::Log::Error("ServerClient - [ERROR] - the run is not kept for the server: " +
                                       e.error().ToString());
            };
            server->StartBackground();
        }

        std::unique_ptr<engine::SdlFrontEnd> front;
        if (window) {
            front = std::make_unique<engine::SdlFrontEnd>();
            engine::FrontEndConfig cfg;
            cfg.hidden = capture;
            cfg.width = o.windowWidth;
            cfg.height = o.windowHeight;
            // A capture ignores the stored full screen setting, so its pictures keep the size
            // asked for.
            cfg.fullScreen = realTime && store->GetInt(GameSettings::Keys::Fullscreen, 0) == 1;
            cfg.vsync = store->GetInt(GameSettings::Keys::Vsync, 0);
            // After a failure front is empty, and the tests of it further down take the path
            // without a window. An ordinary run plays on that way; a capture has nothing to draw
            // on, and its status of 1 keeps the loop from starting.
            if (auto e = front->Open(cfg); !e) {
                err << "gloomvault: cannot open the window: " << e.error().ToString() << "\n";
                front.reset();
                if (capture)
                    status = 1;
                else {
                    out << "Run headless with  bash tools/run-game.sh --headless\n";
                }
            } else {
                front->onEvent = [&input](const SDL_Event& ev) { input.HandleSdlEvent(ev); };
                input.Touch().SetScreenSize({static_cast<float>(front->Width()), static_cast<float>(front->Height())});
                // The phone layout on a desktop: the mouse's left button is a finger.
                if (o.mobileLayout) input.SetMouseDrivesTouch(true);
                front->Attach(rt, render);
                input.OpenConnectedGamepads();
                // The stored display options hold from the start, not only
                // when the options screen changes them.
                GameSettings::ApplyStoredDisplayOptions();
            }
        }
        // Gets a null front end when there is no window and then follows only controllers.
        // Declared after front, so its destructor, which writes to the front end, runs first.
        DesktopShell shell(rt, input, front.get());
        if (front && runLog) {
            // What the window does to the game goes into the run log too.
            auto shellFocus = front->onFocusChanged;
            // Wraps the shell's handler instead of replacing it: the log is told first, then the
            // shell gets the event and pauses the game.
            front->onFocusChanged = [shellFocus, log = runLog.get()](bool focused) {
                if (!focused) log->NoteOutside(leaderboard::RunFrame::kFocusLost);
                if (shellFocus) shellFocus(focused);
            };
            front->onMinimizedChanged = [log = runLog.get()](bool minimized) {
                log->NoteOutside(minimized ? leaderboard::RunFrame::kSuspended : leaderboard::RunFrame::kResumed);
            };
            // The last checkpoint's split for three seconds, against the best
            // run's time at the same point: green ahead, red behind.
            auto shellDraw = front->onDrawOverlay;
            // Its text is made once per split, not every frame it shows.
            front->onDrawOverlay = [shellDraw, log = runLog.get(), fe = front.get(), &rt, text = std::string(),
                                    textFor = int64_t{-1}](SDL_Renderer* r) mutable {
                if (shellDraw) shellDraw(r);
                const auto& split = log->LastSplit();
                // The 180 frames are three seconds at 60 a second: a split at frame 1000 shows up
                // to frame 1180 and is gone at 1181.
                if (!log->Recording() || !split || rt.clock().frameCount - split->frame > 180) return;
                // textFor and text live in the lambda from call to call. The start value of -1
                // matches no frame, so the first split builds its text.
                if (textFor != split->frame) {
                    textFor = split->frame;
                    text = split->label + "  " + leaderboard::SplitClock(split->playTime);
                    if (split->delta) {
                        char d[32];
                        // The plus flag prints a sign either way: 0.25 becomes "+0.250" and -1.5
                        // becomes "-1.500". With no best run to compare with, the text ends after
                        // the time.
                        std::snprintf(d, sizeof(d), "  %+.3f", static_cast<double>(*split->delta));
                        text += d;
                    }
                }
                engine::Color color{0.9f, 0.9f, 0.95f, 1.f};
                if (split->delta)
                    color = *split->delta < 0.f ? engine::Color{0.35f, 0.95f, 0.45f, 1.f}
                                                : engine::Color{1.f, 0.4f, 0.35f, 1.f};
                const engine::Rect view = fe->GameViewRect();
                // Sizes follow the view's height, so the notice keeps its proportions: a view 720
                // high gives 27 pixels (27.69 cut off) and a top at 57.6 below the view's edge.
                const int px = static_cast<int>(view.height / 26.f);
                const float cx = view.x + view.width * 0.5f, top = view.y + view.height * 0.08f;
                // On a dark plate, as the game's other notices are.
                const engine::Vec2 size = fe->text().Measure(text, px);
                // At 27 pixels the plate reaches 21.6 past the text on each side and 9.45 above
                // and below it.
                const float padX = px * 0.8f, padY = px * 0.35f;
                SDL_FRect plate{cx - size.x * 0.5f - padX, top - padY, size.x + 2.f * padX, size.y + 2.f * padY};
                // The alpha of 190 counts only in blend mode; without it the plate would hide the
                // game behind it.
                SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
                SDL_SetRenderDrawColor(r, 12, 10, 18, 190);
                SDL_RenderFillRectF(r, &plate);
                fe->text().Draw(text, cx, top, px, color, engine::TextAlign::Center);
            };
        }
        // After the window opened: SDL's own handlers are replaced for the run.
        StopSignals stopSignals;
        // The UI's canvases are drawn over the game, below the shell's notices.
        std::unique_ptr<engine::ui::UiSdlRenderer> uiDrawer;
        if (front) {
            uiDrawer = engine::ui::UiSdlRenderer::AttachTo(*front, engine::ui::UiSystem::Get());
            // The touch buttons over the canvases (the UI drawer puts its
            // own drawing back when it goes).
            auto uiDraw = front->onDrawOverlay;
            // uiDraw was read after AttachTo, so it holds whatever the attachment left there.
            // Calling it first puts the touch buttons on top.
            front->onDrawOverlay = [uiDraw, &input, fe = front.get()](SDL_Renderer* r) {
                if (uiDraw) uiDraw(r);
                DrawTouchButtons(fe->sprites(), input.Touch());
            };
        }

        // An explicit --splash or --no-splash wins over the default, and a level given by name
        // goes before both.
        const bool splash = o.splash.value_or(realTime);
        std::string first = !o.level.empty() ? o.level : splash ? "Splash" : "MainMenu";
        // Only starts the load. Whether it worked shows in op during later frames, where the hook
        // looks at it.
        auto op = sm.LoadSceneAsync(first, engine::LoadSceneMode::Single);
        bool placed = o.level.empty();
        int frame = 0;
        // A development run with power-ups: the bits are given once the
        // player of a freshly loaded level exists (after any restore).
        bool powerUpDue = o.powerUp >= 0;
        engine::Connection powerUpOnLoad;
        if (powerUpDue) powerUpOnLoad = LevelManager::OnLevelLoaded.Connect([&powerUpDue] { powerUpDue = true; });
        // Per frame, after the frame's teardown: the run's own bookkeeping.
        rt.AddHook(engine::Phase::AfterTeardown, 0, [&] {
            // Counted first, so the checks below see 1 after the first frame; --frames and --shot
            // count the same way.
            ++frame;
            // A stop signal takes effect here, between frames and outside the handler. The
            // quitRequested test keeps the message from being repeated.
            if (gStopSignal != 0 && !rt.quitRequested()) {
                engine::Log::Info(std::string("gloomvault: ") + (gStopSignal == SIGINT ? "SIGINT" : "SIGTERM") +
                                  " received: quitting as the player would");
                rt.RequestQuit();
            }
            // The error text stays filled on later frames, so the test of status is what makes
            // this report come once.
            if (!LevelManager::requiredSceneError.empty() && status == 0) {
                report("gloomvault: " + LevelManager::requiredSceneError);
                status = 1;
                rt.RequestQuit();
            }
            if (op->isDone && op->failed && status == 0) {
                report("gloomvault: " + op->error);
                status = 1;
                rt.RequestQuit();
            }
            // A level opened directly starts the game behind it; once the
            // common scene is there, put the player at the asked spawner.
            if (!placed)
                if (LevelManager* lm = LevelManager::Existing(); lm && lm->isCommonLoaded) {
                    // The spawner is chosen before LevelReady lets the start-up go on, so the
                    // level begins with the player in place. Setting placed keeps this from being
                    // done again.
                    if (InteractionsManager* im = InteractionsManager::Existing())
                        im->SetPlayerStartingPosition(o.spawner);
                    // Paused as a load leaves it; the level's start-up resumes.
                    if (GameManager* gm = GameManager::Existing()) gm->PauseGame(false, false, 1.f);
                    LevelManager::LevelReady();
                    placed = true;
                }
            // With --level this waits for the placing first; in each case it tries again, frame by
            // frame, until there is a live player.
            if (powerUpDue && placed)
                if (PlayerController* p = PlayerController::Live()) {
                    p->SetPupLevelProperty(o.powerUp);
                    powerUpDue = false;
                }
            // The message carries the seed and the frame, which is what it takes to repeat the run
            // and stop at the same point.
            if (monkey && status == 0)
                if (auto bad = monkey->Check(frame)) {
                    err << "monkey: seed " << o.monkey << ", frame " << frame << ": " << *bad << "\n";
                    status = 3;
                    rt.RequestQuit();
                }
            if (o.routePlayer) {
                // AfterFrame goes first, so a route that finishes with this frame ends the run now
                // and not a frame later.
                o.routePlayer->AfterFrame(frame);
                if (o.routePlayer->Over()) rt.RequestQuit();
            }
            if (o.onFrame) o.onFrame(frame);
            // A shot of the next frame: written when that frame is drawn.
            if (front)
                for (const auto& [n, file] : o.shots)
                    if (n == frame + 1)
                        if (auto e = front->SaveScreenshot(file); !e) report("gloomvault: " + e.error().ToString());
            // A replay whose run has not started after 3000 frames is given up, as waiting for it
            // would otherwise have no limit.
            if (o.replay && (o.replay->Done() || (!o.replay->Outcome().started && frame > 3000))) rt.RequestQuit();
            // With --screenshot the count is left to RunAndCapture, which is given the same N.
            if (o.frames >= 0 && frame >= o.frames && o.screenshot.empty()) rt.RequestQuit();
            // A script run with neither window nor frame limit ends by itself, 600 frames after
            // its last input so that the effects can play out: with a last frame of 900 it quits
            // at frame 1501.
            if (o.frames < 0 && !front && scripted && scripted->Finished() && frame > scripted->LastFrame() + 600)
                rt.RequestQuit();
        });

        // Shots are looked for once the run is over: stale files go first.
        for (const auto& [n, file] : o.shots) {
            // With the old file deleted, finding one after the run means that this run wrote it.
            std::error_code gone;
            std::filesystem::remove(file, gone);
            // The hook asks for frame N at the end of frame N - 1, so --shot 5 is asked for after
            // frame 4. Frame 1 has none before it and is asked for here.
            if (n == 1 && front)
                if (auto e = front->SaveScreenshot(file); !e) report("gloomvault: " + e.error().ToString());
        }
        // A capture whose window did not open arrives with status 1 and runs no frame, but still
        // passes through the clean-up below.
        if (status == 0) {
            if (front && !o.screenshot.empty()) {
                if (auto e = front->RunAndCapture(rt, o.frames, o.screenshot); !e) {
                    report("gloomvault: " + e.error().ToString());
                    status = 1;
                }
            } else if (front) {
                front->Run(rt);
            } else {
                // Also reached when the window of an ordinary run failed to open; the message is
                // for that player, who did not ask for headless.
                if (!o.headless) out << "gloomvault: running headless\n";
                while (!rt.quitRequested()) rt.RunFrame();
            }
        }
        // Sent while scenes and systems are still alive, so the game can act on the quit. The
        // state dump below shows the game after that.
        rt.SendApplicationQuit();
        for (const auto& [n, file] : o.shots)
            if (status == 0 && !std::filesystem::exists(file)) {
                // Only the first missing file is reported, as status is 1 from then on. If the
                // game quit at frame 40, the message for --shot 60 names that frame as the reason.
                report("gloomvault: --shot " + std::to_string(n) + ": the frame was not written to " + file +
                       (frame < n ? " (the game quit at frame " + std::to_string(frame) + ")" : ""));
                status = 1;
            }
        // WriteRecord stands first in the condition, so the input is written even after a failed
        // run, for example to replay what the monkey did. Its own failure changes the status only
        // if that was still 0.
        if (!o.record.empty() && !WriteRecord(o.record, recorder, err) && status == 0) status = 1;
        if (o.dumpState) out << StateJson(sm, frame).dump(2) << "\n";
        engine::InputSystem::SetCurrent(nullptr);
        InputSettings::Set(nullptr);
        if (o.replay) o.replay->Detach();
        if (front) {
            // The handlers hold plain pointers to objects that end with this block, so they are
            // emptied before any of those is destroyed.
            front->onFocusChanged = nullptr;
            front->onMinimizedChanged = nullptr;
            front->onDrawOverlay = nullptr;
            front->Detach();
        }
    }
    // The runtime and its scenes are gone by now, so no player update is left to add a row.
    PlayerTrace::Stop();
    return finish(status);
}
