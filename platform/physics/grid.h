#pragma once
// Uniform grid broadphase over the ground plane (X and Z): each cell is a square column of
// `cellSize` units holding the ids of the items whose bounds reach it. The road world is flat, so
// columns avoid scanning empty layers above and below; heights are left to the exact shape test.
//
// Cells are pooled: a cell that empties goes back to the pool with its storage, so objects that
// travel (the squad along the road) reuse cells instead of allocating new ones. Every cell keeps
// room for as many items as the fullest cell has held (up to kSharedCapacity), so a pooled cell
// that lands in a crowd does not have to grow: once warm, moving items around allocates nothing.

#include <cstdint>
#include <vector>

#include "platform/physics/collider.h"

namespace tv {

class Grid {
 public:
  struct CellRange {
    int x0 = 0, z0 = 0, x1 = -1, z1 = -1;  // inclusive; empty when x1 < x0
    bool empty() const { return x1 < x0 || z1 < z0; }
    int64_t count() const { return empty() ? 0 : (int64_t(x1) - x0 + 1) * (int64_t(z1) - z0 + 1); }
    bool operator==(const CellRange&) const = default;
  };

  explicit Grid(float cellSize = 4.0f);
  void Reset(float cellSize);
  float cellSize() const { return cellSize_; }

  CellRange RangeOf(const Bounds& b) const {
    CellRange r;
    if (!(b.min.x <= b.max.x) || !(b.min.z <= b.max.z)) return r;  // empty or NaN
    r.x0 = CellCoord(b.min.x, inv_);
    r.x1 = CellCoord(b.max.x, inv_);
    r.z0 = CellCoord(b.min.z, inv_);
    r.z1 = CellCoord(b.max.z, inv_);
    return r;
  }
  void Insert(uint32_t id, const CellRange& r);
  void Remove(uint32_t id, const CellRange& r);
  // Remove(id, from) then Insert(id, to), leaving the cells both hold as they are.
  void Move(uint32_t id, const CellRange& from, const CellRange& to);

  // Calls fn(id) for every item in every occupied cell of r (an item in several cells comes once
  // per cell). Walks the occupied cells instead of r when they are fewer.
  template <class F>
  void ForEachInRange(const CellRange& r, F&& fn) const {
    if (r.empty() || used_ == 0) return;
    if (r.count() > int64_t(used_)) {
      for (const Cell& c : cells_)
        if (c.live && c.x >= r.x0 && c.x <= r.x1 && c.z >= r.z0 && c.z <= r.z1)
          for (uint32_t id : c.items) fn(id);
      return;
    }
    for (int x = r.x0; x <= r.x1; ++x)
      for (int z = r.z0; z <= r.z1; ++z) {
        int ci = Lookup(x, z);
        if (ci >= 0)
          for (uint32_t id : cells_[size_t(ci)].items) fn(id);
      }
  }

  // How many items the occupied cells of r hold (an item in several cells counts once per cell).
  uint64_t CountInRange(const CellRange& r) const {
    uint64_t n = 0;
    if (r.empty() || used_ == 0) return 0;
    if (r.count() > int64_t(used_)) {
      for (const Cell& c : cells_)
        if (c.live && c.x >= r.x0 && c.x <= r.x1 && c.z >= r.z0 && c.z <= r.z1) n += c.items.size();
      return n;
    }
    for (int x = r.x0; x <= r.x1; ++x)
      for (int z = r.z0; z <= r.z1; ++z) {
        int ci = Lookup(x, z);
        if (ci >= 0) n += cells_[size_t(ci)].items.size();
      }
    return n;
  }

  size_t occupiedCells() const { return used_; }
  // Largest per-cell room every cell is given.
  static constexpr size_t kSharedCapacity = 512;

 private:
  struct Cell {
    int x = 0, z = 0;
    bool live = false;
    std::vector<uint32_t> items;
  };
  static uint64_t Key(int x, int z) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(z); }
  static uint64_t Hash(uint64_t k);
  int Lookup(int x, int z) const;
  int FindOrAdd(int x, int z);
  void Erase(int x, int z);
  void Rehash(size_t capacity);
  // Cell coordinates are clamped so that far-off or infinite bounds stay representable.
  // floor(v * inv), clamped; no float lies strictly between ±1e9 and the next integer, so testing the
  // product itself against the bounds gives floor's answers, and within them the truncation, one
  // lower for a negative fraction, is the floor.
  static int CellCoord(float v, float inv) {
    const float c = v * inv;
    if (!(c > -1e9f)) return -1000000000;
    if (c > 1e9f) return 1000000000;
    const int i = int(c);
    return i - (float(i) > c);
  }

  float cellSize_;
  float inv_;
  std::vector<Cell> cells_;
  std::vector<int> freeCells_;
  size_t used_ = 0;
  size_t cellCapacity_ = 16;  // room reserved in every cell
  // Open addressing, linear probing, backward-shift deletion: -1 empty, else an index into cells_.
  std::vector<int> table_;
};

}  // namespace tv
