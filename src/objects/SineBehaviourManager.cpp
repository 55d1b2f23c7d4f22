/*
 * Movers reach the stepping loops through a waiting list: enable and disable handlers only queue a
 * request, and ApplyPending, at the head of a tick or a stop, turns the queue into changes of the
 * run lists. Forget and OnDestroy bypass the queue, because a pointer to a destroyed mover must
 * not survive in either list.
 */
#include "objects/SineBehaviourManager.hpp"

#include "core/frame/ApplicationManager.hpp"
#include "core/frame/GameManager.hpp"
#include "core/frame/LevelManager.hpp"
#include "engine/scene/Reflect.hpp"
#include "objects/SineBehaviour.hpp"
#include "objects/SineCombineBehaviour.hpp"

void SineBehaviourManager::Register() {
    engine::ComponentRegistry::Get().Register<SineBehaviourManager>("SineBehaviourManager");
}

// Defined here because the list templates reach into each mover's _run and so need both mover
// types complete; the destructor is defaulted below this point for the same reason.
struct SineBehaviourManager::Lists {
    SineRunList<SineBehaviour> sines{SINE_CACHE};
    SineRunList<SineCombineBehaviour> combines{SINE_CACHE};
};

SineBehaviourManager::SineBehaviourManager() : _lists(std::make_unique<Lists>()) {}
SineBehaviourManager::~SineBehaviourManager() = default;

void SineBehaviourManager::AddSine(SineBehaviour& sine) { _lists->sines.Add(sine); }
void SineBehaviourManager::RemoveSine(SineBehaviour& sine) { _lists->sines.Remove(sine); }
void SineBehaviourManager::AddCombine(SineCombineBehaviour& c) { _lists->combines.Add(c); }
void SineBehaviourManager::RemoveCombine(SineCombineBehaviour& c) { _lists->combines.Remove(c); }
void SineBehaviourManager::Forget(SineBehaviour& sine) { _lists->sines.Forget(sine); }
void SineBehaviourManager::Forget(SineCombineBehaviour& c) { _lists->combines.Forget(c); }
const std::vector<SineBehaviour*>& SineBehaviourManager::RuntimeSines() const { return _lists->sines.Run(); }
const std::vector<SineCombineBehaviour*>& SineBehaviourManager::RuntimeCombines() const {
    return _lists->combines.Run();
}
bool SineBehaviourManager::IsRegistered(const SineBehaviour& sine) const { return _lists->sines.Has(sine); }
bool SineBehaviourManager::IsRegistered(const SineCombineBehaviour& c) const { return _lists->combines.Has(c); }
bool SineBehaviourManager::HasPending() const { return _lists->sines.HasPending() || _lists->combines.HasPending(); }

void SineBehaviourManager::ApplyPending() {
    _lists->sines.Apply();
    _lists->combines.Apply();
}

void SineBehaviourManager::Tick(float t) {
    ApplyPending();
    // Adds and removes made from inside a Step only reach the waiting list, but a Forget would
    // shrink the vector being walked, so Step must not destroy a mover.
    for (SineBehaviour* s : _lists->sines.Run()) s->Step(t);
    for (SineCombineBehaviour* c : _lists->combines.Run()) c->Step(t);
}

void SineBehaviourManager::Tick() {
    GameManager* gm = GameManager::Existing();
    if (!gm) {
        ApplyPending();
        return;
    }
    Tick(gm->playTime);
}

void SineBehaviourManager::OnEnable() {
    // The handler captures this, so the link must end in OnDisable.
    _willChangeLevel = LevelManager::OnWillChangeLevel.Connect([this] { StopAll(); });
}

void SineBehaviourManager::OnDisable() { _willChangeLevel.Disconnect(); }

void SineBehaviourManager::StopAll() {
    // Brings movers still waiting to start into the run list, so the loop stops them too.
    ApplyPending();
    // StopMovement only asks for removals, so the run list holds still here.
    for (SineBehaviour* s : _lists->sines.Run()) s->StopMovement();
    // Carries out the removals just asked for instead of leaving them to the next tick.
    ApplyPending();
}

void SineBehaviourManager::Update() {
    // FixedUpdate tests the same flag the other way round, so a mover is not stepped by both.
    if (!ApplicationManager::HackForceFixed()) Tick();
}

void SineBehaviourManager::FixedUpdate() {
    if (ApplicationManager::HackForceFixed()) Tick();
}

void SineBehaviourManager::OnDestroy() {
    // Also resets the slots held inside the movers, so one that outlives the manager keeps no
    // stale index.
    _lists->sines.Clear();
    _lists->combines.Clear();
    Singleton<SineBehaviourManager>::OnDestroy();
}
