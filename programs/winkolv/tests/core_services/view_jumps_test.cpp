/*
 * Checks how the view is made to jump: a point becomes a scroll target, a click on the message bar
 * leads to the pending event, and the pointer is centred in the view. The message bar tests share
 * a fixture with a pending event for side 2, its point at 500, 300 and the pointer inside the bar;
 * a test then changes what it is about. Stubbed callees log their calls, while scroll targets are
 * read back from memory.
 */
#include "core_services/view_jumps.h"
#include "release_harness.h"

namespace kolv::testing {
namespace {

template <class L>
class ViewJumps : public ReleaseHarness<L> {};
TYPED_TEST_SUITE(ViewJumps, Releases);

TYPED_TEST(ViewJumps, ScrollTargetShowsThePointInEveryDisplayMode) {
  using L = TypeParam;
  struct Case {
    u8 high;
    u32 lines;
    u16 x, y, target_x, target_y;
  };
  // The target is the point minus an offset, in 16 bits: 96, 48 in the low mode, 256, 188 at 480
  // lines and 256, 148 at 400. So 500, 300 gives 404, 252, and 10 - 96 = -86 wraps to 0xFFAA.
  const Case cases[] = {
      {0, 0, 500, 300, 404, 252},
      {1, 480, 500, 300, 244, 112},
      {1, 400, 500, 300, 244, 152},
      {0, 0, 95, 300, 0xFFFF, 252},  // looks like "no scroll"
      {0, 0, 10, 20, 0xFFAA, 0xFFE4},
  };
  for (const Case& k : cases) {
    this->put(L::high_resolution_flag, k.high);
    this->put(L::screen_height, k.lines);
    this->put(L::camera_x, 70);
    this->put(L::camera_y, 80);
    this->set_word(0x300000, k.x);
    this->set_word(0x300002, k.y);
    this->t.poison_registers();
    this->t.c.ebp = 0x300000;
    const CpuState before = this->t.c;
    this->run(L::start_scroll_to_point);
    EXPECT_EQ(this->get(L::scroll_target_x), k.target_x) << k.x << "," << k.y;
    EXPECT_EQ(this->get(L::scroll_target_y), k.target_y) << k.x << "," << k.y;
    EXPECT_EQ(this->get(L::scroll_start_x), 70);
    EXPECT_EQ(this->get(L::scroll_start_y), 80);
    // Only the low halves of EAX and EBX may change; they end as the start y and the target y.
    EXPECT_EQ(this->t.c.eax, (before.eax & 0xFFFF0000u) | 80);
    EXPECT_EQ(this->t.c.ebx, (before.ebx & 0xFFFF0000u) | k.target_y);
    EXPECT_EQ(this->t.c.ebp, before.ebp);
    EXPECT_EQ(this->t.c.ecx, before.ecx);
    EXPECT_EQ(this->t.c.edx, before.edx);
    EXPECT_EQ(this->t.c.esi, before.esi);
    EXPECT_EQ(this->t.c.edi, before.edi);
  }
  // A target past the top-left corner ends with the view at 0, 0.
  this->put(L::map_pixel_width, 2048);
  this->put(L::map_pixel_height, 2048);
  this->put(L::view_width, 272);
  this->put(L::view_height, 184);
  // Goes on from the last case, whose target is -86, -28 with the start at 70, 80; twenty frames
  // are enough to reach the corner.
  for (int frame = 0; frame < 20; ++frame) this->run(L::continue_view_scroll);
  EXPECT_EQ(this->get(L::camera_x), 0);
  EXPECT_EQ(this->get(L::camera_y), 0);
}

class MessageBarWin : public ReleaseHarness<Win> {
 public:
  static constexpr u32 structure = 0x300000;
  MessageBarWin() {
    stub(Win::select_object, {.body = {}, .kept = kept_registers::none});
    stub(Win::start_scroll_to_position, {.body = {}, .kept = kept_registers::none});
    stub(Win::info_panel_structure_step_windows, {.body = {}, .kept = kept_registers::none});
    stub(Win::set_mouse_position, {.body = {}, .kept = kept_registers::none});
    put(Win::local_player_side, 2);
    // The state is indexed by the side number, so the 2 here must match local_player_side.
    set_byte(Win::side_event_state + 2, 1);
    put(Win::event_jump_timer, 200);
    put(Win::event_target, structure);
    set_word(structure, 500);
    set_word(structure + 2, 300);
    put(Win::pointer_view_x, 100);
    put(Win::pointer_view_y, 10);
  }
  // Carry clear means that the click was taken.
  bool click() {
    run(Win::message_bar_click_windows);
    return !t.c.cf;
  }
  // The count is passed signed and stored as a byte, so a test can also give a negative one.
  void event_group(u32 index, i8 members, u8 first) {
    put(Win::event_group, group(index));
    set_byte(group(index) + GroupRecord::member_count, static_cast<u8>(members));
    set_byte(group(index) + GroupRecord::first_member, first);
  }
};

TEST_F(MessageBarWin, TheBarTakesItsEdgesInBothModes) {
  struct Case {
    u8 high;
    u16 x, y;
    bool taken;
  };
  // The edges belong to the bar: x 64 to 232 and y 8 to 21 in the low mode, x 224 to 392 in the
  // high one.
  const Case cases[] = {{0, 64, 8, true},    {0, 232, 21, true},  {0, 233, 21, false}, {0, 63, 10, false},
                        {0, 100, 22, false}, {0, 100, 7, false},  {1, 392, 21, true},  {1, 393, 10, false},
                        {1, 224, 8, true},   {1, 223, 8, false}};
  for (const Case& k : cases) {
    put(Win::high_resolution_flag, k.high);
    put(Win::pointer_view_x, k.x);
    put(Win::pointer_view_y, k.y);
    // A taken click sets the timer to 0, and with no time left the next click would be declined.
    put(Win::event_jump_timer, 200);
    EXPECT_EQ(click(), k.taken) << int{k.high} << " " << k.x << "," << k.y;
    EXPECT_EQ(word(Win::message_bar_rect), k.high ? 224 : 64);
    EXPECT_EQ(word(Win::message_bar_rect + 2), k.high ? 392 : 232);
    EXPECT_EQ(word(Win::message_bar_rect + 4), 8);
    EXPECT_EQ(word(Win::message_bar_rect + 6), 21);
  }
}

TEST_F(MessageBarWin, DeclinedWithoutAnEventOrWithShift) {
  struct Case {
    const char* what;
    u8 side_state, shift;
    u32 timer;
  };
  // Each row spoils one condition and keeps the other two good.
  for (const Case& k : {Case{"no side event", 0, 0, 200}, Case{"Shift", 1, 1, 200}, Case{"no event", 1, 0, 0}}) {
    set_byte(Win::side_event_state + 2, k.side_state);
    put(Win::shift_held, k.shift);
    put(Win::event_jump_timer, k.timer);
    put(Win::scroll_target_x, 0xFFFF);
    EXPECT_FALSE(click()) << k.what;
    EXPECT_EQ(get(Win::scroll_target_x), 0xFFFF) << k.what;
  }
  EXPECT_TRUE(calls().empty());
}

TEST_F(MessageBarWin, AnEventAtTheStartPositionScrollsThere) {
  // This value stands for the start position instead of the address of a point. The group is then
  // passed over: no member is selected and event_group stays set.
  put(Win::event_target, start_position_target);
  event_group(5, 3, 9);
  put(Win::current_object_id, 4);
  EXPECT_TRUE(click());
  EXPECT_EQ(get(Win::current_object_id), 0);
  EXPECT_EQ(calls(), std::vector<u32>{Win::start_scroll_to_position.address});
  EXPECT_EQ(get(Win::event_jump_timer), 0u);
  EXPECT_EQ(get(Win::event_group), group(5));
}

TEST_F(MessageBarWin, AnEventWithAGroupSelectsItsFirstMember) {
  event_group(5, 3, 9);
  u8 flag_seen = 0;
  // The flag is sampled during the call because it is up only then: 1 inside select_object, 0
  // again after the click.
  stub(Win::select_object, {.body = [&](CpuState& c) { flag_seen = recomp::get(c, Win::select_object_flag); },
                            .kept = kept_registers::none});
  EXPECT_TRUE(click());
  const auto selects = calls_of(Win::select_object);
  ASSERT_EQ(selects.size(), 1u);
  // The record holds 9, and the id passed is one higher.
  EXPECT_EQ(selects[0].eax, 10u);
  EXPECT_EQ(flag_seen, 1);
  EXPECT_EQ(get(Win::select_object_flag), 0);
  EXPECT_EQ(get(Win::scroll_target_x), 404);
  EXPECT_EQ(get(Win::event_jump_timer), 0u);
  EXPECT_EQ(get(Win::event_group), 0u);
  EXPECT_TRUE(calls_of(Win::info_panel_structure_step_windows).empty());
}

TEST_F(MessageBarWin, KeepingTheViewLeavesTheEventPending) {
  event_group(5, 3, 9);
  put(Win::keep_view_flag, 1);
  put(Win::scroll_target_x, 0xFFFF);
  EXPECT_TRUE(click());
  EXPECT_EQ(calls_of(Win::select_object).size(), 1u);
  EXPECT_EQ(get(Win::scroll_target_x), 0xFFFF);
  // Without a scroll the event isn't used up, so its timer and group stay as they were.
  EXPECT_EQ(get(Win::event_jump_timer), 200u);
  EXPECT_EQ(get(Win::event_group), group(5));
}

TEST_F(MessageBarWin, AnEventWithoutMembersOpensThePanel) {
  // Zero and negative counts both mean that there is no member to select; the byte of -2 mustn't
  // pass for 254.
  for (i8 members : {0, -2}) {
    event_group(5, members, 9);
    put(Win::event_jump_timer, 200);
    EXPECT_TRUE(click());
    EXPECT_EQ(get(Win::scroll_target_x), 404);
    EXPECT_EQ(get(Win::event_group), 0u);
  }
  EXPECT_TRUE(calls_of(Win::select_object).empty());
  const auto panel = calls_of(Win::info_panel_structure_step_windows);
  ASSERT_EQ(panel.size(), 2u);
  EXPECT_EQ(panel[0].ebp, structure);
  EXPECT_EQ(calls().back(), Win::set_mouse_position.address);
}

TEST_F(MessageBarWin, CentringThePointerInTheView) {
  struct Case {
    u8 high;
    u32 lines;
    u16 x, y;
  };
  // x depends on the mode alone, y in the high mode also on the lines: (480 - 32) / 2 = 224 and
  // (400 - 32) / 2 = 184.
  for (const Case& k : {Case{0, 0, 128, 92}, Case{1, 480, 256, 224}, Case{1, 400, 256, 184}}) {
    put(Win::high_resolution_flag, k.high);
    put(Win::screen_height, k.lines);
    run(Win::centre_pointer_in_view);
    const auto moves = calls_of(Win::set_mouse_position);
    EXPECT_EQ(recomp::u16(moves.back().eax), k.x);
    EXPECT_EQ(recomp::u16(moves.back().ebx), k.y);
  }
}

}  // namespace
}  // namespace kolv::testing
