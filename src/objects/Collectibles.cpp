// DVDs, notes, torches and power-up pickups.

#include "objects/Collectibles.hpp"

void TorchBehaviour::LightUp() { isLit = true; }
void TorchBehaviour::LoadLightUp() { isLit = true; }
void PupBaseBehaviour::PickedUp(bool) { pickedUp = true; }
void NotesBehaviour::loadRead() { read = true; }
void CollectibleScript::Collect() { collected = true; }
void CollectibleScript::loadRead() { collected = true; }
