/*
 * Turns a claimed run into a confirmation or a reasoned refusal. VerifyRunMain takes the file's
 * name from the options, VerifyRunFile decodes the file, and VerifyRunLog compares version,
 * content digest and claimed ending before it spends time on running the game with the log as its
 * input. A refusal travels up as an engine::Error, gains the file's name on the way and ends as
 * one line on the error stream. A given content folder becomes the process-wide resource root and
 * stays so afterwards.
 */
#include "game/RunVerifier.hpp"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <sstream>

#include "engine/log/Log.hpp"
#include "engine/scene/Resources.hpp"
#include "game/GameApp.hpp"
#include "leaderboard/ContentHash.hpp"
#include "leaderboard/RunReplay.hpp"

namespace {

/// A folder of its own for the replay's settings and log, gone afterwards.
class ScratchDir {
public:
    ScratchDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "gloomvault-verify-XXXXXX").string();
        // mkdtemp writes the final name over the X's, so it needs a buffer of its own to change.
        // When it fails, _path stays empty, which VerifyRunLog tests.
        if (char* made = ::mkdtemp(tmpl.data())) _path = made;
    }
    ~ScratchDir() {
        std::error_code ec;
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        if (!_path.empty()) std::filesystem::remove_all(_path, ec);
    }
    const std::filesystem::path& Path() const { return _path; }

private:
    std::filesystem::path _path;
};

}  // namespace

engine::Result<VerifiedRun> VerifyRunLog(const leaderboard::RunLog& log, const std::string& contentDir) {
    // The root has to be set first: the digest below and the replay's options both read it back
    // from Resources.
    if (!contentDir.empty()) engine::Resources::SetRoot(contentDir);
    if (log.version != leaderboard::GameVersion())
        return engine::Error{"run log", "it was made with version " + log.version + " of the game; this is version " +
                                            leaderboard::GameVersion()};
    auto hash = leaderboard::ContentHash(engine::Resources::Root());
    if (!hash) return std::move(hash).error();
    if (log.contentHash != *hash)
        return engine::Error{"run log", "it was made on other content (digest " + log.contentHash.substr(0, 16) +
                                            "...); this game's content has digest " + hash->substr(0, 16) + "..."};
    if (log.ending != leaderboard::RunEnding::MainGame) return engine::Error{"run log", "it claims no ending"};
    // Declared before the replay and the options, so it is destroyed after them, and the folder
    // lasts until the verdict has been read.
    ScratchDir scratch;
    if (scratch.Path().empty()) return engine::Error{"run log", "no scratch folder for the replay"};
    leaderboard::RunReplay replay(log);
    GameOptions opts;
    opts.headless = true;
    opts.dataDir = (scratch.Path() / "data").string();
    opts.contentDir = engine::Resources::Root();
    // Only a pointer is handed over, so the replay object must outlive RunGame; its outcome is
    // read after the call.
    opts.replay = &replay;
    std::ostringstream out, err;
    const int status = RunGame(opts, out, err);
    if (status != 0) return engine::Error{"run log", "the replay could not run: " + err.str()};
    // An empty verdict means that the replay agrees with the log; other text is the reason for the
    // refusal.
    if (std::string why = replay.Outcome().Verdict(log); !why.empty()) return engine::Error{"run log", why};
    return VerifiedRun{log, replay.Outcome().framesPlayed};
}

engine::Result<VerifiedRun> VerifyRunFile(const std::string& file, const std::string& contentDir) {
    auto log = leaderboard::RunLog::LoadFile(file);
    if (!log) return std::move(log).error();
    auto v = VerifyRunLog(*log, contentDir);
    if (!v) return std::move(v).error().Within(file);
    return v;
}

int VerifyRunMain(const GameOptions& options, std::ostream& out, std::ostream& err) {
    // The replay's own log lines stay in its scratch folder: the answer is one line.
    engine::Log::SetStderrEnabled(false);
    auto v = VerifyRunFile(options.verifyRun, options.contentDir);
    // Switched on again before the result is looked at, so both the refusal and the success path
    // leave with logging to stderr enabled.
    engine::Log::SetStderrEnabled(true);
    if (!v) {
        err << "gloomvault: refused: " << v.error().ToString() << "\n";
        return 1;
    }
    const leaderboard::RunLog& log = v->log;
    char line[256];
    // The two times round differently: a play time of 12.3456 s prints as 12.346 s but as 12345
    // ms, since Milliseconds() cuts the fraction off.
    std::snprintf(line, sizeof(line), "verified: %s ending at %.3f s (%lld ms) in %u frames, %d deaths, %d DVDs%s\n",
                  leaderboard::RunEndingName(log.ending), static_cast<double>(log.playTime), log.Milliseconds(),
                  log.endFrame, log.deaths, log.dvds, log.assists.Changed() ? ", assists changed" : "");
    out << line;
    return 0;
}
