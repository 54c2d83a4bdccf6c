// The service points of a game start's table walks: the half-size terrain
// map's rows and columns and the slot variants' 240 slots.
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "cpu/guest_memory.h"
#include "front_end_screens/game_start.h"
#include "map/map_area.h"
#include "../core_services/service_point_counts.h"

namespace kolv::testing {
namespace {

namespace kept = recomp::testing::kept_registers;

// A machine of its own for each case of a table.
template <class Fixture>
struct Fresh final : Fixture {
  void TestBody() override {}
};

template <class L>
class GameStartServicePoints : public ReleaseHarness<L> {
 public:
  std::size_t count_run(recomp::Routine r) {
    return count_service_points_of(*this, r);
  }
};
TYPED_TEST_SUITE(GameStartServicePoints, Releases);

// One pass per output column and one per output row: the column loop goes
// back within each row and the row loop after each row.
TYPED_TEST(GameStartServicePoints, TheHalfMapPassesOnePerColumnAndOnePerRow) {
  using L = TypeParam;
  constexpr u32 buffer = 0x00700000;
  struct Case {
    u16 width, height;
  };
  for (const Case& k : {Case{2, 2}, Case{4, 2}, Case{2, 6}, Case{6, 8}, Case{7, 5}, Case{128, 128}}) {
    SCOPED_TRACE(::testing::Message() << k.width << " x " << k.height);
    this->put(L::half_terrain_map_address, buffer);
    this->put(L::map_width_tiles, k.width);
    this->put(L::map_height_tiles, k.height);
    const u32 columns = k.width / 2, rows = k.height / 2;
    const std::size_t count = this->count_run(L::build_half_size_terrain_map);
    EXPECT_GE(count, rows * (columns - 1) + rows - 1);
    EXPECT_LE(count, rows * columns + rows);
  }
}

// The slot variants go over all 240 slots, those without a start type too.
TYPED_TEST(GameStartServicePoints, TheSlotVariantsPassOnePerSlot) {
  using L = TypeParam;
  this->stub(L::pick_type_variant,
             {.body = [](CpuState& c) { recomp::set_bl(c, 2); }, .kept = kept::all & ~kept::ebx});
  this->stub(L::store_slot_variant_record);
  this->stub(L::count_type_variants);
  struct Case {
    const char* name;
    u32 typed_slots;  // the first ones get a start type, the others none
  };
  for (const Case& k : {Case{"none", 0}, Case{"some", 12}, Case{"all", 240}}) {
    SCOPED_TRACE(k.name);
    for (u32 s = 0; s < 240; ++s) this->set_byte(L::slot_start_types + s, s < k.typed_slots ? 7 : 255);
    this->t.forget_calls();
    const std::size_t count = this->count_run(L::assign_slot_variants);
    EXPECT_GE(count, 239u);
    EXPECT_LE(count, 240u);
    EXPECT_EQ(this->calls_of(L::pick_type_variant).size(), k.typed_slots);
  }
}

// The Windows release's start set-up first lays the sides' records into
// their slots: a walk over the sides with a walk over each side's records,
// both going back through one per pass, before the 240 slots' variants.
TEST(SideStartServicePoints, TheSidesAndTheirRecordsPassOneEach) {
  using L = Win;
  constexpr u32 heap_block = 0x00720000;
  struct Case {
    u8 sides, records_per_side;
  };
  for (const Case& k : {Case{1, 1}, Case{2, 3}, Case{4, 12}}) {
    SCOPED_TRACE(::testing::Message() << int{k.sides} << " sides of " << int{k.records_per_side});
    Fresh<GameStartServicePoints<L>> h;
    h.put(L::heap_block_address, heap_block);
    h.set_byte(heap_block, 0x31);
    h.put(L::side_start_block_id, 0x30);  // another block: the records are laid
    h.set_byte(L::side_start_block + 2, k.records_per_side);
    h.set_byte(L::side_start_block + 3, k.sides);
    for (u32 n = 0; n < u32{k.sides} * k.records_per_side; ++n) {
      const u32 record = L::side_start_block + 4 + 12 * n;
      h.set_dword(record, 100 + n);
      h.set_dword(record + 4, 200 + n);
      h.set_byte(record + 8, 1);
    }
    h.stub(L::pick_type_variant, {.body = [](CpuState& c) { recomp::set_bl(c, 255); }, .kept = kept::all & ~kept::ebx});
    h.stub(L::store_slot_variant_record);
    h.stub(L::count_type_variants);
    const std::size_t count = h.count_run(L::init_side_state);
    EXPECT_EQ(h.get(L::side_block_applied_flag), 1);
    // The slots' 240 and each loop's passes but its last; at most one more
    // for each loop, and the fill of the 240 start types besides.
    const u32 sides = k.sides, records = u32{k.sides} * k.records_per_side;
    EXPECT_GE(count, 239 + (sides - 1) + (records - sides));
    EXPECT_LE(count, 240 + 240 + sides + records);
  }
}

}  // namespace
}  // namespace kolv::testing
