/*
 * Measures how long three frame-driven state handlers run and what they leave behind. Each case
 * loads an object's frame, countdown and the byte at slot_index, then calls the handler until the
 * state byte moves off 66, so the call count and the final state together pin the pace. A second
 * test makes the single call that brings frame 3 and looks at the map item and the object's kind.
 */
#include <gtest/gtest.h>

#include "sequence_fixture.h"

namespace kolv {
namespace {

using testing::Sequences;

constexpr u32 step_counter = 60;

template <class L>
class FrameCounts : public Sequences<L> {
 public:
  FrameCounts() { this->stand_in_for_state_services(); }
  const u32 o = this->object(33);
  void set(u8 frame, u8 countdown, u8 byte54) {
    this->set_byte(o + F::frame_counter, frame);
    this->set_byte(o + step_counter, countdown);
    this->set_byte(o + F::slot_index, byte54);
    this->set_byte(o + F::state, 66);
  }
  // Runs `r` until the state changes or `limit` calls; answers the calls.
  int calls_until_state_changes(recomp::Routine r, int limit) {
    // Counting from 1 includes the call that changes the state; -1 matches no expected count.
    for (int n = 1; n <= limit; ++n) {
      this->run_on(r, o);
      if (this->byte(o + F::state) != 66) return n;
    }
    return -1;
  }
  u32 item(u32 index) { return L::map_item_records + 40 * index; }
};
TYPED_TEST_SUITE(FrameCounts, Releases);

// The pace of each handler and its end, from the entry values.
TYPED_TEST(FrameCounts, CallsUntilTheStateEnds) {
  using L = TypeParam;
  struct Case {
    recomp::Routine r;
    u8 frame, countdown, byte54;
    int calls;
    u8 end_state;
  };
  // A countdown of 1 runs out on the first call, 0 only after 256. In the last row call 1 wraps
  // frame 3 to 0 and takes the count from 0 to 255, which leaves 255 loops of 4 frames at 2 calls
  // each, 2041 calls in all.
  const Case cases[] = {
      {L::run_state_take_map_item, 0, 1, 199, 1 + 3 * 3, 1},  // frames 1, 2, 3, then 4 ends
      {L::run_state_take_map_item, 0, 0, 199, 256 + 3 * 3, 1},
      {L::run_state_take_map_item, 127, 1, 199, 1 + 3 * (128 + 4), 1},  // 128 counts as negative
      {L::run_state_4_frames_then_state_17, 3, 1, 0, 1, 17},
      {L::run_state_4_frames_then_state_17, 0, 4, 0, 16, 17},
      {L::run_state_cycle_frames_then_reset, 0, 1, 5, 1 + 2 * (5 * 4 - 1), 1},
      {L::run_state_cycle_frames_then_reset, 2, 1, 1, 3, 1},  // frame 3, then 0 and the count
      {L::run_state_cycle_frames_then_reset, 3, 1, 0, 1 + 2 * (255 * 4), 1},  // 0 counts as 256 loops
  };
  for (const Case& k : cases) {
    this->set(k.frame, k.countdown, k.byte54);
    this->set_word(this->item(199), 0xFFFF);
    EXPECT_EQ(this->calls_until_state_changes(k.r, 5000), k.calls) << std::hex << k.r.address << " " << +k.frame;
    EXPECT_EQ(this->byte(this->o + F::state), k.end_state);
    if (k.end_state == 17) {
      EXPECT_EQ(this->byte(this->o + F::frame_counter), 0);
      EXPECT_EQ(this->byte(this->o + step_counter), 2);
      EXPECT_EQ(this->byte(this->o + F::slot_index), 5);
    }
  }
}

// At frame 3 the item is taken and its descriptor's index becomes the kind.
TYPED_TEST(FrameCounts, TakesTheMapItemAtFrame3) {
  using L = TypeParam;
  struct Case {
    u16 item_word;
    u32 descriptor;
    u8 kind;
  };
  // The kind is worked back from the descriptor pointer: offset 900 over the 25-byte size gives
  // 36. Item word 0xFFFF leaves kind 9, while 0 and 0x8000 still convert.
  for (const Case& k : {Case{100, 36, 36}, Case{0, 0, 0}, Case{0xFFFF, 36, 9}, Case{0x8000, 255, 255}}) {
    this->set(2, 1, 7);
    this->set_byte(this->o + F::kind, 9);
    this->set_word(this->item(7), k.item_word);
    this->set_dword(this->item(7) + 4, L::map_item_descriptor_table + 25 * k.descriptor);
    this->run_on(L::run_state_take_map_item, this->o);
    EXPECT_EQ(this->byte(this->o + F::frame_counter), 3);
    EXPECT_EQ(this->byte(this->o + F::kind), k.kind) << k.item_word;
    EXPECT_EQ(this->word(this->item(7)), 0xFFFFu);
    EXPECT_EQ(this->byte(this->o + F::state), 66);
    EXPECT_EQ(this->byte(this->o + step_counter), 3);
  }
}

}  // namespace
}  // namespace kolv
