#pragma once
// Area sound triggers: level areas that start a looping ambience or change
// the music theme when the player walks in. The player's trigger dispatch
// calls OnTrigger (ITriggerable) with its box collider after its tag
// handling.
//
//  - AbstractAreaSoundTrigger: fires only for the player, and not while the
//    looping effect it started (fx) exists; destroys its own object after
//    firing when `destroyOnTrigger`.
//  - LoopAreaSoundTrigger: starts `loop` looping at `volume` once. The sound
//    manager stops it on the next level change or main-menu load, even when
//    the trigger is gone by then.
//  - MusicThemeSoundTrigger: plays the theme (`intro`, `loop`) unless it is
//    already the theme playing or about to play.

#include <string>

#include "engine/object/Component.hpp"
#include "engine/object/Object.hpp"
#include "objects/Triggerable.hpp"

class EffectSoundSource;

class AbstractAreaSoundTrigger : public engine::Component, public ITriggerable {
public:
    float volume = 1.f;
    bool destroyOnTrigger = false;
    /// The looping effect this trigger started, or none.
    engine::Handle<EffectSoundSource> fx;
    /// The hand-out of `fx` this trigger started; a source stopped and handed
    /// to someone else since is no longer this trigger's effect.
    unsigned fxLease = 0;
    bool HasEffect() const;

    /// An area trigger's object sits on the "Sound" layer: one placed on
    /// "Default" is moved there (the level editor's habit, done at load).
    void Awake() override;
    void OnTrigger(engine::BoxCollider2D& other) override;
    virtual void PlayOnEnter() = 0;
};

class LoopAreaSoundTrigger : public AbstractAreaSoundTrigger {
public:
    std::string loop;  ///< clip path, authored
    /// The effect's clip is loaded at the level's start, not at the first entry.
    void Start() override;
    void PlayOnEnter() override;
};

class MusicThemeSoundTrigger : public LoopAreaSoundTrigger {
public:
    std::string intro;  ///< clip path, authored
    /// The theme is loaded with the level, as its loop areas' clips are:
    /// entering the area mid-level then reads no file.
    void Start() override;
    void PlayOnEnter() override;
};

void RegisterAreaSoundTriggers();
