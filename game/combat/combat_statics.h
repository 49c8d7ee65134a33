#pragma once
// Clears every process-wide field of the combat classes (the enemy and boss lists, the fortress
// slot, the shared fight flags, the links), so a fresh engine starts as if the process had just
// started.

void ResetCombatStatics();

// Points the squad's links at the combat components: the fortress (gates, boss group, hopeless
// fight, boss list, victory objects), the boss fighters and the enemies' splash latch. Called once
// per scene build.
void LinkCombatToSquad();
