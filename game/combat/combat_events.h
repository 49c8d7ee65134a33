#pragma once
// What the combat components ask of the folders above them, answered on the scene's event hub.

// The rocket launcher found no rocket target when it started: the rocket button goes (economy).
struct HideRocketButton {};
