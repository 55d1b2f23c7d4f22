// Doors and switches on the fixture level, through the frame loop, the
// player's contacts and the world-state registry.

#include <cmath>

#include "engine/object/Transform.hpp"
#include "engine/physics/Collider2D.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/scene/Prefab.hpp"
#include "objects/Doors.hpp"
#include "objects/ObjectsRig.hpp"
#include "player/motion/CharacterController2D.hpp"

using namespace objectstest;

namespace {

using Ids = std::vector<int32_t>;

// An absent set and an absent level both give an empty list, so "nothing remembered" has one form
// in the checks.
Ids ListOf(const PerLevelIdSet& set, const std::string& level = "Level3") {
    if (!set) return {};
    auto it = set->find(level);
    return it == set->end() ? Ids{} : it->second;
}

// Positions reached by a timed move are compared within a thousandth of a unit and not bit for
// bit.
bool Near(engine::Vec3 a, engine::Vec3 b) { return engine::Vec3::Distance(a, b) < 1e-3f; }

constexpr const char* kDoorOpening = "SoundManager.PlayAndDestroy(Sounds/SFX/dooropening)";
constexpr const char* kSwitchPress = "SoundManager.PlayAndDestroy(Sounds/SFX/switchpress)";
constexpr const char* kWrongSwitch = "SoundManager.PlayAndDestroy(Sounds/SFX/switchwrong)";
constexpr const char* kTicking = "SoundManager.PlayAndLoop(Sounds/SFX/doortimer,1)";
constexpr const char* kStopSound = "SoundManager.StopSound";

class DoorsTest : public ObjectsRig {
protected:
    /// Walks the player into the door from the left (the motion
    /// controller's own collision report, as a bump in play).
    void BumpFromLeft(const std::string& door) {
        // The player starts 0.4 left of the door's centre, and four moves of 0.1 would carry it
        // right to the centre, so a closed door is hit on the way. The moves are made directly on
        // the controller with no frames between them, which lets a caller check the door at the
        // very moment of the bump.
        engine::GameObject* go = Obj(door);
        ASSERT_NE(go, nullptr);
        PlaceAt({go->transform().position().x - 0.4f, 0.56f, 0.f}, 10);
        auto* cc = player()->GetComponent<CharacterController2D>();
        ASSERT_NE(cc, nullptr);
        for (int i = 0; i < 4; ++i) cc->move({0.1f, 0.f, 0.f});
    }
};

TEST_F(DoorsTest, TheFixtureLevelListsItsDoorsAndSwitchesByTheirLinks) {
    ASSERT_NE(im(), nullptr);
    const LevelEntities& e = im()->levelEntities;
    // The list holds switch and door pairs and not doors, so a switch that opens several doors
    // appears once for each.
    EXPECT_EQ(e.lockedDoorList.size(), 2u) << "one switch, two doors: two pairs";
    EXPECT_EQ(e.seqDoorList.size(), 2u);
    EXPECT_EQ(e.timedDoorList.size(), 2u);
    EXPECT_EQ(e.unlockedDoorList.size(), 2u);
    auto* sw = Get<DoorLockedSwitch>("LockedSwitch");
    ASSERT_NE(sw, nullptr);
    ASSERT_EQ(sw->doorsToOpen.size(), 2u);
    // The links are compared as pointers, which proves that they lead to the door components in
    // this level, in the listed order.
    EXPECT_EQ(sw->doorsToOpen[0].Get(), Get<DoorLockedBaseBehaviour>("LockedDoor1"));
    EXPECT_EQ(sw->doorsToOpen[1].Get(), Get<DoorLockedBaseBehaviour>("LockedDoor2"));
    EXPECT_EQ(Get<DoorLockedBehaviour>("LockedDoor2")->doorId, 2) << "the Tiled property reaches the door child";
    // The timed tests below build their waits on this one second of open time.
    EXPECT_FLOAT_EQ(Get<DoorTimedBehaviour>("TimedDoor1")->timeOpen, 1.f);
}

// ---- Each switch-opened door kind through each way the game goes on ----------

enum class Press { LockedSwitch, SeqInOrder, SeqWrongOrder, TimedSwitch };

// One way of pressing and what it should lead to. The ids are those the registry should remember;
// the list is empty where the doors do not stay open, as nothing is remembered then.
struct DoorCase {
    Press press;
    std::vector<std::string> doors;
    std::vector<std::string> switches;
    Ids ids;
    bool stays;  ///< opened for good (until a death before a commit)
};

// The row number is the test parameter and also indexes the names in PressCaseName, so both lists
// keep the same order.
const DoorCase kDoorCases[] = {
    {Press::LockedSwitch, {"LockedDoor1", "LockedDoor2"}, {"LockedSwitch"}, {1, 2}, true},
    {Press::SeqInOrder, {"SeqDoor"}, {"SeqSwitch1", "SeqSwitch2"}, {3}, true},
    {Press::SeqWrongOrder, {"SeqDoor"}, {"SeqSwitch1", "SeqSwitch2"}, {}, false},
    {Press::TimedSwitch, {"TimedDoor1", "TimedDoor2"}, {"TimedSwitch"}, {}, false},
};

const char* PressName(Press p) {
    switch (p) {
        case Press::LockedSwitch: return "locked switch";
        case Press::SeqInOrder: return "sequential switches in order";
        case Press::SeqWrongOrder: return "a sequential switch out of order";
        case Press::TimedSwitch: return "timed switch";
    }
    return "?";
}

// Joins the names of the row and of the way on, for example "Timed_Portal". The second list is
// indexed by the value of Between and has to follow its order.
std::string PressCaseName(const ::testing::TestParamInfo<std::tuple<int, Between>>& info) {
    static const char* const press[] = {"Locked", "SeqInOrder", "SeqWrongOrder", "Timed"};
    static const char* const ways[] = {"Death", "Portal", "Checkpoint", "SaveContinue"};
    return std::string(press[std::get<0>(info.param)]) + "_" + ways[static_cast<int>(std::get<1>(info.param))];
}

// Runs one test body over pairs of a row in kDoorCases and a way on. The press, the registry lists
// and the door checks pick their details from the current row.
class DoorPressTest : public DoorsTest, public ::testing::WithParamInterface<std::tuple<int, Between>> {
protected:
    const DoorCase& C() const { return kDoorCases[std::get<0>(GetParam())]; }
    Between B() const { return std::get<1>(GetParam()); }

    void DoPress() {
        // For the right order the player steps off the first switch before touching the second, so
        // they are two separate contacts. The wrong order is simply the second switch without the
        // first.
        switch (C().press) {
            case Press::LockedSwitch: Touch("LockedSwitch"); break;
            case Press::SeqInOrder:
                Touch("SeqSwitch1");
                Away();
                Touch("SeqSwitch2");
                break;
            case Press::SeqWrongOrder: Touch("SeqSwitch2"); break;
            case Press::TimedSwitch: Touch("TimedSwitch"); break;
        }
        // The player always ends clear of the switch, so no lasting contact can press it again
        // during the waits that follow.
        Away();
    }
    const PerLevelIdSet& Committed() const {
        // Whatever is not the locked switch falls to the sequential lists. That is harmless for
        // the timed row, because the test asks for these lists only when the doors stay open.
        return C().press == Press::LockedSwitch ? im()->beatenLockedDoorsId : im()->beatenSeqDoorsId;
    }
    const PerLevelIdSet& ToCommit() const {
        // Holds the doors opened since the last commit; a commit moves their ids to the other
        // list, and a death drops them.
        return C().press == Press::LockedSwitch ? im()->beatenLockedDoorsToCommit : im()->beatenSeqDoorsIdToCommit;
    }
    /// Every door of the case open (or closed) for good, its switches to match.
    void ExpectDoors(bool open, const char* when) {
        SCOPED_TRACE(when);
        for (const std::string& name : C().doors) {
            SCOPED_TRACE(name);
            // Looked up by name on each call, so the check after a reload sees the doors now in
            // the level.
            auto* d = Get<DoorLockedBaseBehaviour>(name);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->_isOpen, open);
            // (A timed door closes by itself without locking; its switch relocks.)
            if (C().press != Press::TimedSwitch) EXPECT_EQ(d->isLocked, !open);
            // The flag and the place are checked together: a door marked open but still standing
            // in the way would fail here.
            EXPECT_TRUE(Near(d->transform().position(), open ? d->EndPos() : d->InitialPos()));
        }
        // These two rows leave early because their switches do not simply mirror the door. For the
        // others a switch is unlocked exactly while its doors are open.
        if (C().press == Press::TimedSwitch || C().press == Press::SeqWrongOrder) return;
        for (const std::string& name : C().switches) EXPECT_EQ(Get<DoorSwitch>(name)->locked, !open) << name;
    }
};

TEST_P(DoorPressTest, DoorsKeepWhatTheGameRemembers) {
    SCOPED_TRACE(std::string(PressName(C().press)) + ", then " + Name(B()));
    DoPress();
    Seconds(1.2f);  // the doors' opening move (a timed door is open for a second more)
    // At 1.2 s the timed doors have finished opening and have not begun to close, so they count as
    // open here although they do not stay.
    ExpectDoors(C().stays || C().press == Press::TimedSwitch, "after the press");
    if (C().stays) {
        EXPECT_EQ(ListOf(ToCommit()), C().ids) << "each door that opened under its own id";
    }
    if (C().press == Press::LockedSwitch) {
        EXPECT_EQ(Count(kDoorOpening), 1) << "one opening sound for both doors";
        EXPECT_EQ(Count(kSwitchPress), 1);
    }

    Apply(B());
    // Together with the first wait this makes 3.7 s, more than the second each for opening,
    // staying open and closing.
    Seconds(2.5f);  // a timed door has closed again by now
    // Only a checkpoint or a save commits. A portal round trip keeps the doors open without
    // committing, so after it open is true and committed is false.
    const bool committed = B() == Between::CheckpointCommit || B() == Between::SaveAndContinue;
    const bool open = C().stays && B() != Between::DeathBeforeCommit;
    ExpectDoors(open, "after the way on");
    if (C().stays) {
        // Traced for the locked switch: after the portal the committed list is empty and the
        // pending one holds 1 and 2; after a checkpoint it is the other way round; after a death
        // both are empty.
        EXPECT_EQ(ListOf(Committed()), committed ? C().ids : Ids{});
        EXPECT_EQ(ListOf(ToCommit()), B() == Between::PortalRoundTrip ? C().ids : Ids{});
    }

    // A death now closes what is not committed, and nothing else.
    Die();
    Seconds(0.5f);
    // Separates the two states that looked the same before: doors opened ahead of a portal close
    // now, those opened ahead of a checkpoint stay open.
    ExpectDoors(C().stays && committed, "after a later death");
}

// Four presses by four ways on make sixteen tests; a further row in kDoorCases needs the range and
// the names extended too.
INSTANTIATE_TEST_SUITE_P(EachPressEachWayOn, DoorPressTest,
                         ::testing::Combine(::testing::Range(0, 4),
                                            ::testing::Values(Between::DeathBeforeCommit, Between::PortalRoundTrip,
                                                              Between::CheckpointCommit, Between::SaveAndContinue)),
                         PressCaseName);

// ---- Plain doors ---------------------------------------------------------------------

TEST_F(DoorsTest, APlainDoorOpensOnABumpStaysOpenWhileThePlayerIsInItAndClosesAfter) {
    auto* door = Get<DoorBehaviour>("PlainDoor1");
    ASSERT_NE(door, nullptr);
    EXPECT_TRUE(door->IsClosed());
    BumpFromLeft("PlainDoor1");
    EXPECT_FALSE(door->IsClosed());
    EXPECT_EQ(Count(kDoorOpening), 1);
    // The first bump has only just started the opening, so this one meets a door on its way; the
    // sound count shows that the opening was not started twice.
    BumpFromLeft("PlainDoor1");
    EXPECT_EQ(Count(kDoorOpening), 1) << "a door bumped while opening does not restart";
    Seconds(1.4f);
    EXPECT_TRUE(door->_isOpen);
    EXPECT_TRUE(Near(door->transform().position(), door->EndPos()));

    // In the doorway: held open.
    Touch("PlainDoor1", 3);
    // Two seconds are longer than the door would stay open on its own, so it is the player's
    // presence that holds it.
    Seconds(2.f);
    EXPECT_TRUE(door->_isOpen);
    EXPECT_TRUE(Near(door->transform().position(), door->EndPos()));

    // Out: it closes within the next check and the 1 s move.
    Away();
    Seconds(0.3f);
    // The door opens upwards, so a height below the end position means that it has started down.
    // The wait is short enough to catch it before it shuts.
    EXPECT_LT(door->transform().position().y, door->EndPos().y) << "closing";
    // Stepping in while it closes reopens it, silently.
    Touch("PlainDoor1", 6);
    Seconds(1.5f);
    EXPECT_TRUE(door->_isOpen);
    EXPECT_TRUE(Near(door->transform().position(), door->EndPos())) << "never closes on the player";
    // Still the one sound from the first bump: reopening for a player in the doorway makes none.
    EXPECT_EQ(Count(kDoorOpening), 1);

    Away();
    Seconds(1.5f);
    EXPECT_TRUE(door->IsClosed());
    EXPECT_FALSE(door->_isOpen);
    EXPECT_TRUE(Near(door->transform().position(), door->InitialPos()));
}

TEST_F(DoorsTest, OnlyThePlayersOwnBoxHoldsAPlainDoorOpen) {
    auto* door = Get<DoorBehaviour>("PlainDoor2");
    ASSERT_NE(door, nullptr);
    BumpFromLeft("PlainDoor2");
    // The player leaves right after the bump, so from here on nothing of its own can keep the
    // doorway occupied.
    Away();
    Seconds(1.4f);
    ASSERT_TRUE(door->_isOpen);
    // A zombie standing in the doorway does not count.
    Obj("Zombie1")->transform().SetPosition(Obj("PlainDoor2")->transform().position());
    Seconds(1.6f);
    EXPECT_TRUE(door->IsClosed()) << "the door closed on the zombie";
    EXPECT_TRUE(Near(door->transform().position(), door->InitialPos()));
}

TEST_F(DoorsTest, NeitherAFireballNorThePlayersHitboxAloneHoldsADoorwayOpen) {
    enum class Who { Fireball, Hitbox, PlayersBox };
    struct Case {
        const char* what;
        Who who;
        bool holds;
    };
    // The last case is the control: it shows that the same setup does hold the door when the
    // player's own box is inside, so the two others do not pass merely because nothing is
    // detected.
    const Case cases[] = {
        {"a fireball", Who::Fireball, false},
        {"the player's hitbox without its box", Who::Hitbox, false},
        {"the player's box", Who::PlayersBox, true},
    };
    auto* door = Get<DoorBehaviour>("PlainDoor2");
    ASSERT_NE(door, nullptr);
    const engine::Vec3 doorway = Obj("PlainDoor2")->transform().position();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BumpFromLeft("PlainDoor2");
        Away();
        Seconds(1.4f);
        ASSERT_TRUE(door->_isOpen);
        engine::GameObject* fireball = nullptr;
        engine::Transform* hitbox = player()->transform().Find("Hitbox");
        ASSERT_NE(hitbox, nullptr);
        // Kept as a local position because the hitbox is a child of the player and has to return
        // to its place on it, wherever the player is by then.
        const engine::Vec3 hitboxAt = hitbox->localPosition();
        switch (c.who) {
            case Who::Fireball:
                fireball = engine::Instantiate("prefabs/AutoFireballBehaviour", nullptr, doorway);
                ASSERT_NE(fireball, nullptr);
                break;
            // Moves the child alone; the player and its box stay away from the door.
            case Who::Hitbox: hitbox->SetPosition(doorway); break;
            case Who::PlayersBox: Touch("PlainDoor2", 3); break;
        }
        Seconds(1.6f);
        EXPECT_EQ(door->IsClosed(), !c.holds);
        EXPECT_TRUE(Near(door->transform().position(), c.holds ? door->EndPos() : door->InitialPos()));
        if (fireball) engine::Destroy(fireball);
        // Put back before the next case, or the displaced hitbox would go on following the player
        // at the wrong offset.
        hitbox->SetLocalPosition(hitboxAt);
        Away();
        Seconds(1.6f);
        // Each case opens the door with a bump, so it has to begin from a closed one; the
        // assertion stops the test if an earlier case left it open.
        ASSERT_TRUE(door->IsClosed());
    }
}

TEST_F(DoorsTest, ADeathSnapsAnOpenPlainDoorClosedAndStopsItsRoutines) {
    auto* door = Get<DoorBehaviour>("PlainDoor1");
    auto* other = Get<DoorBehaviour>("PlainDoor2");
    BumpFromLeft("PlainDoor2");
    // The two doors end up in different states when the player dies: this one was entered and left
    // again, the other still has the player in it. Both must close.
    Touch("PlainDoor2", 3);
    BumpFromLeft("PlainDoor1");
    Touch("PlainDoor1", 3);
    Seconds(1.4f);
    ASSERT_TRUE(door->_isOpen);
    ASSERT_TRUE(other->_isOpen);
    Die();
    // Checked without running a frame, since the reset places the doors at once and does not play
    // the closing move.
    EXPECT_TRUE(door->IsClosed());
    EXPECT_TRUE(other->IsClosed());
    EXPECT_TRUE(Near(door->transform().position(), door->InitialPos()));
    // Nothing of the old routines is left to move it again.
    Seconds(2.f);
    // Two seconds cover a full closing move, so a routine that survived the death would have
    // shifted the door by now.
    EXPECT_TRUE(Near(door->transform().position(), door->InitialPos()));
    EXPECT_TRUE(Near(other->transform().position(), other->InitialPos()));
}

// ---- Timed doors ---------------------------------------------------------------------

TEST_F(DoorsTest, ATimedSwitchOpensBothDoorsWithOneTickingLoopAndTheyCloseAndRelock) {
    auto* d1 = Get<DoorTimedBehaviour>("TimedDoor1");
    auto* d2 = Get<DoorTimedBehaviour>("TimedDoor2");
    auto* sw = Get<DoorTimedSwitch>("TimedSwitch");
    Touch("TimedSwitch");
    Away();
    EXPECT_EQ(Count(kTicking), 1) << "one ticking loop for two doors";
    EXPECT_EQ(Count(kSwitchPress), 0) << "a timed switch never plays the press sound";
    EXPECT_FALSE(sw->locked);
    // Just past the one-second opening move and well before the doors start to close.
    Seconds(1.1f);
    EXPECT_TRUE(d1->_isOpen && d2->_isOpen);
    EXPECT_TRUE(Near(d1->transform().position(), d1->EndPos()));
    // Brings the total to 3.3 s, beyond the 3 s that opening, staying open and closing take
    // together.
    Seconds(2.2f);  // open for 1 s, then the 1 s close
    EXPECT_FALSE(d1->_isOpen);
    EXPECT_FALSE(d2->_isOpen);
    EXPECT_TRUE(d1->CanOpen());
    EXPECT_TRUE(Near(d1->transform().position(), d1->InitialPos()));
    // No movement may be left over once the door stands still.
    EXPECT_EQ(d1->deltaMove, engine::Vec3{});
    EXPECT_TRUE(sw->locked) << "its switch locks again";
    // One loop was started for the pair, so one stop is expected, not one for each door.
    EXPECT_EQ(Count(kStopSound), 1);
}

TEST_F(DoorsTest, AClosingTimedDoorPushesThePlayerOutOnItsSide) {
    struct Case {
        float dx;  ///< where the player stands, from the door's centre
        HackedFixPosition side;
        float expectSign;  ///< where it ends: -1 left of the door, +1 right
    };
    // With Any the player goes to the side it is nearer to: -0.05 ends left, 0.05 right. The other
    // two rows start on the opposite side and prove that a fixed side wins over the nearer one.
    const Case cases[] = {
        {-0.05f, HackedFixPosition::Any, -1.f},
        {0.05f, HackedFixPosition::Any, 1.f},
        {0.05f, HackedFixPosition::LeftOrDown, -1.f},
        {-0.05f, HackedFixPosition::RightOrUp, 1.f},
    };
    auto* door = Get<DoorTimedBehaviour>("TimedDoor1");
    // Read while the door is still closed, because the same transform moves when it opens and
    // would no longer mark the doorway.
    engine::Vec3 centre = Obj("TimedDoor1")->transform().position();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + " side " + std::to_string(static_cast<int>(c.side)));
        door->_hackedFixPosition = c.side;
        Touch("TimedSwitch");
        Away();
        Seconds(1.1f);
        ASSERT_TRUE(door->_isOpen);
        // The player is put in only after the door is open, just off its centre, so the closing
        // door has to push it out.
        PlaceAt({centre.x + c.dx, 0.56f, 0.f}, 10);
        // Watch the close: each step's push is at most 0.35.
        float last = player()->transform().position().x, biggest = 0.f;
        // Ends as soon as the door is neither open nor closing. The limit of 150 frames, about 2.5
        // s, keeps a door that never closes from hanging the test.
        for (int i = 0; i < 150 && (door->_isOpen || door->IsClosing()); ++i) {
            Frames(1);
            float x = player()->transform().position().x;
            // Keeps the largest step between two frames, so a push that throws the player out in
            // one jump is caught even if it ends in the right place.
            biggest = std::max(biggest, std::fabs(x - last));
            last = x;
        }
        Frames(5);
        EXPECT_FALSE(door->_isOpen);
        float x = player()->transform().position().x;
        // Multiplying by the expected sign lets one comparison serve both sides: 0.3 to the left
        // is -0.3 times -1, which is 0.3 and beyond the required 0.29. On the wrong side the
        // product is negative and fails.
        EXPECT_GT((x - centre.x) * c.expectSign, 0.16f + 0.13f) << "outside the closed door at " << x;
        EXPECT_LE(biggest, 0.35f + 1e-4f);
        Away();
    }
}

TEST_F(DoorsTest, ATimedDoorDisabledWhileOpenStopsItsLoopAndComesBackClosedAndLocked) {
    auto* door = Get<DoorTimedBehaviour>("TimedDoor1");
    auto* sw = Get<DoorTimedSwitch>("TimedSwitch");
    Touch("TimedSwitch");
    Away();
    // Half a second is midway through the opening, so both a running move and a running loop are
    // there to be interrupted.
    Seconds(0.5f);
    ASSERT_TRUE(door->IsOpening());
    ASSERT_TRUE(door->timerSfxSrc);
    Obj("TimedDoor1")->SetActive(false);
    Frames(2);
    EXPECT_EQ(Count(kStopSound), 1) << "the ticking loop is handed back";
    // The handle is emptied along with the stop, so a later close cannot stop the sound again.
    EXPECT_FALSE(door->timerSfxSrc);
    Obj("TimedDoor1")->SetActive(true);
    // Coming back starts the door afresh: locked, closed and at its first position, with its
    // switch locked to match. Otherwise it would hang half open with no routine to move it.
    Frames(2);
    EXPECT_TRUE(door->isLocked);
    EXPECT_FALSE(door->_isOpen);
    EXPECT_FALSE(door->IsOpening());
    EXPECT_TRUE(Near(door->transform().position(), door->InitialPos()));
    EXPECT_TRUE(sw->locked);
    // As long as a whole cycle of opening, waiting and closing, so any step left from the
    // interrupted one would show as movement.
    Seconds(3.f);
    EXPECT_TRUE(Near(door->transform().position(), door->InitialPos())) << "no close or move left over";
}

// ---- Switches ----------------------------------------------------------------------------

TEST_F(DoorsTest, AHiddenSwitchOpensItsDoorsSilentlyWithoutItsRenderer) {
    Obj("LockedSwitch")->AddComponent<HideSprite>();
    Touch("LockedSwitch");  // in the same frame the renderer is still there, going
    Away();
    Seconds(1.2f);
    // Confirms the condition the test is about: the switch has really lost its renderer and its
    // doors opened all the same.
    EXPECT_EQ(Obj("LockedSwitch")->GetComponent<engine::SpriteRenderer>(), nullptr);
    EXPECT_TRUE(Get<DoorLockedBehaviour>("LockedDoor1")->_isOpen);
    EXPECT_TRUE(Get<DoorLockedBehaviour>("LockedDoor2")->_isOpen);
    EXPECT_EQ(Count(kSwitchPress), 0);
    // The silence covers the doors as well: a hidden switch gives neither the press sound nor the
    // opening sound.
    EXPECT_EQ(Count(kDoorOpening), 0);
    // Resetting a switch normally concerns its look too, so this has to work when there is no
    // renderer to change.
    Die();  // the reset touches no sprite either
    EXPECT_TRUE(Get<DoorLockedSwitch>("LockedSwitch")->locked);
}

TEST_F(DoorsTest, AWrongSequentialSwitchBlinksAtMostOncePerHalfSecond) {
    auto* sw2 = Get<DoorSeqSwitch>("SeqSwitch2");
    auto* renderer = Obj("SeqSwitch2")->GetComponent<engine::SpriteRenderer>();
    ASSERT_NE(renderer, nullptr);
    // The player is left standing on the switch for the next checks, because the blink and the
    // blocked state last only a short time.
    Touch("SeqSwitch2");
    EXPECT_EQ(Count(kWrongSwitch), 1);
    // This flag is what holds back a repeat; it is cleared by the wrong touch and set again once
    // the half second is over.
    EXPECT_FALSE(sw2->canWrongSwitch);
    EXPECT_LT(renderer->color().a, 1.f) << "blinking";
    Away();
    Touch("SeqSwitch2");  // within the half second
    Away();
    EXPECT_EQ(Count(kWrongSwitch), 1);
    // Past the half second, so the switch may react again and the blink has had time to finish.
    Seconds(0.6f);
    EXPECT_TRUE(sw2->canWrongSwitch);
    EXPECT_EQ(renderer->color(), engine::Color::White()) << "the blink ends white";
    Touch("SeqSwitch2");
    Away();
    EXPECT_EQ(Count(kWrongSwitch), 2);
    // The wrong touches do not move the sequence on: the door stays locked with lastDoorSwitch at
    // 1.
    EXPECT_EQ(Get<DoorSeqBehaviour>("SeqDoor")->lastDoorSwitch, 1);
    EXPECT_TRUE(Get<DoorSeqBehaviour>("SeqDoor")->isLocked);
}

}  // namespace
