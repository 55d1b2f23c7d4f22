/*
 * Makes the group number loadable from content and, on waking, enters a tile in its level's
 * `fireballTiles` list. Having a SineBehaviour or SineTween is what identifies a tile; without
 * level lists nothing is joined.
 */
#include "objects/FireballTileId.hpp"

#include "engine/object/GameObject.hpp"
#include "engine/scene/Reflect.hpp"
#include "objects/LevelLists.hpp"
#include "objects/SineBehaviour.hpp"
#include "objects/SineTween.hpp"

void FireballTileId::Register() {
    engine::ComponentRegistry::Get().Register<FireballTileId>("FireballTileId").Field("id", &FireballTileId::id);
}

void FireballTileId::Awake() {
    // Only the tiles join the level's list, not the activators.
    if (!GetComponent<SineBehaviour>() && !GetComponent<SineTween>()) return;
    if (LevelEntities* lists = LevelListsOf(*this)) JoinLevelList(lists->fireballTiles, this);
}
