#pragma once
// Ways out of a level and the points that save on the way: portals to the
// next level, teleporters, the gloom warps of the endings, the bonus mode's
// set-up and autosave triggers.

#include "objects/AutoSaveTriggerScript.hpp"
#include "objects/DestinationTeleporter.hpp"
#include "objects/GloomwarpScript.hpp"
#include "objects/MabelsDreamScript.hpp"
#include "objects/PortalScript.hpp"
