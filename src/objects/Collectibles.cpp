// DVDs, notes and golden notes, torches and power-up pickups.

#include "objects/Collectibles.hpp"

#include "audio/SoundManager.hpp"
#include "core/frame/GameEvents.hpp"
#include "core/frame/GameManager.hpp"
#include "engine/object/Transform.hpp"
#include "engine/object/World.hpp"
#include "engine/render/Animator.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/tween/Tweens.hpp"
#include "objects/C2Object.hpp"
#include "objects/Doors.hpp"
#include "objects/Movers.hpp"
#include "player/PlayerController.hpp"
#include "ui/UIManager.hpp"
#include "world/InteractionsManager.hpp"

namespace {

constexpr float kStillSpeed = 0.01f;  // units/s: below this the player stands still at a note

void PlayClip(const std::string& clip, float volume = 1.f) {
    if (clip.empty()) return;
    if (SoundManager* sm = SoundManager::Existing()) sm->PlayAndDestroy(clip, volume);
}

engine::GameObject* ChildNamed(const engine::Component& c, const char* name) {
    for (engine::Transform* t : c.transform().children())
        if (t->gameObject()->name() == name) return t->gameObject();
    return nullptr;
}

/// The floating movement of an object stops for good: the mover goes.
void RemoveSine(engine::Component& c) {
    if (SineBehaviour* sine = c.GetComponent<SineBehaviour>()) {
        sine->SetEnabled(false);
        engine::Destroy(sine);
    }
}

void DestroyObject(engine::Handle<engine::GameObject>& h) {
    if (engine::GameObject* go = h.Get()) engine::Destroy(go);
    h = nullptr;
}

/// The persistent id of an object that is saved by it; 0 (no C2Object, or
/// an id never authored) is refused with the object named: it would match
/// every other object without one.
int32_t SavedUid(const engine::Component& c, const char* what) {
    int32_t uid = UidOf(c);
    if (uid == 0)
        InteractionsManager::Log.Error("{0} \"{1}\" has no C2Object uid; it is not remembered", what,
                                       c.gameObject()->Path());
    return uid;
}

}  // namespace

// ---- DVDs --------------------------------------------------------------------------------

void CollectibleScript::Awake() {
    if (!glow) glow = ChildNamed(*this, "Glow");
    if (!collectGFX) collectGFX = ChildNamed(*this, "CollectGFX");
}

void CollectibleScript::OnEnable() {
    if (collected) DestroyObject(glow);
}

void CollectibleScript::ShowTaken() {
    collected = true;
    if (auto* r = GetComponent<engine::SpriteRenderer>()) r->SetSprite(collectedSprite);
}

void CollectibleScript::Collect() {
    if (collected) return;
    ShowTaken();
    if (engine::GameObject* gfx = collectGFX.Get()) gfx->SetActive(true);
    DestroyObject(glow);
    bool counts = true;
    if (InteractionsManager* im = InteractionsManager::Existing())
        if (int32_t uid = SavedUid(*this, "DVD")) counts = im->PseudoSaveDvd(uid);
    if (counts) {
        if (GameManager* gm = GameManager::Existing()) gm->SetDvdsCollected(gm->DvdsCollected() + 1);
        if (UIManager* ui = UIManager::Existing()) ui->ShowDvdsCollected();
    }
    engine::tween::Kill(transform());
    RemoveSine(*this);
    if (counts && GameEvents::OnCollected.HasListeners()) GameEvents::OnCollected.Raise();
}

void CollectibleScript::loadRead() {
    ShowTaken();
    engine::tween::Kill(transform());
    RemoveSine(*this);
    DestroyObject(glow);
}

// ---- Notes --------------------------------------------------------------------------------

engine::SpriteRenderer* NotesBehaviour::Renderer() const {
    auto* r = GetComponent<engine::SpriteRenderer>();
    return (r && !r->IsBeingDestroyed()) ? r : nullptr;
}

void NotesBehaviour::OnTriggerEnter2D(engine::Collider2D& other) {
    if (IsPlayerBox(other)) _isPlayerInBounds = true;
}

void NotesBehaviour::OnTriggerStay2D(engine::Collider2D& other) {
    if (!IsPlayerBox(other)) return;
    _isPlayerInBounds = true;
    if (showingHud) return;
    auto* p = other.gameObject()->GetComponent<PlayerController>();
    if (p && engine::Vec3::Distance(p->_velocity, {}) < kStillSpeed) ShowNote();
}

void NotesBehaviour::OnTriggerExit2D(engine::Collider2D& other) {
    if (!IsPlayerBox(other)) return;
    _isPlayerInBounds = false;
    if (showingHud)
        if (UIManager* ui = UIManager::Existing()) ui->HideDialog();
    showingHud = false;
}

void NotesBehaviour::OnDisable() {
    // A note that goes while its text shows takes the text with it.
    if (showingHud)
        if (UIManager* ui = UIManager::Existing()) ui->HideDialog();
    showingHud = false;
    _isPlayerInBounds = false;
}

bool NotesBehaviour::PseudoSave() {
    InteractionsManager* im = InteractionsManager::Existing();
    return im ? im->PseudoSaveNote(index) : !wasRead;
}

bool NotesGoldenBehaviour::PseudoSave() {
    InteractionsManager* im = InteractionsManager::Existing();
    return im ? im->PseudoSaveGoldenNote(index) : !wasRead;
}

void NotesBehaviour::ShowReadLook() {
    RemoveSine(*this);
    if (engine::SpriteRenderer* r = Renderer())
        if (!notesReadSprt.empty()) r->SetSprite(notesReadSprt);
    if (engine::GameObject* g = glow.Get()) g->SetActive(true);
}

void NotesBehaviour::ShowNote() {
    showingHud = true;
    if (UIManager* ui = UIManager::Existing()) ui->ShowDialog(index);
    if (!wasRead) PlayClip(showNoteClip);
    ShowReadLook();
    wasRead = true;
    // The count rises for a note new to the game only, not for each showing.
    if (PseudoSave())
        if (GameManager* gm = GameManager::Existing()) gm->SetNotesShown(static_cast<uint16_t>(gm->NotesShown() + 1));
}

void NotesBehaviour::loadRead() {
    wasRead = true;
    ShowReadLook();
}

void NotesGoldenController::Awake() {
    // Room for the listing at the first entry, so that it makes nothing then.
    _found.reserve(16);
    goldenNotes.reserve(16);
}

void NotesGoldenController::OnTriggerEnter2D(engine::Collider2D& other) {
    if (!IsPlayerBox(other)) return;
    if (!_listed) {
        _listed = true;
        _found.clear();
        // Inactive ones too: a golden note hidden by an earlier visit (or
        // authored hidden) would otherwise never be shown.
        if (engine::World* w = engine::World::Current()) w->FindObjectsOfType<NotesGoldenBehaviour>(_found, true);
        for (NotesGoldenBehaviour* n : _found) goldenNotes.emplace_back(n);
    }
    CheckIfShouldShowGoldenNotes();
}

void NotesGoldenController::OnTriggerExit2D(engine::Collider2D& other) {
    if (!IsPlayerBox(other)) return;
    for (const auto& h : goldenNotes)
        if (NotesGoldenBehaviour* n = h.Get()) n->gameObject()->SetActive(false);
}

void NotesGoldenController::CheckIfShouldShowGoldenNotes() {
    GameManager* gm = GameManager::Existing();
    const int dvds = gm ? gm->DvdsCollected() : 0;
    for (const auto& h : goldenNotes)
        if (NotesGoldenBehaviour* n = h.Get()) n->gameObject()->SetActive(dvds >= n->dvdprereq);
}

// ---- Torches ------------------------------------------------------------------------------

void TorchBehaviour::LightUp() { LightUp(true); }

void TorchBehaviour::LoadLightUp() { LightUp(false); }

void TorchBehaviour::LightUp(bool playSound) {
    if (isLit) return;
    isLit = true;
    if (playSound) PlayClip(lightUpClip, 1.f);
    if (auto* a = GetComponent<engine::Animator>()) a->SetTrigger("LightUp");
    bool counts = true;
    if (InteractionsManager* im = InteractionsManager::Existing())
        if (int32_t uid = SavedUid(*this, "Torch")) counts = im->PseudoSaveTorch(uid);
    // Counted once per torch for the game: a restored torch was counted
    // when it was lit, and the restore of a saved game sets the count whole.
    if (counts)
        if (GameManager* gm = GameManager::Existing()) gm->SetTorchesLitCount(gm->TorchesLitCount() + 1);
}

// ---- Power-up pickups ---------------------------------------------------------------------

void PupBaseBehaviour::PickedUp(bool playSound) {
    if (playSound) PlayClip(pickedUpClip, 1.f);
    pickedUp = true;
    if (auto* a = GetComponent<engine::Animator>()) a->SetTrigger("Picked");
}
