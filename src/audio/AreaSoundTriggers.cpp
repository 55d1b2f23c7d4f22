/*
 * Turns the player's entry into an area into a looping effect or a change of music theme.
 * OnTrigger filters the entry and calls the concrete trigger's PlayOnEnter, which asks the sound
 * manager to play. The loop trigger keeps the source it got together with its lease number, and
 * later entries stay quiet while that hand-out lasts.
 */
#include "audio/AreaSoundTriggers.hpp"

#include "audio/EffectSoundSource.hpp"
#include "audio/SoundManager.hpp"
#include "core/utils/TagMap.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/object/Layers.hpp"
#include "engine/physics/Collider2D.hpp"
#include "engine/scene/Reflect.hpp"

void AbstractAreaSoundTrigger::Awake() {
    const int sound = engine::Layers::NameToLayer(std::string(LayerMap::SOUND));
    // Only an object on layer 0 is moved, so a layer chosen on purpose stays; a negative answer
    // means there is no such layer to move to.
    if (sound >= 0 && gameObject()->layer() == 0) gameObject()->SetLayer(sound);
}

bool AbstractAreaSoundTrigger::HasEffect() const {
    EffectSoundSource* current = fx.Get();
    // The pool reuses sources, so the handle alone proves nothing: a source started under lease 4
    // and since handed out as 5 no longer counts, and the trigger may fire again.
    return current && current->gameObject()->activeSelf() && current->lease() == fxLease;
}

void AbstractAreaSoundTrigger::OnTrigger(engine::BoxCollider2D& other) {
    engine::GameObject* o = other.gameObject();
    if (!o || !o->CompareTag(std::string(TagMap::PLAYER))) return;
    if (HasEffect()) return;
    PlayOnEnter();
    if (destroyOnTrigger) engine::Destroy(gameObject());
}

void LoopAreaSoundTrigger::Start() { SoundManager::Preload(loop); }

void LoopAreaSoundTrigger::PlayOnEnter() {
    SoundManager* sm = SoundManager::Existing();
    if (!sm) return;
    EffectSoundSource* source = sm->PlayAndLoop(loop, volume);
    fx = source;
    fxLease = source ? source->lease() : 0;
    sm->AddAreaLoop(source);
}

void MusicThemeSoundTrigger::Start() {
    SoundManager::Preload(intro);
    SoundManager::Preload(loop);
}

void MusicThemeSoundTrigger::PlayOnEnter() {
    SoundManager* sm = SoundManager::Existing();
    // This trigger leaves fx unset, so HasEffect does not hold it back; the theme check is what
    // keeps a second entry from restarting the music.
    if (sm && !sm->IsCurrentTheme(intro, loop)) sm->PlayMusicTheme(intro, loop);
}

namespace {
// The base's fields, registered on each concrete trigger.
template <class T>
auto& BaseFields(engine::TypeBuilder<T>& b) {
    // The address of an inherited member has the base's pointer type; the casts turn it into a
    // pointer to a member of T, the class being registered.
    b.Field("volume", static_cast<float T::*>(&T::volume))
        .Field("destroyOnTrigger", static_cast<bool T::*>(&T::destroyOnTrigger))
        .Field("loop", static_cast<std::string T::*>(&T::loop));
    return b;
}
}  // namespace

void RegisterAreaSoundTriggers() {
    auto& reg = engine::ComponentRegistry::Get();
    auto loop = reg.Register<LoopAreaSoundTrigger>("LoopAreaSoundTrigger");
    BaseFields(loop);
    auto music = reg.Register<MusicThemeSoundTrigger>("MusicThemeSoundTrigger");
    BaseFields(music).Field("intro", &MusicThemeSoundTrigger::intro);
}
