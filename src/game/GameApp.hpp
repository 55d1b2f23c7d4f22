#pragma once
// The game's composition root: opens the data directory, the log file and
// the settings store, builds the engine services, registers every component
// the content may name, and runs the frame loop headless or in a window.

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Result.hpp"

namespace leaderboard {
class RunReplay;
}
class RoutePlayer;

struct GameOptions {
    bool headless = false;
    bool mobileLayout = false;
    /// The splash before the main menu: shown in a window on the real clock
    /// (a player's run); headless and screenshot runs open the menu at once
    /// unless --splash asks for it (--no-splash skips it anywhere).
    std::optional<bool> splash;
    std::string dataDir;                         ///< --data-dir (else env / XDG default)
    std::string contentDir;                      ///< --content (else the built-in path)
    std::string level;                           ///< --level: open this level scene directly
    int spawner = 1;                             ///< --spawner
    std::string inputScript;                     ///< --input-script FILE
    int frames = -1;                             ///< --frames N: stop after N frames (-1 = until quit)
    bool dumpState = false;                      ///< --dump-state: game state as JSON on stdout at exit
    std::string language;                        ///< --language
    std::string checkMap;                        ///< --check-map FILE
    bool checkContent = false;                   ///< --check-content: check the whole content folder
    std::string writeTileset;                    ///< --write-tileset FILE.tsj: paint its picture from the art
    std::string traceFile;                       ///< --trace FILE
    std::string screenshot;                      ///< --screenshot FILE (with --frames N)
    /// --shot N FILE (repeatable): frame N written as PNG while the run goes
    /// on to --frames, drawn as the screenshot mode draws (a hidden window
    /// on the virtual clock); several shots may name one frame.
    std::vector<std::pair<int, std::string>> shots;
    /// A run that writes pictures: --screenshot or --shot.
    bool capturing() const { return !screenshot.empty() || !shots.empty(); }
    int windowWidth = 1280, windowHeight = 720;  ///< --window-size WxH
    bool saveFromLevel = false;                  ///< --save: a run opened with --level saves the game as usual
    int powerUp = -1;               ///< --power-up N: the player's power-up bits from the start (-1: the game's own)
    int monkey = -1;                ///< --monkey SEED: seeded random play with checks (-1 = none)
    std::string record;             ///< --record FILE: write the run's input as an input script
    std::string leaderboardServer;  ///< --leaderboard-server URL: kept as the option ("none" clears it)
    std::string verifyRun;          ///< --verify-run FILE: play a run log again and confirm its outcome
    std::string playRoutes;         ///< --play-routes FOLDER: play the levels' routes as one game from the menu
    bool bonus = false;             ///< --bonus: with --play-routes, the bonus mode
    /// Plays the run (headless): its input, and when it is over.
    RoutePlayer* routePlayer = nullptr;
    /// Plays this run log (headless): the run quits once the replay is over.
    /// Such a run records no run log of its own.
    leaderboard::RunReplay* replay = nullptr;
    double frameTime = 1.0 / 60.0;  ///< virtual frame time of headless runs
    bool help = false;              ///< --help / -h: print the usage, run nothing
    /// Called after every frame's teardown with the frame's number (from 1),
    /// while the game's objects are live: how tests look into a running game.
    std::function<void(int frame)> onFrame;
};

/// Parses the command line, or answers an error naming the flag at fault.
engine::Result<GameOptions> ParseGameOptions(int argc, char** argv);
std::string GameUsage();

/// Runs the game; answers the process exit status.
int RunGame(const GameOptions& options, std::ostream& out, std::ostream& err);

/// Registers every component type the content may name.
void RegisterGameComponents();
/// The engine's render components (sprites, camera, animator) for content.
void RegisterRenderComponents();
