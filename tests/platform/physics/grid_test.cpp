/*
 * Checks the grid that files ids under square cells in x and z. One test covers how a box becomes
 * a range of cells, the other drives a grid and a plain map through the same random changes and
 * compares them. The grid is handed an id's old range on each move or removal, so the test keeps
 * the current range of every id.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "platform/physics/grid.h"

using namespace tv;

namespace {

// A multiset counts an id once per cell it is found in, so a missed or doubled visit shows up.
std::multiset<uint32_t> Collect(const Grid& g, const Grid::CellRange& r) {
  std::multiset<uint32_t> out;
  g.ForEachInRange(r, [&](uint32_t id) { out.insert(id); });
  return out;
}

TEST(GridCells, RangesFloorTowardsNegativeInfinity) {
  Grid g(4);
  // With cells of 4, x = -0.1 floors to -1 where truncation would give 0, and x = 4.0 already
  // belongs to cell 1. Both ends are inclusive: 3 columns by 2 rows make 6.
  Grid::CellRange r = g.RangeOf({{-0.1f, 0, 3.9f}, {4.0f, 0, 4.1f}});
  EXPECT_EQ(r.x0, -1);
  EXPECT_EQ(r.x1, 1);
  EXPECT_EQ(r.z0, 0);
  EXPECT_EQ(r.z1, 1);
  EXPECT_EQ(r.count(), 6);
  // Both corners fall in cell 0, so the box must be seen as inverted before its corners are
  // floored.
  EXPECT_TRUE(g.RangeOf({{1, 0, 1}, {0, 0, 0}}).empty());
  EXPECT_TRUE(g.RangeOf({{NAN, 0, 0}, {1, 0, 1}}).empty());
  EXPECT_THROW(Grid(0), std::invalid_argument);
}

// Random inserts, moves and removals checked against a plain map of cell -> ids; exercises the open
// addressing table through growth and backward-shift deletion, and both ways of walking a range.
TEST(GridCells, AgreesWithAMapUnderChurn) {
  Grid g(1);
  std::map<std::pair<int, int>, std::multiset<uint32_t>> model;
  std::map<uint32_t, Grid::CellRange> placed;
  uint32_t seed = 7;
  auto rnd = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    // The upper bits are used because the low bits of such a generator repeat after short periods.
    return int((seed >> 16) % uint32_t(n));
  };
  for (int step = 0; step < 4000; ++step) {
    uint32_t id = uint32_t(rnd(300));
    auto take = [&](const Grid::CellRange& r) {
      for (int x = r.x0; x <= r.x1; ++x)
        for (int z = r.z0; z <= r.z1; ++z) {
          auto& s = model[{x, z}];
          // Erasing by iterator removes one entry, where erasing by value would remove every copy.
          // Emptied cells are dropped so that model.size() equals the occupied cells.
          s.erase(s.find(id));
          if (s.empty()) model.erase({x, z});
        }
    };
    if (auto it = placed.find(id); it != placed.end() && rnd(3) == 0) {
      // A move to a range beside or over the old one (sharing cells or not), or to no cells.
      Grid::CellRange r{it->second.x0 + rnd(5) - 2, it->second.z0 + rnd(5) - 2, 0, 0};
      // One time in ten x1 ends up below x0, since rnd(4) is at most 3. The id then stays placed
      // but covers no cells.
      r.x1 = r.x0 + rnd(4) - (rnd(10) == 0 ? 4 : 0);
      r.z1 = r.z0 + rnd(3);
      g.Move(id, it->second, r);
      take(it->second);
      for (int x = r.x0; x <= r.x1; ++x)
        for (int z = r.z0; z <= r.z1; ++z) model[{x, z}].insert(id);
      // Replaced last, because Move and take both need the old range.
      it->second = r;
    } else if (it != placed.end()) {
      g.Remove(id, it->second);
      take(it->second);
      placed.erase(it);
    } else {
      Grid::CellRange r{rnd(60) - 30, rnd(60) - 30, 0, 0};
      r.x1 = r.x0 + rnd(3);
      r.z1 = r.z0 + rnd(3);
      g.Insert(id, r);
      for (int x = r.x0; x <= r.x1; ++x)
        for (int z = r.z0; z <= r.z1; ++z) model[{x, z}].insert(id);
      placed[id] = r;
    }
    if (step % 50 == 0) {
      ASSERT_EQ(g.occupiedCells(), model.size()) << "step " << step;
      for (Grid::CellRange q : {Grid::CellRange{-5, -5, 5, 5}, Grid::CellRange{-1000, -1000, 1000, 1000},
                                Grid::CellRange{rnd(60) - 30, rnd(60) - 30, 0, 0}}) {
        // A start such as x0 = 10 lies past the end at 0, so the query becomes 10 to 12.
        if (q.x1 < q.x0) {
          q.x1 = q.x0 + 2;
          q.z1 = q.z0 + 2;
        }
        std::multiset<uint32_t> expected;
        for (auto& [cell, ids] : model)
          if (cell.first >= q.x0 && cell.first <= q.x1 && cell.second >= q.z0 && cell.second <= q.z1)
            expected.insert(ids.begin(), ids.end());
        ASSERT_EQ(Collect(g, q), expected) << "step " << step;
      }
    }
  }
}

}  // namespace
