// Paths of the rectangle searches, the park handlers, the take-over and the
// entry stubs that the other tests leave out: the one-cell search entered
// on its own, the registers the cell search leaves, zero-extended positions
// against 32-bit bounds, the sign of the park step counter, the placement
// index of a take-over, and the counting of the stubs' entries.
#include <gtest/gtest.h>

#include "sequence_fixture.h"

namespace kolv {
namespace {

using testing::Sequences;

template <class L>
class SequencesPathsCells : public Sequences<L> {
 public:
  void put_object(u32 index, u16 x, u16 y, u8 mode) {
    this->set_word(this->object(index) + F::x, x);
    this->set_word(this->object(index) + F::y, y);
    this->set_byte(this->object(index) + F::mode, mode);
  }
};
TYPED_TEST_SUITE(SequencesPathsCells, Releases);

// One cell on its own: its objects appended at EDI in list order, EBX kept,
// CH = 0, DL = the last index read and EBP = the last record read.
TYPED_TEST(SequencesPathsCells, OneCellEnteredDirectly) {
  using L = TypeParam;
  const u32 cell = 7;
  const u8 listed[] = {10, 11, 12, 13, 14};
  for (u32 k = 0; k < 5; ++k) this->set_byte(L::cell_object_lists + 32 * cell + k, listed[k]);
  this->put_object(10, 200, 300, 0);  // centre (208, 308): inside
  this->put_object(11, 200, 291, 0);  // centre y 299: above
  this->put_object(12, 184, 284, 1);  // centre (200, 300): the top-left corner
  this->put_object(13, 200, 393, 0);  // centre y 401: below
  this->put_object(14, 292, 392, 0);  // centre (300, 400): the bottom-right corner
  this->put(L::cell_search_left, 200);
  this->put(L::cell_search_top, 300);
  this->put(L::step_point_x, 300);
  this->put(L::step_point_y, 400);
  const u32 out = 0x220000;
  this->set_byte(out + 3, 0xEE);
  this->t.c.esi = cell;
  this->t.c.edx = 0xABCD0005;
  this->t.c.edi = out;
  this->t.c.ebx = 0xB0B0B0B0;
  this->t.c.ecx = 0xC1C2C3C4;
  this->run(L::collect_cell_objects_in_rectangle);
  EXPECT_EQ(this->byte(out), 10);
  EXPECT_EQ(this->byte(out + 1), 12);
  EXPECT_EQ(this->byte(out + 2), 14);
  EXPECT_EQ(this->byte(out + 3), 0xEE);
  EXPECT_EQ(this->t.c.edi, out + 3);
  EXPECT_EQ(this->t.c.ebx, 0xB0B0B0B0u);
  EXPECT_EQ((this->t.c.ecx >> 8) & 0xFF, 0u);
  EXPECT_EQ(this->t.c.edx & 0xFF, 14u);
  EXPECT_EQ(this->t.c.ebp, this->object(14));
}

// The whole search leaves AL = 255, ECX = 0, ESI = the corner's cell and BX
// = the row start of that cell.
TYPED_TEST(SequencesPathsCells, SearchRegisters) {
  using L = TypeParam;
  for (u32 k = 0; k < 9; ++k) this->set_byte(L::cell_neighbour_offsets + k, k);
  for (u32 k = 0; k < 256; ++k) this->set_byte(L::cell_object_counts + k, 0);
  this->t.c.eax = 300;
  this->t.c.ebx = 400;
  this->t.c.ecx = 500;
  this->t.c.edx = 600;
  this->run(L::collect_objects_in_rectangle);
  EXPECT_EQ(this->byte(L::rectangle_object_list), 255);
  EXPECT_EQ(this->t.c.edi, L::rectangle_object_list + 1);
  EXPECT_EQ(this->t.c.eax & 0xFF, 255u);
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->t.c.esi, 3u * 16 + 2);
  EXPECT_EQ(this->t.c.ebx & 0xFFFF, 3u * 16);
  EXPECT_EQ(this->get(L::cell_search_left), 300);
  EXPECT_EQ(this->get(L::cell_search_top), 400);
  EXPECT_EQ(this->get(L::step_point_x), 500);
  EXPECT_EQ(this->get(L::step_point_y), 600);
}

// The impact walk takes an object's position zero-extended against 32-bit
// signed bounds: a position of 65520 is far right, never -16.
TYPED_TEST(SequencesPathsCells, ImpactPositionsAreNeverNegative) {
  using L = TypeParam;
  for (u32 i = 0; i < 240; ++i) this->set_byte(this->object(i) + F::side_flags, 0);
  this->put_object(8, 0xFFF0, 100, 0);
  this->set_byte(this->object(8) + F::side_flags, 4);
  this->put_object(9, 0, 0xFFFF, 0);
  this->set_byte(this->object(9) + F::side_flags, 4);
  this->stub(L::mark_impact_target, {.body = {}, .kept = kept_registers::none});
  struct Case {
    i32 x1, y1, x2, y2;
    std::vector<u32> marked;
  };
  const Case cases[] = {
      {-10, 0, 70000, 200, {this->object(8)}},
      {-20, 0, 100, 200, {}},
      {-1, -1, 0, 65535, {this->object(9)}},
      {-1, -20, 10, 0, {}},
  };
  for (const Case& k : cases) {
    this->t.forget_calls();
    this->put(L::skip_mode_2_flag, 0);
    this->t.c.eax = static_cast<u32>(k.x1);
    this->t.c.ebx = static_cast<u32>(k.y1);
    this->t.c.ecx = static_cast<u32>(k.x2);
    this->t.c.edx = static_cast<u32>(k.y2);
    this->run(L::mark_impact_targets_in_rectangle);
    std::vector<u32> marked;
    for (const auto& call : this->calls_of(L::mark_impact_target)) marked.push_back(call.ebp);
    EXPECT_EQ(marked, k.marked) << k.x1 << " " << k.x2;
    EXPECT_EQ(this->t.c.eax, static_cast<u32>(k.x1));
  }
}

template <class L>
class SequencesPathsParking : public Sequences<L> {
 public:
  SequencesPathsParking() {
    this->stand_in_for_state_services();
    for (recomp::Routine r : {L::release_object_paths, L::select_terrain_tables, L::start_move_to_point,
                              L::set_map_item_byte34_if_kind31, L::update_object_coarse_cell,
                              L::update_linked_object_slots, L::relocate_object_and_reset_actions})
      this->stub(r);
    this->put(L::current_group_record, g);
    for (u32 s = 0; s < 21; ++s) this->set_byte(g + 19 + s, 255);
  }
  static constexpr u32 g = L::group_table + 72 * 33;
  static constexpr u32 o = Sequences<L>::object(120);
};
TYPED_TEST_SUITE(SequencesPathsParking, Releases);

// The step counter is tested for its sign after the decrement: 0x80 becomes
// 0x7F and waits, 0x81 and 0xFF become negative and move the frame on.
TYPED_TEST(SequencesPathsParking, StepCounterSign) {
  using L = TypeParam;
  const u32 o = this->o;
  struct Case {
    u8 step;
    bool advances;
    u8 step_after;
  };
  this->set_byte(o + F::direction, 2);
  this->set_byte(L::park_end_frame_table + 2, 40);
  this->set_byte(L::release_end_frame_table + 2, 40);
  for (recomp::Routine r : {L::animate_then_park_object, L::animate_then_release_object}) {
    for (const Case& k : {Case{0x80, false, 0x7F}, Case{0x81, true, 1}, Case{0xFF, true, 1}, Case{2, false, 1},
                          Case{0, true, 1}}) {
      this->set_byte(o + 60, k.step);
      this->set_byte(o + F::frame_counter, 10);
      this->set_byte(o + F::flags135, 0x20);
      this->run_on(r, o);
      EXPECT_EQ(this->byte(o + F::frame_counter), k.advances ? 11 : 10) << std::hex << r.address << " " << +k.step;
      EXPECT_EQ(this->byte(o + 60), k.step_after) << std::hex << r.address << " " << +k.step;
      EXPECT_EQ(this->byte(o + F::flags135), 0x20);
    }
  }
  EXPECT_TRUE(this->t.calls().empty());
}

// The take-over indexes the placement offsets with the whole word of the
// division (remainder in the high byte), while the kind is the quotient.
TYPED_TEST(SequencesPathsParking, PlacementIndexIsTheDivisionWord) {
  using L = TypeParam;
  const u32 m = this->object(121);
  const u32 item = L::map_item_records + 40 * 11;
  this->set_byte(this->g + 19, 121);
  this->set_byte(m + F::slot_index, 11);
  this->set_byte(m + F::kind, 6);
  this->set_word(item, 400);
  this->set_word(item + 2, 500);
  this->set_dword(item + 4, L::map_item_descriptor_table + 25 * 36 + 3);
  this->set_byte(item + 33, 20);
  this->set_word(L::item_placement_offsets + 4 * 36, 100);
  this->set_word(L::item_placement_offsets + 4 * 36 + 2, 100);
  this->set_word(L::item_placement_offsets + 4 * 0x0324, 7);
  this->set_word(L::item_placement_offsets + 4 * 0x0324 + 2, static_cast<u16>(-2));
  this->run_on(L::take_over_map_item, m);
  EXPECT_EQ(this->get(L::working_point_x), 0x0324);
  EXPECT_EQ(this->word(m + F::x), 407u);
  EXPECT_EQ(this->word(m + F::y), 498u);
  EXPECT_EQ(this->byte(m + F::kind), 36);
  EXPECT_EQ(this->byte(m + F::saved_kind), 6);
  EXPECT_EQ(this->byte(m + F::direction), 4);
  EXPECT_EQ(this->word(item), 0xFFFFu);
}

// Every entry stub counts its own address once per entry, and an entry at
// the start of a body does not count the body's other entries.
template <class L>
class SequencesPathsEntryStubs : public Sequences<L> {
 public:
  SequencesPathsEntryStubs() { this->stand_in_for_state_services(); }
  u64 count(u32 address) {
    const auto it = this->t.c.entry_counts.find(address);
    return it == this->t.c.entry_counts.end() ? 0 : it->second;
  }
};
TYPED_TEST_SUITE(SequencesPathsEntryStubs, Releases);

TYPED_TEST(SequencesPathsEntryStubs, StarterStubsCountTheirEntry) {
  using L = TypeParam;
  const u32 o = this->object(2);
  this->set_word(o + F::x, 100);
  this->set_word(o + F::y, 100);
  this->set_byte(L::tile_map + 0x4000 + 128 * 6 + 6, 42);  // on the terrain set
  for (recomp::Routine r : {L::start_object_state_42_kind_28, L::start_object_state_42_kind_30}) {
    this->t.c.entry_counts.clear();
    this->t.c.entry_trace = true;
    this->set_byte(o + F::state, 9);
    this->run_on(r, o);
    this->t.c.entry_trace = false;
    EXPECT_TRUE(this->t.c.cf) << std::hex << r.address;
    EXPECT_EQ(this->byte(o + F::state), 9);
    EXPECT_EQ(this->count(r.address), 1u) << std::hex << r.address;
  }
}

// The step retry's two entries: the first with no blocking cell answers at
// once; the second goes straight to the retry. Each counts only itself.
TYPED_TEST(SequencesPathsEntryStubs, StepRetryStubsCountTheirEntry) {
  using L = TypeParam;
  const u32 o = this->object(4);
  this->stub(L::select_facing_pass_table);
  this->stub(L::test_terrain_step, {.body = [](CpuState& c) { c.cf = 1; }});
  const u32 table = 0x240000;
  this->set_dword(o + F::pass_table, table);
  this->set_byte(o + F::level, 2);
  this->put(L::step_block_cell_x, 0u);
  this->put(L::step_block_cell_y, 0u);
  this->t.c.entry_trace = true;
  this->run_on(L::retry_step_across_level_edge, o);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->count(L::retry_step_across_level_edge.address), 1u);
  EXPECT_EQ(this->count(L::retry_step_across_level_edge_retry.address), 0u);
  EXPECT_EQ(this->count_of(L::test_terrain_step), 0u);
  this->t.c.entry_counts.clear();
  this->run_on(L::retry_step_across_level_edge_retry, o);
  this->t.c.entry_trace = false;
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->count(L::retry_step_across_level_edge_retry.address), 1u);
  EXPECT_EQ(this->count(L::retry_step_across_level_edge.address), 0u);
  EXPECT_EQ(this->count_of(L::test_terrain_step), 1u);
  // The five entries opened for the test are closed again, the table kept.
  for (u32 k : {0u, 45u, 53u, 54u, 55u}) EXPECT_EQ(this->byte(table + 2 + k), 255) << k;
  EXPECT_EQ(this->dword(o + F::pass_table), table);
}

using SequencesPathsWindowsStubs = SequencesPathsEntryStubs<Win>;

// The level set-up entered behind its cell computation counts that entry
// only.
TEST_F(SequencesPathsWindowsStubs, LevelSetUpSecondEntryCountsItself) {
  const u32 o = object(3);
  const u32 cell = Win::tile_map + 128 * 40 + 40;
  set_byte(cell + 0x4000 + 256, 9);
  set_byte(Win::level_records + 240 * get(Win::current_level_number) + 0x6e, 1);
  CpuState& c = t.c;
  recomp::push32(c, recomp::testing::sentinel_return_address);
  c.ebp = o;
  recomp::push_all_registers(c);
  c.esi = cell;
  c.entry_trace = true;
  recomp::enter_guest_function(c, Win::init_object_state_from_level_c_cell.address);
  c.entry_trace = false;
  EXPECT_FALSE(c.cf);
  EXPECT_EQ(count(Win::init_object_state_from_level_c_cell.address), 1u);
  EXPECT_EQ(count(Win::init_object_state_from_level_c.address), 0u);
  EXPECT_EQ(byte(o + F::next_state), 69);
}
TEST_F(SequencesPathsWindowsStubs, BodiesEnteredAtTheirStart) {
  const u32 o = object(3);
  // The level set-up on a level kind that fails at once.
  put(Win::current_level_number, 0);
  set_byte(Win::level_records + 0x6e, 9);
  t.c.entry_trace = true;
  run_on(Win::init_object_state_from_level_c, o);
  EXPECT_TRUE(t.c.cf);
  EXPECT_EQ(count(Win::init_object_state_from_level_c.address), 1u);
  EXPECT_EQ(count(Win::init_object_state_from_level_c_cell.address), 0u);
  // The group point test with no object.
  t.c.entry_counts.clear();
  t.c.ebp = Win::object_table + 240 * 184;
  t.c.eax = 0x1234;
  run(Win::find_target_at_group_point);
  EXPECT_FALSE(t.c.cf);
  EXPECT_EQ(t.c.eax, 0x1234u);
  EXPECT_EQ(count(0x45bf77), 1u);
  // The take-over of a free item.
  t.c.entry_counts.clear();
  set_byte(o + F::slot_index, 5);
  set_word(Win::map_item_records + 40 * 5, 0xFFFF);
  set_dword(Win::map_item_records + 40 * 5 + 4, Win::map_item_descriptor_table);
  run_on(Win::take_over_map_item, o);
  EXPECT_EQ(count(0x45c17b), 1u);
  // The rectangle orders entered at the start with EBP non-zero: the branch
  // to the downward offset is taken inside the body, not through its stub.
  t.c.entry_counts.clear();
  for (u32 i = 0; i < 240; ++i) set_byte(object(i) + F::side_flags, 0);
  t.c.eax = 0, t.c.ebx = 0, t.c.ecx = 10, t.c.edx = 10, t.c.esi = 0, t.c.ebp = 1;
  run(Win::order_objects_out_of_rectangle);
  EXPECT_EQ(count(0x45c5fe), 1u);
  EXPECT_EQ(count(0x45c63e), 0u);
  EXPECT_EQ(get(Win::rectangle_target_y), 220);
  t.c.entry_trace = false;
}

}  // namespace
}  // namespace kolv
