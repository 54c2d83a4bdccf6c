// The alert button and the waiting-unit list with its hot spots, over both
// releases.
#include <gtest/gtest.h>

#include <vector>

#include "object_types/panel_images.h"
#include "object_types_fixture.h"

namespace kolv {
namespace {

// Checks three routines that share the panel's state: draw_alert_button, draw_waiting_unit_list
// and find_panel_hotspot_at_pointer. The list routine draws an icon for each listed structure and
// writes its position and address to the hot-spot table; the pointer routine searches that table,
// so a list has to be drawn before hit can find anything. SetUp makes side 1 the local player with
// a side state of 255, without which neither the button nor the list appears. Drawn images are
// collected in drawn, which alert_frame clears before each frame.
template <class L>
class WaitingList : public ObjectTypesHarness<L> {
 protected:
  using Drawn = typename ObjectTypesHarness<L>::Drawn;
  static constexpr u8 side = 1;
  static constexpr u32 type_routine = 0x00F10000;

  void SetUp() override {
    this->stub_draw_image();
    this->put(L::local_player_side, side);
    this->set_byte(L::side_state + side, 255);
    // The local player's type routine: player type 2.
    this->set_byte(L::player_type_table + side, 2);
    // The table holds one dword per player type, so type 2 is at offset 8. The address is
    // arbitrary and only has to match the stub below.
    this->set_dword(L::player_routine_table + 8, type_routine);
    this->t.stub(type_routine, keeping(kept::none));
    // Ownership goes by region: the third argument of place_structure picks region 0 for the local
    // side or region 1 for side 0.
    this->set_region_owner(0, side);
    this->set_region_owner(1, 0);
  }
  // One frame of the alert button; whether it drew.
  bool alert_frame(u16 phase) {
    this->put(L::frame_phase_word, phase);
    this->drawn.clear();
    this->run(L::draw_alert_button);
    return !this->drawn.empty();
  }
  std::vector<u32> hotspot(u32 index) {
    // A table entry is three dwords: x, y and the structure's address.
    const u32 e = L::panel_hotspot_table + 12 * index;
    return {this->dword(e), this->dword(e + 4), this->dword(e + 8)};
  }
  bool hit(u16 x, u16 y) {
    this->put(L::mouse_x, x);
    this->put(L::mouse_y, y);
    // A marker value: a miss has to leave ebp alone, while a hit replaces it with the structure's
    // address. The carry flag tells the two apart.
    this->t.c.ebp = 0x5555;
    this->run(L::find_panel_hotspot_at_pointer);
    if (!this->t.c.cf) {
      EXPECT_EQ(this->t.c.ebp, 0x5555u);
    }
    return this->t.c.cf;
  }
};
TYPED_TEST_SUITE(WaitingList, Releases);

TYPED_TEST(WaitingList, AlertBlinksFor51FramesThenShowsFor170) {
  using L = TypeParam;
  this->put(L::alert_countdown, 221);
  u32 frame = 0;
  // While blinking, the button shows in phases 0 and 1 of every four frames. The countdown also
  // runs in the hidden frames: after these 51 it stands at 170, and from there on the phase no
  // longer matters.
  for (; frame < 51; ++frame) EXPECT_EQ(this->alert_frame(frame % 4), frame % 4 < 2) << frame;
  for (; frame < 221; ++frame) EXPECT_TRUE(this->alert_frame(frame % 4)) << frame;
  EXPECT_EQ(this->get(L::alert_countdown), 0u);
  EXPECT_FALSE(this->alert_frame(0));
}

TYPED_TEST(WaitingList, AlertWaitsWhileItCannotBeDrawn) {
  using L = TypeParam;
  struct Case {
    u32 game_end;
    u8 suppress, side_state;
  };
  // Each case breaks just one condition and leaves the other two as drawing needs them. The
  // countdown must stay at 100, so the alert loses none of its time while it is held back.
  for (const Case k : {Case{1, 0, 255}, Case{0, 1, 255}, Case{0, 0, 0}}) {
    this->put(L::alert_countdown, 100);
    this->put(L::game_end_flag, k.game_end);
    this->put(L::alert_suppress_byte, k.suppress);
    this->set_byte(L::side_state + this->side, k.side_state);
    EXPECT_FALSE(this->alert_frame(0));
    EXPECT_EQ(this->get(L::alert_countdown), 100u);
  }
}

TYPED_TEST(WaitingList, AlertImagesByKindAndPointer) {
  using L = TypeParam;
  using V = std::vector<typename TestFixture::Drawn>;
  struct Case {
    u32 kind;
    bool high_resolution, in_view;
    u16 x, y;
    u16 image;
    u16 left;
  };
  const u16 high_left = L::is_dos ? 246 : 250, high_right = L::is_dos ? 370 : 366;
  // The images come in pairs, 4807 to 4814 for the four looks, and the versions for a pointer on
  // the button follow 8 later. In low resolution the button reaches from x 86 to 214 and from y 8
  // to 22, edges included, so 214 still lights it and 215 does not.
  const Case cases[] = {
      {L::alert_marker_1, false, false, 214, 22, 4807 + 8, 86},
      {L::alert_marker_1, false, false, 215, 22, 4807, 86},
      {L::alert_marker_2, false, false, 86, 8, 4809 + 8, 86},
      {L::alert_marker_4, false, false, 100, 7, 4813, 86},
      {L::unit_ready_alert, false, false, 100, 23, 4811, 86},
      {0, false, true, 100, 10, 4811 + 8, 86},  // the map-view point while the pointer is in the view
      {L::alert_marker_1, true, false, high_right, 8, 4807 + 8, high_left},
      {L::alert_marker_1, true, false, static_cast<u16>(high_left - 1), 8, 4807, high_left},
  };
  for (const Case& k : cases) {
    this->put(L::alert_countdown, 100);
    this->put(L::alert_kind, k.kind);
    this->put(L::high_resolution_flag, k.high_resolution ? 1 : 0);
    this->put(L::pointer_in_view, k.in_view ? 1 : 0);
    // The pointer that should not be used is parked at (0, 0), off the button, so reading the
    // wrong one would pick the plain image.
    this->put(L::mouse_x, k.in_view ? 0 : k.x);
    this->put(L::mouse_y, k.in_view ? 0 : k.y);
    this->put(L::view_pointer_x, k.in_view ? k.x : 0);
    this->put(L::view_pointer_y, k.in_view ? k.y : 0);
    // Without this, the first recorded call to the type routine would be the one from the first
    // case.
    this->t.forget_calls();
    EXPECT_TRUE(this->alert_frame(0));
    const u16 image = panel_image<L>(k.image);
    EXPECT_EQ(this->drawn, (V{{image, k.left, 8}, {static_cast<u16>(image + 1), static_cast<u16>(k.left + 120), 8}}))
        << std::hex << k.kind << std::dec << " at " << k.x << ", " << k.y;
    const auto handler = this->calls_of(recomp::Routine{this->type_routine})[0];
    EXPECT_EQ(handler.eax & 0xFFFF, k.left);
    EXPECT_EQ(handler.ebx & 0xFFFF, 8u);
    EXPECT_EQ(handler.ecx & 0xFFFF, image);
    EXPECT_EQ(this->word(L::alert_button_rectangle), k.left);
    EXPECT_EQ(this->word(L::alert_button_rectangle + 6), 22);
  }
}

TYPED_TEST(WaitingList, ListsTheLocalSidesStructuresWithWaitingUnits) {
  using L = TypeParam;
  using V = std::vector<typename TestFixture::Drawn>;
  // Two units wait here, but the one behind the gap is not counted, so the icon gets no badge. In
  // an unbroken row the badge shows the number beyond the first: three units give 2.
  const u32 first = this->place_structure(2, 2, 0, no_type, {11, 255, 11, 255});  // badge count 0
  this->place_structure(3, 2, 0, no_type, {});                                     // nothing waits
  this->place_structure(4, 2, 1, no_type, {11});                                   // another side's
  const u32 second = this->place_structure(6, 4, 0, 7, {11, 11, 11});              // 2 more
  this->set_word(second + StructureRecord::active, 0);                         // inactive is listed
  const u32 third = this->place_structure(7, 1, 0, no_type, {11, 11, 11, 11});     // 3 more
  this->run(L::draw_waiting_unit_list);
  const u16 icon = panel_image<L>(4823), badge = panel_image<L>(4778), digit = panel_image<L>(4739);
  // Rows are 16 apart from y 8. A badge sits 18 right and 3 below its icon, the digit 25 right and
  // 3 below: for the row at 24 that is (26, 27) and (33, 27).
  EXPECT_EQ(this->drawn, (V{{icon, 8, 8},
                            {icon, 8, 24},
                            {badge, 26, 27},
                            {static_cast<u16>(digit + 2), 33, 27},
                            {icon, 8, 40},
                            {badge, 26, 43},
                            {static_cast<u16>(digit + 3), 33, 43}}));
  EXPECT_EQ(this->hotspot(0), (std::vector<u32>{8, 8, first}));
  EXPECT_EQ(this->hotspot(1), (std::vector<u32>{8, 24, second}));
  EXPECT_EQ(this->hotspot(2), (std::vector<u32>{8, 40, third}));
  // Entries behind the last listed structure are filled with ones; 139 is checked as well as 3 to
  // show that the fill reaches far past the end.
  EXPECT_EQ(this->hotspot(3), (std::vector<u32>{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}));
  EXPECT_EQ(this->hotspot(139), (std::vector<u32>{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}));
}

TYPED_TEST(WaitingList, ColumnsOfTenRowsInLowResolution) {
  using L = TypeParam;
  for (u32 i = 0; i < 12; ++i) this->place_structure(i, 2, 0, no_type, {11});
  this->run(L::draw_waiting_unit_list);
  // The tenth row is at 8 + 9 * 16 = 152; the next structure starts a new column 32 further right,
  // back at y 8.
  EXPECT_EQ(this->hotspot(9), (std::vector<u32>{8, 152, this->structure(9)}));
  EXPECT_EQ(this->hotspot(10), (std::vector<u32>{40, 8, this->structure(10)}));
  EXPECT_EQ(this->hotspot(11), (std::vector<u32>{40, 24, this->structure(11)}));
  // In high resolution the screen height sets the bottom.
  this->put(L::high_resolution_flag, 1);
  this->put(L::screen_height, 480);
  this->run(L::draw_waiting_unit_list);
  // With the bottom at 480 - 32 = 448, all twelve fit in one column, the last at 8 + 11 * 16 =
  // 184.
  EXPECT_EQ(this->hotspot(11), (std::vector<u32>{8, 184, this->structure(11)}));
  EXPECT_EQ(this->get(L::waiting_list_bottom), 448u);
}

TYPED_TEST(WaitingList, RegionOwnerByteOf255) {
  using L = TypeParam;
  this->set_region_owner(2, 255);
  this->put(L::local_player_side, 3);
  // SetUp enabled side 1 only, so without this the list would be skipped in both releases and the
  // difference would not show.
  this->set_byte(L::side_state + 3, 255);
  this->place_structure(0, 2, 2, no_type, {11});
  this->run(L::draw_waiting_unit_list);
  EXPECT_EQ(this->hotspot(0)[2], L::is_dos ? this->structure(0) : 0xFFFFFFFFu);
}

TYPED_TEST(WaitingList, NoListWhileTheLocalSideIsOut) {
  using L = TypeParam;
  // 77 is neither an icon position nor the fill value, so it survives only if the table is not
  // written at all.
  this->set_dword(L::panel_hotspot_table, 77);
  this->set_byte(L::side_state + this->side, 0);
  this->place_structure(0, 2, 0, no_type, {11});
  this->run(L::draw_waiting_unit_list);
  EXPECT_EQ(this->dword(L::panel_hotspot_table), 77u);
  EXPECT_TRUE(this->drawn.empty());
}

TYPED_TEST(WaitingList, HotBoxesAreSeventeenPixelsEachWay) {
  using L = TypeParam;
  this->place_structure(0, 2, 0, no_type, {11});
  this->place_structure(1, 2, 0, no_type, {11});
  this->run(L::draw_waiting_unit_list);
  struct Case {
    u16 x, y;
    u32 structure;  // 0 = no hit
  };
  // Boxes are 17 pixels high but rows only 16 apart, so y 24 belongs to both the first box (8 to
  // 24) and the second (24 to 40). The earlier entry wins there, and the second structure is found
  // from 25 on.
  const Case cases[] = {{8, 8, this->structure(0)},   {24, 24, this->structure(0)}, {25, 8, 0},
                        {7, 8, 0},                     {8, 25, this->structure(1)},  {24, 40, this->structure(1)},
                        {8, 41, 0}};
  for (const Case& k : cases) {
    EXPECT_EQ(this->hit(k.x, k.y), k.structure != 0) << k.x << ", " << k.y;
    if (k.structure != 0) {
      EXPECT_EQ(this->t.c.ebp, k.structure);
    }
  }
  // Nothing is found while an object is current (the Windows release's
  // pointer mode bit 2 lifts that), or once the game ends.
  this->put(L::current_object_id, 5);
  EXPECT_FALSE(this->hit(8, 8));
  if constexpr (!L::is_dos) {
    this->put(L::pointer_mode_flags, 4);
    EXPECT_TRUE(this->hit(8, 8));
  }
  // Cleared again so that the game's end alone accounts for the miss.
  this->put(L::current_object_id, 0);
  this->put(L::game_end_flag, 1);
  EXPECT_FALSE(this->hit(8, 8));
}

}  // namespace
}  // namespace kolv
