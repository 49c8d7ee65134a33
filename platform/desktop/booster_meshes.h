#pragma once
// The boosters' meshes in the world, drawn in the unit box like every mesh (see mesh_table.h):
// the shield's dome over the squad.

#include "platform/desktop/mesh_table.h"

namespace desktop {

// A see-through dome in the mesh's colour, its centre at the box's centre (the squad's feet), with
// a glowing rim where it meets the road and a band of light that sweeps up it.
void ShieldDome(const MeshDraw& d);

}  // namespace desktop
