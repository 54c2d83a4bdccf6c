// The options panel: the row handlers and their sounds, the brightness
// slider's steps and palette, the resolution switch, the panel's drawing,
// the hot-spot offsets; and the link wait's cancel button with the empty
// hot-spot routines.
#include <vector>

#include "../core_services/core_services_fixture.h"

namespace kolv::testing {
namespace {

namespace kept = recomp::testing::kept_registers;

// The empty TestBody makes the fixture a concrete class, so a test can create one as a local
// object and give each pass of a loop a fresh machine.
template <class L>
class Harness : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
};

template <class L>
class OptionsPanel : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  // The release type picks the sound routines at compile time. The release without the DOS sound
  // layer has an empty hook in the place of the pan call.
  static constexpr recomp::Routine stop_all = L::is_dos ? L::stop_all_sound_effects_dos : L::stop_all_sound_effects_win;
  static constexpr recomp::Routine play = L::is_dos ? L::play_sound_effect_dos : L::play_sound_effect_win;
  static constexpr recomp::Routine pan = L::is_dos ? L::set_sound_effect_pan_dos : L::empty_hook;

  OptionsPanel() {
    // The DOS sound layer keeps what the handlers don't save themselves.
    this->stub(stop_all, keeping(L::is_dos ? kept::all & ~kept::eax : kept::none));
    // The result in EAX overwrites the effect number that the DOS call passes there. The log still
    // shows the number, because a call's registers are recorded on entry.
    this->stub(play, keeping(L::is_dos ? kept::all & ~kept::eax : kept::none, [](CpuState& c) { c.eax = 3; }));
    this->stub(pan, keeping(L::is_dos ? kept::all & ~(kept::eax | kept::edx) : kept::all));
    this->stub(L::build_brightness_table, keeping(L::is_dos ? kept::all & ~kept::eax : kept::none));
    this->stub(L::apply_brightness_table, keeping(kept::none));
    this->stub(L::upload_palette, keeping(kept::none));
    this->put(L::menu_sounds_on, 1);
    // The slider's first step begins at 228, which is 35 to the right of this x.
    this->put(L::options_origin_x, 193);
  }
  // Lists the effect numbers in the order they were played. DOS passes the number in EAX, the
  // other release as the first stack argument.
  std::vector<u32> effects() const {
    std::vector<u32> out;
    for (const StubCall& s : this->calls_of(play)) out.push_back(L::is_dos ? s.eax : s.arguments[0]);
    return out;
  }
  // Runs `r` with poisoned registers; expects the registers in `kept_mask`
  // back as they were.
  void run_keeping(recomp::Routine r, unsigned kept_mask) {
    // The snapshot is taken after the poisoning, so a register the routine spoils and doesn't
    // restore differs from it. The last call takes the registers that may change, hence the
    // inverted mask: kept::all leaves none excused.
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(r);
    this->expect_registers_kept(before, kept::all & ~kept_mask);
  }
  // What a settings handler must give back. The stubs spoil some of these registers, such as EAX
  // in the play call, so the handler has to save them itself.
  static constexpr unsigned setting_kept = L::is_dos ? kept::eax | kept::edx : kept::all;
};

// Carries just the release type for the typed tests; the machine itself is an OptionsPanel made
// inside each test.
template <class L>
class OptionsPanelTest : public ::testing::Test {};
TYPED_TEST_SUITE(OptionsPanelTest, Releases);

TYPED_TEST(OptionsPanelTest, TheHoverRoutinesOnlyMarkTheirRow) {
  using L = TypeParam;
  const std::pair<recomp::Routine, recomp::Global<u8>> rows[] = {{L::hover_options_row1, L::options_row1_hover},
                                                                {L::hover_options_row2, L::options_row2_hover},
                                                                {L::hover_options_row3, L::options_row3_hover}};
  // A new panel for each routine keeps the flag set by one from counting in the sum checked for
  // the next.
  for (const auto& [routine, flag] : rows) {
    OptionsPanel<L> h;
    // A plain store leaves the processor flags alone, while an increment or an OR would change
    // them. The mixed values show that none is forced to a fixed state.
    h.t.c.cf = 1;
    h.t.c.zf = 0;
    h.t.c.sf = 1;
    h.run_keeping(routine, kept::all);
    EXPECT_EQ(h.get(flag), 1);
    EXPECT_EQ(h.t.c.cf, 1);
    EXPECT_EQ(h.t.c.zf, 0);
    EXPECT_EQ(h.t.c.sf, 1);
    EXPECT_TRUE(h.calls().empty());
    // A sum of 1 means that the other two rows stayed at 0.
    EXPECT_EQ(h.get(L::options_row1_hover) + h.get(L::options_row2_hover) + h.get(L::options_row3_hover), 1);
  }
}

TYPED_TEST(OptionsPanelTest, TheResolutionButtonsChooseOnlyWhileTheChoiceIsEnabled) {
  using L = TypeParam;
  struct Case {
    bool high;
    u8 enabled, sounds;
    u8 high_byte, low_byte;  // after
    std::vector<u32> effects;
  };
  // With the choice disabled the marker bytes 0x55 and 0x66 must survive and no effect may play.
  // With it enabled one byte becomes 1 and the other 0, whether or not the sounds are on.
  const Case cases[] = {
      {true, 1, 1, 1, 0, {57, 58}},  {false, 1, 1, 0, 1, {57, 58}},
      {true, 0, 1, 0x55, 0x66, {}},  {false, 0, 1, 0x55, 0x66, {}},
      {true, 1, 0, 1, 0, {}},  // silently
  };
  for (const Case& k : cases) {
    OptionsPanel<L> h;
    h.put(L::resolution_choice_enabled, k.enabled);
    h.put(L::menu_sounds_on, k.sounds);
    h.set_byte(L::resolution_choice_buttons, 0x55);
    h.set_byte(L::resolution_choice_buttons + 1, 0x66);
    h.run_keeping(k.high ? L::choose_high_resolution : L::choose_low_resolution, OptionsPanel<L>::setting_kept);
    // The row is marked as hovered even when the choice is disabled, so the marking has to come
    // before the test of the enabling byte.
    EXPECT_EQ(h.get(L::options_row1_hover), 1);
    EXPECT_EQ(h.byte(L::resolution_choice_buttons), k.high_byte);
    EXPECT_EQ(h.byte(L::resolution_choice_buttons + 1), k.low_byte);
    EXPECT_EQ(h.effects(), k.effects) << k.high << +k.enabled;
  }
  // The chosen button again writes the same and sounds again.
  OptionsPanel<L> h;
  h.put(L::resolution_choice_enabled, 1);
  h.run(L::choose_high_resolution);
  h.run(L::choose_high_resolution);
  EXPECT_EQ(h.effects(), (std::vector<u32>{57, 58, 57, 58}));
  EXPECT_EQ(h.byte(L::resolution_choice_buttons), 1);
}

TYPED_TEST(OptionsPanelTest, TheSwitchIsSetWithoutAnyEnablingByte) {
  using L = TypeParam;
  // The switch starts at the opposite value, so a handler that stored nothing would fail. The
  // enabling byte of the resolution row is 0 to show that it doesn't guard this row.
  for (const bool on : {true, false}) {
    OptionsPanel<L> h;
    h.put(L::resolution_choice_enabled, 0);
    h.put(L::option_switch, on ? 0 : 1);
    h.run_keeping(on ? L::set_option_switch_on : L::set_option_switch_off, OptionsPanel<L>::setting_kept);
    EXPECT_EQ(h.get(L::option_switch), on ? 1 : 0);
    EXPECT_EQ(h.get(L::options_row2_hover), 1);
    EXPECT_EQ(h.effects(), (std::vector<u32>{57, 58}));
  }
}

TYPED_TEST(OptionsPanelTest, TheSliderStepComesFromThePointerAndThePaletteIsShownAtOnce) {
  using L = TypeParam;
  struct Case {
    u16 x;
    u32 step;
  };
  // Steps of 12 from 228; left of it the difference is a large unsigned
  // number whose quotient's low two bits count.
  const Case cases[] = {{228, 0}, {239, 0}, {240, 1}, {252, 2}, {264, 3}, {275, 3}, {276, 0},
                        {227, 1}, {224, 1}, {223, 0}, {220, 0}, {0, 2},   {639, 2}};
  // Taken in 32 bits, x = 227 gives 0xFFFFFFFF / 12 = 357913941, whose low two bits are 1, and x =
  // 223 gives 0xFFFFFFFB / 12 = 357913940, so 0. Far to the right, 639 gives 411 / 12 = 34, so 2.
  // The step wraps round at both ends instead of stopping at 0 or 3.
  for (const Case& k : cases) {
    OptionsPanel<L> h;
    h.put(L::mouse_x, k.x);
    // A step is at most 3, so this start value can't be mistaken for a result and the check proves
    // that the level was written.
    h.put(L::brightness_level, 0xFFFFFFFF);
    h.run_keeping(L::set_brightness_from_pointer, kept::all & ~(kept::eax | kept::ebx));
    EXPECT_EQ(h.get(L::brightness_level), k.step) << k.x;
    EXPECT_EQ(h.get(L::options_row3_hover), 1);
    const auto build = h.calls_of(L::build_brightness_table);
    ASSERT_EQ(build.size(), 1u);
    // The table must be built from the step just stored, not from the previous level.
    EXPECT_EQ(L::is_dos ? build[0].eax : build[0].arguments[0], k.step) << k.x;
    const auto apply = h.calls_of(L::apply_brightness_table);
    ASSERT_EQ(apply.size(), 1u);
    // Both releases pass the same three values: in EAX, EDX and EBX on DOS, on the stack
    // otherwise.
    if constexpr (L::is_dos) {
      EXPECT_EQ(apply[0].eax, L::base_palette);
      EXPECT_EQ(apply[0].edx, L::screen_palette);
      EXPECT_EQ(apply[0].ebx, 256u);
    } else {
      EXPECT_EQ(apply[0].arguments[0], L::base_palette);
      EXPECT_EQ(apply[0].arguments[1], L::screen_palette);
      EXPECT_EQ(apply[0].arguments[2], 256u);
    }
    // The table has to be built before it is applied, and the palette has to be ready before it is
    // uploaded; another order would show the old brightness.
    const std::vector<u32> order{L::build_brightness_table.address, L::apply_brightness_table.address,
                                 L::upload_palette.address};
    const std::vector<u32> calls = h.calls();
    // Guards the iterator arithmetic below. Just the first three calls are compared, since the
    // sound calls come after them in the log.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(std::vector<u32>(calls.begin(), calls.begin() + 3), order);
    EXPECT_EQ(h.effects(), (std::vector<u32>{55, 56}));
  }
}

TEST(OptionsPanelDos, ReapplyingTheBrightnessKeepsEveryRegisterAndMakesNoSound) {
  OptionsPanel<Dos> h;
  h.put(Dos::brightness_level, 2);
  // The stubs for applying and uploading keep no register, so the routine must save and restore
  // all of them itself.
  h.run_keeping(Dos::reapply_brightness, kept::all);
  ASSERT_EQ(h.calls_of(Dos::build_brightness_table).size(), 1u);
  EXPECT_EQ(h.calls_of(Dos::build_brightness_table)[0].eax, 2u);
  EXPECT_EQ(h.calls_of(Dos::apply_brightness_table).size(), 1u);
  EXPECT_EQ(h.calls_of(Dos::upload_palette).size(), 1u);
  EXPECT_TRUE(h.effects().empty());
  // Unlike the slider's handler, this one leaves the row unmarked, as no pointer action is
  // involved.
  EXPECT_EQ(h.get(Dos::options_row3_hover), 0);
}

TEST(OptionsPanelDos, TheResolutionChoiceSwitchesOnlyWhileEnabled) {
  struct Case {
    u8 enabled, high;
    std::vector<u32> calls;
  };
  // The enabling byte is decisive: when it is 0, neither switch routine runs, whatever the button
  // byte holds.
  const Case cases[] = {{1, 1, {Dos::switch_to_high_resolution.address}},
                        {1, 0, {Dos::switch_to_low_resolution.address}},
                        {0, 1, {}},
                        {0, 0, {}}};
  for (const Case& k : cases) {
    OptionsPanel<Dos> h;
    h.stub(Dos::switch_to_high_resolution, keeping(kept::none));
    h.stub(Dos::switch_to_low_resolution, keeping(kept::none));
    h.put(Dos::resolution_choice_enabled, k.enabled);
    // The first byte of the pair alone picks the routine here: 1 for high, 0 for low.
    h.set_byte(Dos::resolution_choice_buttons, k.high);
    h.run(Dos::apply_resolution_choice);
    EXPECT_EQ(h.calls(), k.calls);
  }
}

// One drawing call in a form that can be compared, so that images and labels fit in a single
// ordered list.
struct Drawn {
  u32 what, x, y;  // an image number, or the text's address for a label
  bool accent = false;
  bool operator==(const Drawn&) const = default;
};
// Lets a failed comparison print readable entries instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Drawn& d) {
  return out << d.what << (d.accent ? " accented" : "") << " at (" << d.x << ", " << d.y << ")";
}

// Replaces the driver's image entry and both text routines with stubs, runs the real drawing code
// over them and turns the call log into a list of Drawn entries.
class PanelDrawing : public OptionsPanel<Dos> {
 public:
  static constexpr u32 draw_image_stub = 0x01F00000;
  // The text routines are stubbed, so these addresses serve purely to tell the labels apart; no
  // text has to be stored there.
  static constexpr u32 label_1 = 0x00730000, label_2 = 0x00730100, label_3 = 0x00730200;
  PanelDrawing() {
    // The drawing code reaches the image routine through the driver table, so the stub's address
    // goes into the table's first entry.
    set_dword(Dos::render_driver_table, draw_image_stub);
    t.stub(draw_image_stub, keeping(kept::none));
    stub(Dos::draw_clipped_text_font_a, keeping(kept::none));
    stub(Dos::draw_clipped_text_font_b, keeping(kept::none));
    put(Dos::options_row1_label, label_1);
    put(Dos::options_row2_label, label_2);
    put(Dos::options_row3_label, label_3);
    // The knob's offset for each brightness level, 12 apart like the steps of the slider; level 2
    // moves it by 24.
    const u8 knobs[] = {0, 12, 24, 36};
    for (u32 k = 0; k < 4; ++k) set_byte(Dos::slider_knob_offsets + k, knobs[k]);
    // Overrides the 193 set by the base class, so a test can see that the drawing stores the
    // origin itself.
    put(Dos::options_origin_x, 0);
    put(Dos::options_origin_y, 0);
  }
  // An image call has its number in ECX and a text call its address in ESI. Both have x and y in
  // EAX and EBX, of which the low 16 bits are compared.
  std::vector<Drawn> drawn() const {
    std::vector<Drawn> out;
    for (const StubCall& s : t.calls()) {
      if (s.address == draw_image_stub) out.push_back({s.ecx, s.eax & 0xFFFF, s.ebx & 0xFFFF});
      else out.push_back({s.esi, s.eax & 0xFFFF, s.ebx & 0xFFFF, s.address == Dos::draw_clipped_text_font_b.address});
    }
    return out;
  }
  void pointer(u16 x, u16 y) {
    put(Dos::mouse_x, x);
    put(Dos::mouse_y, y);
  }
};

TEST(OptionsPanelDrawing, DrawsTheFrameTitleRowsAndSliderThenClearsTheRowFlags) {
  PanelDrawing h;
  h.pointer(200, 100);
  h.put(Dos::resolution_choice_enabled, 1);
  h.set_byte(Dos::resolution_choice_buttons, 1);
  h.put(Dos::option_switch, 0);
  h.put(Dos::brightness_level, 0x102);  // the low byte counts
  // The accented font goes to a row that is not marked: with rows 1 and 3 marked, label 2 alone is
  // drawn through font b.
  h.put(Dos::options_row1_hover, 1);
  h.put(Dos::options_row3_hover, 1);
  h.run(Dos::draw_options_screen);
  // The order counts as well as the places, since a later image covers an earlier one. The knob's
  // x is 193 + 24 + 34 = 251, where 24 is the offset for level 2, the low byte of 0x102.
  const std::vector<Drawn> expected{
      {1266, 193, 90},  {1266, 193, 107}, {1266, 193, 124},       {5860, 232, 64},  {5861, 280, 88},
      {5862, 184, 144}, {1267, 187, 64},  {PanelDrawing::label_1, 197, 94}, {1260, 242, 94},  {1263, 261, 94},
      {PanelDrawing::label_2, 197, 111, true}, {1261, 242, 111}, {1262, 261, 111},
      {PanelDrawing::label_3, 197, 129}, {1264, 228, 129}, {1265, 193 + 24 + 34, 131},
  };
  EXPECT_EQ(h.drawn(), expected);
  EXPECT_EQ(h.get(Dos::options_origin_x), 193);
  EXPECT_EQ(h.get(Dos::options_origin_y), 90);
  // The drawing uses up the marks, so a hover routine has to set its flag again before the next
  // drawing for the row to stay marked.
  EXPECT_EQ(h.get(Dos::options_row1_hover), 0);
  EXPECT_EQ(h.get(Dos::options_row2_hover), 0);
  EXPECT_EQ(h.get(Dos::options_row3_hover), 0);
}

TEST(OptionsPanelDrawing, TheTitleShowsWhetherThePointerIsOverThePanel) {
  struct Case {
    u16 x, y;
    u32 title;
  };
  // The edges belong to the panel: x from 191 to 281 and y from 89 to 142 give image 1267, and one
  // pixel outside any edge gives 1259. An x of 0xFFFF is outside too.
  const Case cases[] = {{191, 89, 1267}, {281, 142, 1267}, {190, 100, 1259}, {200, 143, 1259},
                        {282, 100, 1259}, {200, 88, 1259}, {0xFFFF, 100, 1259}};
  for (const Case& k : cases) {
    PanelDrawing h;
    h.pointer(k.x, k.y);
    h.run(Dos::draw_options_screen);
    // The title is the seventh entry, after the three row images and three more images of the
    // frame; the size check protects the index.
    ASSERT_GE(h.drawn().size(), 7u);
    EXPECT_EQ(h.drawn()[6], (Drawn{k.title, 187, 64})) << k.x << ", " << k.y;
  }
}

TEST(OptionsPanelDrawing, RowOneShowsTheChosenButtonOrThatThePairIsUnavailable) {
  struct Case {
    u8 enabled, high;
    std::vector<u32> images;
  };
  // With the choice disabled the button byte has no influence: both values give the same three
  // images, including the extra 1117.
  const Case cases[] = {{1, 1, {1260, 1263}}, {1, 0, {1261, 1262}}, {0, 1, {1261, 1117, 1262}}, {0, 0, {1261, 1117, 1262}}};
  for (const Case& k : cases) {
    PanelDrawing h;
    h.put(Dos::resolution_choice_enabled, k.enabled);
    h.set_byte(Dos::resolution_choice_buttons, k.high);
    h.run(Dos::draw_options_screen);
    const std::vector<Drawn> d = h.drawn();
    std::vector<u32> images;
    // Entry 7 is the label of row 1, so its images start at 8 and end where the label of row 2
    // comes.
    for (size_t i = 8; i < d.size() && d[i].what != PanelDrawing::label_2; ++i) images.push_back(d[i].what);
    EXPECT_EQ(images, k.images) << +k.enabled << +k.high;
    EXPECT_EQ(d[8].x, 242u);
  }
}

TYPED_TEST(OptionsPanelTest, TheHotSpotOffsetsMoveTheFiveRectanglesEachTime) {
  using L = TypeParam;
  constexpr u32 record_size = L::is_dos ? 20 : 28;
  OptionsPanel<L> h;
  // Each word holds 10 * record + position, so a wrong value tells where it came from. There are
  // six records, one more than the routine should move.
  for (u32 r = 0; r < 6; ++r)
    for (u32 k = 0; k < 4; ++k) h.set_word(L::options_hotspot_list + r * record_size + 2 * k, 10 * r + k);
  h.set_word(L::options_hotspot_list + 2, 0xFFF0);  // wraps
  h.run(L::offset_options_hotspots);
  EXPECT_EQ(h.t.c.eax, 193u);
  EXPECT_EQ(h.t.c.ebx, 90u);
  // 65520 + 90 = 65610, which leaves 74 in 16 bits.
  EXPECT_EQ(h.word(L::options_hotspot_list + 2), (0xFFF0 + 90) & 0xFFFF);
  for (u32 r = 1; r < 5; ++r) {
    const u32 at = L::options_hotspot_list + r * record_size;
    EXPECT_EQ(h.word(at), 10 * r + 193);
    EXPECT_EQ(h.word(at + 2), 10 * r + 1 + 90);
    EXPECT_EQ(h.word(at + 4), 10 * r + 2 + 193);
    EXPECT_EQ(h.word(at + 6), 10 * r + 3 + 90);
    EXPECT_EQ(h.word(at + 8), 0);  // the rest of the record stays
  }
  EXPECT_EQ(h.word(L::options_hotspot_list + 5 * record_size), 50u);  // a sixth record is not moved
  // Nothing marks the list as already moved: a second run adds the origin again, 10 + 386 = 396. A
  // caller that wants the rectangles in place must run it once for each fresh list.
  h.run(L::offset_options_hotspots);
  EXPECT_EQ(h.word(L::options_hotspot_list + record_size), 10 + 2 * 193);
}

// ------------------------------------------------------------- link wait

TYPED_TEST(OptionsPanelTest, TheCancelButtonRaisesTheFlagAndTheEmptyRoutinesDoNothing) {
  using L = TypeParam;
  std::vector<recomp::Routine> routines{L::cancel_link_wait, L::empty_handler_a};
  // The condition is resolved at compile time, so a release without this handler need not declare
  // its name.
  if constexpr (L::is_dos) routines.push_back(L::empty_handler_b);
  for (const recomp::Routine r : routines) {
    Harness<L> h;
    h.put(L::link_wait_cancel_flag, 0);
    h.put(L::text_entry_flag, 1);  // no guard on an open text entry
    h.t.poison_registers();
    // With all three flags set beforehand, an instruction that cleared one on the way would be
    // noticed.
    h.t.c.cf = 1;
    h.t.c.zf = 1;
    h.t.c.of = 1;
    const CpuState before = h.t.c;
    h.run(r);
    h.expect_registers_kept(before);
    EXPECT_EQ(h.t.c.cf, 1);
    EXPECT_EQ(h.t.c.zf, 1);
    EXPECT_EQ(h.t.c.of, 1);
    // The empty routines must leave the flag at 0; the cancel routine alone raises it.
    EXPECT_EQ(h.get(L::link_wait_cancel_flag), r.address == L::cancel_link_wait.address ? 1 : 0) << std::hex << r.address;
  }
}

}  // namespace
}  // namespace kolv::testing
