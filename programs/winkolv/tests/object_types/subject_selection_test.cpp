// Making a structure or a map point the information panel's subject, over
// both releases.
#include <gtest/gtest.h>

#include <vector>

#include "object_types/subject_selection.h"
#include "object_types_fixture.h"

namespace kolv {
namespace {

// Runs the subject selection routine against panel state that was deliberately left dirty and
// checks what it clears, what it replaces and what it leaves alone. SetUp stubs the drawing and
// position routines, fills the panel fields with recognisable old values and gives type 6 a
// picture. A test then places a structure or passes a bare map point, goes through select, and
// compares the fields and the order of the stubbed calls. Two further tests cover behaviour tied
// to a single release: the view point flag and the reset of the panel type.
template <class L>
class SubjectSelection : public ObjectTypesHarness<L> {
 protected:
  void SetUp() override {
    for (const recomp::Routine r : {L::compute_panel_screen_position, L::copy_panel_block_cleared,
                                    L::select_graphic_set, L::copy_panel_block})
      this->stub(r, keeping(kept::none));
    // Panel state left over from an earlier subject.
    this->put(L::panel_open_delay, 3);
    this->put(L::panel_off_screen_count, 9);
    this->put(L::panel_drag_flag, 1);
    // Five consecutive dwords from the countdown's address are dirtied, so clearing just the first
    // of them would fail expect_fresh_panel.
    for (u32 k = 0; k < 5; ++k) this->set_dword(L::panel_close_countdown.address + 4 * k, 77);
    this->put(L::panel_object_type, 40);
    this->put(L::current_type_record, 0x4444u);
    this->put(L::panel_picture_parameter, 0x5555u);
    this->put(L::panel_level_parameter, 0x6666u);
    this->put(L::level_parameter_byte, 0x9C);
    // Type 6's main part 30 shows picture 0xD3.
    this->define_type(6, 1);
    this->set_word(this->type_record(6) + ObjectTypeRecord::part_list, 30);
    this->set_byte(ObjectTypesHarness<L>::type_block + 30 * PART_RECORD_SIZE + ObjectPartRecord::picture, 0xD3);
  }
  // The subject goes in through ebp and must come back unchanged; eax and ebx carry the map point,
  // which matters when the subject is no structure. Earlier calls are forgotten first, because the
  // tests compare the complete call list of a single run.
  void select(u32 subject, u32 eax = 0, u32 ebx = 0) {
    this->t.forget_calls();
    this->t.c.ebp = subject;
    this->t.c.eax = eax;
    this->t.c.ebx = ebx;
    this->run(L::select_info_panel_subject);
    EXPECT_EQ(this->t.c.ebp, subject);
  }
  // Counts exactly one position computation, so it holds only after a select that started from an
  // empty call list.
  void expect_fresh_panel() {
    EXPECT_EQ(this->get(L::panel_open_delay), 0);
    EXPECT_EQ(this->get(L::panel_off_screen_count), 0);
    EXPECT_EQ(this->get(L::panel_drag_flag), 0);
    for (u32 k = 0; k < 5; ++k) EXPECT_EQ(this->dword(L::panel_close_countdown.address + 4 * k), 0u) << k;
    EXPECT_EQ(this->calls_of(L::compute_panel_screen_position).size(), 1u);
  }
  std::vector<u32> routines(std::initializer_list<recomp::Routine> list) {
    std::vector<u32> out;
    for (const recomp::Routine r : list) out.push_back(r.address);
    return out;
  }
};
TYPED_TEST_SUITE(SubjectSelection, Releases);

TYPED_TEST(SubjectSelection, StructureOfTypeTwoOrFourTakesItsRenderParameters) {
  using L = TypeParam;
  for (const u8 structure_type : {2, 4}) {
    const u32 s = this->place_structure(0, structure_type, 0, 6);
    this->set_word(s + 0, 100);
    this->set_word(s + 2, 40);
    this->select(s);
    this->expect_fresh_panel();
    // The origin lies 96 left of and 48 above the subject: 100 - 96 = 4 and 40 - 48 = -8. The
    // negative result must be sign-extended to 32 bits, hence the cast.
    EXPECT_EQ(this->get(L::panel_origin_x), 4u);
    EXPECT_EQ(this->get(L::panel_origin_y), static_cast<u32>(-8));
    EXPECT_EQ(this->get(L::kept_subject_type), 6);
    EXPECT_EQ(this->get(L::panel_object_type), 6);
    EXPECT_EQ(this->get(L::current_type_record), this->type_record(6));
    EXPECT_EQ(this->get(L::panel_picture_parameter), 0xD3u);
    // The single byte 0x9C has to replace the whole parameter, with nothing of the old 0x6666 left
    // in the upper bits.
    EXPECT_EQ(this->get(L::panel_level_parameter), 0x9Cu);
    EXPECT_EQ(this->calls(), this->routines({L::compute_panel_screen_position, L::copy_panel_block_cleared,
                                             L::select_graphic_set, L::copy_panel_block}));
    const auto set = this->calls_of(L::select_graphic_set)[0];
    EXPECT_EQ(set.eax, 3u);
    EXPECT_EQ(set.ebx, 94u);
  }
}

TYPED_TEST(SubjectSelection, OtherStructureTypesLeaveTheRenderParameters) {
  using L = TypeParam;
  struct Case {
    u8 structure_type;
    u8 panel_type;
  };
  for (const Case k : {Case{1, 6}, Case{3, 40}, Case{5, 40}}) {
    // Put back on each pass, since the type 1 case changes it to 6 and the next cases expect to
    // find 40 untouched.
    this->put(L::panel_object_type, 40);
    const u32 s = this->place_structure(0, k.structure_type, 0, 6);
    this->select(s);
    this->expect_fresh_panel();
    EXPECT_EQ(this->get(L::kept_subject_type), 6);
    EXPECT_EQ(this->get(L::panel_object_type), k.panel_type) << int(k.structure_type);
    EXPECT_EQ(this->get(L::current_type_record), 0x4444u);
    EXPECT_EQ(this->get(L::panel_picture_parameter), 0x5555u);
    EXPECT_EQ(this->calls(), this->routines({L::compute_panel_screen_position}));
  }
}

TYPED_TEST(SubjectSelection, MapPointWithoutAStructure) {
  using L = TypeParam;
  // A value other than the SetUp types, to show that a bare point leaves the kept type alone. The
  // point 1000, 500 gives the origin 1000 - 96 = 904 and 500 - 48 = 452.
  this->put(L::kept_subject_type, 12);
  this->select(no_structure_subject, 1000, 500);
  this->expect_fresh_panel();
  EXPECT_EQ(this->get(L::panel_origin_x), 904u);
  EXPECT_EQ(this->get(L::panel_origin_y), 452u);
  EXPECT_EQ(this->get(L::panel_object_type), 40);
  EXPECT_EQ(this->get(L::kept_subject_type), 12);
  EXPECT_EQ(this->get(L::current_type_record), 0x4444u);
  EXPECT_EQ(this->calls(), this->routines({L::compute_panel_screen_position}));
}

TYPED_TEST(SubjectSelection, OnlyTheWindowsReleaseEndsTheUnitReadyAlertOfTheStructure) {
  using L = TypeParam;
  const u32 s = this->place_structure(0, 1, 0, 6);
  struct Case {
    u32 kind, subject;
    bool stops;
  };
  // The countdown stops only if both the alert kind and its subject match; the second case differs
  // in the subject, the third in the kind.
  for (const Case k : {Case{L::unit_ready_alert, s, !L::is_dos}, Case{L::unit_ready_alert, this->structure(1), false},
                       Case{L::alert_marker_1, s, false}}) {
    this->put(L::alert_kind, k.kind);
    this->put(L::alert_subject, k.subject);
    // Rearmed for each case, because a matching alert sets it to 0 and the next case would
    // otherwise start from there.
    this->put(L::alert_countdown, 100);
    this->select(s);
    EXPECT_EQ(this->get(L::alert_countdown), k.stops ? 0u : 100u);
  }
}

using SubjectSelectionWindows = ObjectTypesHarness<Win>;
using SubjectSelectionDos = ObjectTypesHarness<Dos>;

TEST_F(SubjectSelectionWindows, ViewPointFlagPlacesThePanelAtTheViewPoint) {
  auto& h = *this;
  h.stub(Win::compute_panel_screen_position);
  const u32 s = h.place_structure(0, 1, 0, 6);
  h.put(Win::view_point_flag, 1);
  h.put(Win::structure_cycling_flag, 1);
  h.put(Win::camera_x, 0xFFF0);
  h.put(Win::camera_y, 300);
  struct Case {
    u8 high;
    u32 x, y;
  };
  // With the high resolution flag, x is 256 + 0xFFF0 = 0x100F0, cut to 240, and the origin is 240
  // - 96 = 144; without it, 112 - 96 = 16. The screen height is the same in both cases, so the
  // flag alone makes the difference.
  for (const Case k : {Case{1, 256 - 16, 224 + 300}, Case{0, 128 - 16, 92 + 300}}) {
    h.put(Win::high_resolution_flag, k.high);
    h.put(Win::screen_height, 480);
    h.t.c.ebp = s;
    h.run(Win::select_info_panel_subject);
    // The camera is added in 16 bits: 256 + 0xFFF0 drops its carry.
    EXPECT_EQ(h.get(Win::panel_origin_x), k.x - 96);
    EXPECT_EQ(h.get(Win::panel_origin_y), k.y - 48);
    EXPECT_EQ(h.get(Win::structure_cycling_flag), 0);
  }
}

TEST_F(SubjectSelectionDos, ResetPanelObjectType) {
  auto& h = *this;
  h.put(Dos::panel_object_type, 9);
  h.run(Dos::reset_panel_object_type);
  EXPECT_EQ(h.get(Dos::panel_object_type), 0);
  EXPECT_EQ(h.get(Dos::panel_reset_mark), 1);
}

}  // namespace
}  // namespace kolv
