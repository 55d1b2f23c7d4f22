// The switches of locked, sequential and timed doors: their look (pressed
// sprite, the white flash, the wrong-order blink) and their sounds. What a
// press opens is the registry's work (InteractionsManager::OpenLockedDoor
// and its siblings).

#include "audio/SoundManager.hpp"
#include "engine/render/ArtLibrary.hpp"
#include "engine/render/RenderTweens.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/tween/Tweens.hpp"
#include "objects/Doors.hpp"

namespace {
constexpr float kFlashTime = 0.05f;  // s of white after a press
constexpr float kBlinkLeg = 0.1f;    // s of one leg of the wrong-order blink
// An odd count: yoyo legs 1, 3 and 5 run towards white, so the blink ends on white. Five legs of
// 0.1 s last 0.5 s, as long as kWrongSwitchRearm.
constexpr int kBlinkLoops = 5;
constexpr float kWrongSwitchRearm = 0.5f;  // s before a wrong switch blinks again
}  // namespace

void DoorSwitch::PlayClip(const std::string& clip) {
    if (clip.empty()) return;
    if (SoundManager* sm = SoundManager::Existing()) sm->PlayAndDestroy(clip);
}

// Yields null for an invisible switch or a renderer being destroyed, so callers skip the look and
// still change the lock state.
engine::SpriteRenderer* DoorSwitch::SwitchRenderer() const {
    if (!IsVisible()) return nullptr;
    auto* r = GetComponent<engine::SpriteRenderer>();
    return (r && !r->IsBeingDestroyed()) ? r : nullptr;
}

void DoorSwitch::Awake() {
    // Kept for Reset and the timed switch's Lock, which put this sprite back.
    if (engine::SpriteRenderer* r = SwitchRenderer()) _initialSprite = r->sprite();
}

void DoorSwitch::OnDisable() {
    StopCoroutine(_flash);
    _flash = {};
    // Stopping the routine during its wait skips its last step, so the white is cleared here.
    if (engine::SpriteRenderer* r = SwitchRenderer()) r->material().SetFloat("_FlashAmount", 0.f);
}

engine::Routine DoorSwitch::Flash() {
    if (engine::SpriteRenderer* r = SwitchRenderer()) r->material().SetFloat("_FlashAmount", 1.f);
    co_await engine::WaitForSeconds(kFlashTime);
    // The renderer is looked up again because it may have gone during the wait.
    if (engine::SpriteRenderer* r = SwitchRenderer()) r->material().SetFloat("_FlashAmount", 0.f);
    _flash = {};
}

void DoorSwitch::UnlockDoor(bool playSound) {
    if (playSound && IsVisible()) PlayClip(doorSwitchClip);
    locked = false;
    if (engine::SpriteRenderer* r = SwitchRenderer()) {
        if (!unlockedSprite.empty()) r->SetSprite(unlockedSprite);
        // A second unlock within 0.05 s restarts the flash; the older routine would otherwise end
        // the new white early.
        StopCoroutine(_flash);
        if (isActiveAndEnabled()) _flash = StartCoroutine(Flash());
    }
}

// The quiet counterpart of UnlockDoor: same state and sprite, but no sound and no flash.
void DoorSwitch::ForceOpen() {
    locked = false;
    if (engine::SpriteRenderer* r = SwitchRenderer())
        if (!unlockedSprite.empty()) r->SetSprite(unlockedSprite);
}

void DoorSwitch::Reset() {
    if (locked) return;
    locked = true;
    if (engine::SpriteRenderer* r = SwitchRenderer()) {
        // A blink still running would go on writing the colour, so it is killed before white is
        // restored.
        engine::tween::Kill(r);
        r->SetColor(engine::Color::White());
        r->SetSprite(_initialSprite);
    }
}

// ---- Sequential switches -----------------------------------------------------------------

void DoorSeqSwitch::OnDisable() {
    DoorSwitch::OnDisable();
    StopCoroutine(_reArm);
    _reArm = {};
    // The stopped routine can no longer set this, and the switch would ignore wrong presses after
    // being enabled again.
    canWrongSwitch = true;
}

void DoorSeqSwitch::WrongSwitch() {
    if (!canWrongSwitch) return;
    if (IsVisible()) PlayClip(wrongSwitchAudio);
    if (engine::SpriteRenderer* r = SwitchRenderer()) {
        engine::tween::Kill(r);
        // The tween starts from the current colour, so the switch is made clear first to give the
        // blink its range.
        r->SetColor(engine::Color::Clear());
        engine::tween::SpriteColorTo(*r, engine::Color::White(), kBlinkLeg)
            .SetEase(engine::Ease::Flash)
            .SetLoops(kBlinkLoops, engine::LoopType::Yoyo);
    }
    canWrongSwitch = false;
    StopCoroutine(_reArm);
    // Without an active object no routine is started to re-arm the switch, so it is re-armed at
    // once.
    if (isActiveAndEnabled())
        _reArm = StartCoroutine(ReArm());
    else
        canWrongSwitch = true;
}

engine::Routine DoorSeqSwitch::ReArm() {
    co_await engine::WaitForSeconds(kWrongSwitchRearm);
    canWrongSwitch = true;
    _reArm = {};
}

// ---- Timed switches ------------------------------------------------------------------------

void DoorTimedSwitch::UnlockDoor(bool) { DoorSwitch::UnlockDoor(false); }

// Unlike Reset, this restores the sprite even when already locked, and leaves colour and tweens
// alone.
void DoorTimedSwitch::Lock() {
    if (engine::SpriteRenderer* r = SwitchRenderer()) r->SetSprite(_initialSprite);
    locked = true;
}
