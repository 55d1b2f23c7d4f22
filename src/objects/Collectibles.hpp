#pragma once
// What the player collects and lights: DVDs, notes and golden notes,
// torches and power-up pickups. Each reports its change to the game state
// (its counter) and to the world-state registry (pseudo-saved at once), and
// offers the restore the registry calls on entering a level: the final look,
// without sound and without counting again.
//
// Counters count once per object for the whole game: the registry's answer
// to the pseudo-save (new id or not) decides, so a note read again, a torch
// restored on re-entry or a DVD of a reloaded level never counts twice.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/object/Component.hpp"
#include "engine/object/Connection.hpp"
#include "engine/object/GameObject.hpp"
#include "player/PlayerTypes.hpp"

namespace engine {
class Collider2D;
class SpriteRenderer;
}  // namespace engine

/// A DVD (tag "Collectible"; a C2Object gives its id).
class CollectibleScript : public engine::Component {
public:
    bool collected = false;
    std::string collectedSprite = "dvd_collected";
    /// Shown around an untaken DVD; the child "Glow" unless authored.
    engine::Handle<engine::GameObject> glow;
    /// The burst shown when taken, inactive until then; the child "CollectGFX" unless authored.
    engine::Handle<engine::GameObject> collectGFX;

    void Awake() override;
    void OnEnable() override;
    /// Taken by the player (the player plays its own DVD sound).
    virtual void Collect();
    /// Restored as taken: no counter, no event.
    virtual void loadRead();

private:
    void ShowTaken();
};

/// A note: shows its text while the player stands still in its area.
class NotesBehaviour : public engine::Component {
public:
    int32_t index = 0;  ///< selects the text and identifies the note
    bool wasRead = false;
    std::string notesReadSprt = "note_read";
    std::string showNoteClip;
    /// Switched on once the note has been read (optional).
    engine::Handle<engine::GameObject> glow;
    bool showingHud = false;

    bool IsPlayerInBounds() const { return _isPlayerInBounds; }
    void OnTriggerEnter2D(engine::Collider2D& other) override;
    void OnTriggerStay2D(engine::Collider2D& other) override;
    void OnTriggerExit2D(engine::Collider2D& other) override;
    void OnDisable() override;
    virtual void ShowNote();
    virtual void loadRead();

protected:
    /// Pseudo-saves the note; true when its id was new to the registry.
    virtual bool PseudoSave();
    void ShowReadLook();
    engine::SpriteRenderer* Renderer() const;
    bool _isPlayerInBounds = false;
};

/// A golden note: shown only once enough DVDs are collected (its
/// NotesGoldenController decides). Saved in the registry's golden-note set.
class NotesGoldenBehaviour : public NotesBehaviour {
public:
    uint16_t dvdprereq = 0;  ///< collected DVDs from which it is shown

protected:
    bool PseudoSave() override;
};

/// The area around golden notes: entering it shows those the DVD count
/// allows, leaving it hides them all.
class NotesGoldenController : public engine::Component {
public:
    /// Found on the first entry: every golden note on an active object.
    std::vector<engine::Handle<NotesGoldenBehaviour>> goldenNotes;
    void Awake() override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;
    void OnTriggerExit2D(engine::Collider2D& other) override;
    void CheckIfShouldShowGoldenNotes();

private:
    bool _listed = false;
    std::vector<NotesGoldenBehaviour*> _found;  ///< the listing's room, made with the controller
};

/// A torch (tag "Torch"; a C2Object gives its id), lit by the player's hitbox.
class TorchBehaviour : public engine::Component {
public:
    bool isLit = false;
    std::string lightUpClip;

    bool IsLit() const { return isLit; }
    /// The player's hitbox touched the torch.
    virtual void LightUp();
    /// Restored as lit (from a saved game or the level's pseudo-saved list).
    virtual void LoadLightUp();
    virtual void LightUp(bool playSound);
};

/// The level's power-up pickup (tag "Pup").
class PupBaseBehaviour : public engine::Component {
public:
    PUP_TYPE type = PUP_TYPE::BalletSuit;
    bool pickedUp = false;
    std::string pickedUpClip;

    virtual void PickedUp(bool playSound);
};

/// Registers the collectibles, notes, torches and pickups for content.
void RegisterCollectibleComponents();
