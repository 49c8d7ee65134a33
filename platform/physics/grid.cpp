/*
 * Keeps ids in square cells on the x/z plane, found through an open-addressed hash table whose
 * slots hold indices into a pool of cells, with -1 for an empty slot. Insert adds an id to each
 * cell of its range, creating cells on demand, and Remove gives a cell back to the pool when its
 * last id leaves. Move touches just the cells where two ranges differ. The caller must pass the
 * same range to Remove, or as `from` to Move, that the id was stored under, or entries stay
 * behind.
 */
#include "platform/physics/grid.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tv {

Grid::Grid(float cellSize) { Reset(cellSize); }

void Grid::Reset(float cellSize) {
  // Written as a negated test so that NaN is refused too, before anything has been changed.
  if (!(cellSize > 0) || !std::isfinite(cellSize)) throw std::invalid_argument("grid cell size must be positive");
  cellSize_ = cellSize;
  inv_ = 1.0f / cellSize;
  for (Cell& c : cells_) {
    c.items.clear();
    c.live = false;
  }
  freeCells_.clear();
  // Pushed in descending order, so the pool hands out cell 0 first. Cleared cells keep their item
  // storage for reuse.
  for (int i = int(cells_.size()) - 1; i >= 0; --i) freeCells_.push_back(i);
  used_ = 0;
  if (table_.empty()) table_.assign(256, -1);
  cells_.reserve(128);
  std::fill(table_.begin(), table_.end(), -1);
}

uint64_t Grid::Hash(uint64_t k) {
  // splitmix64 finaliser: neighbouring cells land far apart in the table.
  k ^= k >> 30;
  k *= 0xbf58476d1ce4e5b9ull;
  k ^= k >> 27;
  k *= 0x94d049bb133111ebull;
  k ^= k >> 31;
  return k;
}

int Grid::Lookup(int x, int z) const {
  // The mask works as a modulo only because the table size is a power of two: 256, then doubled.
  size_t mask = table_.size() - 1;
  for (size_t i = Hash(Key(x, z)) & mask;; i = (i + 1) & mask) {
    int ci = table_[i];
    // An empty slot ends the probe; FindOrAdd keeps at least half the slots empty, so one is
    // always reached.
    if (ci < 0) return -1;
    const Cell& c = cells_[size_t(ci)];
    if (c.x == x && c.z == z) return ci;
  }
}

void Grid::Rehash(size_t capacity) {
  table_.assign(capacity, -1);
  size_t mask = capacity - 1;
  for (size_t ci = 0; ci < cells_.size(); ++ci) {
    // Free cells still carry their old coordinates and must not get back into the table.
    if (!cells_[ci].live) continue;
    size_t i = Hash(Key(cells_[ci].x, cells_[ci].z)) & mask;
    while (table_[i] >= 0) i = (i + 1) & mask;
    table_[i] = int(ci);
  }
}

int Grid::FindOrAdd(int x, int z) {
  int ci = Lookup(x, z);
  if (ci >= 0) return ci;
  // With 256 slots, the 129th cell triggers the growth (258 > 256). This has to come before the
  // new cell is marked live, or Rehash would enter it and the code below would enter it again.
  if ((used_ + 1) * 2 > table_.size()) Rehash(table_.size() * 2);
  if (freeCells_.empty()) {
    cells_.emplace_back();
    cells_.back().items.reserve(cellCapacity_);
    ci = int(cells_.size()) - 1;
  } else {
    ci = freeCells_.back();
    freeCells_.pop_back();
  }
  Cell& c = cells_[size_t(ci)];
  c.x = x;
  c.z = z;
  c.live = true;
  ++used_;
  size_t mask = table_.size() - 1;
  size_t i = Hash(Key(x, z)) & mask;
  while (table_[i] >= 0) i = (i + 1) & mask;
  table_[i] = ci;
  return ci;
}

void Grid::Erase(int x, int z) {
  size_t mask = table_.size() - 1;
  size_t i = Hash(Key(x, z)) & mask;
  while (true) {
    int ci = table_[i];
    if (ci < 0) return;
    if (cells_[size_t(ci)].x == x && cells_[size_t(ci)].z == z) break;
    i = (i + 1) & mask;
  }
  int ci = table_[i];
  cells_[size_t(ci)].live = false;
  freeCells_.push_back(ci);
  --used_;
  // Backward-shift deletion keeps every probe chain unbroken without tombstones.
  size_t hole = i;
  for (size_t j = (i + 1) & mask; table_[j] >= 0; j = (j + 1) & mask) {
    const Cell& c = cells_[size_t(table_[j])];
    size_t home = Hash(Key(c.x, c.z)) & mask;
    // An entry may fill the hole unless its home lies after the hole and up to j, going round the
    // table. With hole 5 and j 7, home 4 moves, while home 6 stays because its probe never passes
    // slot 5. The second form covers a scan that has wrapped past the end.
    bool movable = hole <= j ? (home <= hole || home > j) : (home <= hole && home > j);
    if (movable) {
      table_[hole] = table_[j];
      hole = j;
    }
  }
  table_[hole] = -1;
}

void Grid::Insert(uint32_t id, const CellRange& r) {
  for (int x = r.x0; x <= r.x1; ++x)
    for (int z = r.z0; z <= r.z1; ++z) {
      auto& items = cells_[size_t(FindOrAdd(x, z))].items;
      items.push_back(id);
      if (items.size() > cellCapacity_ && cellCapacity_ < kSharedCapacity) {
        // A fuller cell than ever before: give every cell that much room now, so the pool never
        // hands a small cell to a crowd later.
        cellCapacity_ = std::min(kSharedCapacity, cellCapacity_ * 2);
        for (Cell& c : cells_) c.items.reserve(cellCapacity_);
      }
    }
}

void Grid::Remove(uint32_t id, const CellRange& r) {
  for (int x = r.x0; x <= r.x1; ++x)
    for (int z = r.z0; z <= r.z1; ++z) {
      int ci = Lookup(x, z);
      if (ci < 0) continue;
      auto& items = cells_[size_t(ci)].items;
      auto it = std::find(items.begin(), items.end(), id);
      if (it == items.end()) continue;
      *it = items.back();  // order inside a cell does not matter: queries sort their hits
      items.pop_back();
      if (items.empty()) Erase(x, z);
    }
}

}  // namespace tv

namespace tv {

// Cells in both ranges are left alone: going from x 0..1 to 1..2 in one row removes from 0, adds
// to 2 and skips 1. Removing first lets emptied cells be reused by the inserts.
void Grid::Move(uint32_t id, const CellRange& from, const CellRange& to) {
  auto inside = [](const CellRange& r, int x, int z) { return x >= r.x0 && x <= r.x1 && z >= r.z0 && z <= r.z1; };
  for (int x = from.x0; x <= from.x1; ++x)
    for (int z = from.z0; z <= from.z1; ++z)
      if (!inside(to, x, z)) Remove(id, {x, z, x, z});
  for (int x = to.x0; x <= to.x1; ++x)
    for (int z = to.z0; z <= to.z1; ++z)
      if (!inside(from, x, z)) Insert(id, {x, z, x, z});
}

}  // namespace tv
