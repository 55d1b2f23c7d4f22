// Doors and switches on the fixture level, through the frame loop, the
// player's contacts and the world-state registry.

#include "objects/Doors.hpp"
#include "objects/ObjectsRig.hpp"

using namespace objectstest;

namespace {

class DoorsTest : public ObjectsRig {};

TEST_F(DoorsTest, TheFixtureLevelListsItsDoorsAndSwitches) {
    ASSERT_NE(im(), nullptr);
    const LevelEntities& e = im()->levelEntities;
    EXPECT_EQ(e.lockedDoorList.size(), 2u) << capture.Dump();
    EXPECT_EQ(e.seqDoorList.size(), 2u);
    EXPECT_EQ(e.timedDoorList.size(), 2u);
    EXPECT_EQ(e.unlockedDoorList.size(), 2u);
}

}  // namespace
