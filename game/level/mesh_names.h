#pragma once
// The meshes a renderer of the game may name (tv::Renderer::mesh), by name. The window draws each
// of them (its mesh table, platform/desktop/mesh_table.cpp; a test holds the two lists equal), so a
// data file naming any other mesh is refused when it loads rather than drawn as a stand-in.

#include <span>
#include <string>
#include <string_view>

#include "game/data/json_reader.h"

namespace pieces {

std::span<const std::string_view> MeshNames();
bool IsMeshName(std::string_view name);
// The mesh named at `r`; a name that is not a mesh fails with the list of names.
std::string ReadMeshName(const data::JsonReader& r);

}  // namespace pieces
