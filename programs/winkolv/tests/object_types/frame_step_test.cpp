// The information panel's frame step, over both releases.
#include <gtest/gtest.h>

#include <vector>

#include "object_types_fixture.h"

namespace kolv {
namespace {

// Runs the information panel's frame routine with its drawing, limit and closing routines stubbed,
// and judges it by the calls it makes and the variables it leaves. SetUp gives a panel that is on
// the screen and whose region belongs to the local player, so a test changes just the condition it
// is about. open_on places a structure and makes it the panel's subject, and frame runs one frame
// with a fresh call record. A subject of 0 afterwards means that the panel has closed. The
// position check and the placement routine are also run on their own.
template <class L>
class FrameStep : public ObjectTypesHarness<L> {
 protected:
  static constexpr u8 side = 1;

  void SetUp() override {
    for (const recomp::Routine r : drawing()) this->stub(r);
    this->stub(L::log_event_code126);
    // Both checks answer through the carry flag. The stubs read the fixture's members at the time
    // of the call, so a test can change the answer between frames.
    this->stub(L::check_side_unit_limit, {.body = [this](CpuState& c) { c.cf = limit_reached; }});
    this->stub(L::check_region_capacity, {.body = [this](CpuState& c) { c.cf = region_full; }});
    this->stub(L::draw_panel_blocked_mark);
    this->stub(L::draw_panel_limit_icon);
    // The stub must clear the subject itself, because the off-screen test takes a subject of 0 as
    // the sign that the panel has closed.
    this->stub(L::finish_info_panel, {.body = [](CpuState& c) {
                                         recomp::put(c, L::panel_subject, 0);
                                         c.cf = true;
                                       }});
    if constexpr (!L::is_dos) this->stub(L::select_next_own_structure);
    this->put(L::local_player_side, side);
    // The region's owner has to match the local side, or the frame would close the panel before
    // drawing it.
    this->set_region_owner(0, side);
    this->set_dword(L::view_width.address, 272);
    this->set_dword(L::view_height.address, 184);
    this->put(L::panel_screen_x, 50);
    this->put(L::panel_screen_y, 40);
  }
  // The placement routine is in this list too, so a screen position written by a test survives the
  // frame.
  static std::vector<recomp::Routine> drawing() {
    return {L::call_player_type_handler, L::draw_panel_frame,        L::draw_panel_title,
            L::draw_panel_production_icon, L::draw_panel_production_time, L::draw_panel_level_gauge,
            L::draw_panel_type_section,  L::draw_panel_buttons,      L::draw_panel_progress_bar,
            L::draw_panel_type_name,     L::draw_panel_value_pips,   L::fill_small_table_with_16,
            L::compute_panel_screen_position};
  }
  // Uses structure slot 4 in every call. Countdowns, delays and highlights keep their old values,
  // so a test that needs others must set them.
  u32 open_on(u8 structure_type, u8 producing = no_type) {
    const u32 s = this->place_structure(4, structure_type, 0, producing);
    this->set_dword(s + StructureRecord::value, 3000);
    this->put(L::panel_subject, s);
    return s;
  }
  // Dropping the earlier calls first lets calls() be compared with exactly what this frame did.
  void frame() {
    this->t.forget_calls();
    this->run(L::update_info_panel);
  }
  static std::vector<u32> addresses(std::initializer_list<recomp::Routine> list) {
    std::vector<u32> out;
    for (const recomp::Routine r : list) out.push_back(r.address);
    return out;
  }
  bool limit_reached = false, region_full = false;
};
TYPED_TEST_SUITE(FrameStep, Releases);

// The order matters because later elements are drawn over earlier ones. The limit check appears
// twice: once with the capacity check for the blocked mark, and again at the end for the limit
// icon, which is not drawn here because limit_reached is false.
TYPED_TEST(FrameStep, DrawsEveryElementInOrder) {
  using L = TypeParam;
  const u32 s = this->open_on(2);
  this->put(L::panel_type_class, 5);
  this->region_full = true;
  this->frame();
  EXPECT_EQ(this->calls(),
            this->addresses({L::compute_panel_screen_position, L::call_player_type_handler, L::draw_panel_frame,
                             L::draw_panel_title, L::draw_panel_production_icon, L::draw_panel_production_time,
                             L::draw_panel_level_gauge, L::draw_panel_type_section, L::call_player_type_handler,
                             L::draw_panel_buttons, L::draw_panel_progress_bar, L::draw_panel_type_name,
                             L::draw_panel_value_pips, L::fill_small_table_with_16, L::check_side_unit_limit,
                             L::check_region_capacity, L::draw_panel_blocked_mark, L::check_side_unit_limit}));
  EXPECT_EQ(this->calls_of(L::draw_panel_frame)[0].ebp, s);
  // The type class travels in the low byte of eax; the rest of the register is masked off because
  // it carries no promise.
  EXPECT_EQ(this->calls_of(L::check_side_unit_limit)[0].eax & 0xFF, 5u);
  EXPECT_EQ(this->get(L::panel_structure_type_copy), 2);
  EXPECT_EQ(this->get(L::panel_value_copy), 3000u);
}

TYPED_TEST(FrameStep, WarningMarksByLimitAndCapacity) {
  using L = TypeParam;
  struct Case {
    u8 producing, type_class;
    bool limit, full;
    size_t blocked, limit_icons;
  };
  // The blocked mark needs a structure that produces nothing (255), so type 7 in production
  // suppresses it even with both conditions true. The limit icon still appears then, as it follows
  // the limit alone in these cases. Class 3 shows no mark in a full region.
  const Case cases[] = {
      {255, 5, true, true, 1, 1},  {255, 3, false, true, 0, 0}, {255, 6, false, false, 0, 0},
      {7, 5, true, true, 0, 1},    {7, 5, false, true, 0, 0},
  };
  for (const Case& k : cases) {
    this->open_on(4, k.producing);
    this->put(L::panel_type_class, k.type_class);
    this->limit_reached = k.limit;
    this->region_full = k.full;
    this->frame();
    EXPECT_EQ(this->calls_of(L::draw_panel_blocked_mark).size(), k.blocked) << int(k.producing) << " " << int(k.type_class);
    EXPECT_EQ(this->calls_of(L::draw_panel_limit_icon).size(), k.limit_icons);
  }
}

TYPED_TEST(FrameStep, OnlyStructureTypesOneTwoAndFourAreDrawn) {
  using L = TypeParam;
  for (const u8 structure_type : {3, 5}) {
    this->open_on(structure_type);
    this->frame();
    EXPECT_TRUE(this->calls().empty()) << int(structure_type);
    // The type is copied even though nothing is drawn, so the copy does not depend on the drawing.
    EXPECT_EQ(this->get(L::panel_structure_type_copy), structure_type);
  }
}

// Each frame takes 1 from a lit highlight: 3 becomes 2 and 1 becomes 0, while 0 must stay 0 and
// not wrap to 255.
TYPED_TEST(FrameStep, HighlightsRunDownToZero) {
  using L = TypeParam;
  this->open_on(1);
  this->put(L::up_arrow_highlight, 3);
  this->put(L::down_arrow_highlight, 0);
  this->put(L::main_button_highlight, 1);
  this->put(L::second_button_highlight, 0x90);  // negative: back to 0
  this->frame();
  EXPECT_EQ(this->get(L::up_arrow_highlight), 2);
  EXPECT_EQ(this->get(L::down_arrow_highlight), 0);
  EXPECT_EQ(this->get(L::main_button_highlight), 0);
  EXPECT_EQ(this->get(L::second_button_highlight), 0);
  // Not while the panel is closed.
  this->put(L::panel_subject, 0);
  this->frame();
  EXPECT_EQ(this->get(L::up_arrow_highlight), 2);
}

TYPED_TEST(FrameStep, CloseCountdownAndOpenDelay) {
  using L = TypeParam;
  this->open_on(2);
  this->put(L::panel_open_delay, 2);
  this->frame();
  EXPECT_EQ(this->get(L::panel_open_delay), 1);
  // While the delay runs, the frame calls nothing at all, not even the placement routine.
  EXPECT_TRUE(this->calls().empty());
  // The delay still holds 1 here and is cleared so that the following frames test the countdown
  // alone.
  this->put(L::panel_open_delay, 0);
  this->put(L::panel_close_countdown, 2);
  this->frame();
  EXPECT_EQ(this->get(L::panel_close_countdown), 1u);
  EXPECT_FALSE(this->calls().empty()) << "still drawn";
  // With this flag set, the Windows release goes on to the next structure when the countdown
  // closes the panel. The countdown goes from 2 to 1 with the panel drawn, then from 1 to 0 with
  // the panel closed.
  if constexpr (!L::is_dos) this->put(L::structure_cycling_flag, 1);
  this->frame();
  EXPECT_EQ(this->get(L::panel_subject), 0u);
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->calls(), this->addresses({L::log_event_code126}));
  } else {
    EXPECT_EQ(this->calls(), this->addresses({L::log_event_code126, L::select_next_own_structure}));
  }
}

TYPED_TEST(FrameStep, ClosesWhenTheRegionChangesHands) {
  using L = TypeParam;
  struct Case {
    u8 owner, any_side;
    bool stays;
  };
  // The Windows release's any-side flag takes owners up to 3, as a signed byte.
  const Case cases[] = {{1, 0, true}, {2, 0, false}, {2, 1, !L::is_dos}, {4, 1, false}, {255, 1, !L::is_dos}};
  for (const Case& k : cases) {
    this->open_on(2);
    this->set_region_owner(0, k.owner);
    if constexpr (!L::is_dos) {
      this->put(L::panel_any_side_flag, k.any_side);
      // The flag is set so that its clearing can be seen: losing the region must not lead on to
      // another structure, unlike the end of the countdown.
      this->put(L::structure_cycling_flag, 1);
    }
    this->frame();
    EXPECT_EQ(this->get(L::panel_subject) != 0, k.stays) << int(k.owner) << " " << int(k.any_side);
    if (!k.stays) {
      EXPECT_EQ(this->calls(), this->addresses({L::log_event_code126}));
      if constexpr (!L::is_dos) {
        EXPECT_EQ(this->get(L::structure_cycling_flag), 0);
      }
    }
  }
}

TYPED_TEST(FrameStep, SixteenFramesOffTheScreenAreSurvived) {
  using L = TypeParam;
  this->open_on(2);
  // -112 is the first position wholly past the left edge. Placement is stubbed, so the panel stays
  // there and the count grows by 1 a frame.
  this->put(L::panel_screen_x, static_cast<u32>(-112));
  for (int i = 1; i <= 16; ++i) {
    this->frame();
    EXPECT_NE(this->get(L::panel_subject), 0u) << i;
    EXPECT_EQ(this->get(L::panel_off_screen_count), i);
  }
  this->frame();
  EXPECT_EQ(this->get(L::panel_subject), 0u);
  // Frame 17 closes the panel before any placement or drawing call, so the finishing routine is
  // the sole entry.
  EXPECT_EQ(this->calls(), this->addresses({L::finish_info_panel}));
}

TYPED_TEST(FrameStep, OnScreenBounds) {
  using L = TypeParam;
  struct Case {
    i32 x, y;
    bool on;
  };
  // Each pair sits on either side of one edge. The panel counts as on the screen for x from -111
  // to 271 and y from -79 to 183, with the view 272 by 184.
  for (const Case k : {Case{-111, 0, true}, Case{-112, 0, false}, Case{271, 0, true}, Case{272, 0, false},
                       Case{0, -79, true}, Case{0, -80, false}, Case{0, 183, true}, Case{0, 184, false}}) {
    this->put(L::panel_screen_x, static_cast<u32>(k.x));
    this->put(L::panel_screen_y, static_cast<u32>(k.y));
    // Starting from 3 tells the two results apart: on the screen the count goes back to 0, off it
    // the count goes to 4.
    this->put(L::panel_off_screen_count, 3);
    this->run(L::check_panel_on_screen);
    EXPECT_FALSE(this->t.c.cf);
    EXPECT_EQ(this->get(L::panel_off_screen_count), k.on ? 0 : 4) << k.x << ", " << k.y;
  }
}

// With the real placement routine.
template <class L>
class PanelPlacement : public ObjectTypesHarness<L> {};
TYPED_TEST_SUITE(PanelPlacement, Releases);

// Each coordinate is origin minus camera plus the drag distance: 500 - 450 + (30 - 10) = 70 and
// 300 - 320 + (5 - 25) = -40. The result must be in eax and ebx as well as in the two variables.
TYPED_TEST(PanelPlacement, ScreenPositionFollowsTheCameraAndTheDrag) {
  using L = TypeParam;
  auto& h = *this;
  h.put(L::panel_origin_x, 500);
  h.put(L::panel_origin_y, 300);
  h.set_dword(L::camera_x.address, 450);
  h.set_dword(L::camera_y.address, 320);
  h.put(L::panel_drag_end_x, 30);
  h.put(L::panel_drag_end_y, 5);
  h.put(L::panel_drag_start_x, 10);
  h.put(L::panel_drag_start_y, 25);
  h.run(L::compute_panel_screen_position);
  EXPECT_EQ(h.t.c.eax, 70u);
  EXPECT_EQ(h.t.c.ebx, static_cast<u32>(-40));
  EXPECT_EQ(h.get(L::panel_screen_x), 70u);
  EXPECT_EQ(h.get(L::panel_screen_y), static_cast<u32>(-40));
}

TYPED_TEST(FrameStep, ReturnCarryClear) {
  using L = TypeParam;
  // Carry is set beforehand, so a routine that left the flag alone would fail.
  this->t.c.cf = true;
  this->run(L::return_carry_clear);
  EXPECT_FALSE(this->t.c.cf);
}

}  // namespace
}  // namespace kolv
