/*
 * Ties a renderer's component life to the render world: enabling registers it with the current
 * one, while disabling, destruction and bounds changes go to the world that holds it.
 */
#include "engine/render/Renderer.hpp"

#include "engine/render/ArtLibrary.hpp"
#include "engine/render/RenderWorld.hpp"

namespace engine {

void Renderer::SetSortingLayerName(const std::string& name) {
    _sortingLayerName = name;
    ArtLibrary* lib = ArtLibrary::Current();
    _sortingLayerIndex = lib ? lib->SortingLayerIndex(name) : 0;
}

void Renderer::OnEnable() {
    if (ArtLibrary* lib = ArtLibrary::Current()) _sortingLayerIndex = lib->SortingLayerIndex(_sortingLayerName);
    if (RenderWorld* w = RenderWorld::Current()) w->Register(this);
}

void Renderer::OnDisable() {
    if (_world) _world->Unregister(this);
}

void Renderer::OnDestroy() {
    // Does nothing after OnDisable, because Unregister has cleared _world.
    if (_world) _world->Unregister(this);
}

void Renderer::MarkBoundsChanged() {
    if (_world) _world->MarkChanged(this);
}

}  // namespace engine
