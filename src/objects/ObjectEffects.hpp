#pragma once
// Content registration of the particle effects' authored fields (the
// objects' blood, bursts and pops are prefabs). The game calls this once.

void RegisterEffectComponents();
