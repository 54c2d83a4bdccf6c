// The options screens' display settings: the palette read again and faded
// in after a change of display mode; the two sliders, whose knob follows the
// pointer in four positions and stays usable to the left of the slider; the
// brightness, which is mapped and sent at once; the DOS resolution row with
// its per-mode detail levels.
#include <array>
#include <cstring>
#include <vector>

#include "../core_services/core_services_fixture.h"

namespace kolv::testing {
namespace {

namespace kept = recomp::testing::kept_registers;

// Three bytes for each of 256 colours; the helpers use it as the length of both palette_buffer and
// reference_palette.
constexpr u32 palette_bytes = 768;

template <class L>
class DisplayHandlers : public ReleaseHarness<L> {
 public:
  // The empty body makes the class concrete, so a test can declare it as a local object and get a
  // fresh one for each case or pointer position.
  void TestBody() override {}
  std::vector<u8> bytes(u32 address, u32 count) {
    std::vector<u8> out;
    for (u32 i = 0; i < count; ++i) out.push_back(this->byte(address + i));
    return out;
  }
  void fill(u32 address, const std::vector<u8>& v) {
    for (u32 i = 0; i < v.size(); ++i) this->set_byte(address + i, v[i]);
  }
  // The values stay within 0 to 63, so they can index a 64-entry table, and adding a knob of up to
  // 3 gives at most 66 and can't wrap a byte. Seed 3 gives 3, 10, 17 and so on. Two seeds that
  // differ modulo 64 give different bytes at each position.
  static std::vector<u8> pattern(u8 seed) {
    std::vector<u8> v(palette_bytes);
    for (u32 i = 0; i < palette_bytes; ++i) v[i] = static_cast<u8>((i * 7 + seed) & 63);
    return v;
  }
  // Sets the hold flag as well as the position. The slider handlers clear it when they act, so a
  // test that runs one again for a held pointer has to call this again first.
  void point_at(u16 x, u32 origin) {
    this->put(L::mouse_x, x);
    this->put(L::menu_origin_x, origin);
    this->put(L::pointer_hold_flag, 1);
  }
};
// Holds nothing and only carries the type parameter; the tests build their own DisplayHandlers
// object, since many of them need a new one for each case.
template <class L>
class DisplayHandlersTest : public ::testing::Test {};
TYPED_TEST_SUITE(DisplayHandlersTest, Releases);

TYPED_TEST(DisplayHandlersTest, ReloadKeepsTheFilesColoursAndFadesInFromBlack) {
  using L = TypeParam;
  DisplayHandlers<L> h;
  u8 seed = 1;
  h.stub(L::load_palette_file,
         keeping(kept::none, [&h, &seed](CpuState&) { h.fill(L::palette_buffer, h.pattern(seed)); }));
  // Blacks out the same buffer the file was read into. The colours therefore have to be copied to
  // reference_palette between these two calls, or the comparison with the pattern below fails.
  h.stub(L::set_black_palette,
         keeping(kept::none, [&h](CpuState&) { h.fill(L::palette_buffer, std::vector<u8>(palette_bytes, 0)); }));
  h.stub(L::fade_in_palette);
  // The second round uses seed 22 instead of 11, so colours kept from the first call would show.
  // The recorded calls are dropped each time because the list is compared as a whole.
  for (u8 round = 1; round <= 2; ++round) {
    SCOPED_TRACE(::testing::Message() << "call " << int{round});
    seed = static_cast<u8>(round * 11);
    h.t.forget_calls();
    h.t.poison_registers();
    h.run(L::reload_palette_and_fade_in);
    // Read again, black, and the fade started again from black.
    EXPECT_EQ(h.calls(), (std::vector<u32>{L::load_palette_file.address, L::set_black_palette.address,
                                           L::fade_in_palette.address}));
    // The registers were poisoned before the run, so the source address in ESI and the 2 in AH
    // must have been set by the routine itself.
    const StubCall fade = h.calls_of(L::fade_in_palette).at(0);
    EXPECT_EQ(fade.esi, L::reference_palette);
    EXPECT_EQ((fade.eax >> 8) & 0xFF, 2u);
    EXPECT_EQ(h.bytes(L::reference_palette, palette_bytes), h.pattern(seed));
    EXPECT_EQ(h.bytes(L::palette_buffer, palette_bytes), std::vector<u8>(palette_bytes, 0));
  }
}

// One pointer position, the menu's origin and the knob expected from them. For x 307 and origin
// 160 the pointer is at 147 in the panel, 26 pixels right of 121, and 26 / 13 gives 2. With x 130
// and origin 160 the distance is negative and must give 0; taken as unsigned it would be huge and
// end at 3.
struct Knob {
  u16 mouse_x;
  u32 origin;
  u16 knob;
};

// Four positions 13 pixels apart from x 121 of the panel, clamped at the
// last; left of the slider the knob goes to 0.
const std::vector<Knob> knob_cases = {
    {121, 0, 0},   {133, 0, 0},   {134, 0, 1},   {146, 0, 1},   {147, 0, 2},   {159, 0, 2},
    {160, 0, 3},   {319, 0, 3},   {281, 160, 0}, {293, 160, 0}, {294, 160, 1}, {307, 160, 2},
    {320, 160, 3}, {639, 160, 3}, {120, 0, 0},   {0, 0, 0},     {280, 160, 0}, {130, 160, 0},
};

TYPED_TEST(DisplayHandlersTest, BrightnessFollowsThePointerAndIsMappedAndSentAtOnce) {
  using L = TypeParam;
  for (const Knob& k : knob_cases) {
    SCOPED_TRACE(::testing::Message() << "x " << k.mouse_x << " origin " << k.origin);
    DisplayHandlers<L> h;
    std::vector<u8> sent;
    // The mapping adds the level to every colour, so the palette sent shows
    // the level it was built for.
    u32 table_level = 99;
    // The stub's own call is already the last one recorded when its action runs, so back() is the
    // call being served. The DOS release passes the level in EAX, the Windows release as the first
    // argument. The starting 99 is outside the knob's range, so a missing call can't pass.
    h.stub(L::build_brightness_table, keeping(kept::none, [&h, &table_level](CpuState&) {
             const StubCall& call = h.t.calls().back();
             table_level = L::is_dos ? call.eax : call.arguments[0];
           }));
    // Source, destination and colour count come in EAX, EDX and EBX on DOS and as three arguments
    // in that order on Windows. The count is in colours, hence the factor of three for bytes.
    h.stub(L::apply_brightness_table, keeping(kept::none, [&h, &table_level](CpuState&) {
             const StubCall& call = h.t.calls().back();
             const u32 source = L::is_dos ? call.eax : call.arguments[0];
             const u32 destination = L::is_dos ? call.edx : call.arguments[1];
             const u32 colours = L::is_dos ? call.ebx : call.arguments[2];
             for (u32 i = 0; i < 3 * colours; ++i) h.set_byte(destination + i, h.byte(source + i) + table_level);
           }));
    // Copies the buffer at the moment of the call, so a palette mapped only after the upload would
    // fail the comparison.
    h.stub(L::upload_palette,
           keeping(kept::none, [&h, &sent](CpuState&) { sent = h.bytes(L::palette_buffer, palette_bytes); }));
    h.fill(L::reference_palette, h.pattern(3));
    h.point_at(k.mouse_x, k.origin);
    // The low word is stale and the upper half zero. The level is compared as a full 32-bit value,
    // and a handler that loads only AX would pass on whatever the upper half held.
    h.t.c.eax = 0x00004242;
    h.run(L::brightness_slider_handler);
    EXPECT_EQ(h.get(L::brightness_slider_value), k.knob);
    EXPECT_EQ(h.get(L::brightness_level), k.knob);
    EXPECT_EQ(h.get(L::pointer_hold_flag), 0);
    EXPECT_EQ(table_level, k.knob);
    EXPECT_EQ(h.calls(), (std::vector<u32>{L::build_brightness_table.address, L::apply_brightness_table.address,
                                           L::upload_palette.address}));
    // With knob 2, for instance, the first reference byte 3 must be sent as 5.
    std::vector<u8> expected = h.pattern(3);
    for (u8& b : expected) b = static_cast<u8>(b + k.knob);
    EXPECT_EQ(sent, expected);
    if constexpr (!L::is_dos) {
      // The registers are saved around both calls: the upload sees the knob
      // and the spacing.
      const StubCall upload = h.calls_of(L::upload_palette).at(0);
      EXPECT_EQ(upload.eax & 0xFFFF, k.knob);
      EXPECT_EQ(upload.ebx, 13u);
    } else {
      const StubCall copy = h.calls_of(L::copy_palette).at(0);
      EXPECT_EQ(copy.eax, L::reference_palette);
      EXPECT_EQ(copy.edx, L::palette_buffer);
      EXPECT_EQ(copy.ebx, 256u);
    }
  }
}

// Held over the slider, the palette is built and sent every frame, also
// while the knob stays where it is.
TYPED_TEST(DisplayHandlersTest, AHeldBrightnessKnobIsSentEveryFrame) {
  using L = TypeParam;
  DisplayHandlers<L> h;
  h.stub(L::build_brightness_table);
  h.stub(L::apply_brightness_table);
  h.stub(L::upload_palette);
  for (int frame = 0; frame < 3; ++frame) {
    // The handler clears the hold flag, so the pointer is set again before each frame. At x 140
    // the knob is (140 - 121) / 13 = 1; only the first frame can change it, yet all three must
    // send.
    h.point_at(140, 0);
    h.run(L::brightness_slider_handler);
  }
  EXPECT_EQ(h.calls_of(L::upload_palette).size(), 3u);
  EXPECT_EQ(h.calls_of(L::build_brightness_table).size(), 3u);
}

// The Windows release's own brightness routines: the displayed palette is
// the reference palette through the table built for the knob.
TEST(DisplayHandlersWindows, BrightnessMapsTheReferencePaletteThroughTheTable) {
  using L = Win;
  // The two ends of the slider: x 121 gives knob 0, and x 200 gives 79 / 13 = 6, clamped to 3.
  // Only the upload is stubbed here, so the table is built and applied by the release's own code.
  for (const u16 x : {u16{121}, u16{200}}) {
    DisplayHandlers<L> h;
    // The curve's constants of the game's data: levels 0-63 in and out.
    const double factor = 1.0 / 63.0;
    // The index factor is an eight-byte double and these three are four-byte floats; each must be
    // copied at its own size. Index 63 times the factor is 1, and the scale brings it back to 63.
    const float lower = 0.0f, upper = 1.0f, scale = 63.0f;
    ASSERT_TRUE(recomp::copy_to_guest(h.t.c, L::brightness_index_factor, &factor, sizeof factor));
    ASSERT_TRUE(recomp::copy_to_guest(h.t.c, L::brightness_lower_bound, &lower, sizeof lower));
    ASSERT_TRUE(recomp::copy_to_guest(h.t.c, L::brightness_upper_bound, &upper, sizeof upper));
    ASSERT_TRUE(recomp::copy_to_guest(h.t.c, L::brightness_scale, &scale, sizeof scale));
    h.stub(L::upload_palette);
    h.fill(L::reference_palette, h.pattern(5));
    h.point_at(x, 0);
    h.run(L::brightness_slider_handler);
    // A step of 97 leaves remainder 1 when divided by 3, so the eight samples take turns among the
    // three bytes of a colour.
    for (u32 i = 0; i < palette_bytes; i += 97)
      EXPECT_EQ(h.byte(L::palette_buffer + i), h.byte(L::brightness_table + h.pattern(5)[i])) << i;
    EXPECT_EQ(h.calls_of(L::upload_palette).size(), 1u);
    // The dimmest and a brighter level differ in the middle of the range.
    EXPECT_GE(h.byte(L::brightness_table + 63), 62);
    // The levels bend the curve in its middle: entry 32 comes out below 32 at knob 0 and above it
    // at knob 3, while entry 63 stays at 62 or more for both.
    if (x == 121) {
      EXPECT_LT(h.byte(L::brightness_table + 32), 32);
    } else {
      EXPECT_GT(h.byte(L::brightness_table + 32), 32);
    }
  }
}

TYPED_TEST(DisplayHandlersTest, DetailKnobFollowsThePointerWhereItMayMove) {
  using L = TypeParam;
  for (const Knob& k : knob_cases) {
    SCOPED_TRACE(::testing::Message() << "x " << k.mouse_x << " origin " << k.origin);
    DisplayHandlers<L> h;
    // The Windows release moves the knob only if the local side's byte in this table is set; the
    // DOS release needs no such preparation.
    if constexpr (!L::is_dos) {
      h.put(L::local_player_side, 2);
      h.set_byte(L::per_side_flag_table + 2, 1);
    }
    h.point_at(k.mouse_x, k.origin);
    h.run(L::detail_slider_handler);
    EXPECT_EQ(h.get(L::detail_slider_value), k.knob);
    EXPECT_EQ(h.t.c.eax & 0xFFFF, k.knob);
    EXPECT_EQ(h.t.c.ebx, 13u);
    EXPECT_EQ(h.get(L::pointer_hold_flag), 0);
    EXPECT_TRUE(h.calls().empty());
  }
}

TYPED_TEST(DisplayHandlersTest, DetailKnobStaysInALinkGameOrForASideWithoutItsByte) {
  using L = TypeParam;
  DisplayHandlers<L> h;
  // The pointer at x 121 would move the knob to 0, so a 2 that survives shows that the handler
  // left it alone.
  h.put(L::detail_slider_value, 2);
  h.point_at(121, 0);
  if constexpr (L::is_dos) {
    h.put(L::game_mode, 1);
  } else {
    // The link game itself doesn't stop it; the local side's byte does.
    h.put(L::game_mode, 1);
    // Side 0 has its byte set and side 1 doesn't, so reading the wrong entry would let the knob
    // move.
    h.put(L::local_player_side, 1);
    h.set_byte(L::per_side_flag_table + 1, 0);
    h.set_byte(L::per_side_flag_table + 0, 1);
  }
  h.t.poison_registers();
  const CpuState before = h.t.c;
  h.run(L::detail_slider_handler);
  EXPECT_EQ(h.get(L::detail_slider_value), 2);
  // A refused press leaves the hold flag set, unlike one that moves the knob.
  EXPECT_EQ(h.get(L::pointer_hold_flag), 1);
  h.expect_registers_kept(before, L::is_dos ? 0u : unsigned{kept::eax});
  if constexpr (!L::is_dos) {
    EXPECT_EQ(h.t.c.eax, 1u);
    // The same pointer and the still-set hold flag now serve side 0, whose byte is set, and the
    // knob goes to 0 although game_mode is still 1.
    h.put(L::local_player_side, 0);
    h.run(L::detail_slider_handler);
    EXPECT_EQ(h.get(L::detail_slider_value), 0);
  }
}

TEST(DisplayHandlersDos, ResolutionButtonsLoadTheModesDetailLevel) {
  using L = Dos;
  struct Case {
    recomp::Routine handler;
    std::array<u8, 2> buttons;
    u8 level;
  };
  // Both values of game_mode must give the same result: unlike the detail slider, these buttons
  // aren't held back by it.
  for (const u8 link : {u8{0}, u8{1}}) {
    for (const Case k :
         {Case{L::high_resolution_on_handler, {5, 0}, 3}, Case{L::high_resolution_off_handler, {0, 5}, 1}}) {
      SCOPED_TRACE(::testing::Message() << std::hex << k.handler.address << " link " << int{link});
      DisplayHandlers<L> h;
      h.put(L::game_mode, link);
      h.put(L::high_resolution_available, 1);
      h.put(L::detail_level_high_res, 3);
      h.put(L::detail_level_low_res, 1);
      // Both bytes are filled so that the level has to replace the whole word; storing only the
      // low byte of level 3 would leave 0xAB03.
      h.put(L::detail_slider_value, 0xABCD);
      // Both buttons start at 1, a value neither may end with, so each handler has to write both:
      // 5 for its own button and 0 for the other. The third byte guards against a write past the
      // pair.
      h.set_byte(L::high_resolution_buttons, 1);
      h.set_byte(L::high_resolution_buttons + 1, 1);
      h.set_byte(L::high_resolution_buttons + 2, 0x6B);
      h.t.poison_registers();
      const CpuState before = h.t.c;
      h.run(k.handler);
      EXPECT_EQ(h.byte(L::high_resolution_buttons), k.buttons[0]);
      EXPECT_EQ(h.byte(L::high_resolution_buttons + 1), k.buttons[1]);
      EXPECT_EQ(h.byte(L::high_resolution_buttons + 2), 0x6B);
      EXPECT_EQ(h.get(L::detail_slider_value), k.level);
      EXPECT_EQ(h.t.c.eax, k.level);
      h.expect_registers_kept(before, kept::eax);
    }
  }
}

TEST(DisplayHandlersDos, ResolutionButtonsDoNothingWithoutTheHighResolutionMode) {
  using L = Dos;
  for (const recomp::Routine handler : {L::high_resolution_on_handler, L::high_resolution_off_handler}) {
    DisplayHandlers<L> h;
    h.put(L::high_resolution_available, 0);
    h.put(L::detail_level_high_res, 3);
    h.put(L::detail_slider_value, 2);
    // This state differs from what either handler would set, 5 and 0 or 0 and 5, so a write by
    // either one shows.
    h.set_byte(L::high_resolution_buttons, 1);
    h.set_byte(L::high_resolution_buttons + 1, 0);
    h.t.poison_registers();
    const CpuState before = h.t.c;
    h.run(handler);
    EXPECT_EQ(h.byte(L::high_resolution_buttons), 1);
    EXPECT_EQ(h.byte(L::high_resolution_buttons + 1), 0);
    EXPECT_EQ(h.get(L::detail_slider_value), 2);
    // Here EAX is kept too, whereas a handler that acts leaves the level in it.
    h.expect_registers_kept(before);
  }
}

}  // namespace
}  // namespace kolv::testing
