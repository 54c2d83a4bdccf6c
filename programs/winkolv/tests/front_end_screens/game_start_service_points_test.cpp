// The service points of a game start's table walks: the half-size terrain
// map's rows and columns and the slot variants' 240 slots.
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "cpu/guest_memory.h"
#include "front_end_screens/game_start.h"
#include "map/map_area.h"

namespace kolv::testing {
namespace {

namespace kept = recomp::testing::kept_registers;

template <class L>
class GameStartServicePoints : public ReleaseHarness<L> {
 public:
  std::size_t count_run(recomp::Routine r) {
    this->t.count_service_points();
    this->run(r);
    this->t.stop_counting_service_points();
    return this->t.service_points();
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

}  // namespace
}  // namespace kolv::testing
