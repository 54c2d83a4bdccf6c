// The service points of two of the computer player's loops: the reach
// search's flood, one per cell taken, and the walk over the 240 groups that
// sends the work units of kinds 36 and 38 to map point 0.
#include "../core_services/core_services_fixture.h"
#include "ai_shared/ai_setup.h"
#include "map/region_record.h"
#include "unit_jobs_fixture.h"
#include "../core_services/service_point_counts.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;
using recomp::testing::StubCall;
using testing::Releases;

constexpr u32 block_address = 0x03000000;

// A machine of its own for each case of a table.
template <class Fixture>
struct Fresh final : Fixture {
  void TestBody() override {}
};
constexpr u8 barred = 1, open = 0;

// A map of barred cells, all of one territory, with open runs laid by the
// test.
template <class L>
class ReachServicePoints : public testing::ReleaseHarness<L> {
 public:
  void TestBody() override {}
  ReachServicePoints() {
    for (u32 code = 0; code < 128; ++code) this->set_byte(L::terrain_property_table + code, code == open ? 0 : 1);
    for (u32 k = 0; k < reach_map_layer_size; ++k) this->set_byte(layer_two() + k, barred);
    this->stub(L::allocate_memory_block, {.body = [this](CpuState& c) {
                                            c.cf = false;
                                            this->put(L::work_block_address, block_address);
                                          }});
    this->stub(L::release_memory_block);
    this->stub(L::cell_to_point, {.body = [this](CpuState& c) {
                                    const u32 k = this->t.calls().back().eax - layer_two();
                                    c.eax = (k & 0x7F) * 16 + 8;
                                    c.ebx = (k >> 7) * 16 + 6;
                                  },
                                  .kept = kept::all & ~(kept::eax | kept::ebx)});
    this->stub(L::find_region_at_point, {.body = [](CpuState& c) {
                                           c.cf = false;
                                           c.esi = region_record<L>(0);
                                         },
                                         .kept = kept::all & ~kept::esi});
  }
  static constexpr u32 layer_two() { return L::tile_map + reach_map_layer_size; }
  void open_cells(u32 row, u32 from_column, u32 count) {
    for (u32 k = 0; k < count; ++k) this->set_byte(layer_two() + row * 128 + from_column + k, open);
  }
  // Runs the search from a point in cell (row, column); gives its count.
  std::size_t search(u32 row, u32 column) {
    this->t.c.eax = column * 16 + 3;
    this->t.c.ebx = row * 16 + 5;
    return count_service_points_of(*this, L::find_reachable_region_marker);
  }
};

template <class L>
class ReachSearchServicePoints : public ::testing::Test {};
TYPED_TEST_SUITE(ReachSearchServicePoints, Releases);

// A run of n open cells floods cell by cell and then runs out: each cell
// taken ends its pass at the service point, and the pass that finds the
// list empty leaves.
TYPED_TEST(ReachSearchServicePoints, AFloodThatRunsOutPassesOnePerCellTaken) {
  using L = TypeParam;
  for (const u32 cells : {1u, 2u, 5u, 60u}) {
    SCOPED_TRACE(cells);
    ReachServicePoints<L> h;
    h.open_cells(10, 20, cells);
    const std::size_t count = h.search(10, 20);
    EXPECT_TRUE(h.t.c.cf);
    EXPECT_GE(count, cells);
    EXPECT_LE(count, cells + 1);
  }
}

// A start cell of the edge rows ends the search in its first pass: no pass
// goes back.
TYPED_TEST(ReachSearchServicePoints, AStartOnTheEdgeRowsEndsInTheFirstPass) {
  using L = TypeParam;
  for (const u32 row : {0u, 1u, 126u, 127u}) {
    SCOPED_TRACE(row);
    ReachServicePoints<L> h;
    h.open_cells(row, 20, 4);
    EXPECT_LE(h.search(row, 20), 1u);
    EXPECT_FALSE(h.t.c.cf);
  }
}

// ---- The work units sent to map point 0 ----

template <class L>
struct WorkUnitServicePoints : testing::UnitJobHarness<L> {
  WorkUnitServicePoints() {
    this->no_territories();
    this->territory(1, 1);
    this->set_word(L::map_point_table, 560);
    this->set_word(L::map_point_table + 2, 128);
  }
  void worker(u32 index, u8 kind) {
    this->unit_group(index, static_cast<u8>(index), 1, kind, 100, 100);
    this->set_dword(this->ai(index) + AiGroupRecord::region, this->region(1));
    this->set_byte(this->unit(index) + ObjectRecord::group_index, static_cast<u8>(index));
  }
};

template <class L>
class WorkUnitWalkServicePoints : public ::testing::Test {};
TYPED_TEST_SUITE(WorkUnitWalkServicePoints, Releases);

// Every group is one pass, whether it is skipped or its unit is sent.
TYPED_TEST(WorkUnitWalkServicePoints, TheWalkOverTheGroupsPassesOnePerGroup) {
  using L = TypeParam;
  struct Case {
    const char* name;
    std::vector<u32> workers;  // groups led by a kind-36 unit
  };
  const Case cases[] = {{"no groups", {}}, {"two workers", {3, 200}}, {"the last group", {239}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Fresh<WorkUnitServicePoints<L>> h;
    for (const u32 i : k.workers) h.worker(i, 36);
    const std::size_t count = count_service_points_of(h, L::send_kind36_38_units_to_map_point);
    EXPECT_EQ(h.orders.size(), k.workers.size());
    EXPECT_GE(count, 239u);
    EXPECT_LE(count, 240u);
  }
}

}  // namespace
}  // namespace kolv
