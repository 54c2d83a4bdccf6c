// A group follower taking its group's action, and cancelling an action.
#include "movement_fixture.h"

namespace kolv {
namespace {

using namespace recomp::testing::kept_registers;
using testing::Movement;

// The object follows group 5, whose action has code 2 and the words 0x1110, 0x2220 and 0x3330. The
// group is found through the current group pointer, so the tests change the group's code, the link
// and the object's flags around it.
template <class L>
class ActionStart : public Movement<L> {
 public:
  ActionStart() {
    // The mode routine hands back a code of its own, to show that its AL is stored.
    this->stub(L::choose_action_for_mode,
               {.body = [](CpuState& c) { recomp::set_al(c, recomp::al(c) + 0x40); }, .kept = all});
    put(this->t.c, L::current_group_record, group());
    this->set_byte(group() + GroupMove::action_code, 2);
    for (u32 w = 0; w < 3; ++w) this->set_word(group() + GroupMove::action_target + 2 * w, 0x1110 * (w + 1));
    this->set_field(ObjectRecord::group_link, 255);
  }
  static constexpr u32 group() { return ReleaseHarness<L>::group(5); }
};
TYPED_TEST_SUITE(ActionStart, Releases);

TYPED_TEST(ActionStart, FollowersTakeTheGroupsAction) {
  using L = TypeParam;
  struct Case {
    // Only link 255 counts as a follower; 254 is already refused. Bit 7 of flags103 holds an
    // object back, while 0x7F, all the other bits, doesn't, and an own code of 12 overrides the
    // hold.
    u8 group_code, link, own_code, flags103;
    bool taken;
  };
  const Case cases[] = {
      {2, 255, 0, 0x00, true},   {0, 255, 0, 0x00, false},  // a group without an action gives nothing
      {2, 3, 0, 0x00, false},    {2, 254, 0, 0x00, false},  // not a follower
      {2, 255, 0, 0x80, false},  {2, 255, 12, 0x80, true},  // held back, unless the own code is 12
      {2, 255, 12, 0x7F, true},  {1, 255, 0xFB, 0x00, true},
  };
  for (const Case& k : cases) {
    ActionStart<L> h;
    h.set_byte(h.group() + GroupMove::action_code, k.group_code);
    h.set_field(ObjectRecord::group_link, k.link);
    h.set_field(ObjectRecord::action_sequence, k.own_code);
    h.set_field(ObjectRecord::flags103, k.flags103);
    h.set_field(ObjectRecord::group_index, 77);  // not looked at
    const u32 o = h.object();
    h.set_word(o + MoveField::saved_point, 0x1110);  // equal words are copied all the same
    h.t.poison_registers();
    h.t.c.ebp = o;
    const CpuState before = h.t.c;
    h.run(L::start_new_action);
    // EAX and EBX are left out of the comparison, and EBX is then required to hold the group
    // record.
    h.expect_registers_kept(before, eax | ebx);
    EXPECT_EQ(h.t.c.ebx, h.group());
    // The count covers every recorded call, so a refused case must return without having called
    // the mode routine.
    EXPECT_EQ(h.calls().size(), k.taken ? 1u : 0u);
    // Group code 2 comes back from the stub as 0x42. A refused object keeps its own code, 12 or
    // 0xFB included.
    EXPECT_EQ(h.field(ObjectRecord::action_sequence), k.taken ? k.group_code + 0x40 : k.own_code);
    // A refused object still has the 0x1110 written above as its first word and 0 in the other
    // two, so a partial copy would be noticed.
    for (u32 w = 0; w < 3; ++w)
      EXPECT_EQ(h.word(o + MoveField::saved_point + 2 * w), k.taken ? 0x1110 * (w + 1) : (w == 0 ? 0x1110 : 0));
    if (k.taken) {
      EXPECT_EQ(h.calls_of(L::choose_action_for_mode)[0].eax & 0xFF, k.group_code);
    }
  }
}

// The cancel handler is run through the action step and not called directly, because it expects
// the state code that the step saves on the stack. The fixture therefore also has to satisfy the
// step's own tests before a handler is reached.
template <class L>
class ActionCancel : public Movement<L> {
 public:
  ActionCancel() {
    // Carry set means that no member is flagged, so the members agree and the step goes on to the
    // handler.
    this->stub(L::group_has_flagged_member, {.body = [](CpuState& c) { c.cf = true; }});
    this->stub(L::for_each_group_member_object);
    this->stub(L::set_group_standard_sprite);
    this->stub(L::reset_object_state, keeping(ebp));
    this->stub_carry(L::face_clear_side_and_convert, false);
    put(this->t.c, L::current_group_record, group());
    this->set_byte(group() + GroupMove::action_code, 5);
    // Bit 5 must be cleared and bit 0 kept, giving 0x01. Bit 2 is left clear, since the step would
    // otherwise stop before the handler.
    this->set_field(ObjectRecord::flags152, 0x21);
    this->set_field(ObjectRecord::flags177, 0x05);
    // 0xEE is a marker in the byte that receives a map item's index, to show when it isn't
    // written.
    this->set_field(153, 0xEE);
  }
  static constexpr u32 group() { return ReleaseHarness<L>::group(9); }
  // The upper bytes are nonzero so that a handler that replaces more than BL is noticed.
  static constexpr u32 saved_state = 0x77000031;
  // Runs the handler as the action step enters it, for action code 9.
  void run_handler() {
    // The table has four bytes per code, so the handler for code 9 goes at byte 36.
    this->set_dword(L::action_handler_table + 4 * 9, L::cancel_object_action.address);
    this->set_field(ObjectRecord::action_sequence, 9);
    this->t.c.ebx = saved_state;
    this->run(L::run_action_step);
  }
  void expect_both_actions_ended() {
    EXPECT_EQ(this->field(ObjectRecord::action_sequence), 0);
    EXPECT_EQ(this->byte(group() + GroupMove::action_code), 0);
    EXPECT_EQ(this->field(ObjectRecord::flags152), 0x01);
    EXPECT_EQ(this->field(ObjectRecord::flags177), 0x04);
    EXPECT_EQ(this->calls_of(L::set_group_standard_sprite).size(), 1u);
  }
};
TYPED_TEST_SUITE(ActionCancel, Releases);

TYPED_TEST(ActionCancel, OutsideMapItemModeTheObjectStepsAside) {
  using L = TypeParam;
  for (const bool blocked : {false, true}) {
    ActionCancel<L> h;
    h.set_field(ObjectRecord::mode, 1);
    h.stub_carry(L::face_clear_side_and_convert, blocked);
    h.run_handler();
    h.expect_both_actions_ended();
    EXPECT_EQ(h.t.c.cf, blocked);
    // When the object can step aside, only BL changes, to 64: 0x77000031 becomes 0x77000040. When
    // it is blocked, the saved state comes back whole and carry is set.
    EXPECT_EQ(h.t.c.ebx, blocked ? h.saved_state : (h.saved_state & ~0xFFu) | 64);
    EXPECT_EQ(h.calls_of(L::face_clear_side_and_convert).size(), 1u);
    EXPECT_TRUE(h.calls_of(L::restore_object_kind_and_mode).empty());
    EXPECT_EQ(h.field(153), 0xEE);
  }
}

TYPED_TEST(ActionCancel, InMapItemModeTheMapItemIsNoted) {
  using L = TypeParam;
  // -1: no map item comes back from applying the queued record.
  for (const int item : {0, 199, 57, -1}) {
    ActionCancel<L> h;
    h.set_field(ObjectRecord::mode, 2);
    // A stale pointer is planted here. The handler must zero it before the restore, or with item
    // -1 it would be taken for a new map item.
    put(h.t.c, L::last_remains_map_item, 0x12345678u);
    // Starting from 1 makes the 0 expected below proof that the stub ran and saw the pointer
    // cleared.
    u32 at_restore = 1;
    h.stub(L::restore_object_kind_and_mode, {.body = [&at_restore, item](CpuState& c) {
                                               at_restore = get(c, L::last_remains_map_item);
                                               // Records are 40 bytes apart, so item 57 is at
                                               // offset 2280 and the handler has to turn that back
                                               // into 57. Item 199 still fits in the byte at 153.
                                               if (item >= 0) put(c, L::last_remains_map_item, L::map_item_records + 40 * item);
                                             }});
    h.run_handler();
    h.expect_both_actions_ended();
    EXPECT_EQ(at_restore, 0u);
    EXPECT_EQ(h.calls_of(L::reset_object_state).size(), 1u);
    EXPECT_TRUE(h.calls_of(L::face_clear_side_and_convert).empty());
    if (item >= 0) {
      EXPECT_EQ(h.field(153), item);
      // Noting a map item puts 1 in BL, giving 0x77000001; without an item the saved state returns
      // unchanged.
      EXPECT_EQ(h.t.c.ebx, (h.saved_state & ~0xFFu) | 1);
    } else {
      EXPECT_EQ(h.field(153), 0xEE);
      EXPECT_EQ(h.t.c.ebx, h.saved_state);
    }
  }
}

}  // namespace
}  // namespace kolv
