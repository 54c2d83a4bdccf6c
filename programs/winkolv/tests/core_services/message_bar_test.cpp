/*
 * Checks how a DOS frame handles a click on the message bar while an event is waiting. The
 * constructor arms an event aimed at a structure, and `taken` runs one frame and looks at whether
 * a drag box started. Depending on the event's group and target, the frame selects a member,
 * follows the structure or only scrolls.
 */
#include "map_input_support.h"

namespace kolv::testing {
namespace {

class MessageBarDos : public MapInput<Dos> {
 public:
  u32 event_structure = 0;
  MessageBarDos() {
    set_byte(Dos::side_event_state + 1, 1);
    put(Dos::event_jump_timer, 200);
    event_structure = structure(0, 1, 3, 500, 300);
    put(Dos::event_target, event_structure);
    at_bar(100, 10);
  }
  void at_bar(u16 x, u16 y) {
    put(Dos::mouse_x, x);
    put(Dos::mouse_y, y);
  }
  void event_group(i8 members, u8 first) {
    put(Dos::event_group, group(12));
    set_byte(group(12) + GroupRecord::member_count, static_cast<u8>(members));
    set_byte(group(12) + GroupRecord::first_member, first);
  }
  // Whether the frame took the click as a bar click (else it starts a box).
  bool taken() {
    // A bar click zeroes the timer and may set the followed structure, so all three fields are set
    // again and `taken` can be called repeatedly.
    put(Dos::drag_active, 0);
    put(Dos::followed_structure, 0);
    put(Dos::event_jump_timer, 200);
    frame();
    return get(Dos::drag_active) == 0;
  }
};

TEST_F(MessageBarDos, TheBarAndItsFarEdges) {
  struct Case {
    u8 high;
    u16 x, y;
    bool taken;
  };
  // The far edges belong to the bar: at low resolution x = 232 and y = 21 count, while 233 and 22
  // do not.
  const Case cases[] = {{0, 232, 21, true}, {0, 233, 21, false}, {0, 64, 8, true}, {0, 100, 22, false},
                        {1, 392, 21, true}, {1, 393, 10, false}, {1, 223, 10, false}};
  for (const Case& k : cases) {
    put(Dos::high_resolution_flag, k.high);
    at_bar(k.x, k.y);
    EXPECT_EQ(taken(), k.taken) << int{k.high} << " " << k.x << "," << k.y;
  }
}

TEST_F(MessageBarDos, NotABarClickWithShiftOrWithoutAnEvent) {
  put(Dos::keyboard_block_offset, 0x20);
  set_byte(Dos::keyboard_right_shift + 0x20, 1);
  EXPECT_FALSE(taken());
  set_byte(Dos::keyboard_right_shift + 0x20, 0);
  set_byte(Dos::side_event_state + 1, 0);
  EXPECT_FALSE(taken());
  set_byte(Dos::side_event_state + 1, 1);
  // `taken` would set the timer back to 200, so the frame is run by hand here.
  put(Dos::event_jump_timer, 0);
  put(Dos::drag_active, 0);
  frame();
  EXPECT_EQ(get(Dos::drag_active), 1);
}

TEST_F(MessageBarDos, AnEventWithAGroupSelectsItsFirstMemberWithoutThePanel) {
  event_group(2, 40);
  put(Dos::current_object_id, 5);
  EXPECT_TRUE(taken());
  EXPECT_EQ(get(Dos::current_object_id), 0);  // deselected first
  const auto selects = calls_of(Dos::select_object);
  ASSERT_EQ(selects.size(), 1u);
  // The group stores 40 and the selection gets 40 + 1.
  EXPECT_EQ(selects[0].eax, 41u);
  EXPECT_EQ(get(Dos::scroll_target_x), 404);
  EXPECT_EQ(get(Dos::event_jump_timer), 0u);
  EXPECT_EQ(get(Dos::event_group), 0u);
  EXPECT_EQ(get(Dos::followed_structure), 0u);
}

TEST_F(MessageBarDos, AnEventWithoutMembersScrollsAndOpensThePanel) {
  // The count is read as signed, so -1 (byte 255) means no members just as 0 does.
  for (i8 members : {0, -1}) {
    event_group(members, 40);
    EXPECT_TRUE(taken());
    EXPECT_EQ(get(Dos::followed_structure), event_structure);
    // Opening the panel shifts the target by a further 64 and 32: 404 becomes 340 and 252 becomes
    // 220.
    EXPECT_EQ(get(Dos::scroll_target_x), 404 - 64);
    EXPECT_EQ(get(Dos::scroll_target_y), 252 - 32);
    EXPECT_EQ(get(Dos::event_group), 0u);
  }
  EXPECT_TRUE(calls_of(Dos::select_object).empty());
  EXPECT_EQ(calls_of(Dos::log_structure_selection).size(), 2u);
  EXPECT_EQ(calls_of(Dos::select_info_panel_subject).back().ebp, event_structure);
  // A structure the panel doesn't follow only scrolls.
  set_byte(event_structure + StructureRecord::waiting, 255);
  EXPECT_TRUE(taken());
  EXPECT_EQ(get(Dos::followed_structure), 0u);
  EXPECT_EQ(get(Dos::scroll_target_x), 404);
}

TEST_F(MessageBarDos, TheStartPositionLeavesTheEventGroup) {
  // With this target the group is neither used nor cleared, although it has two members.
  put(Dos::event_target, 1234);
  event_group(2, 40);
  EXPECT_TRUE(taken());
  EXPECT_EQ(calls_of(Dos::start_scroll_to_position).size(), 1u);
  EXPECT_EQ(get(Dos::event_jump_timer), 0u);
  EXPECT_EQ(get(Dos::event_group), group(12));
  EXPECT_TRUE(calls_of(Dos::select_object).empty());
}

}  // namespace
}  // namespace kolv::testing
