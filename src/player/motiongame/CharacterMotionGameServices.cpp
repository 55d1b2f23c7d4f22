/*
 * Forwards the motion controller's service calls to the application and game managers through one
 * static object, which the install call registers by address.
 */
#include "player/motiongame/CharacterMotionGameServices.hpp"

#include "core/frame/ApplicationManager.hpp"
#include "core/frame/GameManager.hpp"
#include "player/motion/MotionInterfaces.hpp"

namespace {
class GameServices : public CharacterMotionServices {
public:
    float CurrDeltaTime() override { return ApplicationManager::CurrDeltaTime(); }
    void SetHackForceFixed(bool v) override { ApplicationManager::SetHackForceFixed(v); }
    void SetInSaveBlocker(bool v) override {
        // Without a game manager the write is dropped, not kept for later.
        if (GameManager* gm = GameManager::instance()) gm->InSaveBlocker = v;
    }
    engine::Transform* GameManagerTransform() override {
        GameManager* gm = GameManager::instance();
        return gm ? &gm->transform() : nullptr;
    }
};
GameServices gServices;
}  // namespace

void InstallCharacterMotionGameServices() { CharacterMotionServices::Install(&gServices); }
