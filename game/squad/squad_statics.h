#pragma once
// Clears every process-wide field of the squad's classes (the shared runner flags and lists, the
// single instances, the toast record, the links to the rest of the game), so a fresh engine starts
// as if the process had just started.

void ResetSquadStatics();
