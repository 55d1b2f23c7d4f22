/*
 * Plays the whole game headless from the main menu to an ending, giving each level its own input
 * script, then plays the levels it reached alone and prints where the two differ. PlayRoutesMain
 * first runs the routed levels alone to learn their start frames, then hands scripts and frames to
 * a RoutePlayer that RunGame drives. Poll sends the keys due in a frame; AfterFrame judges the
 * result and moves on from menu to level, to the gap after it, to the ending. Both kinds of run
 * share PlayableLevel, Leaving and State, so their frames can be set side by side.
 */
#include "game/RoutePlayer.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <sstream>

#include "camera/CameraController.hpp"
#include "core/frame/GameManager.hpp"
#include "core/frame/LevelManager.hpp"
#include "engine/object/World.hpp"
#include "engine/render/Camera.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/scene/SceneManager.hpp"
#include "engine/store/SettingsStore.hpp"
#include "game/GameApp.hpp"
#include "player/PlayerController.hpp"
#include "ui/UIManager.hpp"
#include "ui/menu/MainMenuUiManager.hpp"

namespace fs = std::filesystem;

namespace {

// Indexed by mode: 0 for the main game, 1 for the bonus mode. MenuStep and Report both pick from
// it, so the order must stay.
constexpr const char* kEntryWanted[] = {"NewGame", "Bonus"};
/// Frames Up and Down are pressed after the entry is chosen (the flash has
/// begun; the menu no longer moves its selection).
constexpr int kSkipPressDelay = 5;
/// Frames between two looks at the menu's selection while moving it.
constexpr int kMenuStepFrames = 8;
/// Frames from leaving a level to the next one's start, at most.
constexpr int kTransitionFrameLimit = 1500;
/// Frames from an ending's start to its scene, at most (its slides play in between).
constexpr int kEndingSlidesFrameLimit = 9000;

bool SceneUp(const char* name) { return engine::SceneManager::Get().GetSceneByName(name) != nullptr; }

// State texts are compared as strings, so the rounding here sets how fine the comparison is:
// 1.2341 and 1.2343 both give "1.234" and count as alike. A tiny negative such as -0.0002 would
// print as "-0.000" and differ from zero by its sign alone.
std::string Fixed(float v) {
    char b[32];
    std::snprintf(b, sizeof(b), "%.3f", static_cast<double>(v));
    // "-0.000" and "0.000" are the same place.
    return std::string(b) == "-0.000" ? "0.000" : b;
}

/// A folder of its own for the --level runs' settings and logs, gone afterwards.
class ScratchDir {
public:
    ScratchDir() {
        std::string tmpl = (fs::temp_directory_path() / "gloomvault-routes-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, so it needs the string's own
        // writable buffer. On failure _path stays empty, which PlayRoutesMain tests before using
        // the folder.
        if (char* made = ::mkdtemp(tmpl.data())) _path = made;
    }
    ~ScratchDir() {
        // The error code form of remove_all reports a failed removal through ec, which is ignored:
        // a leftover folder must not throw out of a destructor. The empty path is skipped because
        // no folder was made.
        std::error_code ec;
        if (!_path.empty()) fs::remove_all(_path, ec);
    }
    const fs::path& Path() const { return _path; }

private:
    fs::path _path;
};

}  // namespace

// The name serves both as the scene to look for and as the value _ending is compared with in
// Succeeded, so the two modes must keep different names.
const char* RoutePlayer::EndingScene(Mode mode) {
    return mode == Mode::Bonus ? "EndingCreditsMabelsDream" : "EndingCredits";
}

// The name of the level under play, or nothing while one is loading, in transition or paused,
// without a live character, or with an ending's scene up. Start frames in the --level runs and in
// the whole game both come from this test; if they were judged differently, the shift StartLevel
// computes would put the route's keys in the wrong frames.
std::optional<std::string> RoutePlayer::PlayableLevel() {
    LevelManager* lm = LevelManager::Existing();
    GameManager* gm = GameManager::Existing();
    if (!lm || !gm || lm->isLoadingLevel || LevelManager::InLevelTransition || gm->paused) return std::nullopt;
    if (lm->currLevelName.empty() || !lm->IsLevel(lm->currLevelName) || !PlayerController::Live()) return std::nullopt;
    if (!SceneUp(lm->currLevelName.c_str()) || SceneUp("EndingCredits") || SceneUp("EndingCreditsMabelsDream"))
        return std::nullopt;
    return lm->currLevelName;
}

// True once the level is on its way out: another level is current, a load or transition runs, the
// level manager is gone, or the ending has started. A pause does not count, although PlayableLevel
// gives nothing during one, so a route may pause inside a level.
bool RoutePlayer::Leaving(const std::string& level) {
    LevelManager* lm = LevelManager::Existing();
    if (!lm || lm->currLevelName != level || lm->isLoadingLevel || LevelManager::InLevelTransition) return true;
    UIManager* ui = UIManager::Existing();
    return ui && ui->endingStarted();
}

// Runs one level alone with its route file and returns its start frame, and with track set also
// the state after each frame and the frame it was left. Without track it quits at the first
// playable frame. Nothing is returned when the run fails or the level never becomes playable; the
// reason then goes to err.
std::optional<RoutePlayer::Play> RoutePlayer::PlayLevelRun(const std::string& level, const std::string& file,
                                                           int powerUps, bool track, const std::string& contentDir,
                                                           const std::string& dataDir, std::ostream& err) {
    GameOptions run;
    run.headless = true;
    run.contentDir = contentDir;
    run.dataDir = dataDir;
    run.level = level;
    run.powerUp = powerUps;
    run.inputScript = file;
    // The 600 extra frames are for reaching the level: the callback gives up when it is not
    // playable after frame 600, and the level's own limit counts from its start.
    run.frames = kLevelFrameLimit + 600;
    Play play;
    // The callback holds references to play and level, which live in this call and its caller.
    // That works because RunGame has finished before play is read below.
    run.onFrame = [&play, &level, track](int frame) {
        engine::Runtime* rt = engine::Runtime::Current();
        // A negative start means the level has not begun. An empty optional never equals a string,
        // so loading frames and other levels do not match here.
        if (play.start < 0) {
            if (PlayableLevel() == level) {
                play.start = frame;
                play.track.push_back(State());
                if (!track && rt) rt->RequestQuit();
            } else if (frame > 600 && rt) {
                rt->RequestQuit();
            }
            return;
        }
        if (Leaving(level) || frame - play.start > kLevelFrameLimit) {
            // At the frame limit left keeps its initial value, which is how Report tells a level
            // that was never left from one that was.
            if (Leaving(level)) play.left = frame;
            if (rt) rt->RequestQuit();
            return;
        }
        // The start frame pushed the first entry, so entry i is the state after frame start + i.
        // AfterFrame fills its track the same way, and Report relies on it.
        play.track.push_back(State());
    };
    std::ostringstream runOut, runErr;
    if (const int status = RunGame(run, runOut, runErr); status != 0) {
        err << "gloomvault: --play-routes: a --level " << level << " run failed (status " << status
            << "): " << runErr.str();
        return std::nullopt;
    }
    if (play.start < 0) {
        err << "gloomvault: --play-routes: a --level " << level << " run never became playable\n";
        return std::nullopt;
    }
    return play;
}

// Writes what can make two runs part as one line of fields separated by "; ". Differences splits
// at that separator and pairs fields by position, so no field may contain it; coordinates use ", "
// inside their brackets. Camera and respawn fields are left out when their objects do not exist.
std::string RoutePlayer::State() {
    std::ostringstream s;
    auto xy = [](engine::Vec3 v) { return "(" + Fixed(v.x) + ", " + Fixed(v.y) + ")"; };
    if (PlayerController* p = PlayerController::Live()) {
        s << "character at " << xy(p->transform().position()) << "; velocity " << xy(p->_velocity) << "; facing "
          << (p->Facing() > 0.f ? "right" : "left") << "; run speed " << Fixed(p->currRunSpeed) << "; input "
          << Fixed(p->normalizedHorizontalSpeed) << "; gravity " << Fixed(p->gravity) << "; jetpack "
          << static_cast<int>(p->_jetpackState) << "; jetpack timer " << Fixed(p->jetpackTimer) << "; dashing "
          << p->isDashing() << "; can dash " << p->canDash() << "; dash buffer " << static_cast<int>(p->dashBuffer)
          << "; input locked " << p->inputLocked << "; in a jumper " << p->InJumper() << "; in a tractor ray "
          << p->_inTractorRay << "; dead " << p->isDead() << "; power-ups " << p->PupLevel();
    } else {
        s << "character none";
    }
    if (engine::Camera* cam = engine::Camera::main()) {
        s << "; camera at " << xy(cam->transform().position()) << "; camera size " << Fixed(cam->orthographicSize());
        if (auto* cc = cam->GetComponent<CameraController>()) {
            const CameraStateData& st = cc->cameraStateData;
            s << "; camera halts " << st.haltX << st.haltY << " at " << Fixed(st.fixedXPos) << ", "
              << Fixed(st.fixedYPos) << "; camera offset " << xy(cc->cameraOffset) << "; camera follow "
              << Fixed(cc->modifier) << " " << Fixed(cc->smoothDampTimeY) << " velocity " << xy(cc->_smoothDampVelocity)
              << "; camera panner " << cc->inCameraPanner << " " << xy(cc->_currPannerOffset) << " "
              << xy(cc->pannerLerpedOffset) << "; camera lerping back " << cc->lerpingBackFromHalterX
              << cc->lerpingBackFromHalterY << "; camera first halter " << cc->firstHalter;
        }
    }
    if (GameManager* gm = GameManager::Existing()) {
        const QuickRespawnerData& r = gm->currQuickRespawnerData;
        s << "; respawn at (" << Fixed(r.currentRespawnPos.x) << ", " << Fixed(r.currentRespawnPos.y) << ") facing "
          << Fixed(r.playerFacingDirection) << "; deaths " << gm->deathCounter;
    }
    return s.str();
}

// Lists the fields in which two State texts differ. For "a 1; b 2" against "a 1; b 3" it gives "b
// 2 (--level: b 3)". When one text has fewer fields, its missing ones read "(none)".
std::string RoutePlayer::Differences(const std::string& whole, const std::string& level) {
    auto fields = [](const std::string& text) {
        std::vector<std::string> out;
        // The last field has no separator after it, so its end is the text's end; at then becomes
        // size + 2 and the loop stops.
        for (size_t at = 0; at <= text.size();) {
            size_t end = text.find("; ", at);
            if (end == std::string::npos) end = text.size();
            out.push_back(text.substr(at, end - at));
            at = end + 2;
        }
        return out;
    };
    const std::vector<std::string> a = fields(whole), b = fields(level);
    std::string diff;
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string x = i < a.size() ? a[i] : "(none)", y = i < b.size() ? b[i] : "(none)";
        if (x == y) continue;
        diff += (diff.empty() ? "" : "; ") + x + " (--level: " + y + ")";
    }
    return diff;
}

RoutePlayer::RoutePlayer(Mode mode, std::map<std::string, engine::InputScript> routes, std::map<std::string, int> starts)
    : _mode(mode), _routes(std::move(routes)), _starts(std::move(starts)) {}

// Sends the keys due in this frame, in a fixed order: the release of all keys first, then queued
// menu keys, then the route. StartLevel sets the release for the frame in which the route may
// press its first key, and a release sent later would undo that press.
void RoutePlayer::Poll(engine::InputSystem& sys, int64_t frame) {
    if (_releaseAt >= 0 && _releaseAt <= frame) {
        sys.QueueReleaseAllKeys();
        _releaseAt = -1;
    }
    size_t done = 0;
    // Stops at the first key that is not yet due, so _keys has to be in frame order. Keys whose
    // frame has passed are still sent rather than dropped.
    while (done < _keys.size() && _keys[done].frame <= frame) {
        sys.QueueKey(_keys[done].key, _keys[done].down);
        ++done;
    }
    _keys.erase(_keys.begin(), _keys.begin() + static_cast<std::ptrdiff_t>(done));
    if (_route) _route->Poll(sys, frame);
}

// Ends the run with a reason. The first reason stays, since later ones tend to follow from it.
void RoutePlayer::Fail(std::string why) {
    if (_failure.empty()) _failure = std::move(why);
    _over = true;
}

// Success needs more than reaching the ending: no failure, the ending of this mode, at least one
// level played, and no problem noted on any of them.
bool RoutePlayer::Succeeded() const {
    if (!_failure.empty() || _ending != EndingScene(_mode) || _levels.empty()) return false;
    return std::all_of(_levels.begin(), _levels.end(), [](const LevelPlay& l) { return l.problem.empty(); });
}

// Works the main menu after each frame until the first level starts. While _chosen is negative it
// waits for the menu and moves the selection to the wanted entry; after that it only lets go of
// the skip keys and watches the time limit.
void RoutePlayer::MenuStep(int frame) {
    const std::string want = kEntryWanted[_mode == Mode::Bonus ? 1 : 0];
    const char* label = MainMenuUiManager::EntryLabel(want);
    if (_chosen < 0) {
        auto* menu = engine::World::Get().FindObjectOfType<MainMenuUiManager>();
        if (!menu || !menu->ready()) {
            if (frame > kMenuFrameLimit)
                Fail("the main menu was not ready within " + std::to_string(kMenuFrameLimit) + " frames");
            return;
        }
        if (_menuSeen < 0) _menuSeen = frame;
        // A press takes some frames to show in the selection, so it is not read again before
        // _menuNextLook. Looking earlier could press Down twice and pass the entry.
        if (frame < _menuNextLook) return;
        const std::vector<std::string> entries = menu->EntryNames();
        if (std::find(entries.begin(), entries.end(), label) == entries.end()) {
            std::string list;
            for (const std::string& e : entries) list += (list.empty() ? "" : ", ") + e;
            Fail(std::string("the main menu has no \"") + label + "\" entry (it has " + list + ")" +
                 (_mode == Mode::Bonus ? ": the data folder's game has not unlocked the bonus mode" : ""));
            return;
        }
        if (menu->SelectedEntryName() != want) {
            // With 8 frames between looks this allows 160 frames from the menu being ready. It
            // also ends the search when Down goes round the entries without ever landing on the
            // wanted one.
            if (frame - _menuSeen > 20 * kMenuStepFrames) {
                Fail(std::string("Down never selected \"") + label + "\" in the main menu");
                return;
            }
            // Down held for three frames, as a player presses it.
            Press(frame + 1, engine::Key::DownArrow, true);
            Press(frame + 4, engine::Key::DownArrow, false);
            // Seen after frame 100, Down goes down in frame 101 and up in 104, and the selection
            // is read again at 108, with the key already released.
            _menuNextLook = frame + kMenuStepFrames;
            return;
        }
        // This runs after the frame, so the next one is the earliest whose Poll can still send the
        // key.
        _chosen = frame + 1;
        Press(_chosen, engine::Key::Return, true);
        Press(_chosen, engine::Key::Return, false);
        // Up and Down held together when the level's load begins skip the
        // intro's slides.
        Press(_chosen + kSkipPressDelay, engine::Key::UpArrow, true);
        Press(_chosen + kSkipPressDelay, engine::Key::DownArrow, true);
        _skipHeld = true;
        return;
    }
    // Let go once the load has begun: it has read them.
    if (LevelManager* lm = LevelManager::Existing();
        _skipHeld && lm && lm->isLoadingLevel && frame > _chosen + kSkipPressDelay) {
        // The test above waits until the frame in which Up and Down were pressed has passed;
        // otherwise the release could be queued ahead of the press and the keys would stay down.
        Press(frame + 1, engine::Key::UpArrow, false);
        Press(frame + 1, engine::Key::DownArrow, false);
        _skipHeld = false;
    }
    if (frame - _chosen > kMenuFrameLimit)
        Fail(std::string("\"") + label + "\", chosen at frame " + std::to_string(_chosen) + ", started no level within " +
             std::to_string(kMenuFrameLimit) + " frames");
}

// Begins a level at its first playable frame: opens its record, notes power-ups and deaths on
// arrival, and installs the route moved to this frame. A level without a route is still recorded,
// so that the report shows where the run stopped.
void RoutePlayer::StartLevel(const std::string& level, int frame) {
    LevelPlay l;
    l.level = level;
    l.play.start = frame;
    l.play.track.push_back(State());
    // The later --level run is given this number, so both runs enter the level with the same
    // power-ups.
    if (PlayerController* p = PlayerController::Live()) l.powerUps = p->PupLevel();
    if (GameManager* gm = GameManager::Existing()) _levelDeaths = gm->deathCounter;
    auto route = _routes.find(level);
    auto start = _starts.find(level);
    if (route == _routes.end() || start == _starts.end()) {
        l.problem = "it has no route";
        _levels.push_back(std::move(l));
        Fail(level + " has no route (" + level + ".txt in the routes folder)");
        return;
    }
    // If the level starts at frame 40 alone and at frame 900 here, the shift is 860, and a key of
    // the script's frame 50 is sent in frame 910.
    l.shift = frame - start->second;
    // Nothing the menu or the last level held goes on into the level.
    _releaseAt = frame + 1;
    auto shifted = engine::InputScript::Parse("", route->second.Source());
    for (engine::InputScriptEvent e : route->second.Events()) {
        // Events from before the level's start would fall into frames already played, so they move
        // to the next one: with shift 860 and start 900, an event of frame 30 gives 890 and is
        // sent in 901. Keys the route holds on entry are therefore down from the first frame it
        // controls.
        e.frame = std::max<int64_t>(e.frame + l.shift, frame + 1);
        shifted->Append(std::move(e));
    }
    _route = std::make_unique<engine::ScriptedInput>(std::move(*shifted));
    _levels.push_back(std::move(l));
    _inLevel = true;
}

// Closes the record of the current level, which must be the last in _levels. Deaths are the
// counter's rise since StartLevel, so 3 on entry and 5 on leaving give 2. Dropping the route keeps
// its remaining keys out of whatever comes next, and the release lets go of what it held.
void RoutePlayer::LeaveLevel(int frame) {
    LevelPlay& l = _levels.back();
    l.play.left = frame;
    if (GameManager* gm = GameManager::Existing()) l.deaths = gm->deathCounter - _levelDeaths;
    if (UIManager* ui = UIManager::Existing()) l.ending = ui->endingStarted();
    _route.reset();
    _releaseAt = frame + 1;
    _inLevel = false;
}

// Judges each finished frame in order: an ending's scene first, then the level under play, then
// the menu before the first level, then the gap after a level. Each case returns, so a frame is
// handled as one of them only.
void RoutePlayer::AfterFrame(int frame) {
    if (_over) return;
    // Both endings are looked for, not just the wanted one, so that a route leading to the other
    // mode's ending is reported as such and not as a timeout.
    for (Mode m : {Mode::MainGame, Mode::Bonus}) {
        const char* ending = EndingScene(m);
        if (!SceneUp(ending)) continue;
        if (_inLevel) LeaveLevel(frame);
        if (!_levels.empty() && _levels.back().leadsTo.empty()) _levels.back().leadsTo = ending;
        if (_endingSeen < 0) {
            _endingSeen = frame;
            _ending = ending;
            if (m != _mode && !_levels.empty()) {
                _levels.back().problem = std::string("it led to ") + ending + ", the other mode's ending";
                Fail(_levels.back().level + " led to the wrong ending");
            }
        }
        // The run goes on for kEndingFrames after the scene is first seen, so the ending itself is
        // played too.
        if (frame - _endingSeen >= kEndingFrames) _over = true;
        return;
    }
    if (_inLevel) {
        LevelPlay& l = _levels.back();
        if (Leaving(l.level)) {
            LeaveLevel(frame);  // where to is seen when the next level starts, or the ending's scene
        } else if (frame - l.play.start > kLevelFrameLimit) {
            LeaveLevel(frame);
            // LeaveLevel has just written the current frame here, but the level was only given up
            // on. Back at -1, Report says "not left".
            l.play.left = -1;
            l.problem = "its route does not finish it: still there " + std::to_string(kLevelFrameLimit) +
                        " frames after its start";
            Fail(l.level + "'s route does not finish the level in the whole game");
        } else {
            l.play.track.push_back(State());
        }
        return;
    }
    const std::optional<std::string> playable = PlayableLevel();
    if (_levels.empty()) {
        MenuStep(frame);
        // MenuStep may have failed in this same frame; no level is started after that.
        if (playable && !_over) StartLevel(*playable, frame);
        return;
    }
    LevelPlay& last = _levels.back();
    if (playable) {
        // Set before StartLevel, which appends to _levels and can move the record that last refers
        // to. Do not use last after that call.
        last.leadsTo = *playable;
        if (*playable == last.level) {
            last.problem = "it started again (the character was sent back to its entry)";
            Fail(last.level + " started again instead of leading on");
            return;
        }
        StartLevel(*playable, frame);
    } else if (SceneUp("MainMenu")) {
        last.leadsTo = "MainMenu";
        last.problem = "it led back to the main menu";
        Fail(last.level + " led back to the main menu");
    } else if (last.ending) {
        // An ending plays its slides before its scene appears, so it gets 9000 frames where an
        // ordinary transition gets 1500.
        if (frame - last.play.left > kEndingSlidesFrameLimit) {
            last.problem = "its ending began, but no ending's scene came within " +
                           std::to_string(kEndingSlidesFrameLimit) + " frames";
            Fail("the ending " + last.level + " began never came to its scene");
        }
    } else if (frame - last.play.left > kTransitionFrameLimit) {
        last.problem = "no level started within " + std::to_string(kTransitionFrameLimit) + " frames of leaving it";
        Fail("nothing followed " + last.level);
    }
}

// Prints the menu choice, then for each level its start, the comparison with its --level run where
// there is one, and how it was left, and last the overall result. Differences from a --level run
// are only shown; Succeeded does not take them into account.
void RoutePlayer::Report(std::ostream& out, const std::map<std::string, Play>& levelRuns) const {
    const char* entry = MainMenuUiManager::EntryLabel(kEntryWanted[_mode == Mode::Bonus ? 1 : 0]);
    if (_chosen >= 0)
        out << "menu: \"" << entry << "\" chosen at frame " << _chosen << " (the menu ready at frame " << _menuSeen
            << ")\n";
    else
        out << "menu: \"" << entry << "\" was never chosen\n";
    for (const LevelPlay& l : _levels) {
        const Play& p = l.play;
        out << l.level << ": started at frame " << p.start;
        auto s = _starts.find(l.level);
        if (s != _starts.end())
            out << " (a --level run starts at frame " << s->second << "; its route shifted by " << l.shift << ")";
        out << ", power-ups " << l.powerUps << "\n";
        if (auto r = levelRuns.find(l.level); r != levelRuns.end()) {
            // Frame by frame against the --level run with those power-ups:
            // the spans where they differ, each with its first difference.
            const Play& run = r->second;
            // The runs can leave the level at different frames, so only the frames both have are
            // compared.
            const size_t n = std::min(p.track.size(), run.track.size());
            int spans = 0, differing = 0;
            for (size_t i = 0; i < n; ++i) {
                if (p.track[i] == run.track[i]) continue;
                // Grows end over neighbouring frames that differ. If entries 10 to 12 differ, end
                // stops at 12, differing grows by 3, and the loop goes on at 13. With a --level
                // start of 40 the span is printed as frames 50 to 52.
                size_t end = i;
                while (end + 1 < n && p.track[end + 1] != run.track[end + 1]) ++end;
                differing += static_cast<int>(end - i + 1);
                // Only the first five spans are printed, each with the differences of its first
                // frame, since later frames mostly carry the same split further. All of them are
                // still counted.
                if (++spans <= 5) {
                    const int from = run.start + static_cast<int>(i), to = run.start + static_cast<int>(end);
                    out << "  DIFFERS from its --level run in its frames " << from << " to " << to
                        << (end + 1 == n ? " (the end of the comparison)" : "") << "; at " << from << ": "
                        << Differences(p.track[i], run.track[i]) << "\n";
                }
                i = end;
            }
            if (spans > 5) out << "  ... and in " << spans - 5 << " more spans\n";
            if (spans == 0)
                out << "  plays as its --level run: " << n << " frames alike\n";
            else
                out << "  " << n - static_cast<size_t>(differing) << " of " << n << " frames alike\n";
            // Needs a start for every level in levelRuns. PlayRoutesMain ensures it: both maps are
            // filled only from levels that have a route file, and a missing start ends it early.
            if (run.start != s->second)
                out << "  (the --level run with these power-ups starts at frame " << run.start << ", not "
                    << s->second << ")\n";
        }
        if (p.left >= 0) {
            out << "  left at frame " << p.left << " (" << p.left - p.start << " frames, " << l.deaths << " deaths";
            if (auto r = levelRuns.find(l.level); r != levelRuns.end())
                out << "; the --level run "
                    << (r->second.left >= 0 ? "left it after " + std::to_string(r->second.left - r->second.start) +
                                                  " frames"
                                            : std::string("never left it"));
            out << ")";
        } else {
            out << "  not left";
        }
        if (l.ending) out << " for its ending";
        if (!l.leadsTo.empty()) out << (l.ending ? ": " : " into ") << l.leadsTo;
        out << "\n";
        if (!l.problem.empty()) out << "  NOT FINISHED BY ITS ROUTE: " << l.problem << "\n";
    }
    if (!_ending.empty()) out << "ending: " << _ending << " at frame " << _endingSeen << "\n";
    if (Succeeded())
        out << "result: the routes lead from the main menu into " << EndingScene(_mode) << "\n";
    else
        out << "result: FAILED: "
            << (_failure.empty() ? std::string("the run ended before ") + EndingScene(_mode) : _failure) << "\n";
}

// Runs the whole of --play-routes and gives the exit status: 2 when the options, folders or routes
// cannot be used, 1 when a run or the recording fails, the game's own status if that is not zero,
// and 0 when the routes reach the ending.
int PlayRoutesMain(const GameOptions& options, std::ostream& out, std::ostream& err) {
    const RoutePlayer::Mode mode = options.bonus ? RoutePlayer::Mode::Bonus : RoutePlayer::Mode::MainGame;
    std::error_code ec;
    if (!fs::is_directory(options.playRoutes, ec)) {
        err << "gloomvault: --play-routes: " << options.playRoutes << " is not a folder\n";
        return 2;
    }
    // The main game is a new game from a new data folder; the bonus mode
    // starts from the folder the main game left. Never the player's own.
    if (options.dataDir.empty()) {
        err << "gloomvault: --play-routes needs --data-dir DIR (a new folder for the main game; the one it left for "
               "--bonus)\n";
        return 2;
    }
    const fs::path store = engine::SettingsStore::FileIn(options.dataDir);
    if (mode == RoutePlayer::Mode::MainGame && fs::exists(store, ec)) {
        err << "gloomvault: --play-routes: the main game starts from a new data folder, and " << options.dataDir
            << " holds a game already (" << store.string() << "): remove it or name another\n";
        return 2;
    }
    if (mode == RoutePlayer::Mode::Bonus && !fs::exists(store, ec)) {
        err << "gloomvault: --play-routes --bonus starts from the data folder a main game's run left, and "
            << options.dataDir << " holds none\n";
        return 2;
    }
    // Every <level>.txt of the folder is the route of that level.
    std::map<std::string, engine::InputScript> routes;
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(options.playRoutes, ec)) {
        if (e.path().extension() != ".txt") continue;
        auto script = engine::InputScript::LoadFile(e.path().string());
        if (!script) {
            err << script.error().ToString();
            return 2;
        }
        // The file's name without its extension is the level's name and must match it exactly:
        // StartLevel looks the route up by the name the level manager gives.
        const std::string level = e.path().stem().string();
        files[level] = e.path().string();
        routes.emplace(level, std::move(*script));
    }
    if (routes.empty()) {
        err << "gloomvault: --play-routes: no route (<level>.txt) in " << options.playRoutes << "\n";
        return 2;
    }

    // Where each route's --level run starts.
    ScratchDir scratch;
    if (scratch.Path().empty()) {
        err << "gloomvault: --play-routes: no scratch folder for the --level runs\n";
        return 1;
    }
    std::map<std::string, int> starts;
    // These runs stop as soon as the level is playable, since only the start frame is wanted.
    // Without it a route cannot be shifted, so one failed run ends everything here.
    for (const auto& [level, file] : files) {
        auto run = RoutePlayer::PlayLevelRun(level, file, -1, false, options.contentDir,
                                             (scratch.Path() / ("start_" + level)).string(), err);
        if (!run) return 1;
        starts.emplace(level, run->start);
    }

    // The whole game, from the main menu.
    RoutePlayer player(mode, std::move(routes), std::move(starts));
    GameOptions run = options;
    run.playRoutes.clear();
    run.headless = true;
    run.frames = -1;
    run.routePlayer = &player;
    // Whether the recording is worth keeping is known only after the run, so it is first written
    // to the scratch folder and an existing file at the wanted path stays untouched until then.
    if (!options.record.empty()) run.record = (scratch.Path() / "record.txt").string();
    const int status = RunGame(run, out, err);

    // Each level it played, played again from its entry with what the whole
    // game arrived with there, to compare.
    std::map<std::string, RoutePlayer::Play> levelRuns;
    for (const RoutePlayer::LevelPlay& l : player.Levels()) {
        // A level visited twice is played again once, with the power-ups of its first visit. A
        // level without a route file has nothing to replay.
        if (levelRuns.count(l.level) || !files.count(l.level)) continue;
        // The folder's "run_" prefix keeps this run apart from the "start_" one of the same level,
        // whose settings would otherwise carry over.
        auto again = RoutePlayer::PlayLevelRun(l.level, files[l.level], l.powerUps, true, options.contentDir,
                                               (scratch.Path() / ("run_" + l.level)).string(), err);
        if (again) levelRuns.emplace(l.level, std::move(*again));
    }
    // The report comes before the status is returned, so a game that ended with an error still
    // shows how far the routes got.
    player.Report(out, levelRuns);
    if (status != 0) return status;

    // The recording is kept only when the routes lead into the ending; a
    // failed one goes beside the file.
    if (!options.record.empty()) {
        // A failed run asked to record to run.txt goes to run.txt.failed, and an earlier good
        // run.txt stays as it is.
        const std::string to = player.Succeeded() ? options.record : options.record + ".failed";
        fs::copy_file(run.record, to, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            err << "gloomvault: --record: cannot write " << to << ": " << ec.message() << "\n";
            return 1;
        }
        out << (player.Succeeded() ? "recorded: " : "not recorded: the failed run is in ") << to << "\n";
    }
    return player.Succeeded() ? 0 : 1;
}
