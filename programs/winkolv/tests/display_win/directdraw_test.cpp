/*
 * Checks the routines that set up DirectDraw, create the primary, screen and off-screen surfaces,
 * release them and clear the display. A test plants settings in guest memory, may choose the
 * answers of the fake COM interfaces, runs a routine and then compares its result, the stored
 * pointers, the report texts and the COM calls. Those calls are identified by the byte offset of
 * the method in its table, four bytes a slot, so 0x54 is slot 21. Most tables build a fresh
 * fixture for each case, because planted answers and recorded calls would carry over; the
 * capability table shares one and resets the words that matter.
 */
#include <vector>

#include "display_fixture.h"
#include "display_win/directx.h"

namespace kolv::testing {
namespace {

using L = Win;
using recomp::rd32;
using recomp::wr32;

constexpr u32 game_window = 0x10024;
// The general COM failure code. Its top bit is set, which marks an HRESULT as a failure.
constexpr u32 e_fail = 0x80004005;

// Leaves the DirectDraw pointer unset, so the routine under test has to create the object through
// the import, whose result a test can choose.
class DirectDrawSetUp : public DisplayTest {
 public:
  DirectDrawSetUp() {
    put(c, L::main_window, game_window);
    put(c, L::display_width, 640);
    put(c, L::display_height, 480);
    put(c, L::display_bits_per_pixel, 8);
    stub_import(L::import_direct_draw_create, 3, [this](CpuState& cpu) {
      ++creations;
      // The second argument of DirectDrawCreate is the address that receives the object. As on a
      // real failure, no pointer is delivered unless the result is 0.
      if (create_result == 0) wr32(cpu, rd32(cpu, cpu.esp + 8), direct_draw.object(0x32E00000));
      cpu.eax = create_result;
    });
  }
  std::vector<u32> ddraw_offsets() const {
    std::vector<u32> out;
    for (const ComCall& call : direct_draw.calls()) out.push_back(call.offset);
    return out;
  }
  u32 create_result = 0;
  int creations = 0;
};

TEST_F(DirectDrawSetUp, SetsTheModeAndReadsTheCapabilities) {
  EXPECT_EQ(call(L::set_up_directdraw), 1u);
  const u32 object = get(c, L::direct_draw_object);
  EXPECT_EQ(object, 0x32E00000u);
  EXPECT_EQ(creations, 1);
  // SetCooperativeLevel, EnumDisplayModes, SetDisplayMode, then GetCaps: the modes are listed
  // before one of them is set.
  EXPECT_EQ(ddraw_offsets(), (std::vector<u32>{0x50, 0x20, 0x54, 0x2c}));
  const auto& calls = direct_draw.calls();
  // Entry 0 is the object itself, so the method's own arguments start at index 1. The level 0x11
  // joins exclusive (0x10) and full screen (0x01).
  EXPECT_EQ(calls[0].arguments, (std::vector<u32>{object, game_window, 0x11}));
  EXPECT_EQ(calls[1].arguments, (std::vector<u32>{object, 0, 0, 0, L::record_display_mode.address}));
  EXPECT_EQ(calls[2].arguments, (std::vector<u32>{object, 640, 480, 8}));
  // The second description pointer is null, so only the capabilities of the hardware driver are
  // asked for, not those of the software emulation.
  EXPECT_EQ(calls[3].argument(2), 0u);
  EXPECT_EQ(get(c, L::display_can_colour_fill), 1u);
  EXPECT_EQ(get(c, L::use_destination_colour_key), 0u);
  EXPECT_EQ(get(c, L::display_buffer_count), 2);
  EXPECT_EQ(hook_texts(), (std::vector<u32>{L::text_setting_display_mode, L::text_display_mode_set,
                                            L::text_colour_fill_present, L::text_no_colour_key}));
  EXPECT_EQ(hook_calls[0], (std::vector<u32>{L::text_setting_display_mode, 640, 480, 8}));
}

TEST_F(DirectDrawSetUp, TheCapabilitiesChooseTheColourKeyScheme) {
  // In flags, 0x04000000 is colour fill, 0x00400000 colour keying and 0x02000000 no hardware. In
  // key_flags, 0x200 is a source key and 0x1 a destination key for blits.
  struct Case {
    const char* what;
    u32 flags, key_flags, video_memory, bits;
    u32 colour_fill, destination_key;
    std::vector<u32> texts;  // after the two mode texts
  };
  // The destination scheme is expected only with destination keys, no source keys and enough video
  // memory. At 8 bits 0x200000 bytes suffice and 0x1FFFFF, one byte less, do not; at 16 bits
  // 0x3FFFFF is one byte short of 4 MiB. With both kinds of key the source key wins, even with 8
  // MiB.
  const Case cases[] = {
      {"no hardware, no fill",
       0x02000000,
       0,
       0,
       8,
       0,
       0,
       {L::text_no_hardware, L::text_colour_fill_absent, L::text_no_colour_key}},
      {"source keys", 0x00400000, 0x200, 0x800000, 8, 0, 0, {L::text_colour_fill_absent, L::text_source_colour_key}},
      {"destination keys with 2 MiB",
       0x04400000,
       0x1,
       0x200000,
       8,
       1,
       1,
       {L::text_colour_fill_present, L::text_destination_colour_key, L::text_destination_key_chosen}},
      {"destination keys, too little memory",
       0x00400000,
       0x1,
       0x1FFFFF,
       8,
       0,
       0,
       {L::text_colour_fill_absent, L::text_destination_colour_key}},
      {"both kinds of key",
       0x00400000,
       0x201,
       0x800000,
       8,
       0,
       0,
       {L::text_colour_fill_absent, L::text_source_colour_key, L::text_destination_colour_key}},
      {"16 bits need 4 MiB",
       0x00400000,
       0x1,
       0x3FFFFF,
       16,
       0,
       0,
       {L::text_colour_fill_absent, L::text_destination_colour_key}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Without this, later cases would take the shorter path for an existing object, which skips
    // creation and the cooperative level.
    put(c, L::direct_draw_object, 0);
    // The third case leaves 1 here, and the fourth expects 0 without the routine having chosen the
    // scheme.
    put(c, L::use_destination_colour_key, 0);
    put(c, L::display_bits_per_pixel, k.bits);
    caps_flags = k.flags, caps_colour_keys = k.key_flags, caps_video_memory = k.video_memory;
    hook_calls.clear();
    EXPECT_EQ(call(L::set_up_directdraw), 1u);
    EXPECT_EQ(get(c, L::display_can_colour_fill), k.colour_fill);
    EXPECT_EQ(get(c, L::use_destination_colour_key), k.destination_key);
    std::vector<u32> texts = {L::text_setting_display_mode, L::text_display_mode_set};
    texts.insert(texts.end(), k.texts.begin(), k.texts.end());
    EXPECT_EQ(hook_texts(), texts);
  }
}

TEST(DirectDrawSetUpTable, FailuresReportAndLeaveTheObjectUnset) {
  struct Case {
    const char* what;
    u32 create_result, failing_offset;
    u32 text;
  };
  // An offset of 0 means that no method fails; the first case fails in the import itself. The
  // other three create the object and fail later, yet the global pointer must still read 0.
  const Case cases[] = {
      {"DirectDrawCreate", e_fail, 0, L::text_direct_draw_create_failed},
      {"SetCooperativeLevel", 0, 0x50, L::text_cooperative_level_failed},
      {"SetDisplayMode", 0, 0x54, L::text_display_mode_failed},
      {"GetCaps", 0, 0x2c, L::text_get_caps_failed},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Fresh<DirectDrawSetUp> fresh;
    fresh.create_result = k.create_result;
    // A planted answer stays for the life of the fixture, so each case needs its own.
    if (k.failing_offset) fresh.answer(fresh.direct_draw, k.failing_offset, e_fail);
    EXPECT_EQ(fresh.call(L::set_up_directdraw), 0u);
    EXPECT_EQ(get(fresh.c, L::direct_draw_object), 0u);
    ASSERT_FALSE(fresh.hook_calls.empty());
    EXPECT_EQ(fresh.hook_calls.back()[0], k.text);
    // The error code follows the text as the hook's second argument.
    EXPECT_EQ(fresh.hook_calls.back()[1], e_fail);
    EXPECT_TRUE(fresh.direct_draw.calls_to(0x08).empty()) << "a new object is not released";
  }
}

TEST_F(DirectDrawSetUp, ASecondSetUpKeepsTheObjectAndRedoesTheMode) {
  ASSERT_EQ(call(L::set_up_directdraw), 1u);
  // A planted count shows that the modes are not listed again: it must still be 3 after the second
  // set-up.
  put(c, L::display_mode_count, 3);
  // Drops the calls of the first set-up, so that the list below holds just the mode change and the
  // capability query.
  direct_draw.forget_calls();
  EXPECT_EQ(call(L::set_up_directdraw), 1u);
  EXPECT_EQ(creations, 1);
  EXPECT_EQ(ddraw_offsets(), (std::vector<u32>{0x54, 0x2c}));
  EXPECT_EQ(get(c, L::display_mode_count), 3u);
}

// Plants a DirectDraw object directly instead of running the set-up, so creations can be counted
// from the first call on. Debug strings are recorded by address, apart from the hook texts.
class DisplaySurfaces : public DisplayTest {
 public:
  DisplaySurfaces() {
    use_direct_draw();
    put(c, L::main_window, game_window);
    stub_import(L::import_output_debug_string, 1,
                [this](CpuState& cpu) { debug_strings.push_back(rd32(cpu, cpu.esp + 4)); });
  }
  std::vector<u32> debug_strings;
};

TEST_F(DisplaySurfaces, TwoBuffersGiveAFlippingPrimaryAndItsBackBuffer) {
  put(c, L::display_buffer_count, 2);
  // A value other than 0, to show that creating the surfaces resets the colour key.
  put(c, L::colour_key_value, 9);
  EXPECT_EQ(call(L::create_display_surfaces), 1u);
  // CreateSurface takes the address that receives the new object, so the routine must hand over
  // the global word itself.
  const ComCall create = direct_draw.calls_to(0x18).at(0);
  EXPECT_EQ(create.argument(2), L::primary_surface.address);
  // The description's flags, back-buffer count and caps as they were passed.
  const u32 primary = get(c, L::primary_surface);
  EXPECT_NE(primary, 0u);
  // The fake makes back_buffer when GetAttachedSurface is called. Drawing must go to that surface,
  // while the primary stays the one shown.
  EXPECT_EQ(get(c, L::screen_surface), back_buffer);
  EXPECT_NE(back_buffer, primary);
  const ComCall attached = surface.calls_to(0x30).at(0);
  EXPECT_EQ(attached.object(), primary);
  EXPECT_EQ(attached.argument(2), L::screen_surface.address);
  EXPECT_EQ(get(c, L::colour_key_value), 0u);
  EXPECT_TRUE(surface.calls_to(0x74).empty());
  EXPECT_EQ(surface.calls_to(0x54).at(0).object(), primary);
  EXPECT_EQ(hook_texts(), (std::vector<u32>{L::text_pixel_format_read}));
}

TEST(DisplaySurfacesTable, TheDescriptionOfEachArrangement) {
  struct Case {
    i32 count;
    u32 flags, back_buffers, caps;
  };
  // Flags 0x21 announce caps (0x1) and a back-buffer count (0x20); caps 0x218 join primary
  // (0x200), flip (0x10) and complex (0x8). The back buffers are one fewer than the count, so 3
  // gives 2. Counts 1 and 0 ask for a plain primary without a flip chain.
  const Case cases[] = {{2, 0x21, 1, 0x218}, {3, 0x21, 2, 0x218}, {1, 1, 0, 0x200}, {0, 1, 0, 0x200}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.count);
    Fresh<DisplaySurfaces> fresh;
    put(fresh.c, L::display_buffer_count, k.count);
    // The picture size matters for count 0, where the screen surface is a separate off-screen one
    // of that size.
    put(fresh.c, L::picture_width, 320);
    put(fresh.c, L::picture_height, 200);
    EXPECT_EQ(fresh.call(L::create_display_surfaces), 1u);
    // The first creation is the primary in every row, also for count 0, where the off-screen
    // surface follows it.
    const u32 d = fresh.direct_draw.calls_to(0x18).at(0).argument(1);
    // The description starts with its own size, 108 bytes; the flags lie at 4, the back-buffer
    // count at 20 and the caps at 104.
    EXPECT_EQ(rd32(fresh.c, d), 108u);
    EXPECT_EQ(rd32(fresh.c, d + 4), k.flags);
    EXPECT_EQ(rd32(fresh.c, d + 20), k.back_buffers);
    EXPECT_EQ(rd32(fresh.c, d + 104), k.caps);
  }
}

TEST_F(DisplaySurfaces, OneBufferDrawsIntoThePrimaryItself) {
  put(c, L::display_buffer_count, 1);
  EXPECT_EQ(call(L::create_display_surfaces), 1u);
  EXPECT_EQ(debug_strings, (std::vector<u32>{L::text_single_buffer}));
  const u32 primary = get(c, L::primary_surface);
  EXPECT_EQ(get(c, L::screen_surface), primary);
  // Both globals now name one object, and release_display_surfaces calls Release for each of them,
  // so the primary needs a reference for either.
  EXPECT_EQ(surface.calls_to(0x04).at(0).object(), primary);  // the second reference
}

TEST_F(DisplaySurfaces, NoBufferDrawsOffScreenWithAClipper) {
  put(c, L::display_buffer_count, 0);
  put(c, L::picture_width, 320);
  put(c, L::picture_height, 200);
  EXPECT_EQ(call(L::create_display_surfaces), 1u);
  EXPECT_TRUE(debug_strings.empty());
  const u32 screen = get(c, L::screen_surface);
  // The drawing surface takes the size of the picture, not that of the display.
  EXPECT_EQ(surface_of(screen).width, 320u);
  EXPECT_EQ(surface_of(screen).height, 200u);
  const u32 clip = get(c, L::display_clipper);
  EXPECT_NE(clip, 0u);
  // The clipper is tied to the game window and then attached to the primary, which keeps copies to
  // the screen inside that window.
  EXPECT_EQ(clipper.calls_to(0x20).at(0).arguments, (std::vector<u32>{clip, 0, game_window}));
  const ComCall set_clipper = surface.calls_to(0x70).at(0);
  EXPECT_EQ(set_clipper.arguments, (std::vector<u32>{get(c, L::primary_surface), clip}));
}

TEST_F(DisplaySurfaces, TheDestinationKeyGoesOnTheScreenSurface) {
  put(c, L::display_buffer_count, 2);
  put(c, L::use_destination_colour_key, 1);
  EXPECT_EQ(call(L::create_display_surfaces), 1u);
  const ComCall key = surface.calls_to(0x74).at(0);
  EXPECT_EQ(key.object(), get(c, L::screen_surface));
  // 2 selects the destination key for blits. The key is a range whose low and high ends are both
  // colour 0.
  EXPECT_EQ(key.argument(1), 2u);
  EXPECT_EQ(rd32(c, key.argument(2)), 0u);
  EXPECT_EQ(rd32(c, key.argument(2) + 4), 0u);
}

TEST(DisplaySurfacesTable, FailuresReturnZeroWithTheirReports) {
  struct Case {
    const char* what;
    i32 count;
    // A pointer to member lets a row name the interface that fails, although the fixture holding
    // it is built later, inside the loop.
    GuestComInterface DisplayTest::*interface;
    u32 offset;
    std::vector<u32> texts;
  };
  // The count picks the path that reaches the failing call: back buffers exist only with 2 here,
  // clippers only with 0. A failed GetCaps returns 0 without any text.
  const Case cases[] = {
      {"GetCaps", 2, &DisplayTest::direct_draw, 0x2c, {}},
      {"primary", 2, &DisplayTest::direct_draw, 0x18, {L::text_primary_surface_failed}},
      {"back buffer", 2, &DisplayTest::surface, 0x30, {L::text_back_buffer_failed}},
      {"clipper", 0, &DisplayTest::direct_draw, 0x10, {L::text_clipper_failed}},
      {"clipper window", 0, &DisplayTest::clipper, 0x20, {L::text_clipper_window_failed}},
      {"set clipper", 0, &DisplayTest::surface, 0x70, {L::text_set_clipper_failed}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Fresh<DisplaySurfaces> fresh;
    put(fresh.c, L::display_buffer_count, k.count);
    put(fresh.c, L::picture_width, 320);
    put(fresh.c, L::picture_height, 200);
    fresh.answer(fresh.*k.interface, k.offset, e_fail);
    EXPECT_EQ(fresh.call(L::create_display_surfaces), 0u);
    EXPECT_EQ(fresh.hook_texts(), k.texts);
  }
}

TEST_F(DisplaySurfaces, AMissingOffScreenSurfaceIsReported) {
  put(c, L::display_buffer_count, 0);
  // Replaces the routine that would create the surface with one that returns 0. The clipper must
  // then not be created at all.
  t.stub(L::create_offscreen_surface.address, {.body = [](CpuState& cpu) { cpu.eax = 0; }});
  EXPECT_EQ(call(L::create_display_surfaces), 0u);
  EXPECT_EQ(hook_texts(), (std::vector<u32>{L::text_drawing_surface_missing}));
  EXPECT_TRUE(direct_draw.calls_to(0x10).empty());
}

TEST(OffScreenSurfaces, AskForMemoryAndKeyAsSet) {
  struct Case {
    const char* what;
    u32 system_memory_argument, forced, want_key, destination_scheme;
    u32 caps;
    bool source_key;
  };
  // Caps 0x40 mean a plain off-screen surface, and 0x800 adds system memory, giving 0x840 when
  // either the argument or the global setting asks for it. A source key is set only if the caller
  // wants one and the destination scheme is off.
  const Case cases[] = {
      {"plain with a key", 0, 0, 1, 0, 0x40, true},      {"no key asked for", 0, 0, 0, 0, 0x40, false},
      {"destination scheme", 0, 0, 1, 1, 0x40, false},   {"system memory asked for", 1, 0, 0, 0, 0x840, false},
      {"system memory forced", 0, 1, 1, 0, 0x840, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Fresh<DisplayTest> fresh;
    fresh.use_direct_draw();
    put(fresh.c, L::force_system_memory_surfaces, k.forced);
    put(fresh.c, L::use_destination_colour_key, k.destination_scheme);
    put(fresh.c, L::colour_key_value, 0);
    // Width and height differ, so passing them in the wrong order would show.
    const u32 made = fresh.call(L::create_offscreen_surface, {16, 24, k.system_memory_argument, k.want_key});
    EXPECT_EQ(fresh.surface_of(made).width, 16u);
    EXPECT_EQ(fresh.surface_of(made).height, 24u);
    const u32 d = fresh.direct_draw.calls_to(0x18).at(0).argument(1);
    // 7 joins the bits for caps (1), height (2) and width (4), the fields that the description
    // fills in.
    EXPECT_EQ(rd32(fresh.c, d + 4), 7u);
    EXPECT_EQ(rd32(fresh.c, d + 104), k.caps);
    const auto keys = fresh.surface.calls_to(0x74);
    ASSERT_EQ(keys.size(), k.source_key ? 1u : 0u);
    if (k.source_key) {
      EXPECT_EQ(keys[0].object(), made);
      // 8 selects the source key for blits, where the screen surface above uses 2 for the
      // destination.
      EXPECT_EQ(keys[0].argument(1), 8u);
    }
  }
}

TEST_F(DisplayTest, AFailedOffScreenSurfaceReportsTheErrorNumber) {
  use_direct_draw();
  // Bit 15 of the low word is set, so sign extension gives 0xFFFFFFF0 where plain masking would
  // give 0xFFF0.
  answer(direct_draw, 0x18, 0x8876FFF0);
  EXPECT_EQ(call(L::create_offscreen_surface, {16, 16, 0, 1}), 0u);
  ASSERT_EQ(hook_calls.size(), 1u);
  EXPECT_EQ(hook_calls[0][0], L::text_offscreen_surface_failed);
  EXPECT_EQ(hook_calls[0][1], 0xFFFFFFF0u);  // the low word, sign-extended
}

TEST(ReleaseDisplaySurfaces, GoesClipperScreenPrimaryThenDirectDraw) {
  for (const u32 also : {0u, 1u}) {
    SCOPED_TRACE(also);
    Fresh<DisplayTest> fresh;
    const u32 object = fresh.use_direct_draw();
    const u32 screen = fresh.make_surface(8, 8), primary = fresh.make_surface(8, 8);
    const u32 clip = fresh.clipper.object(0x32D00000);
    put(fresh.c, L::screen_surface, screen);
    put(fresh.c, L::primary_surface, primary);
    put(fresh.c, L::display_clipper, clip);
    fresh.call(L::release_display_surfaces, {also});
    // Both surfaces share one Release address, so this list cannot tell screen from primary; the
    // object checks further down do.
    std::vector<u32> expected = {fresh.clipper.method_address(8), fresh.surface.method_address(8),
                                 fresh.surface.method_address(8)};
    if (also) expected.push_back(fresh.direct_draw.method_address(8));
    EXPECT_EQ(fresh.called(), expected);
    EXPECT_EQ(fresh.surface.calls_to(8)[0].object(), screen);
    EXPECT_EQ(fresh.surface.calls_to(8)[1].object(), primary);
    EXPECT_EQ(get(fresh.c, L::display_clipper) | get(fresh.c, L::screen_surface) | get(fresh.c, L::primary_surface),
              0u);
    // With argument 0 the DirectDraw object stays usable after its surfaces are gone.
    EXPECT_EQ(get(fresh.c, L::direct_draw_object), also ? 0u : object);
  }
}

TEST_F(DisplayTest, ReleasingNothingCallsNothing) {
  call(L::release_display_surfaces, {1});
  EXPECT_TRUE(called().empty());
}

// Gives the routine a primary and a screen surface that the fake Flip can exchange, and records
// the windows passed to UpdateWindow.
class ClearDisplay : public DisplayTest {
 public:
  ClearDisplay() {
    use_flip_chain();
    put(c, L::main_window, game_window);
    stub_import(L::import_update_window, 1, [this](CpuState& cpu) {
      updated_windows.push_back(rd32(cpu, cpu.esp + 4));
      cpu.eax = 1;
    });
  }
  std::vector<u32> updated_windows;
};

TEST_F(ClearDisplay, FillsAndFlipsFourTimes) {
  EXPECT_EQ(call(L::clear_display_surfaces), 1u);
  EXPECT_EQ(updated_windows, (std::vector<u32>{game_window}));
  std::vector<u32> expected;
  // Each pass fills the screen surface and then flips, so the next fill reaches the other buffer
  // and both end up cleared.
  for (int pass = 0; pass < 4; ++pass) {
    expected.push_back(surface.method_address(0x14));
    expected.push_back(surface.method_address(0x2c));
  }
  std::vector<u32> surface_calls;
  for (const ComCall& call : surface.calls()) surface_calls.push_back(surface.method_address(call.offset));
  EXPECT_EQ(surface_calls, expected);
  const ComCall fill = surface.calls_to(0x14).at(0);
  EXPECT_EQ(fill.object(), get(c, L::screen_surface));
  // 0x1000000 waits until the blitter is free and 0x400 asks for a colour fill. The effects block
  // passed with it starts with its size, 100, and holds the fill colour at offset 80.
  EXPECT_EQ(fill.argument(4), 0x1000400u);
  EXPECT_EQ(rd32(c, fill.argument(5)), 100u);
  EXPECT_EQ(rd32(c, fill.argument(5) + 80), 0u);
  const ComCall flip = surface.calls_to(0x2c).at(0);
  // No target surface is named, and flag 1 waits until the flip can be done.
  EXPECT_EQ(flip.arguments, (std::vector<u32>{get(c, L::primary_surface), 0, 1}));
}

TEST_F(ClearDisplay, AFailedFillEndsBeforeAnyFlip) {
  answer(surface, 0x14, e_fail);
  EXPECT_EQ(call(L::clear_display_surfaces), 0u);
  // The window is updated before the first fill, so the update is recorded even though the fill
  // fails.
  EXPECT_EQ(updated_windows.size(), 1u);
  EXPECT_TRUE(surface.calls_to(0x2c).empty());
  ASSERT_EQ(hook_calls.size(), 1u);
  EXPECT_EQ(hook_calls[0][0], L::text_clear_fill_failed);
  EXPECT_EQ(hook_calls[0][1], e_fail);
}

TEST_F(ClearDisplay, AFailedFlipEndsThePasses) {
  answer(surface, 0x2c, e_fail);
  EXPECT_EQ(call(L::clear_display_surfaces), 0u);
  // One fill and no second pass: a failed flip ends the loop at once.
  EXPECT_EQ(surface.calls_to(0x14).size(), 1u);
  EXPECT_EQ(hook_texts(), (std::vector<u32>{L::text_clear_flip_failed}));
}

TEST_F(ClearDisplay, WithoutDirectDrawNothingIsCalled) {
  put(c, L::direct_draw_object, 0);
  EXPECT_EQ(call(L::clear_display_surfaces), 0u);
  // Not even the window update may happen without a DirectDraw object.
  EXPECT_TRUE(called().empty());
}

TEST_F(ClearDisplay, TheJumpEntryClearsAndTheExitEntryDropsTheFrame) {
  EXPECT_EQ(call(L::clear_display_surfaces_jump), 1u);
  EXPECT_EQ(surface.calls_to(0x2c).size(), 4u);

  recomp::push32(c, 0x401234);  // the return address above a frame of 100 bytes
  c.esp -= 100;
  const u32 frame = c.esp;
  // Entered directly, because this entry unwinds a frame that must already be on the stack. It
  // drops the 100 bytes and pops the 4-byte return address, so esp ends 104 above the frame and
  // the popped address lands in return_check.
  recomp::enter_guest_function(c, L::clear_display_surfaces_exit.address);
  EXPECT_EQ(c.return_check, 0x401234u);
  EXPECT_EQ(c.esp, frame + 104);
}

}  // namespace
}  // namespace kolv::testing
