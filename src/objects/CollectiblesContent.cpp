// Content registration of the DVDs, notes, torches and pickups: their
// authored fields under the names prefabs and Tiled maps use.

#include "engine/scene/Reflect.hpp"
#include "objects/Collectibles.hpp"

namespace {

using engine::ComponentRegistry;
using engine::TypeBuilder;

// Shared by both note types: with T as NotesGoldenBehaviour, the same member pointers reach the
// inherited fields. The builder is returned so that a caller can chain fields of its own.
template <class T>
TypeBuilder<T>& NoteFields(TypeBuilder<T>& b) {
    return b.template Field<int32_t>("index", &NotesBehaviour::index)
        .template Field<std::string>("notesReadSprt", &NotesBehaviour::notesReadSprt)
        .template Field<std::string>("showNoteClip", &NotesBehaviour::showNoteClip)
        .template Field<engine::Handle<engine::GameObject>>("glow", &NotesBehaviour::glow);
}

}  // namespace

// Only authored values are bound here. Progress flags such as collected, wasRead, isLit and
// pickedUp are left out, since play and the registry's restore set them.
void RegisterCollectibleComponents() {
    ComponentRegistry& reg = ComponentRegistry::Get();
    reg.Register<CollectibleScript>("CollectibleScript")
        .Field("collectedSprite", &CollectibleScript::collectedSprite)
        .Field("glow", &CollectibleScript::glow)
        .Field("collectGFX", &CollectibleScript::collectGFX);
    {
        auto b = reg.Register<NotesBehaviour>("NotesBehaviour");
        NoteFields(b);
    }
    {
        auto b = reg.Register<NotesGoldenBehaviour>("NotesGoldenBehaviour");
        // dvdprereq exists only in the golden note, so it is added after the shared fields.
        NoteFields(b).Field("dvdprereq", &NotesGoldenBehaviour::dvdprereq);
    }
    // No fields: the controller searches the world for its golden notes when the player first
    // enters.
    reg.Register<NotesGoldenController>("NotesGoldenController");
    reg.Register<TorchBehaviour>("TorchBehaviour").Field("lightUpClip", &TorchBehaviour::lightUpClip);
    reg.Register<PupBaseBehaviour>("PupBaseBehaviour")
        // "type" names the component itself in content files.
        .Field("pup_type", &PupBaseBehaviour::type)
        .Field("pickedUpClip", &PupBaseBehaviour::pickedUpClip);
}
