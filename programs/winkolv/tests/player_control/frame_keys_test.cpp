// The hidden key sequences and message, the path node sweep, the still right
// press and the marker under the pointer, over both releases.
#include <gtest/gtest.h>

#include "../core_services/release_harness.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// All ones marks a free path node in its link field, and a right press that is not being timed.
constexpr u32 none = 0xFFFFFFFFu;

// Helpers for two separate areas: the upper ones build and type a key sequence, the lower ones set
// up and read the pool of path nodes.
template <class L>
class FrameKeys : public ReleaseHarness<L> {
 protected:
  // Sequence A wants the keys in `keys`, stored with the offsets 100, 200,
  // 300, 400 (one of them with a high byte that the comparison ignores).
  void sequence_a(std::vector<u8> keys) {
    // The offset is chosen by the position modulo 4 and taken off again before the low bytes are
    // compared. Key 20 at position 1 is stored as 20 + 200 + 0x300 = 988; less 200 that is 0x314,
    // whose low byte is 20.
    const u16 offsets[4] = {100, 200, 300, 400};
    for (u32 k = 0; k < 4; ++k) this->set_word(L::key_sequence_a_offsets + 2 * k, offsets[k]);
    for (u32 p = 0; p < keys.size(); ++p)
      this->set_word(L::key_sequence_a_codes + 2 * p, keys[p] + offsets[p & 3] + (p == 1 ? 0x300 : 0));
    // The word after the last key closes the sequence and is stored without an offset.
    this->set_word(L::key_sequence_a_codes + 2 * keys.size(), 8765);
  }
  // Plays one frame: the button state and key code must be in place before the matcher runs, as it
  // reads both.
  void press(u8 key, bool button = true) {
    this->put(L::mouse_buttons, button ? 1 : 0);
    this->put(L::frame_key_code, key);
    this->run(L::match_key_sequence_a);
  }
  u32 position() { return this->get(L::key_sequence_a_position); }
  // Nodes are 8 bytes each, with the link to the next node in the second dword.
  u32 node(u32 i) const { return L::path_nodes + 8 * i; }
  void link(u32 i, u32 next) { this->set_dword(node(i) + 4, next); }
  u32 next(u32 i) { return this->dword(node(i) + 4); }
  // Frees all 4800 nodes and clears the flags of every object, so that no object counts as live
  // until a test makes it so.
  void all_nodes_free() {
    for (u32 i = 0; i < 4800; ++i) link(i, none);
    for (u32 n = 0; n < OBJECT_COUNT; ++n) this->set_byte(L::object_table + n * OBJECT_RECORD_SIZE + ObjectRecord::side_flags, 0);
  }
};
TYPED_TEST_SUITE(FrameKeys, Releases);

TYPED_TEST(FrameKeys, ASequenceCompletesOnlyWhileTheButtonIsHeld) {
  using L = TypeParam;
  this->sequence_a({10, 20, 30});
  this->put(L::pointer_input_disabled, 0);
  this->press(10);
  this->press(255);  // no key: nothing changes
  EXPECT_EQ(this->position(), 1u);
  // The key itself is the right one here; releasing the button alone loses the progress.
  this->press(20, false);  // the button released: progress lost
  EXPECT_EQ(this->position(), 0u);
  this->press(10);
  this->press(99);  // a wrong key restarts without being tried as the first
  EXPECT_EQ(this->position(), 0u);
  this->press(10);
  this->press(20);
  EXPECT_EQ(this->get(L::key_sequence_a_done), 0u);
  this->press(30);
  EXPECT_EQ(this->get(L::key_sequence_a_done), 1u);
  // Completion also returns to the start, so the same keys can be entered again.
  EXPECT_EQ(this->position(), 0u);
  // While pointer input is off the button need not be held.
  this->put(L::key_sequence_a_done, 0);
  this->put(L::pointer_input_disabled, 1);
  for (const u8 k : {10, 20, 30}) this->press(k, false);
  EXPECT_EQ(this->get(L::key_sequence_a_done), 1u);
  // Sequence B is apart: its position didn't move.
  EXPECT_EQ(this->get(L::key_sequence_b_position), 0u);
}

TYPED_TEST(FrameKeys, TheHiddenMessageIsDrawnWhileSequenceAIsDone) {
  using L = TypeParam;
  std::vector<std::pair<u16, u16>> drawn;  // code, x
  this->stub(L::draw_small_font_char, {.body = [this, &drawn](CpuState& c) {
                                         // The character code arrives in CX and the x position in
                                         // AX. The stub returns x + 8 in AX, which the routine
                                         // uses as the place of the next character.
                                         const u16 x = this->t.calls().back().eax & 0xFFFF;
                                         drawn.emplace_back(recomp::cx(c), x);
                                         recomp::set_ax(c, x + 8);
                                       },
                                       .kept = kept_registers::all & ~kept_registers::eax});
  for (u32 k = 0; k < 4; ++k) this->set_word(L::hidden_message_offsets + 2 * k, 1000 * (k + 1));
  const u16 text[] = {'H', 'I', 'D', 'E', 'N'};
  // The four offsets repeat, so the fifth letter uses the first one again: 'N' + 1000.
  for (u32 i = 0; i < 5; ++i) this->set_word(L::hidden_message_words + 2 * i, text[i] + 1000 * (i % 4 + 1));
  // The end word is compared as stored, with no offset added.
  this->set_word(L::hidden_message_words + 10, 2084);
  this->put(L::key_sequence_a_done, 0);
  this->run(L::draw_hidden_message);
  EXPECT_TRUE(drawn.empty());
  this->put(L::key_sequence_a_done, 1);
  this->run(L::draw_hidden_message);
  ASSERT_EQ(drawn.size(), 15u);
  // Letters are 8 pixels apart from x = 32, so the fifth stands at 64.
  for (u32 i = 0; i < 5; ++i) EXPECT_EQ(drawn[i], (std::pair<u16, u16>{text[i], 32 + 8 * i}));
  // The ten plain codes follow after a gap of 32.
  for (u32 i = 0; i < 10; ++i)
    EXPECT_EQ(drawn[5 + i], (std::pair<u16, u16>{this->byte(L::hidden_message_tail + i), 32 + 40 + 32 + 8 * i}));
  EXPECT_EQ(this->get(L::hidden_message_y), 32);
  // Without its end word the message stops after 256 words.
  for (u32 i = 0; i < 300; ++i) this->set_word(L::hidden_message_words + 2 * i, 1000 * (i % 4 + 1) + 'x');
  drawn.clear();
  this->run(L::draw_hidden_message);
  EXPECT_EQ(drawn.size(), 256u + 10u);
}

TYPED_TEST(FrameKeys, TheSweepFreesWhatNothingRefersTo) {
  using L = TypeParam;
  this->all_nodes_free();
  // A sweep over a pool that is already free must leave every node free.
  this->run(L::release_unreferenced_path_nodes);
  for (u32 i = 0; i < 4800; ++i) ASSERT_EQ(this->next(i), none) << i;
  // Object 0 (live) owns 10 -> 11; object 1 (not live) owns 20 -> 21; node
  // 30 is in use but only a group path holds it; 40 points outside the pool.
  const u32 live = L::object_table, dead = L::object_table + OBJECT_RECORD_SIZE;
  // Flag value 4 is enough to make an object live; object 1 keeps 0, so its paths do not count as
  // references.
  this->set_byte(live + ObjectRecord::side_flags, 4);
  this->set_dword(live + ObjectRecord::own_path, this->node(10));
  this->set_dword(dead + ObjectRecord::own_path, this->node(20));
  this->set_dword(dead + ObjectRecord::group_path, this->node(30));
  this->link(10, this->node(11));
  // A link of 0 ends a chain while the node stays in use, unlike all ones, which means free.
  this->link(11, 0);
  this->link(20, this->node(21));
  this->link(21, 0);
  this->link(30, 0);
  this->link(40, 0x10);
  this->set_byte(live + OBJECT_RECORD_SIZE * 2 + ObjectRecord::side_flags, 4);
  // A live object whose path lies outside the pool must not cause a write to some unrelated node.
  this->set_dword(live + OBJECT_RECORD_SIZE * 2 + ObjectRecord::own_path, 0x20);  // outside: ignored
  this->run(L::release_unreferenced_path_nodes);
  EXPECT_EQ(this->next(10), this->node(11));
  EXPECT_EQ(this->next(11), 0u);
  EXPECT_EQ(this->next(20), none);
  EXPECT_EQ(this->next(21), 0u);  // still its freed predecessor's successor
  EXPECT_EQ(this->next(30), none);
  EXPECT_EQ(this->next(40), none);
  // Node 20 no longer links to 21, so the second sweep finds 21 without a reference. An abandoned
  // chain of two thus takes two sweeps, while the owned chain 10 -> 11 stays whole.
  this->run(L::release_unreferenced_path_nodes);
  EXPECT_EQ(this->next(21), none);
  EXPECT_EQ(this->next(11), 0u);
}

TYPED_TEST(FrameKeys, SettingAnOwnPathKeepsEveryRegister) {
  using L = TypeParam;
  this->t.poison_registers();
  // Set after the poisoning, which would overwrite them: EBP is the object and EAX the path to
  // store.
  this->t.c.ebp = L::object_table + 5 * OBJECT_RECORD_SIZE;
  this->t.c.eax = none;
  const CpuState before = this->t.c;
  this->run(L::set_object_own_path);
  this->expect_registers_kept(before);
  EXPECT_EQ(this->dword(this->t.c.ebp + ObjectRecord::own_path), none);
}

TYPED_TEST(FrameKeys, ALongStillRightPressDeselects) {
  using L = TypeParam;
  this->stub(L::deselect_and_report);
  if constexpr (!L::is_dos) this->put(L::pointer_mode_flags, 0);
  struct Case {
    const char* what;
    u32 ticks;
    i16 dx, dy;
    u16 object;
    bool deselects;
  };
  // A press counts as still when the camera's moves on both axes add up to little enough: 3 + 1 =
  // 4 passes, 2 + 3 = 5 does not. It must also have lasted at least 15 ticks and have an object
  // selected.
  const Case cases[] = {
      {"14 ticks", 14, 0, 0, 3, false},
      {"15 ticks, still", 15, 0, 0, 3, true},
      {"moved 3 right and 1 down", 20, 3, 1, 3, true},
      {"moved 5 in all", 20, -2, 3, 3, false},
      {"nothing selected", 20, 0, 0, 0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    this->t.forget_calls();
    // Each case starts with no press being timed, so the first run records the tick and the camera
    // position.
    this->put(L::right_press_start_tick, none);
    this->put(L::camera_x, 500);
    this->put(L::camera_y, 600);
    this->put(L::current_object_id, k.object);
    this->put(L::current_tick, 1000);
    this->put(L::mouse_buttons, 2);
    this->run(L::deselect_after_still_right_press);
    this->put(L::current_tick, 1005);
    this->put(L::camera_x, 700);  // a press being timed keeps its start
    this->run(L::deselect_after_still_right_press);
    EXPECT_EQ(this->get(L::right_press_start_tick), 1000u);
    EXPECT_EQ(this->get(L::right_press_start_camera_x), 500);
    // Offsets are from the recorded start of 500 and 600, not from the 700 seen in between.
    this->put(L::camera_x, 500 + k.dx);
    this->put(L::camera_y, 600 + k.dy);
    this->put(L::current_tick, 1000 + k.ticks);
    this->put(L::mouse_buttons, 0);
    this->run(L::deselect_after_still_right_press);
    // The release ends the timing whether or not it deselected, so the next press starts afresh.
    EXPECT_EQ(this->get(L::right_press_start_tick), none);
    EXPECT_EQ(this->calls_of(L::deselect_and_report).size(), k.deselects ? 1u : 0u);
  }
  if constexpr (!L::is_dos) {
    // With a panel open the Windows release neither times nor finishes a press.
    this->put(L::pointer_mode_flags, 4);
    // The buttons are up at this point, so without the open panel this run would finish the press
    // and reset the start tick.
    this->put(L::right_press_start_tick, 1000);
    this->run(L::deselect_after_still_right_press);
    EXPECT_EQ(this->get(L::right_press_start_tick), 1000u);
  }
}

TYPED_TEST(FrameKeys, TheMarkerSearchRunsAtThePointersMapPoint) {
  using L = TypeParam;
  this->stub(L::find_region_marker_near_point, {.body = [this](CpuState& c) {
                                                  // The flag is 1 only during the search; the last
                                                  // check of the test sees it back at 0.
                                                  EXPECT_EQ(this->get(L::item_box_from_byte20), 1);
                                                  // The expected point is the camera plus the pointer:
                                                  // 100 + 30 = 130 and 200 + 50 = 250. Carry reports a
                                                  // find and is the one result that passes through to
                                                  // the caller.
                                                  c.cf = recomp::ax(c) == 130 && recomp::bx(c) == 250;
                                                  // The changed EAX must not reach the caller, since
                                                  // the routine is expected to restore every register.
                                                  c.eax = 0x77;
                                                }});
  this->put(L::camera_x, 100);
  this->put(L::camera_y, 200);
  this->put(L::handled_pointer_x, 30);
  this->put(L::handled_pointer_y, 50);
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::find_region_marker_under_pointer);
  this->expect_registers_kept(before);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->get(L::item_box_from_byte20), 0);
}

}  // namespace
}  // namespace kolv
