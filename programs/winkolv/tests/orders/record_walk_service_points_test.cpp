// The service points that the walks of orders and sides pass: over the
// object table, the creation slots, a type's members, the marker list and
// the candidate spots, and the bursts of the elimination sequence. Callees
// are stubs, so each count is the walk's own.
#include <functional>
#include <tuple>
#include <vector>

#include "orders/creation.h"
#include "orders/sides.h"
#include "orders_fixture.h"
#include "../core_services/service_point_counts.h"

namespace kolv {
namespace {

using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

constexpr u32 table_records = 240;

// A walk that stepped over `stepped` records: a point for each, and maybe
// one more on the pass that ends it.
void expect_steps(std::size_t points, std::size_t stepped, const char* what) {
  EXPECT_GE(points, stepped) << what << " " << stepped;
  EXPECT_LE(points, stepped + 1) << what << " " << stepped;
}

template <class L>
class RecordWalkServicePoints : public OrdersHarness<L> {
 protected:
  // Runs `r` with the service points counted, `each` at every one.
  std::size_t counted(recomp::Routine r, std::function<void(CpuState&)> each = nullptr) {
    return count_service_points_of(*this, r, std::move(each));
  }
  // Every object record live, of side 3 (no side a test asks for).
  void fill_table() {
    for (u16 id = 1; id <= table_records; ++id) this->set_byte(this->record(id) + ObjectRecord::side_flags, present_on_map | 3);
  }
};
TYPED_TEST_SUITE(RecordWalkServicePoints, Releases);

TYPED_TEST(RecordWalkServicePoints, TheFreeRecordSearchPassesAPointPerRecordItStepsOver) {
  using L = TypeParam;
  // The first free record (1-based; 0 = none free), the records stepped over.
  const std::pair<u16, std::size_t> cases[] = {{1, 0}, {2, 1}, {6, 5}, {240, 239}, {0, 239}};
  for (const auto& [free, stepped] : cases) {
    this->fill_table();
    if (free != 0) this->set_byte(this->record(free) + ObjectRecord::side_flags, 0);
    expect_steps(this->counted(L::find_free_object_record), stepped, "free record");
    EXPECT_EQ(this->t.c.cf, free == 0 ? 1 : 0);
  }
}

TYPED_TEST(RecordWalkServicePoints, TheSlotRangeStepsBackOncePerFurtherSlot) {
  using L = TypeParam;
  this->stub(L::create_slot_objects, keeping(kept::none));
  // First slot, slot count; every other slot of the range empty or not.
  const std::tuple<u8, u32, bool> cases[] = {{0, 1, false}, {0, 3, false}, {60, 60, true}, {120, 120, false},
                                             {0, 120, true}};
  for (const auto& [first, count, alternate] : cases) {
    for (u32 s = 0; s < table_records; ++s) this->set_byte(L::slot_type_table + s, alternate && (s & 1) ? 255 : 4);
    this->t.c.esi = first, this->t.c.ecx = count;
    expect_steps(this->counted(L::create_slot_range_objects), count - 1, "slot range");
  }
}

TYPED_TEST(RecordWalkServicePoints, ATypesMembersPassAPointAfterEachMember) {
  using L = TypeParam;
  constexpr u32 data_block = 0x00800000;
  this->put(L::object_data_block, data_block);
  u16 next = 10;
  this->stub(L::compute_placement_point, keeping(kept::all & ~(kept::eax | kept::ebx), [](CpuState& c) {
               recomp::set_ax(c, 100);
               recomp::set_bx(c, 200);
             }));
  const auto made = [this, &next](CpuState& c) {
    c.ebp = this->record(next++);
    c.edi = this->group(5);
    c.cf = 0;
  };
  this->stub(L::create_member_object, keeping(kept::all & ~(kept::ebp | kept::edi), made));
  this->stub(L::place_and_create_member, keeping(kept::all & ~(kept::ebp | kept::edi), made));
  this->stub(L::apply_member_class, keeping(kept::all, [](CpuState& c) { c.cf = 0; }));
  this->stub(L::find_default_member_type, keeping(kept::all & ~kept::eax, [](CpuState& c) { c.eax = 0x00801234; }));
  // Member count, class code of member 0 (10 parks the later members),
  // request mode.
  const std::tuple<u32, u8, bool> cases[] = {{1, 0, false}, {2, 0, false}, {8, 0, true},
                                             {21, 0, false}, {3, 10, false}, {5, 14, true}};
  for (const auto& [members, code, request] : cases) {
    const u32 type = data_block + OBJECT_TYPES_OFFSET + OBJECT_TYPE_SIZE * 4;
    for (u32 k = 0; k < TYPE_MEMBER_COUNT; ++k)
      recomp::wr16(this->t.c, type + TYPE_MEMBERS_OFFSET + 2 * k, k < members ? 1 : TYPE_MEMBERS_END);
    this->set_byte(data_block + MEMBER_TEMPLATE_SIZE * 1 + 34, 1);
    this->set_byte(data_block + CLASS_DESCRIPTORS_OFFSET + CLASS_DESCRIPTOR_SIZE * 1 + 1, code);
    this->put(L::creation_block_start, 0);
    this->put(L::creation_position_code, static_cast<u8>(~3));
    this->put(L::creation_request_flag, request ? 1 : 0);
    this->put(L::creation_type_record, type);
    this->put(L::creation_member_index, 0);
    next = 10;
    EXPECT_EQ(this->counted(L::create_type_members), members) << members << " " << int{code};
    EXPECT_EQ(this->t.c.cf, 0);
    EXPECT_EQ(this->get(L::creation_member_index), members);
  }
}

TYPED_TEST(RecordWalkServicePoints, TheSideCommandWalksTheWholeTable) {
  using L = TypeParam;
  this->stub(L::step_object_orders_saving_registers);
  this->stub(L::submit_order);
  this->fill_table();
  // Side 1 present: a few of its objects commanded, one stepped.
  this->set_byte(L::side_present + 1, 1);
  for (const u16 id : {1, 50, 240}) this->set_byte(this->record(id) + ObjectRecord::side_flags, present_on_map | 1);
  this->set_byte(this->record(50) + ObjectRecord::flags103, 0x80);
  this->t.c.eax = 1;
  expect_steps(this->counted(L::command_side_objects), table_records - 1, "side present");
  EXPECT_EQ(this->calls_of(L::submit_order).size(), 2u);
  // Side 2 absent: the DOS copy makes no walk, the Windows copy walks.
  this->set_byte(L::side_present + 2, 0);
  this->t.c.eax = 2;
  const std::size_t absent = this->counted(L::command_side_objects);
  if constexpr (L::is_dos) {
    EXPECT_EQ(absent, 0u);
  } else {
    expect_steps(absent, table_records - 1, "side absent");
  }
}

class RecordWalkServicePointsDos : public OrdersHarness<Dos> {};

TEST_F(RecordWalkServicePointsDos, TheGateAreaCheckWalksUntilAnObjectStandsInIt) {
  using L = Dos;
  OrdersHarness<L>& h = *this;
  std::size_t calls_until_hit = 0, calls = 0;
  h.stub(L::point_in_rectangle, keeping(kept::all, [&](CpuState& c) { c.cf = ++calls == calls_until_hit; }));
  h.stub(L::open_gate);
  // Every record live of side 1 with byte +152 bit 2 set: the rectangle test
  // for each; the one it answers for (1-based, 0 = none), the records passed.
  const std::pair<std::size_t, std::size_t> cases[] = {{1, 0}, {2, 1}, {40, 39}, {0, 239}};
  for (const auto& [hit, passed] : cases) {
    for (u16 id = 1; id <= table_records; ++id) {
      h.set_byte(h.record(id) + ObjectRecord::side_flags, present_on_map | 1);
      h.set_byte(h.record(id) + 152, 4);
    }
    calls = 0, calls_until_hit = hit;
    h.t.forget_calls();
    h.t.forget_service_points();
    h.t.count_service_points();
    h.run(L::check_gate_area);
    h.t.stop_counting_service_points();
    expect_steps(h.t.service_points(), passed, "gate");
    EXPECT_EQ(h.calls_of(L::open_gate).size(), hit != 0 ? 1u : 0u);
  }
}

// The marker list: `count` records of objects 1, 2, ... of side 0, far apart.
template <class L>
class MarkerWalkServicePoints : public RecordWalkServicePoints<L> {
 protected:
  void markers(u32 count) {
    this->put(L::marker_count, count);
    for (u32 k = 0; k < count; ++k) {
      const u32 m = L::marker_list + 20 * k;
      const u16 id = static_cast<u16>(k + 1);
      this->place_object(id, 0, static_cast<u16>(100 + 40 * k), 300);
      wr32(this->t.c, m, this->record(id));
      wr32(this->t.c, m + 4, 100 + 40 * k);
      wr32(this->t.c, m + 8, 300);
      wr32(this->t.c, m + 12, 32);
      wr32(this->t.c, m + 16, 32);
    }
  }
};
TYPED_TEST_SUITE(MarkerWalkServicePoints, Releases);

TYPED_TEST(MarkerWalkServicePoints, TheNearMarkerSearchPassesAPointPerRecordItStepsOver) {
  using L = TypeParam;
  // Markers in the list, the one near the point (0-based, -1 for none),
  // the records stepped over.
  const std::tuple<u32, int, std::size_t> cases[] = {{1, -1, 0}, {3, -1, 2}, {40, -1, 39}, {240, -1, 239},
                                                     {5, 0, 0},  {5, 3, 3},  {200, 150, 150}};
  for (const auto& [count, near, stepped] : cases) {
    this->markers(count);
    const u32 x = near < 0 ? 30000u : 100u + 40u * static_cast<u32>(near);
    this->t.c.eax = x, this->t.c.ebx = 302, this->t.c.ebp = 0xFFFFFFFFu;
    expect_steps(this->counted(L::find_marker_near_point), stepped, "near marker");
    EXPECT_EQ(this->t.c.cf, near < 0 ? 0 : 1);
  }
}

TYPED_TEST(MarkerWalkServicePoints, TheSpreadPassesAPointPerFurtherMarker) {
  using L = TypeParam;
  // No marked object is eligible (its group is busy): the walk only steps.
  this->set_byte(this->group(0) + 58, 1);
  u32 listed = 0;
  this->stub(L::reset_marker_records, keeping(kept::none, [this, &listed](CpuState&) { this->markers(listed); }));
  for (const u32 count : {1u, 2u, 9u, 240u}) {
    listed = count;
    expect_steps(this->counted(L::spread_crowded_objects), count - 1, "spread");
  }
  // An empty list: no walk.
  listed = 0;
  EXPECT_EQ(this->counted(L::spread_crowded_objects), 0u);
}

TYPED_TEST(MarkerWalkServicePoints, TheFreeSpotSearchPassesAPointPerFurtherCandidate) {
  using L = TypeParam;
  this->stub(L::random_next, keeping(kept::all & ~kept::eax, [](CpuState& c) { c.eax = 0x18; }));
  this->stub(L::start_move_to_point);
  std::size_t taken = 0, free_at = 0;
  // The search for a marker near a candidate finds one until candidate
  // `free_at` (1-based, 0 = never).
  this->stub(L::find_marker_near_point, keeping(kept::all & ~(kept::ecx | kept::edx | kept::esi), [&](CpuState& c) {
               c.cf = ++taken != free_at;
             }));
  const std::pair<std::size_t, std::size_t> cases[] = {{1, 0}, {2, 1}, {5, 4}, {8, 7}, {0, 7}};
  for (const auto& [free, passed] : cases) {
    this->place_object(7, 0, 1000, 1000);
    taken = 0, free_at = free;
    this->t.c.edi = this->record(7);
    this->t.forget_calls();
    expect_steps(this->counted(L::move_object_to_free_spot), passed, "free spot");
    EXPECT_EQ(this->calls_of(L::start_move_to_point).size(), free != 0 ? 1u : 0u);
  }
}

// The elimination sequence's bursts: n effects by the detail setting in
// frames 15 and 16, a point at each pass's back edge.
template <class L>
class BurstServicePoints : public RecordWalkServicePoints<L> {
 protected:
  BurstServicePoints() {
    const recomp::Routine stop = L::is_dos ? L::stop_all_sound_effects_dos : L::stop_all_sound_effects_win;
    const recomp::Routine sound = L::is_dos ? L::play_sound_effect_dos : L::play_sound_effect_win;
    for (const recomp::Routine r : {stop, sound, L::start_defeat_walk, L::start_victory_walk, L::remove_side_from_play,
                                    L::transfer_side_regions, L::deselect_current_object, L::set_hotspot_list,
                                    L::set_game_screen_hotspots, L::order_other_sides_out_of_rect,
                                    L::spawn_short_effects, L::spawn_drifting_effects, L::spawn_offset_effect,
                                    L::start_scroll_to_position})
      this->stub(r, keeping(kept::none));
    this->stub(L::is_on_screen, keeping(kept::all, [](CpuState& c) { c.cf = 0; }));
    this->stub(L::random_next, keeping(kept::all & ~kept::eax, [](CpuState& c) { c.eax = 0x1234; }));
    for (u32 k = 0; k < 4; ++k) {
      wr16(this->t.c, L::side_home_points + 4 * k, 1000);
      wr16(this->t.c, L::side_home_points + 4 * k + 2, 2000);
    }
    this->put(L::sides_in_play, 2);
    for (u32 s = 0; s < 4; ++s) {
      wr8(this->t.c, L::side_state + s, 255);
      wr8(this->t.c, L::side_present + s, 255);
    }
  }
};
TYPED_TEST_SUITE(BurstServicePoints, Releases);

TYPED_TEST(BurstServicePoints, EachBurstPassesAPointPerEffect) {
  using L = TypeParam;
  // Detail setting, effects of the first and of the second burst.
  const std::tuple<u8, std::size_t, std::size_t> cases[] = {{0, 4, 8}, {1, 6, 12}, {2, 8, 16}, {3, 12, 24}};
  for (const auto& [detail, first, second] : cases) {
    this->put(L::detail_setting, detail);
    this->put(L::eliminated_side, 2);
    this->put(L::region_heir_side, 2);
    this->put(L::elimination_counter, 14);
    const std::size_t burst1 = this->counted(L::run_side_elimination_sequence);
    EXPECT_GE(burst1, first - 1) << int{detail};
    EXPECT_LE(burst1, first) << int{detail};
    EXPECT_EQ(this->calls_of(L::spawn_short_effects).size(), first);
    const std::size_t burst2 = this->counted(L::run_side_elimination_sequence);
    EXPECT_GE(burst2, second - 1) << int{detail};
    EXPECT_LE(burst2, second) << int{detail};
    EXPECT_EQ(this->calls_of(L::spawn_offset_effect).size(), second);
    this->t.forget_calls();
  }
}


// The starting objects of a linked game of three or four: side 0's first
// 60 slots are copied twice over, types then classes, 60 steps each.
TYPED_TEST(RecordWalkServicePoints, TheStartingSlotCopiesPassAPointPerSlot) {
  using L = TypeParam;
  this->stub(L::create_slot_range_objects, keeping(kept::none));
  this->put(L::current_level_number, 3);
  for (u32 side = 0; side < 4; ++side)
    this->set_dword(L::side_placement_list_tables + L::side_placement_list_stride * side + 12, 0x00940000 + 0x100 * side);
  // Linked game, players; the slot copies made.
  const std::tuple<u8, u16, std::size_t> cases[] = {{0, 4, 0}, {1, 2, 0}, {1, 3, 2}, {1, 4, 2}};
  for (const auto& [link, players, copies] : cases) {
    this->put(L::link_play_flag, link);
    this->put(L::player_count, players);
    const std::size_t points = this->counted(L::create_starting_objects);
    EXPECT_GE(points, copies * 59) << int{link} << " " << players;
    EXPECT_LE(points, copies * 60) << int{link} << " " << players;
  }
  if constexpr (!L::is_dos) {
    // A stored set-up has filled every block: no copy.
    this->put(L::fixed_placement_flag, 1);
    EXPECT_EQ(this->counted(L::create_starting_objects), 0u);
    this->put(L::fixed_placement_flag, 0);
  }
}

// The default member type: the first of the 32 type records whose member 0
// is of class code 0.
TYPED_TEST(RecordWalkServicePoints, TheDefaultTypeSearchPassesAPointPerTypeItStepsOver) {
  using L = TypeParam;
  constexpr u32 data_block = 0x00800000;
  this->put(L::object_data_block, data_block);
  // Member 0 of type t is template t, of descriptor t.
  for (u32 t = 0; t < 32; ++t) {
    const u32 type = data_block + OBJECT_TYPES_OFFSET + OBJECT_TYPE_SIZE * t;
    recomp::wr16(this->t.c, type + TYPE_MEMBERS_OFFSET, static_cast<u16>(t));
    this->set_byte(data_block + MEMBER_TEMPLATE_SIZE * t + 34, t);
  }
  // The first type of class code 0 (32 = none); the types stepped over.
  const std::pair<u32, std::size_t> cases[] = {{0, 0}, {1, 1}, {12, 12}, {31, 31}, {32, 31}};
  for (const auto& [first, stepped] : cases) {
    for (u32 t = 0; t < 32; ++t)
      this->set_byte(data_block + CLASS_DESCRIPTORS_OFFSET + CLASS_DESCRIPTOR_SIZE * t + 1, t >= first ? 0 : 5);
    expect_steps(this->counted(L::find_default_member_type), stepped, "default type");
    EXPECT_EQ(this->t.c.eax, data_block + OBJECT_TYPES_OFFSET + OBJECT_TYPE_SIZE * (first == 32 ? 0 : first));
  }
}

}  // namespace
}  // namespace kolv
