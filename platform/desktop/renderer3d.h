#pragma once
// Instanced drawing of the procedural primitives. Callers add instances (a model matrix, a colour
// and a pattern) during a frame; Flush uploads one instance buffer per primitive and issues one
// draw call per run of one pattern in it (each pattern has a program of its own), for the opaque
// ones, then for the see-through ones, so a crowd of hundreds of runners costs a handful of draw
// calls.
//
// Lighting: one warm sun, a sky/ground hemisphere ambient, a little rim light and distance fog into
// the horizon colour. Patterns are computed in the fragment shader from the texture coordinate, so
// no image files are needed.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/desktop/gl_api.h"
#include "platform/desktop/meshes.h"
#include "platform/engine/math.h"

namespace desktop {

enum class Pattern : int {
  Plain = 0,
  Road = 1,     // lane lines and tile seams; params.yz scroll, params.w tiles along the length
  Checker = 2,  // finish line
  Stripes = 3,  // hazard stripes
  Unlit = 4,    // glowing (fireworks, particles, labels' plates)
  Shadow = 5,   // soft dark disc
  Brick = 6,    // fortress walls
  Grass = 7,    // the ground beside the road
  Cracked = 8,  // a broken obstacle: dark cracks over a sooty face
};

struct Instance {
  tv::Mat4 model;
  tv::Color color;
  tv::Vec4 params;  // x pattern, y/z uv offset, w tiling along v
  // Figures only (Primitive::Figure): the joints' turns as (cosine, sine) pairs, worked out once per
  // figure rather than at every vertex: legs (left, right) and arms (left, right) swing about x;
  // body: the bob (units), then the lean (about x) and the twist (about y); turn: the twist's sine
  // and the arms' spread (about z, outwards).
  tv::Vec4 legs{1, 0, 1, 0};
  tv::Vec4 arms{1, 0, 1, 0};
  tv::Vec4 body{0, 1, 0, 1};
  tv::Vec4 turn{0, 1, 0, 0};
};

// A figure's pose for its one instance (see Instance::legs .. ::turn), in degrees and units.
struct FigurePose {
  float leftLeg = 0, rightLeg = 0, leftArm = 0, rightArm = 0;
  float bob = 0, lean = 0, twist = 0, armSpread = 8;
};

struct SceneLighting {
  tv::Color skyTop{0.30f, 0.62f, 0.98f, 1};
  tv::Color skyHorizon{0.80f, 0.92f, 1.0f, 1};
  tv::Vec3 sunDirection{0.35f, 0.85f, -0.4f};  // towards the sun
  float fogNear = 60, fogFar = 160;
};

class Renderer3D {
 public:
  Renderer3D();
  ~Renderer3D();
  Renderer3D(const Renderer3D&) = delete;
  Renderer3D& operator=(const Renderer3D&) = delete;

  void Begin(const tv::Mat4& view, const tv::Mat4& projection, const tv::Vec3& eye,
             const SceneLighting& lighting);
  void Add(Primitive p, const tv::Mat4& model, const tv::Color& color, Pattern pattern = Pattern::Plain,
           tv::Vec4 patternParams = {0, 0, 0, 1});
  // One whole figure (Primitive::Figure) in a pose; its legs draw a shade darker than `color`.
  void AddFigure(const tv::Mat4& model, const tv::Color& color, const FigurePose& pose);
  // A soft blob shadow on the ground under a point.
  void AddShadow(const tv::Vec3& groundPoint, float diameter, float strength = 0.35f);
  // Sky gradient behind everything, drawn by Flush after the opaque geometry (so only the pixels
  // left uncovered are shaded); call between Begin and Flush.
  void DrawSky();
  void Flush();

  // True for views that mirror z (tv::Camera's); false for a plain right-handed glm::lookAt view.
  bool frontFaceClockwise = true;
  // A software rasteriser (llvmpipe) bins a frame's triangles on the calling thread and starts
  // rasterising them on its own threads only when the work is handed over (a flush, the buffer
  // swap). With a budget here, the triangles are handed over every time about that many have been
  // drawn (a large batch is drawn in pieces to that end), so rasterising overlaps the binning of
  // the rest of the frame. 0 hands over nothing before the swap (a GPU needs no such help).
  int handOverTriangles = 0;
  // In a crowd of at least smallFigureCrowd figures, a figure shorter than smallFigureShare of the
  // screen's height is drawn with the figure of fewer faces (BuildSmallFigure): among hundreds, a
  // figure a few dozen pixels tall shows no facets, and a software rasteriser pays for every
  // triangle. A squad of tens keeps its round figures. A share of 0 draws every figure in full.
  float smallFigureShare = 0.045f;
  int smallFigureCrowd = 150;
  // Faceted meshes (IsFaceted: the cube, the plane) drawn opaque have each face's light from the
  // sun and the sky worked out at its corners, once, instead of at every pixel: the same picture
  // for a fraction of the ground's and the road's arithmetic. False lights them at every pixel, as
  // the round meshes are (what the faceted light is checked against).
  bool facetedLight = true;

  size_t instanceCount() const { return instances_; }
  size_t smallFigureCount() const { return smallFigures_.size(); }  // in the last frame
  size_t drawCalls() const { return drawCalls_; }
  const tv::Mat4& viewProjection() const { return viewProj_; }

 private:
  struct Mesh {
    GLuint vao = 0, vbo = 0, ibo = 0, instanceVbo = 0;
    GLsizei indexCount = 0;
    size_t capacity = 0;
    bool faceted = false;  // one normal at all three corners of every triangle
  };
  void MakeMesh(Mesh& mesh, const MeshData& data);
  std::array<Mesh*, size_t(Primitive::Count) + 1> AllMeshes() {
    std::array<Mesh*, size_t(Primitive::Count) + 1> all{};
    for (size_t i = 0; i < meshes_.size(); ++i) all[i] = &meshes_[i];
    all.back() = &smallFigure_;
    return all;
  }
  // `culled`: drawn with back faces culled (the opaque pass).
  void DrawBatch(Mesh& mesh, const std::vector<Instance>& list, bool culled = false);
  void SortNearestFirst(std::vector<Instance>& list);
  void SplitSmallFigures();
  std::vector<std::pair<float, uint32_t>> sortKeys_;  // reused from frame to frame
  std::vector<Instance> sorted_;
  void FlushSky();
  bool skyPending_ = false;

  // One program per pattern, and per pattern again for the figure and for faceted meshes drawn
  // culled, each compiled when first drawn; the frame's uniforms are set once per frame in each.
  static constexpr int kPatterns = 9;
  struct SceneProgram {
    GLuint id = 0;
    GLint uViewProj = -1, uEye = -1, uSun = -1, uSky = -1, uGround = -1, uFog = -1, uFogRange = -1;
    uint64_t frame = 0;
  };
  enum class Shading { Smooth, Figure, Faceted };
  SceneProgram& UseScene(Shading shading, int pattern);
  std::array<SceneProgram, 3 * kPatterns> programs_{};
  uint64_t frame_ = 0;
  GLuint skyProgram_ = 0, skyVao_ = 0;
  std::array<Mesh, size_t(Primitive::Count)> meshes_{};
  std::array<std::vector<Instance>, size_t(Primitive::Count)> opaque_{};
  std::array<std::vector<Instance>, size_t(Primitive::Count)> blended_{};
  Mesh smallFigure_;
  std::vector<Instance> smallFigures_;  // opaque figures small on screen
  tv::Mat4 view_{1}, proj_{1}, viewProj_{1};
  tv::Vec3 eye_{0};
  SceneLighting light_;
  size_t instances_ = 0, drawCalls_ = 0;
  size_t trianglesHeld_ = 0;  // drawn since the last hand-over
  GLint uSkyBottom_ = -1, uSkyTop_ = -1, uSkyHorizon_ = -1, uSkyInvViewProj_ = -1;
};

}  // namespace desktop
