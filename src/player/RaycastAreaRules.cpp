/*
 * Turns trigger tags into area flags and global switches. The caller owns the flags and passes the
 * same ones to all three functions; a flag lets only the first matching enter or stay act, and
 * only an exit that follows one.
 */
#include "player/RaycastAreaRules.hpp"

#include "core/frame/ApplicationManager.hpp"
#include "core/frame/GameManager.hpp"
#include "core/log/HobLog.hpp"
#include "core/utils/TagMap.hpp"

namespace {
// An empty type local to this file gives the log its class name without including the real
// controller.
struct CharacterController2D {};  // the class these rules belong to, for the log lines
const Hob::LogSystem::HobLog<CharacterController2D> Log{};

void SetSaveBlocker(bool v) {
    // Without a game manager the change is dropped and not made up for later.
    if (GameManager* gm = GameManager::Existing()) gm->InSaveBlocker = v;
}
}  // namespace

namespace RaycastAreaRules {

void OnEnter(RaycastAreaFlags& f, const std::string& tag) {
    if (tag == TagMap::RAYCAST_AREA && !f.inFineRaycastArea) {
        f.inFineRaycastArea = true;
        // Both area kinds drive this one switch, which is set outright and not counted.
        ApplicationManager::SetHackForceFixed(true);
    } else if (tag == TagMap::MULTI_RAYCAST_AREA && !f.inMultiRaycastArea) {
        f.inMultiRaycastArea = true;
        ApplicationManager::SetHackForceFixed(true);
    } else if (tag == TagMap::SAVE_BLOCKER) {
        SetSaveBlocker(true);
    }
}

void OnStay(RaycastAreaFlags& f, const std::string& tag) {
    if (tag == TagMap::RAYCAST_AREA && !f.inFineRaycastArea) {
        Log.Error("Something very wrong! OnTriggerEnter was not received for a RaycastArea while OnTriggerStay "
                  "was; inFineRaycastArea will be set to true.");
        // Setting the flag makes up for the missed enter, lets the later exit work and limits the
        // error to one per stay. SAVE_BLOCKER has no such repair.
        f.inFineRaycastArea = true;
        ApplicationManager::SetHackForceFixed(true);
    } else if (tag == TagMap::MULTI_RAYCAST_AREA && !f.inMultiRaycastArea) {
        Log.Error("Something very wrong! OnTriggerEnter was not received for a MultiRaycastArea while "
                  "OnTriggerStay was; inMultiRaycastArea will be set to true.");
        f.inMultiRaycastArea = true;
        ApplicationManager::SetHackForceFixed(true);
    }
}

void OnExit(RaycastAreaFlags& f, const std::string& tag) {
    if (tag == TagMap::RAYCAST_AREA && f.inFineRaycastArea) {
        f.inFineRaycastArea = false;
        ApplicationManager::SetHackForceFixed(false);
    } else if (tag == TagMap::MULTI_RAYCAST_AREA && f.inMultiRaycastArea) {
        f.inMultiRaycastArea = false;
        ApplicationManager::SetHackForceFixed(false);
    } else if (tag == TagMap::SAVE_BLOCKER) {
        SetSaveBlocker(false);
    }
}

}  // namespace RaycastAreaRules
