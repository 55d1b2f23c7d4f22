// The achievement rules on a running game: each achievement comes from its
// own event and from no other, the finish achievements as one batch in
// order, CollectOcd over distinct notes and torches, the power-ups of a hint
// cut short, and the best time at the final warp.

#include <cmath>
#include <limits>

#include "../player/PlayerRig.hpp"
#include "core/frame/GameEvents.hpp"
#include "core/frame/Prefs.hpp"
#include "objects/Portals.hpp"
#include "platform/AchievementController.hpp"
#include "platform/IPlatformAchievement.hpp"
#include "ui/UIManager.hpp"
#include "world/InteractionsManager.hpp"

using playertest::FlatMap;
using GA = AchievementController::GloomAchievement;

namespace {

// Both overloads append to reported, but only the list overload adds to batches, so a test can
// tell one grouped unlock from several single ones.
struct RecordingReporter : IPlatformAchievement {
    std::vector<GA> reported;
    std::vector<std::vector<GA>> batches;
    void Unlock(const std::vector<GA>& list) override {
        batches.push_back(list);
        reported.insert(reported.end(), list.begin(), list.end());
    }
    void Unlock(GA a) override { reported.push_back(a); }
};

// Joins the names with commas, keeping order and repeats, so comparing two results checks the
// sequence as well as the content and a failure prints readable names. An empty list gives an
// empty string.
std::string Names(const std::vector<GA>& list) {
    std::string s;
    for (GA a : list) s += std::string(s.empty() ? "" : ",") + GloomAchievementName(a);
    return s;
}

/// Fills a registry set with `count` ids spread over the five main levels.
void FillLevels(PerLevelIdSet& set, int count) {
    // Emplacing anew drops whatever the registry held, so a second call replaces the first fill
    // instead of adding to it.
    set.emplace();
    // The remainder picks the level and the quotient the id, so no pair repeats. With 16 ids,
    // Level2 gets 0 to 3 and Level3 to Level6 get 0 to 2; with 40, each level gets 0 to 7.
    for (int i = 0; i < count; ++i) (*set)["Level" + std::to_string(2 + i % 5)].push_back(i / 5);
}

// Puts a recording reporter behind the rules of a running game. The members are public because the
// table lambdas call Finish through an Achievements reference, which C++ forbids for protected
// members when the caller is a derived test class.
class Achievements : public playertest::PlayerRig {
public:
    void SetUp() override {
        Build(FlatMap(), 10.f, 1.f);
        auto r = std::make_unique<RecordingReporter>();
        // The raw pointer is taken before the move, as the static PlatformAchievement owns the
        // recorder from then on. It is valid only until that static is reset or replaced.
        rec = r.get();
        AchievementController::PlatformAchievement = std::move(r);
        Frames(2);  // the game state finds the player and the rules attach to it
        ASSERT_NE(UIManager::Existing(), nullptr);
        ASSERT_NE(InteractionsManager::Existing(), nullptr);
        im = InteractionsManager::Existing();
    }
    // The reporter is static and would outlive this test, so it is dropped here.
    void TearDown() override { AchievementController::PlatformAchievement.reset(); }

    // The run's figures are set before the event is raised, because the finish rules judge the
    // time, deaths and DVDs as they stand at that moment.
    void Finish(float playTime, int deaths, int dvds) {
        gm->playTime = playTime;
        gm->deathCounter = deaths;
        gm->SetDvdsCollected(static_cast<uint16_t>(dvds));
        pc->OnGameOver.Raise(GameManager::GameMode::Normal);
    }

    RecordingReporter* rec = nullptr;
    InteractionsManager* im = nullptr;
};

// One row of the event table. expected is the complete list of reports, so an additional
// achievement fails the row just as a missing one does.
struct EventCase {
    const char* name;
    std::function<void(Achievements&, GameManager&, PlayerController&, InteractionsManager&)> raise;
    std::vector<GA> expected;
};

TEST_F(Achievements, EachAchievementComesFromItsOwnEventAndNoOther) {
    // The inner lambda is stored in the table and runs after this call has returned, so it
    // captures p by value.
    auto hint = [](PUP_TYPE p) {
        return [p](Achievements&, GameManager&, PlayerController&, InteractionsManager&) {
            UIManager::Existing()->OnPupHint.Raise(p);
        };
    };
    // The count is set before OnCollected, since the event carries no number of its own. The 20th
    // DVD reports Collect10 again although an earlier row already did: the controller does not
    // filter repeats.
    auto dvd = [](int count) {
        return [count](Achievements&, GameManager& gm, PlayerController&, InteractionsManager&) {
            gm.SetDvdsCollected(static_cast<uint16_t>(count));
            GameEvents::OnCollected.Raise();
        };
    };
    // The rows share one running game, so counters set by one row stay for the next. Only the
    // recorded reports and the two registries are cleared between rows.
    const std::vector<EventCase> cases = {
        {"ballet-suit hint", hint(PUP_TYPE::BalletSuit), {GA::Dash}},
        {"gauntlets hint", hint(PUP_TYPE::InvisbleGauntlets), {GA::Breaker}},
        {"jetpack hint", hint(PUP_TYPE::JetPack), {GA::JetPack}},
        {"armour hint", hint(PUP_TYPE::Armor), {GA::Armor}},
        {"endless-jetpack hint", hint(PUP_TYPE::EndlessJetpack), {}},
        {"9th DVD", dvd(9), {}},
        {"10th DVD", dvd(10), {GA::Collect10}},
        {"20th DVD", dvd(20), {GA::Collect10, GA::Collect20}},
        {"40th torch with 16 notes read",
         [](Achievements&, GameManager& gm, PlayerController&, InteractionsManager& im) {
             // Both registries are filled before the counter is set, because the setter is what
             // brings the check, and the check reads the registries.
             FillLevels(im.notesRead, 16);
             FillLevels(im.torchesLit, 40);
             gm.SetTorchesLitCount(40);
         },
         {GA::CollectOcd}},
        {"main ending",
         [](Achievements& t, GameManager&, PlayerController&, InteractionsManager&) { t.Finish(3000.f, 200, 3); },
         {GA::FinishGame}},
        {"bonus ending",
         [](Achievements&, GameManager&, PlayerController& pc, InteractionsManager&) { pc.OnImpossibleEnder.Raise(); },
         {GA::FinishBonus}},
        {"bonus game over",
         [](Achievements&, GameManager&, PlayerController& pc, InteractionsManager&) {
             // A game over in this mode earns nothing; the bonus achievement hangs on
             // OnImpossibleEnder in the row above.
             pc.OnGameOver.Raise(GameManager::GameMode::MabelsDream);
         },
         {}},
        {"death without power-ups",
         [](Achievements&, GameManager&, PlayerController&, InteractionsManager&) { GameEvents::OnPlayerDies.Raise(); },
         {}},
        {"note shown, torches short",
         [](Achievements&, GameManager& gm, PlayerController&, InteractionsManager& im) {
             FillLevels(im.notesRead, 16);
             // With 39 torches Level6 ends at id 6 instead of 7, so the full set of notes is not
             // enough.
             FillLevels(im.torchesLit, 39);
             gm.SetNotesShown(16);
         },
         {}},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        rec->reported.clear();
        // The torch row leaves full registries behind, which could grant CollectOcd in a later
        // row.
        im->notesRead.reset();
        im->torchesLit.reset();
        c.raise(*this, *gm, *pc, *im);
        EXPECT_EQ(Names(rec->reported), Names(c.expected));
    }
}

TEST_F(Achievements, TheFinishIsOneBatchInOrderForEachCase) {
    struct FinishCase {
        float playTime;
        int deaths, dvds;
        std::vector<GA> batch;
    };
    // The rows sit on the limits. 1799.9 s is within 30 minutes but 1800 s is not, while 2100 s
    // still counts as within 35 minutes and 2100.1 s does not. 19 DVDs are too few, 99 deaths are
    // less than 100, and zero deaths earn both death achievements.
    const std::vector<FinishCase> cases = {
        {1799.9f,
         0,
         20,
         {GA::FinishGame, GA::FinishWithin30Min, GA::FinishCollect20Within35Min, GA::FinishDieLessThan100,
          GA::FinishNeverDied}},
        {1800.f, 5, 0, {GA::FinishGame, GA::FinishDieLessThan100}},
        {2100.f, 5, 20, {GA::FinishGame, GA::FinishCollect20Within35Min, GA::FinishDieLessThan100}},
        {2100.1f, 5, 20, {GA::FinishGame, GA::FinishDieLessThan100}},
        {2000.f, 3, 19, {GA::FinishGame, GA::FinishDieLessThan100}},
        {3000.f, 99, 0, {GA::FinishGame, GA::FinishDieLessThan100}},
        {3000.f, 100, 0, {GA::FinishGame}},
        {3000.f, 0, 0, {GA::FinishGame, GA::FinishDieLessThan100, GA::FinishNeverDied}},
    };
    for (const FinishCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.playTime) + " s, " + std::to_string(c.deaths) + " deaths, " +
                     std::to_string(c.dvds) + " DVDs");
        rec->reported.clear();
        rec->batches.clear();
        Finish(c.playTime, c.deaths, c.dvds);
        // Fatal on purpose: the next line reads batches[0], which must exist.
        ASSERT_EQ(rec->batches.size(), 1u);
        EXPECT_EQ(Names(rec->batches[0]), Names(c.batch));
    }
}

TEST_F(Achievements, CollectOcdCountsDistinctNotesAndTorchesAtLeast) {
    struct OcdCase {
        const char* name;
        int notes, torches;      // distinct ids in the registry
        int shown, lit;          // the counters (a re-read note or a revisited level raises them again)
        bool duplicateLastNote;  // the last note's id listed twice in its level
        bool granted;
    };
    // The registry decides, not the counters. In the fifth row Level2 holds 0, 1, 2 and a second
    // 2, making 16 entries but 15 distinct notes, so nothing is granted. The row with 17 and 41
    // shows that the limits are minimums, not exact matches.
    const std::vector<OcdCase> cases = {
        {"all of them", 16, 40, 16, 40, false, true},
        {"a note re-read 16 times counts once", 1, 40, 16, 40, true, false},
        {"the counters overshoot", 16, 40, 19, 47, false, true},
        {"more torches and notes than the game has", 17, 41, 17, 41, false, true},
        {"fifteen notes and a re-read", 15, 40, 16, 40, true, false},
        {"one torch short, counters full", 16, 39, 16, 40, false, false},
    };
    for (const OcdCase& c : cases) {
        SCOPED_TRACE(c.name);
        rec->reported.clear();
        FillLevels(im->notesRead, c.notes);
        FillLevels(im->torchesLit, c.torches);
        if (c.duplicateLastNote) (*im->notesRead)["Level2"].push_back((*im->notesRead)["Level2"].back());
        gm->SetTorchesLitCount(c.lit);
        gm->SetNotesShown(static_cast<uint16_t>(c.shown));
        // Two counters are set per row and each may bring the check, so one report or more counts
        // as granted.
        const bool got = std::count(rec->reported.begin(), rec->reported.end(), GA::CollectOcd) > 0;
        EXPECT_EQ(got, c.granted);
    }
}

// Ids are only unique within a level. The doubled 3 in Level2 counts once and the 3 in Level3
// counts separately, giving 2.
TEST_F(Achievements, TheSameNoteIdInTwoLevelsIsTwoNotes) {
    PerLevelIdSet notes;
    notes.emplace();
    (*notes)["Level2"] = {3, 3};
    (*notes)["Level3"] = {3};
    EXPECT_EQ(AchievementController::CountDistinct(notes), 2);
}

TEST_F(Achievements, AContinuedGameRestoringAllNotesAndTorchesGrantsCollectOcd) {
    // The restore sets the registry, then the counters; the end of the
    // restore (OnLoadGame) checks again, whatever the counters say.
    FillLevels(im->notesRead, 16);
    FillLevels(im->torchesLit, 40);
    InteractionsManager::OnLoadGame.Raise();
    // The exact match also shows that the load reports CollectOcd once and no power-ups.
    EXPECT_EQ(Names(rec->reported), "CollectOcd");
}

TEST_F(Achievements, AContinuedSaveOneTorchShortGetsCollectOcdAtTheLastTorchWhateverTheCounters) {
    FillLevels(im->notesRead, 16);
    FillLevels(im->torchesLit, 39);
    gm->SetTorchesLitCount(44);  // a save whose counter ran ahead (torches relit on revisits)
    InteractionsManager::OnLoadGame.Raise();
    EXPECT_TRUE(rec->reported.empty());
    (*im->torchesLit)["Level6"].push_back(1000);
    // Id 1000 is not among those FillLevels gave Level6, so it is the 40th distinct torch. The
    // counter goes from 44 to 45 and never equals 40, so a rule waiting for that exact value would
    // miss it.
    gm->SetTorchesLitCount(45);
    EXPECT_EQ(Names(rec->reported), "CollectOcd");
}

TEST_F(Achievements, PowerUpsHeldAreReportedWhenTheHintIsCutShortOrTheGameContinues) {
    // pupLevel is a set of bits, so several power-ups can be held at once and each one held is
    // reported.
    pc->pupLevel = static_cast<int32_t>(PowerUpLevels::BalletSuit) | static_cast<int32_t>(PowerUpLevels::JetPack);
    GameEvents::OnPlayerDies.Raise();
    EXPECT_EQ(Names(rec->reported), "Dash,JetPack") << "a death during the hint";
    rec->reported.clear();
    pc->pupLevel =
        static_cast<int32_t>(PowerUpLevels::InvisibleGauntlets) | static_cast<int32_t>(PowerUpLevels::ArmoredSuit);
    InteractionsManager::OnLoadGame.Raise();
    EXPECT_EQ(Names(rec->reported), "Breaker,Armor") << "a continued game";
    rec->reported.clear();
    // pupLevel is unchanged since the load, so the same pair is reported again. Disabling also
    // detaches the rules, which is why the events below reach nobody.
    gm->gameObject()->SetActive(false);  // the quit: the game state is disabled
    EXPECT_EQ(Names(rec->reported), "Breaker,Armor") << "a quit during the hint";
    rec->reported.clear();
    UIManager::Existing()->OnPupHint.Raise(PUP_TYPE::BalletSuit);
    GameEvents::OnCollected.Raise();
    EXPECT_TRUE(rec->reported.empty()) << "unregistered rules hear nothing";
}

TEST_F(Achievements, WithoutAReporterAchievementsOnlyQueue) {
    AchievementController::PlatformAchievement.reset();
    AchievementController c;
    c.SetAchievement(GA::Dash);
    c.SetAchievements({GA::FinishGame, GA::FinishNeverDied});
    // Single and grouped achievements share one queue in call order: Dash, FinishGame,
    // FinishNeverDied. The size check is fatal because index 2 is read next.
    ASSERT_EQ(c._achievementQueue.size(), 3u);
    EXPECT_EQ(c._achievementQueue[2], GA::FinishNeverDied);
}

// ---- The best time at the main game's final warp ---------------------------------------

class FinalWarp : public Achievements {
protected:
    void SetUp() override {
        // The base set-up must come first, as it builds the game and finds the managers. Its
        // recorder is destroyed once the reporter is replaced, so rec has to be pointed at the new
        // one below.
        Achievements::SetUp();
        engine::GameObject::Create("Platform")->AddComponent<RecordingPlatformManager>();
        // The platform handler installs the service reporter; this test listens itself.
        auto r = std::make_unique<RecordingReporter>();
        rec = r.get();
        AchievementController::PlatformAchievement = std::move(r);
        warp = AddTrigger("Gloomwarp", 30.f, 6.f, 1.f, 1.f, "Warp");
        warp->AddComponent<GloomwarpScript>()->type = "earth";
    }
    // Clears the calls recorded so far, so that Called answers for this touch alone, then hands
    // the warp's collider straight to the trigger event without moving the player.
    void Touch(float playTime) {
        StandIns::Clear();
        gm->playTime = playTime;
        pc->OnTriggerEnterEvent(*warp->GetComponent<engine::Collider2D>());
    }
    engine::GameObject* warp = nullptr;
};

TEST_F(FinalWarp, OnlyAStrictlyBetterTimeIsSubmittedAndStoredAndItIsOnDisk) {
    Prefs::Store().SetFloat("BestTime", 100.f);
    Touch(100.f);
    EXPECT_FALSE(Called("PlatformManager.SaveLeaderboardScore(100)")) << "an equal time is not better";
    Touch(99.5f);
    EXPECT_TRUE(Called("PlatformManager.SaveLeaderboardScore(99.5)"));
    // The store writes in the background. Waiting first, then opening a second store on the same
    // path, shows the values come from the disk and not from memory.
    store->WaitForPendingWrites();
    engine::SettingsStore again(store->FilePath());
    EXPECT_FLOAT_EQ(again.GetFloat("BestTime"), 99.5f) << "flushed when written";
    // The default of 7 tells a stored 0 from a missing key.
    EXPECT_EQ(again.GetInt("SentLeaderboard", 7), 0);
    EXPECT_EQ(Names(rec->batches.back()), "FinishGame,FinishWithin30Min,FinishDieLessThan100,FinishNeverDied");
}

TEST_F(FinalWarp, AStoredBestTimeThatIsNoPlayTimeIsReplaced) {
    // None of these can serve as a best time. NaN makes every comparison false, and -5 would beat
    // any real run, so an ordinary less-than test would keep them forever.
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), -5.f, std::numeric_limits<float>::infinity(), 5e9f};
    for (float b : bad) {
        SCOPED_TRACE(b);
        Prefs::Store().SetFloat("BestTime", b);
        EXPECT_FALSE(PlatformManager::StoredBestTime().has_value());
        // 4000 s is worse than -5 s, so it is stored only because the bad value is treated as no
        // best time at all.
        Touch(4000.f);
        EXPECT_TRUE(Called("PlatformManager.SaveLeaderboardScore(4000)"));
        EXPECT_FLOAT_EQ(Prefs::Store().GetFloat("BestTime"), 4000.f);
    }
}

}  // namespace
