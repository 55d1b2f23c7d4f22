#pragma once
// Movers whose position is a function of time (sine movers, combined
// movers, their manager) and the tweens a few fire tiles use instead.

#include "objects/SineBehaviour.hpp"
#include "objects/SineBehaviourManager.hpp"
#include "objects/SineCombineBehaviour.hpp"
#include "objects/SineTween.hpp"
