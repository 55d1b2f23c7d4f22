// The platform manager's per-frame order and quit path, the device language
// from the desktop locale, the store service's game id and its redacted logs.

#include <cstdlib>
#include <optional>

#include "common/ScopedEnv.hpp"
#include "../world/WorldFixture.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/time/Time.hpp"
#include "platform/GameServiceClient.hpp"
#include "platform/MobilePlatform.hpp"
#include "platform/ParlorPlatformService.hpp"
#include "platform/ParlorSdk.hpp"
#include "platform/PlatformManager.hpp"
#include "world/saveload/SaveDataCodec.hpp"

namespace {

using gvtest::ScopedEnv;

// Points at the running fixture's order vector. The recording handlers below append through it
// because they get no reference to the test that uses them. PlatformTest sets it in its
// constructor and clears it in its destructor, so a recording call outside that span would go
// through a null pointer.
std::vector<std::string>* gOrder = nullptr;

// Only the per-frame call and DeInit leave a mark in the order list. The language is fixed, so a
// test using this handler does not depend on the desktop locale.
struct RecordingPlatform : IPlatformHandler {
    void Init() override {}
    bool IsReady() override { return true; }
    void RunUpdate() override { gOrder->push_back("platform"); }
    Localization GetSystemLanguage() override { return Localization::ENGLISH; }
    void Vibrate() override {}
    void StopVibrate() override {}
    void DeInit() override { gOrder->push_back("deinit"); }
};

// Init leaves a different mark from RunUpdate, so a test can tell the call at creation from the
// calls of each frame.
struct RecordingService : IPlatformServiceHandler {
    void Init() override { gOrder->push_back("service.init"); }
    void RunUpdate() override { gOrder->push_back("service"); }
};

// Answers both callbacks before Save or Load returns and reports no pending save, so it gives the
// handler above it nothing to wait for between frames. Load hands over null, and an empty callback
// is skipped.
struct RecordingBackEnd : Hob::SaveLoadSystem::ISaveLoad {
    void RunUpdate() override { gOrder->push_back("save"); }
    void Save(std::shared_ptr<const SaveData>, std::function<void()> done) override {
        if (done) done();
    }
    void Load(std::function<void(const SaveData*)> done) override {
        if (done) done(nullptr);
    }
    void FinishPendingSave() override {}
    bool HasPendingSave() const override { return false; }
};

class PlatformTest : public WorldFixture {
protected:
    // The service factory is static and outlives a test, so it is cleared here and again in the
    // destructor; a factory left by one test would otherwise decide the service of the next.
    PlatformTest() {
        gOrder = &order;
        RegisterPlatformComponents();
        PlatformManager::createPlatformService = nullptr;
    }
    ~PlatformTest() override {
        PlatformManager::createPlatformService = nullptr;
        gOrder = nullptr;
    }
    // The result comes from Existing() and not from AddComponent, so callers get the manager that
    // registered itself as the current one, and their ASSERT_NE stops the test if none did.
    PlatformManager* AddManager() {
        engine::GameObject::Create("Application")->AddComponent<PlatformManager>();
        return PlatformManager::Existing();
    }
    // Gives access to QueuedCount and isBusyFlag on the concrete class. Being a reference cast, it
    // throws std::bad_cast for another handler type instead of returning null, and
    // PlatformSaveLoad must be set before the call.
    static Hob::SaveLoadSystem::SaveLoad& OwnHandler(PlatformManager* pm) {
        return dynamic_cast<Hob::SaveLoadSystem::SaveLoad&>(*pm->PlatformSaveLoad);
    }
    // As a member it is destroyed only after the destructor body has reset gOrder, so the pointer
    // does not outlive the vector.
    std::vector<std::string> order;
};

TEST_F(PlatformTest, TheManagerHoldsTheSettingsStoreSaveHandlerAndASecondOneRemovesItself) {
    PlatformManager* pm = AddManager();
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(PlatformManager::SaveLoadHandler(), pm->PlatformSaveLoad.get());
    EXPECT_NE(dynamic_cast<Hob::SaveLoadSystem::SaveLoad*>(pm->PlatformSaveLoad.get()), nullptr);
    ASSERT_NE(pm->Plataform, nullptr);
    EXPECT_NE(pm->gameObject()->GetComponent<MobilePlatform>(), nullptr);
    engine::GameObject::Create("Second")->AddComponent<PlatformManager>();
    // The count is taken after a whole frame, which leaves room for the second manager's removal
    // to be deferred to that frame.
    rt.RunFrame();
    std::vector<PlatformManager*> all;
    rt.world().FindObjectsOfType<PlatformManager>(all);
    EXPECT_EQ(all.size(), 1u);
    // The fixture left createPlatformService null, so this is the sign-in of the service the
    // manager chooses without a factory.
    EXPECT_TRUE(pm->Authenticated()) << "the local game service signs in at start-up\n" << capture.Dump();
    EXPECT_FALSE(capture.Contains("Failed to authenticate")) << capture.Dump();
}

TEST_F(PlatformTest, EachFrameRunsPlatformThenServiceThenSaveHandlerThenTheEvent) {
    // The factory has to be in place before AddManager: the service is made and initialised while
    // the manager is being added, which is why "service.init" is already recorded before the first
    // frame.
    PlatformManager::createPlatformService = [] { return std::make_unique<RecordingService>(); };
    PlatformManager* pm = AddManager();
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(order, (std::vector<std::string>{"service.init"}));
    RecordingPlatform platform;
    pm->Plataform = &platform;
    // Swaps in a handler whose factory makes the recording back end. The routine starter is empty,
    // which is enough here because the back end answers at once.
    pm->PlatformSaveLoad = std::make_unique<Hob::SaveLoadSystem::SaveLoad>(
        Hob::SaveLoadSystem::SaveLoad::RoutineStarter{}, [] { return std::make_unique<RecordingBackEnd>(); });
    pm->PlatformSaveLoad->Load(nullptr);  // the back end exists from the first use on
    // Pushes into the same vector that gOrder points at, so the event's place among the three
    // handlers can be read from one list.
    pm->OnRunUpdate.Add([this] { order.push_back("event"); });
    // Drops "service.init" and whatever the set-up recorded, so the list below holds the marks of
    // the two frames alone: four per frame, eight in all. The second frame shows that the order
    // repeats.
    order.clear();
    rt.RunFrame();
    rt.RunFrame();
    EXPECT_EQ(order, (std::vector<std::string>{"platform", "service", "save", "event", "platform", "service", "save",
                                               "event"}));
    // The recording platform is a local of this test and dies at the closing brace, while the
    // manager lives on until the fixture is torn down. Without this line the manager would keep a
    // pointer to a dead object.
    pm->Plataform = nullptr;
}

TEST_F(PlatformTest, TheSaveHandlerRunsWhileTheGameIsPaused) {
    PlatformManager* pm = AddManager();
    ASSERT_NE(pm, nullptr);
    // With a scale of 0 a routine that waits on scaled time would not advance, so the saves below
    // finish only if the handler's work does not depend on it.
    engine::Time::SetTimeScale(0.f);
    SaveData a, b;
    a.deathCount = 1;
    b.deathCount = 2;
    pm->PlatformSaveLoad->Save(&a, nullptr);
    pm->PlatformSaveLoad->Save(&b, nullptr);  // queued: needs the end-of-frame routine too
    // All three conditions are needed: the handler idle, the queue empty and its own flag down.
    // Stopping at the first idle moment could read the store while the second save is still
    // queued, and find a count of 1 instead of 2.
    RunUntil([&] { return !pm->PlatformSaveLoad->IsBusy() && OwnHandler(pm).QueuedCount() == 0 &&
                          !OwnHandler(pm).isBusyFlag(); });
    auto stored = Hob::SaveLoadSystem::DecodeSaveDataText(store->GetString("GloomvaultSaveData"));
    ASSERT_TRUE(stored) << stored.error().message;
    EXPECT_EQ(stored->deathCount, 2);
}

// No frame runs between the save request and the checks, so a save that needed a later frame to
// finish would leave the handler busy and the store without the new value.
TEST_F(PlatformTest, TheLastSaveIsWrittenAtQuitWithoutAnotherFrame) {
    AddManager();
    SaveData d;
    d.deathCount = 42;
    d.currLevel = "Level4";
    // What GameManager's quit handler does: a save right before the exit.
    struct Saver : engine::Component {
        // Borrowed from the test body and not owned. It must be set before SendApplicationQuit,
        // since the quit handler passes it straight to Save.
        SaveData* d = nullptr;
        void OnApplicationQuit() override { PlatformManager::SaveLoadHandler()->Save(d, nullptr); }
    };
    engine::GameObject::Create("Game")->AddComponent<Saver>()->d = &d;
    rt.SendApplicationQuit();
    EXPECT_FALSE(PlatformManager::SaveLoadHandler()->IsBusy());
    // Reading through a reopened store checks what was written out; the fixture's own store could
    // answer from memory.
    auto disk = ReopenStore();
    auto stored = Hob::SaveLoadSystem::DecodeSaveDataText(disk->GetString("GloomvaultSaveData"));
    ASSERT_TRUE(stored) << stored.error().message;
    EXPECT_EQ(*stored, d);
}

TEST_F(PlatformTest, DestroyingTheManagerDeInitsThePlatformHandler) {
    PlatformManager* pm = AddManager();
    ASSERT_NE(pm, nullptr);
    engine::Destroy(pm->gameObject());
    // Destroy takes effect by the end of this frame. From then on pm must not be used, so the
    // checks below go through the log and the static accessor.
    rt.RunFrame();
    EXPECT_TRUE(capture.Contains("PlatformManager - [DEBUG] - SingletonOnDestroy")) << capture.Dump();
    EXPECT_TRUE(capture.Contains("PlatformManager - [DEBUG] - DeInit")) << capture.Dump();
    // The handler that went with it is no longer the game's save handler.
    EXPECT_EQ(PlatformManager::SaveLoadHandler(), nullptr);
}

TEST(MobilePlatformTest, DeviceLanguageFromTheDesktopLocale) {
    // English is both a real result and the fallback, so the language alone cannot tell them
    // apart; warns does. "en_US.UTF-8" gives ENGLISH with no warning, "nl_NL.UTF-8" gives ENGLISH
    // with one.
    struct Case {
        const char* locale;
        Localization expected;
        bool warns;
    };
    // The encoding after the dot and the modifier after the @ do not matter: "de_AT@euro" is
    // German. The region matters for Chinese: "zh", "zh_CN" and "zh_SG" give CHINESE, while
    // "zh_TW" and "zh_HK" fall back to English.
    const Case cases[] = {
        {"en_US.UTF-8", Localization::ENGLISH, false},   {"pt_BR.UTF-8", Localization::PORTUGUESE, false},
        {"ja_JP.UTF-8", Localization::JAPANESE, false},  {"zh_CN.UTF-8", Localization::CHINESE, false},
        {"zh_SG", Localization::CHINESE, false},         {"zh", Localization::CHINESE, false},
        {"ko_KR.eucKR", Localization::KOREAN, false},    {"de_AT@euro", Localization::GERMAN, false},
        {"ru_RU.KOI8-R", Localization::RUSSIAN, false},  {"it_IT", Localization::ITALIAN, false},
        {"fr_CA.UTF-8", Localization::FRENCH, false},    {"es_MX", Localization::SPANISH, false},
        {"zh_TW.UTF-8", Localization::ENGLISH, true},    {"zh_HK", Localization::ENGLISH, true},
        {"nl_NL.UTF-8", Localization::ENGLISH, true},    {"C", Localization::ENGLISH, true},
        {"POSIX", Localization::ENGLISH, true},          {"", Localization::ENGLISH, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // A new capture for each row, so the count of 0 or 1 belongs to the single language query
        // made in that row.
        engine::LogCapture log(true);
        ScopedEnv all("LC_ALL", std::string(c.locale));
        MobilePlatform m;
        EXPECT_EQ(m.GetSystemLanguage(), c.expected);
        EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Could not find localization for system language:"), c.warns ? 1 : 0)
            << log.Dump();
    }
    engine::LogCapture log(true);
    ScopedEnv all("LC_ALL", std::string("zh_TW.UTF-8"));
    // The result is dropped because the loop already covers it. Here the text of the warning
    // counts: it names both the language found and the one used instead.
    MobilePlatform().GetSystemLanguage();
    EXPECT_TRUE(log.Contains("Could not find localization for system language:CHINESETRADITIONAL, will use default:ENGLISH"))
        << log.Dump();
}

// The variables are taken away from the strongest down. With LC_ALL unset, LC_MESSAGES gives
// German over the French LANG; with LC_MESSAGES unset too, LANG gives French. Setting LC_ALL at
// the end gives Japanese.
TEST(MobilePlatformTest, LcAllOverridesLcMessagesOverridesLang) {
    ScopedEnv lang("LANG", std::string("fr_FR.UTF-8"));
    ScopedEnv msgs("LC_MESSAGES", std::string("de_DE.UTF-8"));
    {
        ScopedEnv all("LC_ALL", std::nullopt);
        EXPECT_EQ(MobilePlatform().GetSystemLanguage(), Localization::GERMAN);
        ScopedEnv noMsgs("LC_MESSAGES", std::nullopt);
        EXPECT_EQ(MobilePlatform().GetSystemLanguage(), Localization::FRENCH);
    }
    ScopedEnv all("LC_ALL", std::string("ja_JP"));
    EXPECT_EQ(MobilePlatform().GetSystemLanguage(), Localization::JAPANESE);
}

class ParlorTest : public ::testing::Test {
protected:
    // The SDK's state is static, so it is shut down after each test; a running SDK or its game id
    // would otherwise carry over into the next one.
    ~ParlorTest() override { ParlorSdk::Shutdown(); }
    engine::LogCapture log{true};
};

// The whole text must be digits and fit 32 bits, or the default 1000001 is used. 4294967295 is the
// largest value accepted and 4294967296 is one too many; a sign, a leading space or a trailing
// letter also rejects the value, and nothing is cut down to its valid part.
TEST_F(ParlorTest, GameIdFromTheEnvironmentOnlyWhenItIsA32BitUnsignedNumber) {
    struct Case {
        // An empty optional leaves the variable unset, which is a different case from a variable
        // set to empty text. Both give the default.
        std::optional<std::string> value;
        uint32_t expected;
        bool fromEnvironment;
    };
    const Case cases[] = {
        {std::string("123456"), 123456u, true},     {std::string("0"), 0u, true},
        {std::string("4294967295"), 4294967295u, true}, {std::nullopt, 1000001u, false},
        {std::string(""), 1000001u, false},          {std::string("abc"), 1000001u, false},
        {std::string("-5"), 1000001u, false},        {std::string("+5"), 1000001u, false},
        {std::string("4294967296"), 1000001u, false}, {std::string(" 12"), 1000001u, false},
        {std::string("12x"), 1000001u, false},       {std::string("99999999999999999999"), 1000001u, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? "\"" + *c.value + "\"" : std::string("unset"));
        // The capture belongs to the fixture and is shared by the rows. Without this, a "default
        // game ID" line from an earlier row could satisfy a later one.
        log.Clear();
        ScopedEnv env("PARLOR_GAME_ID", c.value);
        {
            // Lives in a block of its own so that its destructor runs before the two checks after
            // the block, which expect the shutdown line in the log and a stopped SDK.
            ParlorPlatformService service;
            service.Init();
            EXPECT_EQ(service.gameId, c.expected);
            EXPECT_EQ(ParlorSdk::GameId(), c.expected);
            EXPECT_EQ(ParlorPlatformService::instance, &service);
            // The wording is checked as well as the number, because the number alone does not say
            // whether it came from the environment.
            std::string line = c.fromEnvironment ? "Using game ID from environment: " : "Using default game ID: ";
            EXPECT_TRUE(log.Contains(line + std::to_string(c.expected))) << log.Dump();
        }
        EXPECT_TRUE(log.Contains("Shutting down the Parlor API"));
        EXPECT_FALSE(ParlorSdk::IsRunning());
    }
}

TEST_F(ParlorTest, EventPayloadsAreLoggedWithCredentialsRedacted) {
    ScopedEnv env("PARLOR_GAME_ID", std::nullopt);
    ParlorPlatformService service;
    service.Init();
    struct Case {
        const char* payload;
        const char* secret;  ///< must not reach the log
        const char* kept;    ///< must reach the log
    };
    // The rows cover quoted, numeric and nested JSON values, form pairs, an authorization header,
    // a quoted value with a space in it, and a pair inside ordinary text. In the form row "zzz999"
    // must go while "lang=pt" after it stays, so redaction has to stop at the end of the value.
    const Case cases[] = {
        {R"({"name":"mabel","token":"tok-123456"})", "tok-123456", R"("name":"mabel")"},
        {R"({"session": {"id": 7, "accessToken" : "abc.def.ghi"}, "level": 3})", "abc.def.ghi", R"("level": 3)"},
        {R"({"apiKey": 99887766, "ok": true})", "99887766", R"("ok": true)"},
        {R"({"credentials": {"user": "m", "password": "hunter2"}})", "hunter2", "credentials"},
        {"user=mabel&auth_token=zzz999&lang=pt", "zzz999", "lang=pt"},
        {"Authorization: Bearer eyJhbGciOi.secret", "eyJhbGciOi", "Authorization"},
        {"password = 'pa ss'; mode=online", "pa ss", "mode=online"},
        {R"({"note":"ticket=T-77 attached"})", "T-77", "note"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        log.Clear();
        ParlorSdk::QueueEvent("status", c.payload);
        // Queued events are handled in the service's update, so the log is read only after it.
        service.RunUpdate();
        EXPECT_TRUE(log.Contains("[Event:status] - ")) << log.Dump();
        // This check alone would also pass if nothing had been logged. The event prefix, the
        // marker and the kept text around it show that the line was written and only the value
        // replaced.
        EXPECT_FALSE(log.Contains(c.secret)) << log.Dump();
        EXPECT_TRUE(log.Contains("<redacted>")) << log.Dump();
        EXPECT_TRUE(log.Contains(c.kept)) << log.Dump();
    }
    log.Clear();
    // The opposite case: a payload without credentials must come through unchanged.
    ParlorSdk::QueueEvent("status", "state=ready&players=1");
    service.RunUpdate();
    EXPECT_TRUE(log.Contains("[Event:status] - state=ready&players=1")) << log.Dump();
}

TEST_F(ParlorTest, AUserEventLogsTheUserAndThatTheTokenChangedButNotTheToken) {
    ScopedEnv env("PARLOR_GAME_ID", std::string("77"));
    ParlorPlatformService service;
    service.Init();
    ParlorSdk::QueueEvent("user", R"({"name":"Mabel","id":"u-42","token":"sekrit-token-value"})");
    service.RunUpdate();
    // Shows that the token was really read from the payload, so its absence from the log below is
    // not just the result of a failed parse.
    EXPECT_EQ(ParlorSdk::GameAuthToken(), "sekrit-token-value");
    EXPECT_TRUE(log.Contains("Username: Mabel (u-42)")) << log.Dump();
    EXPECT_TRUE(log.Contains("Game authentication token updated")) << log.Dump();
    EXPECT_FALSE(log.Contains("sekrit-token-value")) << log.Dump();
    EXPECT_TRUE(ParlorSdk::IsConnected());
}

}  // namespace

#include "core/frame/ApplicationManager.hpp"
#include "core/frame/LevelManager.hpp"
#include "world/saveload/GenericSaveLoad.hpp"

namespace {

TEST_F(PlatformTest, AtStartUpAnUnreadableSaveIsNoSavedGameForTheApplication) {
    // Stored before the application manager is added, because adding it already runs the start-up
    // load.
    store->SetString("GloomvaultSaveData", "%%% not a save %%%");
    ApplicationManager* app = engine::GameObject::Create("Application")->AddComponent<ApplicationManager>();
    ASSERT_NE(PlatformManager::Existing(), nullptr) << "the start-up adds the platform manager";
    EXPECT_EQ(app->SaveData, nullptr) << "no Continue for a value that cannot be read";
    auto kept = Hob::SaveLoadSystem::GenericSaveLoad::KeptAsideKeys(*store);
    ASSERT_EQ(kept.size(), 1u);
    // The unreadable text is kept unchanged under another key, so it is not lost when the game
    // saves again.
    EXPECT_EQ(store->GetString(kept[0]), "%%% not a save %%%");
    // A readable one is handed over.
    SaveData d;
    d.currLevel = "Level4";
    d.deathCount = 3;
    store->SetString("GloomvaultSaveData", Hob::SaveLoadSystem::EncodeSaveDataText(d));
    bool answered = false;
    PlatformManager::SaveLoadHandler()->Load([&](const SaveData* r) {
        // Without this flag a callback that never ran would let the test pass, since the
        // comparisons are inside it. An ASSERT in the lambda leaves only the lambda, not the test.
        answered = true;
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(*r, d);
    });
    EXPECT_TRUE(answered);
}

TEST_F(PlatformTest, ASavedGameWhoseLevelIsNotInTheLevelTableIsKeptAsideWithNoContinue) {
    engine::GameObject* appObject = engine::GameObject::Create("Application");
    LevelManager* lm = appObject->AddComponent<LevelManager>();
    // A saved level is playable only if its name is in this table, matched with its case: "Level4"
    // is accepted, "level4" is not.
    lm->levels = {{"Level2", {}}, {"Level4", {}}};
    struct Case {
        const char* level;
        bool playable;
    } cases[] = {{"Level4", true}, {"MainMenu", false}, {"Common", false}, {"Level9", false}, {"level4", false}};
    // The number of values set aside so far. The store is shared by the rows, so a playable row
    // must leave it unchanged and each other row must raise it by one.
    size_t kept = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        SaveData d;
        d.currLevel = c.level;
        const std::string text = Hob::SaveLoadSystem::EncodeSaveDataText(d);
        store->SetString("GloomvaultSaveData", text);
        // A plain local that gets the save through a direct call, so each row starts without a
        // loaded game and tests the level check apart from reading the store.
        ApplicationManager app;
        app.OnSaveDataLoaded(&d);
        auto keys = Hob::SaveLoadSystem::GenericSaveLoad::KeptAsideKeys(*store);
        if (c.playable) {
            ASSERT_NE(app.SaveData, nullptr);
            EXPECT_EQ(app.SaveData->currLevel, std::optional<std::string>(c.level));
            EXPECT_EQ(store->GetString("GloomvaultSaveData"), text);
            EXPECT_EQ(keys.size(), kept);
        } else {
            EXPECT_EQ(app.SaveData, nullptr) << "no Continue";
            // The main key must be empty as well, or the next start would meet the same unplayable
            // save again.
            EXPECT_FALSE(store->Has("GloomvaultSaveData"));
            ASSERT_EQ(keys.size(), ++kept);
            EXPECT_EQ(store->GetString(keys.back()), text) << "kept, not lost";
        }
    }
}

}  // namespace
