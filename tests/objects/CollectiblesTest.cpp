// DVDs, notes, golden notes, torches and the pickup on the fixture level,
// through the frame loop, the player's contacts and the registry.

#include "engine/object/Transform.hpp"
#include "objects/Collectibles.hpp"
#include "objects/ObjectsRig.hpp"

using namespace objectstest;

namespace {

using Ids = std::vector<int32_t>;

// A set that was never created and a level without an entry both read as an empty list, so the
// checks need not tell them apart.
Ids ListOf(const PerLevelIdSet& set, const std::string& level = "Level3") {
    if (!set) return {};
    auto it = set->find(level);
    return it == set->end() ? Ids{} : it->second;
}

// The rig records service calls as text, so these strings have to spell the call and its asset
// path exactly as recorded.
constexpr const char* kTorchSound = "SoundManager.PlayAndDestroy(Sounds/SFX/torchlit)";
constexpr const char* kNoteSound = "SoundManager.PlayAndDestroy(Sounds/SFX/noteshown)";
constexpr const char* kPickupSound = "SoundManager.PlayAndDestroy(Sounds/SFX/puppickup)";

enum class Take { Dvd, Torch, Note, Pickup };

struct TakeCase {
    Take take;
    const char* object;
    const char* sound;  ///< the object's own sound, none for a DVD (the player plays that)
};

// The order matters: the first test parameter indexes this table, and TakeCaseName uses the same
// index for its own list of names.
const TakeCase kTakeCases[] = {
    {Take::Dvd, "Dvd101", nullptr},
    {Take::Torch, "Torch201", kTorchSound},
    {Take::Note, "Note1", kNoteSound},
    {Take::Pickup, "Pickup", kPickupSound},
};

// Runs one test body over pairs of a row in kTakeCases and a way the game goes on. The helpers
// below hide which object is meant, so the body reads the same for all four.
class TakeTest : public ObjectsRig, public ::testing::WithParamInterface<std::tuple<int, Between>> {
protected:
    const TakeCase& C() const { return kTakeCases[std::get<0>(GetParam())]; }
    Between B() const { return std::get<1>(GetParam()); }

    bool Taken() const {
        // The object is looked up by name on each call, so after a reload this reads the object
        // now in the level and not the one that was touched.
        switch (C().take) {
            case Take::Dvd: return Get<CollectibleScript>(C().object)->collected;
            case Take::Torch: return Get<TorchBehaviour>(C().object)->isLit;
            case Take::Note: return Get<NotesBehaviour>(C().object)->wasRead;
            case Take::Pickup: return Get<PupBaseBehaviour>(C().object)->pickedUp;
        }
        return false;
    }
    /// The counter the take raises, and the registry's list it goes to.
    int Counter() const {
        // A pickup has no counter of its own; owning the jetpack stands in as 0 or 1, which lets
        // the same "equals 1" check serve all the cases.
        switch (C().take) {
            case Take::Dvd: return gm()->DvdsCollected();
            case Take::Torch: return gm()->TorchesLitCount();
            case Take::Note: return gm()->NotesShown();
            case Take::Pickup: return player()->GotJetpack() ? 1 : 0;
        }
        return 0;
    }
    Ids Remembered() const {
        // A pickup has no id list here, so both this and Expected return an empty one and the
        // comparison holds for it without proving anything.
        switch (C().take) {
            case Take::Dvd: return ListOf(im()->dvdsCollected);
            case Take::Torch: return ListOf(im()->torchesLit);
            case Take::Note: return ListOf(im()->notesRead);
            case Take::Pickup: return {};
        }
        return {};
    }
    Ids Expected() const {
        // The ids belong to the objects named in kTakeCases, such as 101 for Dvd101, and change
        // together with that table.
        switch (C().take) {
            case Take::Dvd: return {101};
            case Take::Torch: return {201};
            case Take::Note: return {1};
            case Take::Pickup: return {};
        }
        return {};
    }
};

// Builds a readable test name from both parameters: index 0 with the first way gives "Dvd_Death".
// The list of ways is indexed by the enum's value, so it has to keep the order of Between.
std::string TakeCaseName(const ::testing::TestParamInfo<std::tuple<int, Between>>& info) {
    static const char* const take[] = {"Dvd", "Torch", "Note", "Pickup"};
    static const char* const ways[] = {"Death", "Portal", "Checkpoint", "SaveContinue"};
    return std::string(take[std::get<0>(info.param)]) + "_" + ways[static_cast<int>(std::get<1>(info.param))];
}

TEST_P(TakeTest, WhatIsTakenStaysTakenAndCountsOnce) {
    SCOPED_TRACE(std::string(C().object) + ", then " + Name(B()));
    // Guards the rest of the test: if the object began as taken, the later checks would pass
    // without the touch doing anything.
    ASSERT_FALSE(Taken());
    Touch(C().object, 20);  // a note needs the player standing still in it
    Away();
    EXPECT_TRUE(Taken());
    EXPECT_EQ(Counter(), 1);
    EXPECT_EQ(Remembered(), Expected());
    if (C().sound) EXPECT_EQ(Count(C().sound), 1);
    if (C().take == Take::Dvd) EXPECT_TRUE(Called("UIManager.ShowDvdsCollected"));
    if (C().take == Take::Note) {
        // The dialog is asked for by the note's own id, here 1 for Note1.
        EXPECT_TRUE(Called("UIManager.ShowDialog(1)"));
        EXPECT_TRUE(Called("UIManager.HideDialog")) << "leaving the note hides its text";
    }

    Apply(B());
    // Gives the restored level time to run, so that a second count, sound or registry entry made
    // by a restore would show up below.
    Frames(10);
    EXPECT_TRUE(Taken()) << "in the level as it is now";
    EXPECT_EQ(Counter(), 1) << "no second count on a restore or a re-entry";
    EXPECT_EQ(Remembered(), Expected());
    if (C().sound) EXPECT_EQ(Count(C().sound), 1) << "restores are silent";
}

// Four rows by four ways make sixteen tests; a new row in kTakeCases also needs the range raised
// and a name added.
INSTANTIATE_TEST_SUITE_P(EachTakeEachWayOn, TakeTest,
                         ::testing::Combine(::testing::Range(0, 4),
                                            ::testing::Values(Between::DeathBeforeCommit, Between::PortalRoundTrip,
                                                              Between::CheckpointCommit, Between::SaveAndContinue)),
                         TakeCaseName);

class CollectiblesTest : public ObjectsRig {};

TEST_F(CollectiblesTest, ATakenDvdLosesItsGlowAndShowsItsTakenLookAfterAReentry) {
    Touch("Dvd102");
    Away();
    EXPECT_EQ(Obj("Dvd102")->transform().childCount(), 1) << "the glow is gone, the burst stays";
    PortalRoundTrip();
    // Fetched anew because the round trip leaves and re-enters the level; the flag has to come
    // from the object that is there now.
    auto* dvd = Get<CollectibleScript>("Dvd102");
    EXPECT_TRUE(dvd->collected);
    Frames(2);
    // The re-entered DVD must drop its glow on its own, from the remembered state, since nobody
    // touched it this time.
    EXPECT_EQ(Obj("Dvd102")->transform().childCount(), 1);
    EXPECT_FALSE(Get<CollectibleScript>("Dvd101")->collected) << "the other DVD is untouched";
    EXPECT_EQ(gm()->DvdsCollected(), 1);
}

TEST_F(CollectiblesTest, ANoteReadAgainShowsItsTextAgainWithoutSoundOrCount) {
    for (int visit = 1; visit <= 2; ++visit) {
        SCOPED_TRACE(visit);
        Touch("Note2", 20);
        // The dialog count follows the visits, 1 and then 2, while the sound, the counter and the
        // registry list checked after the loop stay at one.
        EXPECT_EQ(Count("UIManager.ShowDialog(2)"), visit);
        EXPECT_TRUE(Get<NotesBehaviour>("Note2")->showingHud);
        Away();
        EXPECT_FALSE(Get<NotesBehaviour>("Note2")->showingHud);
    }
    EXPECT_EQ(Count(kNoteSound), 1);
    EXPECT_EQ(gm()->NotesShown(), 1);
    EXPECT_EQ(ListOf(im()->notesRead), (Ids{2}));
}

TEST_F(CollectiblesTest, ANoteDisabledWhileItsTextShowsHidesTheText) {
    Touch("Note1", 20);
    ASSERT_TRUE(Get<NotesBehaviour>("Note1")->showingHud);
    // Taken as a baseline because earlier steps may have hidden a dialog too; only the one further
    // call made by the deactivation counts.
    int hides = Count("UIManager.HideDialog");
    Obj("Note1")->SetActive(false);
    EXPECT_EQ(Count("UIManager.HideDialog"), hides + 1);
}

TEST_F(CollectiblesTest, GoldenNotesShowOnceEnoughDvdsAreCollected) {
    struct Step {
        const char* dvd;  ///< taken before entering the area, or none
        bool showFive, showSix;
    };
    // The steps build on each other, so the area is entered with 0, 1 and 2 DVDs. The fifth note
    // shows from the first DVD on, while the sixth stays hidden even with two.
    const Step steps[] = {{nullptr, false, false}, {"Dvd101", true, false}, {"Dvd102", true, false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.dvd ? s.dvd : "no DVD");
        if (s.dvd) {
            Touch(s.dvd);
            Away();
        }
        // The notes are shown on entering the area, so each step leaves and enters again for the
        // new DVD count to take effect.
        Touch("GoldenArea");
        EXPECT_EQ(Obj("GoldenNote5")->activeSelf(), s.showFive);
        EXPECT_EQ(Obj("GoldenNote6")->activeSelf(), s.showSix);
        Away();
        EXPECT_FALSE(Obj("GoldenNote5")->activeSelf()) << "leaving hides them all";
        EXPECT_FALSE(Obj("GoldenNote6")->activeSelf());
    }
}

TEST_F(CollectiblesTest, AGoldenNoteReadIsKeptInItsOwnSetAndRestoredOnContinue) {
    // A golden note can be read only once it is shown, which takes a DVD first and then entering
    // the area.
    Touch("Dvd101");
    Away();
    Touch("GoldenArea");
    ASSERT_TRUE(Obj("GoldenNote5")->activeSelf());
    // Read it: stand still at it.
    Touch("GoldenNote5", 20);
    EXPECT_TRUE(Called("UIManager.ShowDialog(5)"));
    EXPECT_EQ(ListOf(im()->goldenNotesRead), (Ids{5}));
    // Golden notes and plain notes are separate lists; an id written to both would make a plain
    // note with the same number count as read.
    EXPECT_EQ(ListOf(im()->notesRead), Ids{});
    Away();
    SaveAndContinue();
    EXPECT_TRUE(Get<NotesGoldenBehaviour>("GoldenNote5")->wasRead);
    // The unread neighbour shows that the restore goes by id and does not mark the whole group.
    EXPECT_FALSE(Get<NotesGoldenBehaviour>("GoldenNote6")->wasRead);
}

TEST_F(CollectiblesTest, TheTorchCountIsTheLitTorchesOfEveryLevel) {
    Touch("Torch201");
    Away();
    Touch("Torch202");
    Away();
    EXPECT_EQ(gm()->TorchesLitCount(), 2);
    PortalRoundTrip();
    EXPECT_EQ(gm()->TorchesLitCount(), 2);
    // The count alone could be right with the wrong torches lit, so the objects themselves are
    // checked after the re-entry as well.
    EXPECT_TRUE(Get<TorchBehaviour>("Torch201")->isLit && Get<TorchBehaviour>("Torch202")->isLit);
    SaveAndContinue();
    EXPECT_EQ(gm()->TorchesLitCount(), 2) << "rebuilt from the restored lists";
    // One sound for each real lighting; neither the re-entry nor the continue adds another.
    EXPECT_EQ(Count(kTorchSound), 2);
}

}  // namespace
