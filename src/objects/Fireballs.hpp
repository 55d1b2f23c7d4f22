#pragma once
// Chasing fireballs, fire-tile groups and the areas that pause fireballs.

#include "objects/AutoFireballBehaviour.hpp"
#include "objects/AutoFireballPauser.hpp"
#include "objects/FireballTileId.hpp"
