#pragma once
// The meshes the window draws, by the names the game gives its renderers (tv::Renderer::mesh).
// Each is built from primitive parts in the unit box that the scene painter fits to the mesh's
// local bounds (tv::Renderer::MeshLocalBounds), so what is drawn matches what the game measures.
//
// Adding a mesh is one place: its drawing function and its row in the table in mesh_table.cpp.
// A name that is not in the table is a fault: the painter draws a magenta box for it and logs it
// once, and the tests check every name the game and its data use against FindMeshKind.

#include <span>
#include <string_view>

#include "platform/desktop/meshes.h"
#include "platform/desktop/renderer3d.h"
#include "platform/engine/math.h"

namespace desktop {

// A figure's pose, from the state of its animator (see PoseForState in scene_painter.h).
enum class Pose { Stand, Run, Dance, Kick, Punch, FloatFly, FallDown };

// Where a mesh puts its parts (the scene painter's 3D batch; tests count them).
class PartSink {
 public:
  virtual ~PartSink() = default;
  virtual void Part(Primitive p, const tv::Mat4& m, const tv::Color& c, Pattern pattern, tv::Vec4 params) = 0;
  // A whole figure in one part (Primitive::Figure), posed by the renderer.
  virtual void Figure(const tv::Mat4& m, const tv::Color& c, const FigurePose& pose) = 0;
};

// One renderer being drawn: `m` maps the unit box onto the mesh's bounds in the world; `params` are
// the pattern's (variant, texture offset x and y, tiling).
struct MeshDraw {
  PartSink& sink;
  tv::Mat4 m;
  tv::Color c;
  Pattern pattern = Pattern::Plain;
  tv::Vec4 params{0, 0, 0, 1};
  Pose pose = Pose::Stand;
  float phase = 0, time = 0;

  void Part(Primitive p, const tv::Mat4& mm, const tv::Color& cc, Pattern pat = Pattern::Plain,
            tv::Vec4 prm = {0, 0, 0, 1}) const {
    sink.Part(p, mm, cc, pat, prm);
  }
};

struct MeshKind {
  std::string_view name;
  void (*draw)(const MeshDraw&);
  bool figure = false;       // an animated figure: posed by its animator, casts a soft shadow
  bool neverCulled = false;  // large enough to stay in view while its centre is behind the camera
};

// The table's row for a mesh name (exact, case-sensitive), or nullptr.
const MeshKind* FindMeshKind(std::string_view name);
std::span<const MeshKind> MeshKinds();

}  // namespace desktop
