#pragma once
// The areas the character motion controller handles itself, after it has
// forwarded a trigger callback to its owner (they hold for every body it
// moves):
//   Enter: "RaycastArea" while not already in a fine area marks the body as
//          in one and sets ApplicationManager.HackForceFixed; likewise
//          "MultiRaycastArea". "SaveBlocker" sets GameManager.InSaveBlocker.
//   Stay:  the same two raycast-area rules; when one applies here (the enter
//          notification was missed) an error beginning "Something very
//          wrong! " is logged.
//   Exit:  "RaycastArea" while in a fine area unmarks it and clears
//          HackForceFixed; likewise "MultiRaycastArea". "SaveBlocker" clears
//          InSaveBlocker.
// A fine area inside another fine area is counted once, so leaving the
// inner one already switches the fixed stepping off.

#include <string>

struct RaycastAreaFlags {
    bool inFineRaycastArea = false;
    bool inMultiRaycastArea = false;
};

namespace RaycastAreaRules {
void OnEnter(RaycastAreaFlags& flags, const std::string& tag);
void OnStay(RaycastAreaFlags& flags, const std::string& tag);
void OnExit(RaycastAreaFlags& flags, const std::string& tag);
}  // namespace RaycastAreaRules
