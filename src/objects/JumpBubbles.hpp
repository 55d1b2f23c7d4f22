#pragma once
// Jump bubbles ("Jump", "JumpDestroy") and the activators that start a
// moving bubble.

#include "objects/JumpBehaviour.hpp"
#include "objects/JumpDestroyBehaviour.hpp"
#include "objects/JumpMoveActivator.hpp"
