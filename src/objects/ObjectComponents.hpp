#pragma once
// Content registration of the movers (sine movers, combined movers, their
// manager, sine tweens), the jump bubbles, the fireballs and fire tiles, and
// the ways out of a level (portals, teleporters, warps, the bonus mode's
// set-up, autosave points) and the particle effects' fields. The game calls
// this once.

void RegisterMoverAndExitComponents();
