/*
 * Places its object afresh on each step from a start recorded in Awake plus what the two parts
 * return for that time, so no error builds up between steps.
 */
#include "objects/SineCombineBehaviour.hpp"

#include "core/frame/GameManager.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/scene/Reflect.hpp"
#include "objects/SineBehaviour.hpp"

void SineCombineBehaviour::Register() {
    auto b = engine::ComponentRegistry::Get()
                 .Register<SineCombineBehaviour>("SineCombineBehaviour")
                 .Field("sine1", &SineCombineBehaviour::sine1)
                 .Field("sine2", &SineCombineBehaviour::sine2);
    AddCullableFields(b);
}

void SineCombineBehaviour::Awake() {
    CullableMonobehaviour::Awake();
    // Must be read before the first Step, which overwrites the position it comes from.
    _startPos = transform().position();
}

void SineCombineBehaviour::SetManagedByCullingGroup() {
    ManagedByCullingGroup = true;
    if (SineBehaviour* s = sine1.Get()) s->SetManagedByCullingGroup();
    if (SineBehaviour* s = sine2.Get()) s->SetManagedByCullingGroup();
}

void SineCombineBehaviour::Step(float t) {
    engine::Vec3 p = _startPos;
    // An empty handle adds nothing; with both empty the object rests at its start.
    if (SineBehaviour* s = sine1.Get()) p = p + s->FakeCombineStep(t);
    if (SineBehaviour* s = sine2.Get()) p = p + s->FakeCombineStep(t);
    transform().SetPosition(p);
}

void SineCombineBehaviour::OnEnable() {
    if (SineBehaviour* s = sine1.Get()) s->SetCombined();
    if (SineBehaviour* s = sine2.Get()) s->SetCombined();
    // AddCombine takes effect only at the next tick, so without this step the object would show at
    // its old place until then.
    if (GameManager* gm = GameManager::Existing()) Step(gm->playTime);
    if (SineBehaviourManager* m = SineBehaviourManager::Existing()) m->AddCombine(*this);
}

void SineCombineBehaviour::OnDisable() {
    if (SineBehaviourManager* m = SineBehaviourManager::Existing()) m->RemoveCombine(*this);
}

void SineCombineBehaviour::OnDestroy() {
    // Unlike the queued RemoveCombine, this drops the raw pointer from both lists at once, before
    // the object is gone.
    if (SineBehaviourManager* m = SineBehaviourManager::Existing()) m->Forget(*this);
}
