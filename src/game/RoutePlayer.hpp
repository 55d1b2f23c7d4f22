#pragma once
// The levels' routes played as one game: a designer's tool. Each level has a
// route (<folder>/<level>.txt), an input script made for a run opened with
// --level that finishes the level. The route player starts a new game (or the
// bonus mode) in the main menu as a player does, skipping the intro, and
// whenever a level becomes playable it plays that level's route shifted so
// that each event falls as many frames after the level's start as in the
// --level run. Recorded (--record), the run is the whole-game input script
// the tests play. It stops once the ending's scene is up, or once a level's
// route does not lead on.
//
// A level's start, in either run, is the first frame after which the level
// is loaded, not loading, not paused, and its player is live. Each level of
// the whole game is then played again as a --level run of its route with the
// power-ups the whole game arrived with, and the two are compared frame by
// frame (the character's state and the camera's): the report says per level
// where it started, whether it played as its --level run (and where not),
// and where it led.

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/InputScript.hpp"
#include "engine/input/InputSystem.hpp"

struct GameOptions;

class RoutePlayer final : public engine::InputBackend {
public:
    enum class Mode { MainGame, Bonus };
    /// Frames the ending's scene is kept up before the run stops.
    static constexpr int kEndingFrames = 60;
    /// Frames a level may take from its start: the route tests' limit.
    static constexpr int kLevelFrameLimit = 6000;
    /// Frames the main menu may take to start the game.
    static constexpr int kMenuFrameLimit = 1500;

    /// A level played from its start: in a --level run, or in the whole game.
    struct Play {
        int start = -1;  ///< the start frame
        int left = -1;   ///< the frame it was left (a load, a portal, an ending), or -1
        /// State() after each frame from the start on while in the level
        /// (the first is the start's).
        std::vector<std::string> track;
    };
    /// One level as the whole run played it.
    struct LevelPlay {
        std::string level;
        Play play;
        int shift = 0;         ///< added to the route's frames
        int deaths = 0;
        int powerUps = 0;      ///< the power-up bits on arrival
        bool ending = false;   ///< left for an ending (its slides, then its scene)
        std::string leadsTo;   ///< the next level, or the ending's scene
        std::string problem;   ///< why the route did not lead on; empty when it did
    };

    /// `starts`: each route's start frame in a --level run.
    RoutePlayer(Mode mode, std::map<std::string, engine::InputScript> routes, std::map<std::string, int> starts);
    RoutePlayer(const RoutePlayer&) = delete;
    RoutePlayer& operator=(const RoutePlayer&) = delete;

    void Poll(engine::InputSystem& sys, int64_t frame) override;
    /// After each frame's teardown, with the frame's number (from 1).
    void AfterFrame(int frame);
    /// The run is over: the ending was shown, or something went wrong.
    bool Over() const { return _over; }
    /// The ending this mode leads to was reached, and every level on the way was finished by its route.
    bool Succeeded() const;
    const std::vector<LevelPlay>& Levels() const { return _levels; }
    /// The report: the menu, then per level its start, how it played against
    /// its --level run (`levelRuns`, by level) and where it led; the ending.
    void Report(std::ostream& out, const std::map<std::string, Play>& levelRuns) const;

    /// The name of the level now playable (loaded, not loading, not paused, its player live), or none.
    static std::optional<std::string> PlayableLevel();
    /// The level is being left: a level load or a portal's transition, or an ending has begun.
    static bool Leaving(const std::string& level);
    /// What two runs of a level are compared by: the character's place,
    /// motion and state, the camera's, and the respawn record, as
    /// "name value" fields joined by "; ".
    static std::string State();
    /// The fields of two State() texts that differ, as "name a (--level: b)".
    static std::string Differences(const std::string& whole, const std::string& level);
    /// Plays `file` as a --level run of `level` with `powerUps` (-1: none
    /// given), data in `dataDir`; `track`: until the level is left, noting
    /// its state each frame, else only until its start. None when it did
    /// not run or never became playable (why, on `err`).
    static std::optional<Play> PlayLevelRun(const std::string& level, const std::string& file, int powerUps,
                                            bool track, const std::string& contentDir, const std::string& dataDir,
                                            std::ostream& err);
    /// The ending's scene of a mode.
    static const char* EndingScene(Mode mode);

private:
    void Press(int64_t frame, engine::Key key, bool down) { _keys.push_back({frame, key, down}); }
    void MenuStep(int frame);
    void StartLevel(const std::string& level, int frame);
    void LeaveLevel(int frame);
    void Fail(std::string why);

    struct KeyPress {
        int64_t frame;
        engine::Key key;
        bool down;
    };
    Mode _mode;
    std::map<std::string, engine::InputScript> _routes;
    std::map<std::string, int> _starts;
    std::vector<KeyPress> _keys;                    ///< the menu's presses, in frame order
    std::unique_ptr<engine::ScriptedInput> _route;  ///< the level's shifted route
    int64_t _releaseAt = -1;                        ///< every key let go at this frame
    // The menu.
    int _menuSeen = -1;      ///< the first frame the menu was ready
    int _menuNextLook = 0;   ///< no new press before this frame
    int _chosen = -1;        ///< the frame the entry was chosen
    bool _skipHeld = false;  ///< Up and Down held through the flash
    // The levels and the ending.
    std::vector<LevelPlay> _levels;
    bool _inLevel = false;
    int _levelDeaths = 0;
    int _endingSeen = -1;
    std::string _ending;  ///< the ending's scene reached
    std::string _failure;
    bool _over = false;
};

/// --play-routes FOLDER: plays the routes of the folder as one game (the main
/// game from a new data folder, or with --bonus the bonus mode from the one
/// a main game's run left), with --record writing the run; answers 0 when
/// the ending was reached with every level finished by its route.
int PlayRoutesMain(const GameOptions& options, std::ostream& out, std::ostream& err);
