// The leaderboard server on loopback under 50 submissions at once (50 keys,
// one each): every one must be verified and listed, none lost. Reports the
// wall time until the last verdict, and the heap allocations of the server's
// process per submission (every thread, by the shared counter; the
// verifying game processes are apart).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <mutex>
#include <set>
#include <nlohmann/json.hpp>
#include <thread>

#include "AllocCounter.hpp"
#include "BenchRoute.hpp"
#include "LeaderboardServer.hpp"
#include "engine/log/Log.hpp"

namespace {

// The range argument sets the server's number of verifying workers. An iteration starts a server
// on an empty board, lets 50 client threads post the same recorded run and poll for its verdict,
// then copies their tallies into the plain ints that become counters.
void BM_FiftyConcurrentSubmissions(benchmark::State& state) {
    engine::Log::SetStderrEnabled(false);
    // Static, so the route is played and recorded once and reused when the library calls this
    // function again for the next argument.
    static const std::filesystem::path dir = benchroute::Make("server");
    static const leaderboard::RunLog log = benchroute::Record(dir, 0);
    if (log.frames.empty()) {
        state.SkipWithError("the route run was not recorded");
        return;
    }
    const std::string bytes = log.Encode();
    const int workers = static_cast<int>(state.range(0));
    int verified = 0, listed = 0, lost = 0, resends = 0;
    // Pausing the timer does not pause this counter: server start-up and shutdown and the client
    // threads' own allocations are in the difference too.
    const uint64_t allocsBefore = benchsupport::Allocations();
    for (auto _ : state) {
        state.PauseTiming();
        // Every iteration uses the same keys, so entries left from an earlier one would blur the
        // listed count.
        std::filesystem::remove_all(dir / "board");
        std::filesystem::create_directories(dir / "board");
        LeaderboardServer::Config c;
        c.port = 0;
        c.dbFile = (dir / "board" / "board.db").string();
        c.verifier.gamePath = GLOOMVAULT_PATH;
        c.verifier.contentDir = (dir / "content").string();
        c.verifier.workers = workers;
        c.verifier.spoolDir = dir / "board" / "spool";
        auto server = LeaderboardServer::Create(c);
        if (!server || !(*server)->Start()) {
            state.SkipWithError("the server did not start");
            return;
        }
        const int port = (*server)->Port();
        state.ResumeTiming();
        std::atomic<int> ok{0}, gone{0}, resent{0};
        std::mutex whyMutex;
        std::set<std::string> why;
        std::vector<std::thread> players;
        for (int i = 0; i < 50; ++i)
            players.emplace_back([&, i] {
                char key[65];
                // 64 zero-padded hex digits plus the terminator fill the 65 bytes: i = 49 gives 62
                // zeros, then 32.
                std::snprintf(key, sizeof(key), "%064x", i + 1);
                httplib::Client cli("127.0.0.1", port);
                cli.set_read_timeout(30, 0);
                // As the game's client does: a submission that got no answer is sent again.
                httplib::Result r = cli.Post("/api/runs", {{"X-Player-Key", key}, {"X-Play-Time-Ms", std::to_string(log.Milliseconds())}},
                                 bytes, "application/octet-stream");
                // Only a missing answer is retried, up to ten times; any HTTP status, even an
                // error, ends the loop.
                for (int attempt = 0; attempt < 10 && !r; ++attempt) {
                    ++resent;
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    r = cli.Post("/api/runs", {{"X-Player-Key", key}, {"X-Play-Time-Ms", std::to_string(log.Milliseconds())}},
                                 bytes, "application/octet-stream");
                }
                if (!r || r->status != 202) {
                    ++gone;
                    std::lock_guard lock(whyMutex);
                    why.insert(r ? std::to_string(r->status) + " " + r->body : "no answer: " + httplib::to_string(r.error()));
                    return;
                }
                // dump gives the id as JSON text, so a number 7 becomes "7" in the path.
                const std::string id = nlohmann::json::parse(r->body)["submission"].dump();
                for (int n = 0; n < 6000; ++n) {  // 10 minutes at most
                    auto s = cli.Get("/api/runs/" + id);
                    if (!s) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                        continue;
                    }
                    const std::string st = nlohmann::json::parse(s->body).value("status", "");
                    if (st == "verified") {
                        ++ok;
                        return;
                    }
                    // Breaking out falls through to the lost count, as does running out of polls;
                    // a verified run returns before it.
                    if (st == "refused") {
                        std::lock_guard lock(whyMutex);
                        why.insert(s->body);
                        break;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
                ++gone;
            });
        // After the join no thread touches the reasons, so they are read without the lock.
        for (auto& t : players) t.join();
        state.PauseTiming();
        for (const std::string& w : why) std::fprintf(stderr, "not verified: %s\n", w.c_str());
        verified = ok;
        resends = resent;
        lost = gone;
        listed = static_cast<int>((*server)->Board().Best(1000).size());
        (*server)->Stop();
        // The library expects the timer to be running when an iteration ends.
        state.ResumeTiming();
    }
    engine::Log::SetStderrEnabled(true);
    state.counters["verified"] = verified;
    state.counters["listed"] = listed;
    state.counters["lost"] = lost;
    state.counters["resent"] = resends;
    state.counters["play_s_each"] = log.playTime;
    state.counters["allocs_per_submission"] = static_cast<double>(benchsupport::Allocations() - allocsBefore) /
                                              (50.0 * static_cast<double>(state.iterations()));
}
// Real time is needed because the main thread mostly sleeps in join, which its CPU time would not
// show.
BENCHMARK(BM_FiftyConcurrentSubmissions)->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
