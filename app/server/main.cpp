// gloomvault-server: the leaderboard server (see LeaderboardServer.hpp).
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

#include "LeaderboardServer.hpp"

namespace {

// A signal handler may do very little, so it only sets this flag; main polls it and does the
// stopping on its own thread.
volatile std::sig_atomic_t gStop = 0;
void OnStop(int) { gStop = 1; }

const char* kUsage =
    "usage: gloomvault-server [options]\n"
    "  --host ADDRESS        where to listen (default 127.0.0.1)\n"
    "  --port N              the port (default 8787; 0: any free port)\n"
    "  --port-file FILE      write the port listened on to FILE\n"
    "  --db FILE             the board's SQLite file (default leaderboard.db)\n"
    "  --game PATH           the gloomvault executable that verifies the logs\n"
    "  --content DIR         the content the game verifies on\n"
    "  --workers N           verifications at once (default: half the cores, 1 to 8)\n"
    "  --budget SECONDS      longest a verification may take (default 120)\n"
    "  --max-body BYTES      largest submission (default 4194304)\n"
    "  --rate N              submissions a key may make a minute (default 6)\n";

}  // namespace

// Exit status is 2 for a bad command line, 1 when the server cannot be created or started, and 0
// after a stop or the help text.
int main(int argc, char** argv) {
    LeaderboardServer::Config c;
    c.verifier.gamePath = GV_GAME_PATH;
    c.verifier.contentDir = GV_CONTENT_DIR;
    // hardware_concurrency may return 0, which the clamp raises to 1; 12 cores give 6 workers and
    // 32 give 8.
    c.verifier.workers = std::clamp(static_cast<int>(std::thread::hardware_concurrency()) / 2, 1, 8);
    std::string portFile;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Steps i past the value, so the loop does not read it as an option. The value is taken as
        // it stands, even if it begins with dashes.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "gloomvault-server: " << a << " needs a value\n" << kUsage;
                std::exit(2);
            }
            return argv[++i];
        };
        auto number = [&](long min, long max) -> long {
            std::string v = next();
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            // *end catches trailing text, as in "80x", and v.empty() catches an empty value, which
            // strtol would turn into 0. A number too large for long comes back as the largest
            // long, which lies above each max used here.
            if (v.empty() || *end || n < min || n > max) {
                std::cerr << "gloomvault-server: " << a << ": \"" << v << "\" is not a whole number from " << min
                          << " to " << max << "\n";
                std::exit(2);
            }
            return n;
        };
        if (a == "--host") c.host = next();
        else if (a == "--port") c.port = static_cast<int>(number(0, 65535));
        else if (a == "--port-file") portFile = next();
        else if (a == "--db") c.dbFile = next();
        else if (a == "--game") c.verifier.gamePath = next();
        else if (a == "--content") c.verifier.contentDir = next();
        else if (a == "--workers") c.verifier.workers = static_cast<int>(number(1, 64));
        else if (a == "--budget") c.verifier.budgetSeconds = static_cast<double>(number(1, 24 * 3600));
        else if (a == "--max-body") c.maxBodyBytes = static_cast<size_t>(number(1024, 1L << 30));
        else if (a == "--rate") c.maxPerKeyPerMinute = static_cast<int>(number(1, 100000));
        else if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else {
            std::cerr << "gloomvault-server: unknown option " << a << "\n" << kUsage;
            return 2;
        }
    }
    // Derived after the options are read, so it follows --db: leaderboard.db gives
    // leaderboard.db.spool.
    c.verifier.spoolDir = c.dbFile + ".spool";
    auto server = LeaderboardServer::Create(c);
    if (!server) {
        std::cerr << "gloomvault-server: " << server.error().ToString() << "\n";
        return 1;
    }
    // Installed before Start, so once the server listens either signal leads to an orderly Stop.
    // During Create they still have their previous effect.
    std::signal(SIGTERM, OnStop);
    std::signal(SIGINT, OnStop);
    if (auto e = (*server)->Start(); !e) {
        std::cerr << "gloomvault-server: " << e.error().ToString() << "\n";
        return 1;
    }
    // Written only after Start, when Port() is known even for --port 0. The rename means a script
    // waiting for the file finds the whole number, never a half-written one.
    if (!portFile.empty()) {
        std::ofstream tmp(portFile + ".tmp");
        tmp << (*server)->Port() << "\n";
        tmp.close();
        std::rename((portFile + ".tmp").c_str(), portFile.c_str());
    }
    // std::endl flushes, so a parent reading this through a pipe sees the line while the server
    // runs.
    std::cout << "gloomvault-server: listening on http://" << c.host << ":" << (*server)->Port() << " (board "
              << c.dbFile << ", " << c.verifier.workers << " verifiers)" << std::endl;
    while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    (*server)->Stop();
    std::cout << "gloomvault-server: stopped" << std::endl;
    return 0;
}
