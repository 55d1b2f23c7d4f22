// The leaderboard server on 127.0.0.1: runs recorded on the test route are
// submitted over HTTP and played again by the game before they are listed;
// whatever is refused says why and leaves the board as it was. Every wait
// is a bounded loop.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "LeaderboardServer.hpp"
#include "RouteRun.hpp"
#include "leaderboard/RunRecorder.hpp"
#include "leaderboard/ServerClient.hpp"
#include "leaderboard/Sha256.hpp"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using leaderboard::RunLog;

// The process id in the name gives each test process a directory of its own, so two runs at the
// same time neither share recordings nor delete each other's files.
fs::path SuiteDir() { return fs::temp_directory_path() / ("gv_lbserver_" + std::to_string(::getpid())); }

// Both keys are 64 characters of one hexadecimal digit. The server refuses a key with other
// characters, as the "not-a-key" case below shows, so letters past f would not do here.
const std::string kKeyA(64, 'a');
const std::string kKeyB(64, 'b');

/// A port nothing listens on now (the kernel's pick, let go at once).
int FreePort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which asks the kernel to choose a free one at bind.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    // The chosen port is known only after bind, so getsockname reads it back into the same
    // structure.
    socklen_t n = sizeof(a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(s);
    // The port is stored in network byte order and has to be turned into the host's order before
    // it goes into a URL.
    return ntohs(a.sin_port);
}

// Holds two kinds of state: two recorded runs shared by the whole suite, since playing the route
// is slow work to repeat, and a directory and server made anew for each test. A test calls Start
// first; the helpers below then talk to that server over HTTP.
class ServerTest : public ::testing::Test {
protected:
    // Plays the route twice through the game and keeps both logs as bytes. The second play gets an
    // extra key press that makes it differ from the first and finish later.
    static void SetUpTestSuite() {
        gvtest::CopyContentWithLevels(SuiteDir(), {"levels/route"});
        ASSERT_EQ(gvtest::PlayRoute(SuiteDir()), 0);
        fast = new std::string(gvtest::ReadBytes(SuiteDir() / "data" / leaderboard::RunRecorder::kBestFile));
        ASSERT_EQ(gvtest::PlayRoute(SuiteDir(), "320 key RightArrow down\n"), 0);
        // The second run is read from the last-run file, because the slower run is not expected to
        // replace the first in the best-run file.
        slow = new std::string(gvtest::ReadBytes(SuiteDir() / "data" / leaderboard::RunRecorder::kLastFile));
        // If the extra key press changed nothing, the ordering tests would compare a run with
        // itself.
        ASSERT_NE(*fast, *slow);
    }
    // The pointers start as null, so deleting them is harmless even when the setup stopped at an
    // early assertion.
    static void TearDownTestSuite() {
        delete fast;
        delete slow;
        fs::remove_all(SuiteDir());
    }
    void SetUp() override {
        // The directory is named after the running test and emptied first, so no database or spool
        // left by an aborted run can put entries on the board.
        dir = SuiteDir() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The server has to end before its directory goes, since its database and spool lie inside
        // it.
        server.reset();
        fs::remove_all(dir);
    }
    // Port 0 lets the system choose, and server->Port() tells which port it was. Only the retry
    // test passes a port, because its client must know the address before the server exists.
    LeaderboardServer::Config Config(int port = 0) const {
        LeaderboardServer::Config c;
        c.port = port;
        c.dbFile = (dir / "board.db").string();
        c.verifier.gamePath = GLOOMVAULT_PATH;
        c.verifier.contentDir = (SuiteDir() / "content").string();
        c.verifier.workers = 2;
        c.verifier.budgetSeconds = 60;
        c.verifier.spoolDir = dir / "spool";
        // That is 65536 bytes; the oversized case sends 65 * 1024 = 66560, just over the limit.
        c.maxBodyBytes = 64 * 1024;
        // Low enough to reach in a test, yet above what the refusal test needs: there each of the
        // two valid keys posts three times, so no case is answered with 429 instead of its own
        // reason.
        c.maxPerKeyPerMinute = 4;
        return c;
    }
    // Takes the configuration by value so that it can be moved into Create. The server that comes
    // back is moved into the fixture, where TearDown ends it.
    void Start(LeaderboardServer::Config c) {
        auto s = LeaderboardServer::Create(std::move(c));
        ASSERT_TRUE(s) << s.error().ToString();
        server = std::move(*s);
        ASSERT_TRUE(server->Start());
    }
    // Builds a new client for each call from the port the server reports, so Start must have run
    // before.
    httplib::Client Client() const { return httplib::Client("127.0.0.1", server->Port()); }
    // Reads the time out of the log itself, so that the header agrees with the body as the server
    // demands. The log has to decode, because the result is used without a check.
    static std::string Ms(const std::string& log) { return std::to_string(RunLog::Decode(log)->Milliseconds()); }
    // The key header is sent even when the key is empty, which is how the "no key" case is made.
    // An empty name leaves its header out altogether.
    httplib::Result Post(const std::string& body, const std::string& key, const std::string& ms,
                         const std::string& name = "") {
        httplib::Headers h = {{"X-Player-Key", key}, {"X-Play-Time-Ms", ms}};
        if (!name.empty()) h.emplace("X-Player-Name", name);
        return Client().Post("/api/runs", h, body, "application/octet-stream");
    }
    /// The submission's final answer (a bounded wait: 60 s at most).
    Json Verdict(const httplib::Result& posted) {
        // The ASSERT macros work only in functions that return void, so the failure is recorded
        // with EXPECT and the function leaves by hand.
        EXPECT_TRUE(posted);
        if (!posted) return {};
        EXPECT_EQ(posted->status, 202) << posted->body;
        // The id is written back as JSON text, so a numeric id gives plain digits for the path,
        // such as 1 in /api/runs/1.
        const std::string id = Json::parse(posted->body).value("submission", Json()).dump();
        for (int i = 0; i < 1200; ++i) {
            auto r = Client().Get("/api/runs/" + id);
            // A failed request or another status counts as no answer yet, and the loop tries again
            // after its pause.
            if (r && r->status == 200) {
                Json j = Json::parse(r->body);
                if (j["status"] != "pending") return j;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // The caller gets a null value; its "status" is then null too, so a comparison with
        // "verified" fails in the test as well.
        ADD_FAILURE() << "no verdict for submission " << id;
        return {};
    }
    Json Board() {
        auto r = Client().Get("/api/board");
        EXPECT_TRUE(r && r->status == 200);
        // Without a reply there is nothing to parse, and the null value returned has no runs in
        // it.
        return r ? Json::parse(r->body) : Json();
    }

    // Created in SetUpTestSuite and deleted in TearDownTestSuite. The tests only read them, so one
    // test cannot change what the next submits.
    static std::string* fast;
    static std::string* slow;
    fs::path dir;
    std::unique_ptr<LeaderboardServer> server;
};
std::string* ServerTest::fast = nullptr;
std::string* ServerTest::slow = nullptr;

TEST_F(ServerTest, AVerifiedRunIsListedWithItsRankAndLog) {
    Start(Config());
    Json v = Verdict(Post(*fast, kKeyA, Ms(*fast), "Ana"));
    ASSERT_EQ(v["status"], "verified") << v.dump();
    Json b = Board();
    ASSERT_EQ(b["runs"].size(), 1u) << b.dump();
    EXPECT_EQ(b["runs"][0]["name"], "Ana");
    // The JSON number is compared as text, because Ms gives a string.
    EXPECT_EQ(b["runs"][0]["milliseconds"].dump(), Ms(*fast));
    auto rank = Client().Get("/api/rank/" + kKeyA);
    ASSERT_TRUE(rank && rank->status == 200);
    EXPECT_EQ(Json::parse(rank->body)["rank"], 1);
    // The board entry holds the path of its log, and the test requests that path as it stands
    // instead of building one.
    auto log = Client().Get(b["runs"][0]["log"].get<std::string>());
    ASSERT_TRUE(log && log->status == 200);
    EXPECT_EQ(log->body, *fast) << "the listed log is the one that was verified";
    // A well-formed key without a listed run is answered with 404, not with an empty rank.
    EXPECT_EQ(Client().Get("/api/rank/" + kKeyB)->status, 404);
}

// Covers refusals at two stages: the table holds submissions turned away in the reply to the post,
// and the forged log after it is accepted with 202 and refused only by the replay.
TEST_F(ServerTest, RefusedSubmissionsSayWhyAndStoreNothing) {
    Start(Config());
    RunLog forged = *RunLog::Decode(*fast);
    // One second is taken off the recorded time and the log is encoded again. The header sent
    // later comes from the same altered log, so header and log agree and only playing the inputs
    // again shows the difference.
    forged.playTime -= 1.f;
    const std::string forgedBytes = forged.Encode();
    struct Case {
        const char* name;
        std::string body, key, ms;
        int status;
        const char* reason;
    } cases[] = {
        {"a time that is not its log's", *fast, kKeyA, "1000", 422, "is not the time of its log"},
        {"a truncated log", fast->substr(0, fast->size() / 2), kKeyA, Ms(*fast), 400, "cut short"},
        {"an oversized body", std::string(65 * 1024, 'x'), kKeyA, "1000", 413, "larger than"},
        {"no key", *fast, "", Ms(*fast), 400, "no player key"},
        {"a key that is no key", *fast, "not-a-key-not-a-key-not-a-key-xx", Ms(*fast), 400, "hexadecimal"},
        {"no time", *fast, kKeyB, "soon", 400, "milliseconds"},
        {"not a log", "hello", kKeyB, "5", 400, "not a run log"},
    };
    for (const Case& c : cases) {
        // Names the case in each failure message, since all cases run through the same lines.
        SCOPED_TRACE(c.name);
        auto r = Post(c.body, c.key, c.ms);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status) << r->body;
        EXPECT_NE(r->body.find(c.reason), std::string::npos) << r->body;
    }
    // A forged log sealed again passes the checks at the door; its replay refuses it.
    Json v = Verdict(Post(forgedBytes, kKeyB, std::to_string(forged.Milliseconds())));
    EXPECT_EQ(v["status"], "refused");
    EXPECT_NE(v.value("reason", std::string()).find("play time"), std::string::npos) << v.dump();
    EXPECT_EQ(Board()["runs"].size(), 0u);
    // Asks the server object directly as well, so an entry that the HTTP answer left out would
    // still be noticed.
    EXPECT_EQ(server->Board().Players(), 0);
}

TEST_F(ServerTest, AFloodFromOneKeyIsRefusedWhileOthersGoOn) {
    Start(Config());  // four a minute
    int refused = 0;
    for (int i = 0; i < 8; ++i) {
        // The body is not a run log, so the first four posts are refused for their content. They
        // still count towards the limit: of eight posts, four get through to that check and four
        // are answered with 429.
        auto r = Post("not a log", kKeyA, "5");
        ASSERT_TRUE(r);
        if (r->status == 429) {
            ++refused;
            EXPECT_NE(r->body.find("at most 4 a minute"), std::string::npos) << r->body;
        }
    }
    EXPECT_EQ(refused, 4);
    Json v = Verdict(Post(*fast, kKeyB, Ms(*fast)));
    EXPECT_EQ(v["status"], "verified") << "another key is not held up";
    // This log is the one just verified for the other key, so only the limit on this key can be
    // the ground for refusal.
    auto r = Post(*fast, kKeyA, Ms(*fast));
    EXPECT_EQ(r->status, 429) << "the flooding key is still held";
    EXPECT_EQ(Board()["runs"].size(), 1u);
}

TEST_F(ServerTest, TheWebPageListsTheVerifiedTimesInOrder) {
    Start(Config());
    // The slower run goes in first, so a page in order of arrival would show Slowpoke on top and
    // fail the check below.
    ASSERT_EQ(Verdict(Post(*slow, kKeyB, Ms(*slow), "Slowpoke"))["status"], "verified");
    ASSERT_EQ(Verdict(Post(*fast, kKeyA, Ms(*fast), "Quick"))["status"], "verified");
    auto page = Client().Get("/");
    ASSERT_TRUE(page && page->status == 200);
    const std::string& html = page->body;
    EXPECT_NE(html.find("name=\"viewport\""), std::string::npos) << "made to read on a phone";
    const size_t quick = html.find("Quick"), slowpoke = html.find("Slowpoke");
    ASSERT_NE(quick, std::string::npos);
    ASSERT_NE(slowpoke, std::string::npos);
    EXPECT_LT(quick, slowpoke) << "the faster time first";
    // The fast run was the second submission to a fresh database, hence the number 2 in its link.
    EXPECT_NE(html.find("/runs/2.gvrun"), std::string::npos) << "a link to each verified log";
}

TEST_F(ServerTest, TheBoardSurvivesAKillOfTheServer) {
    const fs::path portFile = dir / "port";
    // Made before the fork: the child has a process id of its own.
    const std::string db = (dir / "board.db").string(), content = (SuiteDir() / "content").string();
    // Starts the server as a process of its own, since a server inside the test could not be
    // killed without ending the test. The old port file is removed first; otherwise the wait after
    // a restart would end at once on the file of the killed process.
    auto launch = [&]() -> pid_t {
        fs::remove(portFile);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::execl(GLOOMVAULT_SERVER_PATH, GLOOMVAULT_SERVER_PATH, "--port", "0", "--port-file", portFile.c_str(),
                    "--db", db.c_str(), "--content", content.c_str(), "--game", GLOOMVAULT_PATH,
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // At most 200 * 25 ms = 5 s. The caller then asserts that the file exists, which also
        // catches a child that could not start the program and left with 127.
        for (int i = 0; i < 200 && !fs::exists(portFile); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        return pid;
    };
    // Each launch uses port 0 and may get another port, so the file is read again after the
    // restart and a second client is made.
    auto port = [&] { return std::stoi(gvtest::ReadBytes(portFile)); };
    pid_t pid = launch();
    ASSERT_TRUE(fs::exists(portFile));
    httplib::Client c("127.0.0.1", port());
    auto posted = c.Post("/api/runs", {{"X-Player-Key", kKeyA}, {"X-Play-Time-Ms", Ms(*fast)}}, *fast,
                         "application/octet-stream");
    ASSERT_TRUE(posted && posted->status == 202);
    std::string status;
    for (int i = 0; i < 1200 && status != "verified"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The database is new and this is its first submission, so its id is 1. A request that
        // fails leaves the status as it was, and the loop goes on.
        if (auto r = c.Get("/api/runs/1")) status = Json::parse(r->body).value("status", "");
    }
    ASSERT_EQ(status, "verified");
    ::kill(pid, SIGKILL);
    // SIGKILL cannot be handled, so the server has no chance to write anything on its way out;
    // what the next launch lists must have been stored before. Waiting for the process makes sure
    // it is gone before the same database is opened again.
    int st = 0;
    ::waitpid(pid, &st, 0);
    pid = launch();
    ASSERT_TRUE(fs::exists(portFile));
    httplib::Client again("127.0.0.1", port());
    auto board = again.Get("/api/board");
    ASSERT_TRUE(board && board->status == 200);
    Json b = Json::parse(board->body);
    ASSERT_EQ(b["runs"].size(), 1u) << b.dump();
    EXPECT_EQ(b["runs"][0]["milliseconds"].dump(), Ms(*fast));
    ::kill(pid, SIGTERM);
    ::waitpid(pid, &st, 0);
    // The exit status must be 0, so SIGTERM has to be handled by the server; a process ended by
    // the signal itself would not count as exited.
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
}

TEST_F(ServerTest, TheClientKeepsASubmissionWhileTheServerIsDownAndSendsItLater) {
    // The port is fixed now because the client's address is set before there is a server, and the
    // server started later has to appear at that same address.
    const int port = FreePort();
    leaderboard::ServerClient::Config cc;
    cc.url = "http://127.0.0.1:" + std::to_string(port);
    cc.dataDir = dir / "player";
    cc.playerName = "Retry";
    cc.verdictSeconds = 60;
    leaderboard::ServerClient client(cc);
    // The run is handed over once only. The second SendPending below must therefore find it among
    // the kept ones.
    ASSERT_TRUE(client.Submit(*RunLog::Decode(*fast)));
    auto first = client.SendPending();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].state, leaderboard::ServerClient::Sent::State::Kept) << first[0].reason;
    EXPECT_NE(first[0].reason.find("cannot be reached"), std::string::npos) << first[0].reason;
    EXPECT_EQ(client.Kept().size(), 1u);

    Start(Config(port));
    auto second = client.SendPending();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].state, leaderboard::ServerClient::Sent::State::Verified) << second[0].reason;
    EXPECT_TRUE(client.Kept().empty());
    Json b = Board();
    ASSERT_EQ(b["runs"].size(), 1u);
    EXPECT_EQ(b["runs"][0]["name"], "Retry");
    auto key = leaderboard::PlayerKey(cc.dataDir);
    ASSERT_TRUE(key);
    EXPECT_EQ(Client().Get("/api/rank/" + *key)->status, 200) << "listed under the key the game made and kept";
    // Both calls name the same directory, so the second has to return the stored key and not make
    // a new one.
    EXPECT_EQ(*leaderboard::PlayerKey(cc.dataDir), *key) << "the same key on the next use";
}

// The game itself, told of the server by its flag: the new best time of a
// finished game goes there with its log, under the game's own key.
TEST_F(ServerTest, AFinishedGameSendsItsNewBestToTheConfiguredServer) {
    Start(Config());
    // The game gets a directory of its own with only the content linked in. It has no earlier best
    // time there, so the run it finishes is a new best and is sent.
    const fs::path game = dir / "game";
    fs::create_directories(game);
    fs::create_directory_symlink(SuiteDir() / "content", game / "content");
    ASSERT_EQ(gvtest::PlayRoute(game, "200 key RightArrow down\n",
                                "http://127.0.0.1:" + std::to_string(server->Port())),
              0);
    auto key = leaderboard::PlayerKey(game / "data");
    ASSERT_TRUE(key);
    int status = 0;
    // The run may still be waiting for its replay when the game has ended, so the rank is asked
    // for again until the key is listed or about 60 s have passed.
    for (int i = 0; i < 1200 && status != 200; ++i) {
        if (auto r = Client().Get("/api/rank/" + *key)) status = r->status;
        if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(status, 200) << "the run reached the board";
    engine::SettingsStore store(engine::SettingsStore::FileIn(game / "data"));
    EXPECT_EQ(store.GetString(leaderboard::ServerClient::kServerOption),
              "http://127.0.0.1:" + std::to_string(server->Port()))
        << "the flag is kept as the option";
}

// Only where Debian's chromium is installed: the page as a browser builds it.
TEST_F(ServerTest, AHeadlessBrowserShowsTheTimesInOrder) {
    const char* browser = nullptr;
    // If both paths exist, the later one is used.
    for (const char* p : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (fs::exists(p)) browser = p;
    if (!browser) GTEST_SKIP() << "chromium is not installed";
    Start(Config());
    ASSERT_EQ(Verdict(Post(*slow, kKeyB, Ms(*slow), "Second"))["status"], "verified");
    ASSERT_EQ(Verdict(Post(*fast, kKeyA, Ms(*fast), "First"))["status"], "verified");
    // The browser is bounded by 60 s, and its error output is dropped so that only the page's DOM
    // reaches the pipe.
    const std::string cmd = std::string("timeout 60 ") + browser +
                            " --headless --no-sandbox --disable-gpu --dump-dom http://127.0.0.1:" +
                            std::to_string(server->Port()) + "/ 2>/dev/null";
    std::string dom;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        // Reads until fread returns 0. The length is passed along because the buffer is not
        // terminated.
        for (size_t n; (n = fread(buf, 1, sizeof(buf), p)) > 0;) dom.append(buf, n);
        ::pclose(p);
    }
    const size_t first = dom.find("First"), second = dom.find("Second");
    ASSERT_NE(first, std::string::npos) << dom;
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
}

}  // namespace
