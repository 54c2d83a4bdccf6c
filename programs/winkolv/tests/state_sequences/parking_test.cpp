/*
 * Checks how a group member is parked, released again and, once its group is parked, made to take
 * over a map item. The fixture puts object 80 in group 12, makes that the current group record and
 * empties its 21 member slots; the tests then fill in the slots, tables and item they need. The
 * animation routines act only when a step counter and a table entry for the direction allow it, so
 * some tests call them repeatedly. Helpers such as the move and relocation routines are stubs that
 * record their calls, so results are checked both in memory and in the list of calls.
 */
#include <gtest/gtest.h>

#include "sequence_fixture.h"

namespace kolv {
namespace {

using testing::Sequences;

// Offset of the byte that paces the animation: reloaded with 1, it makes a frame last two calls.
constexpr u32 step_counter = 60;
// The bit of flags135 that the park sets and the release clears.
constexpr u8 parked = 0x20;

template <class L>
class Parking : public Sequences<L> {
 public:
  Parking() {
    this->stand_in_for_state_services();
    for (recomp::Routine r : {L::release_object_paths, L::select_terrain_tables, L::start_move_to_point,
                              L::set_map_item_byte34_if_kind31, L::update_object_coarse_cell,
                              L::update_linked_object_slots, L::relocate_object_and_reset_actions})
      this->stub(r);
    // The flag is read when the stub is called, so a test can change the answer between runs.
    this->stub(L::find_other_group_object_on_item, {.body = [this](CpuState& c) { c.cf = other_group_on_item; }});
    this->put(L::current_group_record, g);
    // 255 marks an empty member slot; a used one holds an object index.
    for (u32 s = 0; s < 21; ++s) this->set_byte(g + 19 + s, 255);
    this->set_byte(o + F::group_index, group_index);
    // The end-frame and release-offset tables are indexed by direction, which is why the tests
    // write to entry 3.
    this->set_byte(o + F::direction, 3);
    this->set_word(o + F::x, 700);
    this->set_word(o + F::y, 900);
  }
  static constexpr u8 group_index = 12;
  static constexpr u32 g = L::group_table + 72 * group_index;
  const u32 o = this->object(80);
  bool other_group_on_item = false;
};
TYPED_TEST_SUITE(Parking, Releases);

// The frame step: the step counter counts below 0, then the frame moves on
// and the counter is reloaded with 1; the park happens at the table's frame,
// the release one frame later.
TYPED_TEST(Parking, CallsUntilTheEndFrame) {
  using L = TypeParam;
  struct Case {
    recomp::Routine r;
    u8 step, frame, table_entry;
    int calls;
  };
  // With the counter at 1, the first call only brings it to 0 and the second moves the frame, so
  // parking from frame 3 to 5 takes 4 calls. From frame 6 the byte needs 255 steps to come round
  // to 5: one on the first call and 254 more at two calls each, 509 in all. The release waits for
  // frame 6, one past the table's entry.
  const Case cases[] = {
      {L::animate_then_park_object, 1, 3, 5, 4},   // frames 4 and 5 on the 2nd and 4th calls
      {L::animate_then_park_object, 0, 3, 5, 3},   // the first call moves the frame
      {L::animate_then_park_object, 0, 6, 5, 1 + 2 * 254},  // past the end: wraps first
      {L::animate_then_release_object, 1, 3, 5, 6},
      {L::animate_then_release_object, 0, 5, 5, 1},
  };
  for (const Case& k : cases) {
    this->set_byte(this->o + step_counter, k.step);
    this->set_byte(this->o + F::frame_counter, k.frame);
    // The bit starts opposite to the value the routine ends with, so the loop below can stop on
    // the change.
    this->set_byte(this->o + F::flags135, k.r.address == L::animate_then_park_object.address ? 0 : parked);
    this->set_byte(L::park_end_frame_table + 3, k.table_entry);
    this->set_byte(L::release_end_frame_table + 3, k.table_entry);
    int n = 0;
    // The bound lies above the longest case, 509 calls, so a routine that never finishes fails the
    // count instead of hanging the test.
    while (n < 1000) {
      ++n;
      this->run_on(k.r, this->o);
      const bool parked_now = this->byte(this->o + F::flags135) & parked;
      if (parked_now == (k.r.address == L::animate_then_park_object.address)) break;
    }
    EXPECT_EQ(n, k.calls) << std::hex << k.r.address << " " << +k.step << " " << +k.frame;
    EXPECT_EQ(this->byte(this->o + step_counter), 1);
  }
}

TYPED_TEST(Parking, Park) {
  using L = TypeParam;
  // Counter 0 and a frame one short of the table's entry make a single call enough to park.
  this->set_byte(this->o + step_counter, 0);
  this->set_byte(this->o + F::frame_counter, 4);
  this->set_byte(L::park_end_frame_table + 3, 5);
  this->set_byte(this->o + 103, 0xFF);
  this->set_byte(this->o + F::flags135, 0x01);
  this->run_on(L::animate_then_park_object, this->o);
  EXPECT_EQ(this->byte(this->o + F::flags135), 0x21);
  EXPECT_EQ(this->byte(this->o + F::state), 62);
  // Bit 2 is cleared here; the release sets it again.
  EXPECT_EQ(this->byte(this->o + 103), 0xFB);
  EXPECT_EQ(this->word(this->o + F::x), 10000u);
  // The park moves the object in x alone; y keeps its value.
  EXPECT_EQ(this->word(this->o + F::y), 900u);
  EXPECT_EQ(this->t.c.eax & 0xFF, 5u);
  EXPECT_TRUE(this->t.calls().empty());
}

// The release: two draws (the second goes to x), the group pair, the move
// to the release point, and the map item reset by the last member back.
TYPED_TEST(Parking, Release) {
  using L = TypeParam;
  const u32 o = this->o, g = this->g;
  const u32 item = L::map_item_records + 40 * 6;
  // Each direction has two words, x and then y, so entry 3 starts at byte 12.
  this->set_word(L::release_offset_table + 4 * 3, static_cast<u16>(-20));
  this->set_word(L::release_offset_table + 4 * 3 + 2, 30);
  // With counter 0 and frame 2, the single call in each case steps to frame 3, one past this
  // entry, and releases.
  this->set_byte(L::release_end_frame_table + 3, 2);
  struct Case {
    u32 next_pair;
    bool other_parked;
    u32 item_pointer;
    size_t resets;
  };
  // The item is reset only when no other member is still parked and the group's item pointer is
  // neither 0 nor 0xFFFFFFFF.
  for (const Case& k : {Case{0, false, item, 1}, Case{0x4444, true, item, 0}, Case{0, false, 0xFFFFFFFF, 0},
                        Case{0, false, 0, 0}}) {
    this->t.forget_calls();
    this->set_byte(o + step_counter, 0);
    this->set_byte(o + F::frame_counter, 2);
    this->set_byte(o + F::flags135, 0xFF);
    this->set_byte(o + 103, 0);
    this->set_byte(o + 7, 0x2A);
    this->set_byte(g + 19, 80);
    this->set_byte(g + 20, 81);
    this->set_byte(this->object(81) + F::flags135, k.other_parked ? parked : 0);
    this->set_dword(g, 0x1111);
    this->set_dword(g + 4, k.next_pair);
    this->set_dword(g + 52, k.item_pointer);
    this->draws = {0x0000, 0xFF0F};
    this->run_on(L::animate_then_release_object, o);
    EXPECT_EQ(this->byte(o + F::flags135), 0xDF);
    EXPECT_EQ(this->byte(o + 103), 0x04);
    // Read as a word, because the byte after the frame counter is cleared with it.
    EXPECT_EQ(this->word(o + F::frame_counter), 0u);
    EXPECT_EQ(this->byte(o + step_counter), 1);
    EXPECT_EQ(this->byte(o + 6), 0x2A);
    // A waiting second pair moves to the front of the group record and its place is cleared; with
    // none waiting, the first pair stands.
    EXPECT_EQ(this->dword(g), k.next_pair ? k.next_pair : 0x1111u);
    EXPECT_EQ(this->dword(g + 4), 0u);
    const auto moves = this->calls_of(L::start_move_to_point);
    ASSERT_EQ(moves.size(), 1u);
    // The second draw, 0xFF0F, gives +7 and the first, 0, gives -8, which fits the low four bits
    // less 8. With the table's offsets, x is 700 + 7 - 20 = 687 and y is 900 - 8 + 30 = 922.
    EXPECT_EQ(moves[0].eax & 0xFFFF, 700u + 7 - 20);
    EXPECT_EQ(moves[0].ebx & 0xFFFF, 900u - 8 + 30);
    EXPECT_EQ(this->count_of(L::release_object_paths), 1u);
    EXPECT_EQ(this->count_of(L::select_terrain_tables), 1u);
    EXPECT_EQ(this->count_of(L::set_map_item_byte34_if_kind31), k.resets);
    if (k.resets) {
      EXPECT_EQ(this->calls_of(L::set_map_item_byte34_if_kind31)[0].esi, item);
    }
  }
}

// The wait for a parked group, and the first member's take-over.
TYPED_TEST(Parking, AwaitAndTakeOver) {
  using L = TypeParam;
  const u32 g = this->g;
  const u32 first = this->object(90), second = this->object(91);
  this->set_byte(g + 19, 90);
  // The slot between the two members stays 255, so the second is found only if an empty slot is
  // skipped and does not end the search.
  this->set_byte(g + 21, 91);
  const u32 item = L::map_item_records + 40 * 4;
  struct Case {
    const char* name;
    bool other_group, first_in_56, second_parked;
    u16 item_x;
    bool takes_over;
    u8 state_after, flags103_after;
  };
  // The first four cases each break one condition of the takeover. Another group on the item puts
  // the waiting object in state 1 and leaves +103 alone; the others keep state 30 and clear bit 2
  // of +103, whether or not the takeover happens.
  const Case cases[] = {
      {"another group on the item", true, false, true, 100, false, 1, 0xFF},
      {"first member in state 56", false, true, true, 100, false, 30, 0xFB},
      {"one member not parked", false, false, false, 100, false, 30, 0xFB},
      {"item already free", false, false, true, 0xFFFF, false, 30, 0xFB},
      {"takes over", false, false, true, 100, true, 30, 0xFB},
  };
  for (const Case& k : cases) {
    this->t.forget_calls();
    const u32 o = this->o;
    this->other_group_on_item = k.other_group;
    this->set_byte(o + F::state, 30);
    this->set_byte(o + 103, 0xFF);
    this->set_byte(first + F::state, k.first_in_56 ? 56 : 62);
    // The extra bits 0x18 show whether the park state was touched: the takeover clears them, and a
    // refused one leaves them.
    this->set_byte(first + F::flags135, parked | 0x18);
    this->set_byte(second + F::flags135, k.second_parked ? parked : 0);
    this->set_byte(first + F::slot_index, 4);
    this->set_byte(first + F::kind, 6);
    this->set_word(first + F::x, 10000);
    this->set_word(first + F::y, 50);
    this->set_byte(first + F::direction, 7);
    this->set_word(item, k.item_x);
    this->set_word(item + 2, 200);
    // Descriptors are 25 bytes apart, so this pointer means entry 36. The same index selects the
    // placement offsets 3 and -5, which turn the item's 100, 200 into the member's 103, 195.
    this->set_dword(item + 4, L::map_item_descriptor_table + 25 * 36);
    this->set_byte(item + 33, 14);
    this->set_word(L::item_placement_offsets + 4 * 36, 3);
    this->set_word(L::item_placement_offsets + 4 * 36 + 2, static_cast<u16>(-5));
    this->run_on(L::await_group_parked, o);
    EXPECT_EQ(this->byte(o + F::state), k.state_after) << k.name;
    EXPECT_EQ(this->byte(o + 103), k.flags103_after) << k.name;
    EXPECT_EQ(this->count_of(L::relocate_object_and_reset_actions), k.takes_over ? 1u : 0u) << k.name;
    if (k.takes_over) {
      EXPECT_EQ(this->word(first + F::x), 103u);
      EXPECT_EQ(this->word(first + F::y), 195u);
      // The item counts as free from here on, so a second takeover would find nothing to take.
      EXPECT_EQ(this->word(item), 0xFFFFu);
      EXPECT_EQ(this->byte(first + F::kind), 36);
      EXPECT_EQ(this->byte(first + F::saved_kind), 6);
      EXPECT_EQ(this->byte(first + F::direction), 2);
      EXPECT_EQ(this->get(L::working_point_x), 36);
      // The park state of every member is cleared, the parked bit kept.
      EXPECT_EQ(this->byte(first + F::flags135), parked);
      EXPECT_EQ(this->byte(first + F::item_link), 255);
      EXPECT_EQ(this->word(first + F::slot_index), 0u);
      // The helpers work on the first member, not on the waiting object the routine was called
      // for.
      EXPECT_EQ(this->calls_of(L::relocate_object_and_reset_actions)[0].ebp, first);
      EXPECT_EQ(this->calls_of(L::update_object_coarse_cell)[0].ebp, first);
      const std::vector<u32> order = {L::update_object_coarse_cell.address, L::update_linked_object_slots.address,
                                      L::relocate_object_and_reset_actions.address};
      std::vector<u32> seen;
      // The query about other groups is filtered out, which leaves the calls made by the takeover
      // itself.
      for (u32 a : this->calls())
        if (a != L::find_other_group_object_on_item.address) seen.push_back(a);
      EXPECT_EQ(seen, order);
    } else {
      EXPECT_EQ(this->word(first + F::x), 10000u) << k.name;
      EXPECT_EQ(this->byte(first + F::flags135), parked | 0x18) << k.name;
      EXPECT_EQ(this->byte(first + F::kind), 6) << k.name;
    }
  }
}

// The item's facing in fifths gives the direction.
TYPED_TEST(Parking, FacingFromTheItem) {
  using L = TypeParam;
  const u32 m = this->object(95);
  const u32 item = L::map_item_records + 40 * 2;
  // The division by 5 drops the remainder: 14 gives 2, 4 gives 0 and 39 gives 7.
  for (auto [fifths, direction] : {std::pair<u8, u8>{14, 2}, {4, 0}, {39, 7}}) {
    this->set_byte(m + F::slot_index, 2);
    // Written again for each case, since a takeover leaves 0xFFFF here and a free item would not
    // change the direction.
    this->set_word(item, 10);
    this->set_dword(item + 4, L::map_item_descriptor_table);
    this->set_byte(item + 33, fifths);
    this->run_on(L::take_over_map_item, m);
    EXPECT_EQ(this->byte(m + F::direction), direction) << +fifths;
  }
}

// Taking over a free item: only EAX, ESI and the descriptor index in the
// working point change; the object, the item and the other registers stand.
TYPED_TEST(Parking, TakingOverAFreeItemChangesNothing) {
  using L = TypeParam;
  const u32 m = this->object(96);
  const u32 item = L::map_item_records + 40 * 9;
  this->set_byte(m + F::slot_index, 9);
  this->set_byte(m + F::kind, 6);
  this->set_byte(m + F::direction, 3);
  this->set_word(m + F::x, 1234);
  this->set_word(m + F::y, 567);
  this->set_word(item, 0xFFFF);
  this->set_word(item + 2, 200);
  this->set_dword(item + 4, L::map_item_descriptor_table + 25 * 36);
  this->set_byte(item + 33, 14);
  this->t.poison_registers();
  this->t.c.ebp = m;
  // The snapshot is taken after EBP is set, so it holds the register values the routine starts
  // with.
  const CpuState before = this->t.c;
  this->run_on(L::take_over_map_item, m);
  this->expect_registers_kept(before, kept_registers::eax | kept_registers::esi);
  EXPECT_EQ(this->t.c.esi, item);
  // The index is worked out even for a free item: 900 bytes into the table, divided by 25, is 36.
  EXPECT_EQ(this->get(L::working_point_x), 36);
  EXPECT_TRUE(this->t.calls().empty());
  EXPECT_EQ(this->word(item), 0xFFFFu);
  EXPECT_EQ(this->byte(m + F::kind), 6);
  EXPECT_EQ(this->byte(m + F::direction), 3);
  EXPECT_EQ(this->word(m + F::x), 1234u);
  EXPECT_EQ(this->word(m + F::y), 567u);
}

}  // namespace
}  // namespace kolv
