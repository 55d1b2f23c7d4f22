#pragma once
// Binds the motion controller's services to the game frame:
// ApplicationManager.CurrDeltaTime and HackForceFixed, GameManager's
// InSaveBlocker and object. Call once at start-up, before the first move.

void InstallCharacterMotionGameServices();
