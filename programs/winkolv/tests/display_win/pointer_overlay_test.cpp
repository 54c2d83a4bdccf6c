/*
 * Tests the software mouse pointer: how it is clipped, drawn over a frame, erased again, given an
 * image and moved by driver input. Drawing first saves the background under the pointer into a
 * record's save surface, then blits the image; restoring copies the saved part back. Two records
 * are exchanged as frames are presented, so a buffer that returns from the flip is repaired with
 * what was saved from it. Records and the image surface must be initialised before any drawing.
 * Most tests read both the guest's globals and the calls received by fake surfaces.
 */
#include "display_win/pointer_overlay.h"

#include <algorithm>
#include <vector>

#include "display_fixture.h"
#include "display_win/mouse.h"

namespace kolv::testing {
namespace {

using L = Win;
using recomp::rd32;
using recomp::wr32;
using recomp::wr8;
namespace kept = recomp::testing::kept_registers;
namespace record = pointer_record;

constexpr u8 background = 0x33;
constexpr u8 pointer_colour = 9;

class PointerOverlay : public DisplayTest {
 public:
  // The image surface handle is read after init_pointer_records because that routine fills the
  // pointer globals. Painting comes next, and the recorded calls are cleared last, so blit counts
  // in the tests exclude the setup. The clip window bottom is 440 on purpose: tests show that the
  // pointer is cut at row 480 instead.
  PointerOverlay() {
    use_flip_chain();
    fill_query_mouse_table();
    wr32(c, L::mouse_state + mouse_field::pointer_shown, 1);
    put(c, L::clip_window_left, 0);
    put(c, L::clip_window_right, 640);
    put(c, L::clip_window_bottom, 440);
    put(c, L::display_high_resolution, 1);
    call(L::init_pointer_records);
    // A solid 16 x 16 pointer image and a plain background on both buffers.
    const u32 image = get(c, L::pointer_image_surface);
    for (u32 y = 0; y < 16; ++y)
      for (u32 x = 0; x < 16; ++x) set_pixel(image, x, y, pointer_colour);
    for (const u32 s : {get(c, L::primary_surface), get(c, L::screen_surface)})
      recomp::fill_guest(c, surface_of(s).pixels, background, 640 * 480);
    surface.forget_calls();
  }
  void at(i32 x, i32 y) {
    put(c, L::pointer_x, static_cast<u32>(x));
    put(c, L::pointer_y, static_cast<u32>(y));
  }
  u32 current() { return get(c, L::current_pointer_record); }
  u32 field(u32 rec, u32 offset) { return rd32(c, rec + offset); }
  // The pixels of a row of the screen surface that show the pointer.
  std::vector<u32> pointer_columns(u32 screen, u32 y) {
    std::vector<u32> columns;
    for (u32 x = 0; x < 640; ++x)
      if (pixel(screen, x, y) == pointer_colour) columns.push_back(x);
    return columns;
  }
};

TEST_F(PointerOverlay, APointerAtTheRightEdgeIsTenColumnsWide) {
  at(630, 100);
  // draw_pointer alone does not exchange the records, so this address stays valid for the checks
  // after the draw and the restore.
  const u32 rec = current();
  call(L::draw_pointer);
  EXPECT_EQ(field(rec, record::source_left), 0u);
  // 640 - 630 leaves 10 of the 16 source columns, and the save uses the same cut width.
  EXPECT_EQ(field(rec, record::source_right), 10u);
  EXPECT_EQ(field(rec, record::source_bottom), 16u);
  EXPECT_EQ(field(rec, record::saved), 1u);
  // The order matters: if the pointer were blitted first, the save surface would hold pointer
  // pixels and the restore would put them back.
  const auto blits = surface.calls_to(0x1c);
  ASSERT_EQ(blits.size(), 2u);
  // The save: the 10 columns under the pointer into the save surface.
  EXPECT_EQ(blits[0].object(), field(rec, record::save_surface));
  EXPECT_EQ(blits[0].argument(3), get(c, L::screen_surface));
  EXPECT_EQ(blits[0].argument(5), 0x10u);
  // The pointer, colour-keyed.
  EXPECT_EQ(blits[1].object(), get(c, L::screen_surface));
  // Argument 1 is the destination column and argument 5 the flags. Compared with the save, 0x11
  // adds the bit for the source colour key.
  EXPECT_EQ(blits[1].argument(1), 630u);
  EXPECT_EQ(blits[1].argument(5), 0x11u);
  const u32 screen = get(c, L::screen_surface);
  std::vector<u32> expected;
  for (u32 x = 630; x < 640; ++x) expected.push_back(x);
  EXPECT_EQ(pointer_columns(screen, 100), expected);

  call(L::restore_pointer_background);
  EXPECT_TRUE(pointer_columns(screen, 100).empty()) << "the restore covers the same 10 columns";
  EXPECT_EQ(field(rec, record::saved), 0u);
}

TEST_F(PointerOverlay, TheBottomIsCutAtRow480EvenInLowResolution) {
  put(c, L::display_high_resolution, 0);
  at(10, 215);  // display row 2 x 215 + 40 = 470
  const u32 rec = current();
  call(L::draw_pointer);
  EXPECT_EQ(field(rec, record::screen_x), 20u);
  EXPECT_EQ(field(rec, record::screen_y), 470u);
  // 480 - 470 leaves 10 rows, although the clip window ends at 440.
  EXPECT_EQ(field(rec, record::source_bottom), 10u);
  const u32 screen = get(c, L::screen_surface);
  EXPECT_EQ(pixel(screen, 20, 479), pointer_colour);
  EXPECT_EQ(pixel(screen, 20, 469), background);
}

TEST_F(PointerOverlay, LowResolutionDoublesThePositionFromRow40) {
  put(c, L::display_high_resolution, 0);
  at(100, 50);
  const u32 rec = current();
  call(L::draw_pointer);
  EXPECT_EQ(field(rec, record::screen_x), 200u);
  EXPECT_EQ(field(rec, record::screen_y), 140u);
  EXPECT_EQ(pixel(get(c, L::screen_surface), 200, 140), pointer_colour);
}

TEST_F(PointerOverlay, AHiddenPointerIsNotDrawn) {
  wr32(c, L::mouse_state + mouse_field::pointer_shown, 0);
  at(100, 100);
  const u32 rec = current();
  // Set beforehand to show that a hidden pointer leaves the flag alone: a background saved earlier
  // can still be restored.
  wr32(c, rec + record::saved, 1);
  call(L::draw_pointer);
  EXPECT_TRUE(surface.calls_to(0x1c).empty());
  EXPECT_EQ(field(rec, record::saved), 1u);
}

TEST_F(PointerOverlay, AnOverrideIsDrawnOnceWhateverTheVisibility) {
  struct Case {
    u32 high_resolution;
    u32 expected_x, expected_y;
  };
  // Low resolution adds the game position once more, and 40 rows.
  const Case cases[] = {{1, 300, 200}, {0, 305, 247}};
  // With the override at (300, 200) and the game position at (5, 7), low resolution gives 300 + 5
  // = 305 and 200 + 7 + 40 = 247. High resolution ignores the game position.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.high_resolution);
    Fresh<PointerOverlay> f;
    wr32(f.c, L::mouse_state + mouse_field::pointer_shown, 0);
    put(f.c, L::display_high_resolution, k.high_resolution);
    f.at(5, 7);
    // The upper half is junk that must be dropped; the low 16 bits are 300.
    put(f.c, L::pointer_override_x, 0xABCD0000u + 300);  // read as 16 bits
    put(f.c, L::pointer_override_y, 200);
    put(f.c, L::pointer_override_pending, 1);
    const u32 rec = f.current();
    f.call(L::draw_pointer);
    EXPECT_EQ(f.field(rec, record::screen_x), k.expected_x);
    EXPECT_EQ(f.field(rec, record::screen_y), k.expected_y);
    // Clearing the flag is what limits the override to a single draw.
    EXPECT_EQ(get(f.c, L::pointer_override_pending), 0u);
    EXPECT_EQ(f.surface.calls_to(0x1c).size(), 2u);
  }
}

TEST_F(PointerOverlay, OverTwoFramesThePointerIsErasedFromTheBufferThatComesBack) {
  // These routines get empty bodies so that shape, input and frame work cannot move the pointer or
  // change the picture during present_frame.
  for (const Routine r : {L::update_pointer_shape, L::read_pointer_input, L::service_frame})
    t.stub(r.address, {.body = {}, .kept = kept::callee_saved});
  // The handles stay the same over a flip while the pixels behind them change places, so one
  // handle can be checked for both frames.
  const u32 primary = get(c, L::primary_surface), screen = get(c, L::screen_surface);

  at(100, 100);
  call(L::present_frame);
  // Shown: the frame with the pointer. Back: the other buffer, untouched.
  EXPECT_EQ(pointer_columns(primary, 100).size(), 16u);
  EXPECT_TRUE(pointer_columns(screen, 100).empty());

  // The second frame is drawn on the buffer that has been clean so far. After its flip, the screen
  // surface holds the first frame again, with a pointer at row 100, and the record saved with that
  // frame is used to erase it.
  at(300, 200);
  call(L::present_frame);
  // Shown: the second frame with the pointer at its new place; the buffer
  // that came back has lost the first frame's pointer.
  EXPECT_EQ(pointer_columns(primary, 200).size(), 16u);
  EXPECT_TRUE(pointer_columns(primary, 100).empty());
  EXPECT_TRUE(pointer_columns(screen, 100).empty());
  EXPECT_TRUE(pointer_columns(screen, 200).empty());
}

TEST_F(PointerOverlay, SwappingExchangesTheRecords) {
  const u32 first = get(c, L::current_pointer_record), second = get(c, L::other_pointer_record);
  EXPECT_EQ(first, L::pointer_save_record_first);
  EXPECT_EQ(second, L::pointer_save_record_second);
  at(10, 10);
  call(L::draw_pointer_and_swap);
  EXPECT_EQ(get(c, L::current_pointer_record), second);
  EXPECT_EQ(get(c, L::other_pointer_record), first);
  // The flag stays set in the record that was swapped out, since its buffer still carries the
  // pointer.
  EXPECT_EQ(field(first, record::saved), 1u);
}

TEST_F(PointerOverlay, ReleaseAndReinitialisationStartWithNothingToRestore) {
  at(10, 10);
  // Two draws mark both records as saved and bring them back to their starting order.
  call(L::draw_pointer_and_swap);
  call(L::draw_pointer_and_swap);
  // The handles are copied now because the release clears the globals that lead to them.
  const u32 other = get(c, L::other_pointer_record), current_record = get(c, L::current_pointer_record);
  const u32 image = get(c, L::pointer_image_surface);
  const u32 other_surface = field(other, record::save_surface);
  const u32 current_surface = field(current_record, record::save_surface);
  surface.forget_calls();
  call(L::release_pointer_surfaces);
  std::vector<u32> released;
  // Offset 8 is Release in a COM interface table. The expected order is the other record's
  // surface, the current one's, then the image.
  for (const ComCall& call : surface.calls_to(8)) released.push_back(call.object());
  EXPECT_EQ(released, (std::vector<u32>{other_surface, current_surface, image}));
  // The OR of the four globals is zero only if each of them is zero.
  EXPECT_EQ(get(c, L::other_pointer_record) | get(c, L::current_pointer_record) | get(c, L::pointer_image_surface) |
                get(c, L::pointer_records_ready),
            0u);

  call(L::init_pointer_records);
  EXPECT_EQ(field(L::pointer_save_record_first, record::saved), 0u);
  EXPECT_EQ(field(L::pointer_save_record_second, record::saved), 0u);
  // -1 matches no image number in use here, so the new, empty surface does not pass for one that
  // already holds an image.
  EXPECT_EQ(get(c, L::pointer_image_number), -1);
  surface.forget_calls();
  // With both saved flags at 0, the restore returns without touching a surface, so nothing from
  // before the release is copied back.
  call(L::restore_pointer_background);
  EXPECT_TRUE(surface.calls().empty());
}

TEST_F(PointerOverlay, ARecordWithoutASurfaceKeepsItsPointer) {
  const u32 other = get(c, L::other_pointer_record);
  // A record's global is cleared together with the release of its surface. Without a surface, that
  // step is passed over and the global keeps its address, while the current record and the image
  // still give two releases.
  wr32(c, other + record::save_surface, 0);
  call(L::release_pointer_surfaces);
  EXPECT_EQ(get(c, L::other_pointer_record), other);
  EXPECT_EQ(get(c, L::current_pointer_record), 0u);
  EXPECT_EQ(surface.calls_to(8).size(), 2u);
}

TEST_F(DisplayTest, ClipPointerRectUsesTheClipWindowSidesAndTheScreenRows) {
  struct Case {
    i32 x, y;
    i32 clip_left;
    u32 result;
    i32 left, top, right, bottom, out_x, out_y;
  };
  // For (4, -5) with the clip left at 8, 4 columns and 5 rows are cut: the source starts at (4, 5)
  // and the point moves to (8, 0). The result is 0 when no source pixels remain, as at x 640,
  // where the right side becomes 0, or at y -16, where top and bottom are both 16. Row 470 keeps
  // 10 rows, so the limit is 480, not the clip bottom of 440.
  const Case cases[] = {
      {100, 100, 0, 1, 0, 0, 16, 16, 100, 100}, {630, 470, 0, 1, 0, 0, 10, 10, 630, 470},
      {640, 0, 0, 0, 0, 0, 0, 16, 640, 0},      {4, -5, 8, 1, 4, 5, 16, 16, 8, 0},
      {-20, 0, 0, 0, 20, 0, 16, 16, 0, 0},      {0, -16, 0, 0, 0, 16, 16, 16, 0, 0},
  };
  put(c, L::clip_window_right, 640);
  put(c, L::clip_window_bottom, 440);
  const u32 point = 0x20000000, rect = 0x20000010;
  for (const Case& k : cases) {
    put(c, L::clip_window_left, k.clip_left);
    wr32(c, point, static_cast<u32>(k.x));
    wr32(c, point + 4, static_cast<u32>(k.y));
    // The rectangle is left, top, right, bottom, reset to the full 16 x 16 image because the
    // routine changes both structures in place, even when it returns 0.
    for (u32 i = 0; i < 4; ++i) wr32(c, rect + 4 * i, i < 2 ? 0 : 16);
    EXPECT_EQ(call(L::clip_pointer_rect, {point, rect}), k.result) << k.x << "," << k.y;
    EXPECT_EQ(static_cast<i32>(rd32(c, rect)), k.left);
    EXPECT_EQ(static_cast<i32>(rd32(c, rect + 4)), k.top);
    EXPECT_EQ(static_cast<i32>(rd32(c, rect + 8)), k.right);
    EXPECT_EQ(static_cast<i32>(rd32(c, rect + 12)), k.bottom);
    EXPECT_EQ(static_cast<i32>(rd32(c, point)), k.out_x);
    EXPECT_EQ(static_cast<i32>(rd32(c, point + 4)), k.out_y);
  }
}

class PointerImage : public DisplayTest {
 public:
  PointerImage() {
    use_direct_draw();
    // The surplus pitch shows whether rows are stepped by pitch or by width.
    put(c, L::pointer_image_surface, make_surface(16, 16, 32));  // a pitch above the width
    // Image 77: its first byte 3, so the pixels start at (address + 8) & ~3.
    wr32(c, L::image_data_table + 4 * 77, image);
    wr8(c, image, 3);
    // Each source byte holds its own index, so a pixel tells where it was copied from.
    for (u32 i = 0; i < 256; ++i) wr8(c, pixels + i, i);
  }
  // The address is odd on purpose, to exercise the alignment: 0x21000001 + 8 is 0x21000009, which
  // rounds down to 0x21000008.
  static constexpr u32 image = 0x21000001;
  static constexpr u32 pixels = 0x21000008;
};

TEST_F(PointerImage, PlanesBecomeColumnsAndTheImageIsCopiedOnce) {
  call(L::set_pointer_image, {77});
  // For plane 1, row 2, position 3 the source byte is 64 + 8 + 3 = 75, and it lands in column 1 +
  // 12 = 13.
  const u32 s = get(c, L::pointer_image_surface);
  // Plane p, row r, position k: source byte 64p + 4r + k at column p + 4k.
  for (u32 p = 0; p < 4; ++p)
    for (u32 r = 0; r < 16; ++r)
      for (u32 k = 0; k < 4; ++k) ASSERT_EQ(pixel(s, p + 4 * k, r), 64 * p + 4 * r + k) << p << r << k;
  EXPECT_EQ(pixel(s, 16, 0), 0) << "the bytes beyond the width stay";
  EXPECT_EQ(get(c, L::pointer_image_number), 77);
  // The same number again is skipped before the lock, so the counts stay at one.
  call(L::set_pointer_image, {77});
  EXPECT_EQ(surface.calls_to(0x64).size(), 1u);
  EXPECT_EQ(surface.calls_to(0x80).size(), 1u);
}

TEST_F(PointerImage, AColourBankShiftsColours16To31AndRebuildsEveryTime) {
  put(c, L::pointer_colour_bank, 2);
  call(L::set_pointer_image, {77});
  // With a colour bank set, an equal image number does not stop the copy, hence two locks.
  call(L::set_pointer_image, {77});
  EXPECT_EQ(surface.calls_to(0x64).size(), 2u);
  const u32 s = get(c, L::pointer_image_surface);
  // Source bytes 15, 16, 20, 31, 32: plane 0, row 3, positions 3; row 4...
  EXPECT_EQ(pixel(s, 3 * 4, 3), 15);    // byte 15 at plane 0, row 3, k 3
  // Bank 2 adds 32 to the bytes 16 to 31. Byte 16 is row 4, position 0, and becomes 48; bytes 15
  // and 32, just outside the range, are copied unchanged.
  EXPECT_EQ(pixel(s, 0, 4), 16 + 32);   // byte 16
  EXPECT_EQ(pixel(s, 0, 5), 20 + 32);   // byte 20
  EXPECT_EQ(pixel(s, 12, 7), 31 + 32);  // byte 31
  EXPECT_EQ(pixel(s, 0, 8), 32);        // byte 32 stays
}

TEST_F(PointerImage, AFailedLockStillCountsTheImageAsSet) {
  answer(surface, 0x64, 0x80004005);
  call(L::set_pointer_image, {77});
  EXPECT_EQ(get(c, L::pointer_image_number), 77);
  EXPECT_TRUE(surface.calls_to(0x80).empty());
  // Column 1 of row 0 would be 64 after a copy. Column 0 would prove nothing, as its source byte
  // is 0.
  EXPECT_EQ(pixel(get(c, L::pointer_image_surface), 1, 0), 0);
}

TEST_F(PointerImage, NothingHappensWithoutASurfaceOrItsTable) {
  const u32 s = get(c, L::pointer_image_surface);
  // The first dword of a COM object is the address of its interface table. Without it no method
  // can be called, so the routine must stop before the lock.
  wr32(c, s, 0);  // no interface table
  call(L::set_pointer_image, {77});
  put(c, L::pointer_image_surface, 0);
  call(L::set_pointer_image, {77});
  EXPECT_TRUE(surface.calls().empty());
  // Unlike after a failed lock, the image number is not recorded here.
  EXPECT_EQ(get(c, L::pointer_image_number), 0);
}

class PointerInput : public DisplayTest {
 public:
  PointerInput() {
    fill_query_mouse_table();
    for (const Routine r : {L::clamp_pointer_to_view, L::clamp_pointer_to_box, L::track_pointer_drag})
      t.stub(r.address, {.body = {}, .kept = kept::all});
    // The routine takes the buttons in BL, so the stub records that register. The other stubs do
    // nothing but show up in called().
    t.stub(L::record_button_edges.address,
           {.body = [this](CpuState& cpu) { edge_bl = recomp::bl(cpu); }, .kept = kept::all});
  }
  void mouse(u32 x, u32 y, u8 buttons) {
    wr32(c, L::mouse_state + mouse_field::x, x);
    wr32(c, L::mouse_state + mouse_field::y, y);
    wr8(c, L::mouse_state + mouse_field::buttons, buttons);
  }
  u8 edge_bl = 0xEE;
};

TEST_F(PointerInput, ConvertsTheDriverPositionIntoGamePixels) {
  struct Case {
    u8 resolution, pixel_mode;
    u32 x, y;
    u16 game_x, game_y;
    bool clamped;
  };
  // Positions are divided by 8, dropping the remainder: 1916 / 8 gives 239. Resolution 2 doubles
  // them first, so 1280 becomes 2560 / 8 = 320, unless pixel mode is on, which also turns off the
  // clamp to the view.
  const Case cases[] = {
      {0, 0, 1280, 960, 160, 120, true},  {1, 0, 2552, 1916, 319, 239, true},
      {2, 0, 1280, 960, 320, 240, true},  // doubled before the shift
      {2, 1, 1280, 960, 160, 120, false}, {0, 1, 8, 16, 1, 2, false},
  };
  for (const Case& k : cases) {
    Fresh<PointerInput> f;
    put(f.c, L::high_resolution_flag, k.resolution);
    put(f.c, L::pixel_mouse_mode, k.pixel_mode);
    f.mouse(k.x, k.y, 0);
    // Registers are filled before the snapshot, so that a routine which fails to put back EBX,
    // ESI, EDI or EBP is unlikely to pass by chance.
    f.t.poison_registers();
    const CpuState before = f.c;
    f.call(L::read_pointer_input);
    EXPECT_EQ(get(f.c, L::pointer_x), k.game_x);
    EXPECT_EQ(get(f.c, L::pointer_y), k.game_y);
    EXPECT_EQ(get(f.c, L::raw_pointer_flag), 1);
    // The raw position is kept in driver units, cut to 16 bits, with neither doubling nor
    // division.
    EXPECT_EQ(get(f.c, L::raw_pointer_x), static_cast<u16>(k.x));
    const auto clamps = f.called();
    const bool clamped = std::find(clamps.begin(), clamps.end(), L::clamp_pointer_to_view.address) != clamps.end();
    EXPECT_EQ(clamped, k.clamped);
    EXPECT_EQ(f.c.ebx, before.ebx);
    EXPECT_EQ(f.c.esi, before.esi);
    EXPECT_EQ(f.c.edi, before.edi);
    EXPECT_EQ(f.c.ebp, before.ebp);
  }
}

TEST_F(PointerInput, ButtonsUpClearTheirLatches) {
  put(c, L::drag_clear_flag, 1);
  put(c, L::right_press_latch, 1);
  put(c, L::third_button_latch, 1);
  // Buttons value 2 means that the right button alone is held, so its latch survives while those
  // of the two released buttons are cleared.
  mouse(0, 0, 2);
  call(L::read_pointer_input);
  EXPECT_EQ(edge_bl, 2);
  EXPECT_EQ(get(c, L::mouse_buttons), 2);
  EXPECT_EQ(get(c, L::drag_clear_flag), 0);
  EXPECT_EQ(get(c, L::right_press_latch), 1);
  EXPECT_EQ(get(c, L::third_button_latch), 0);
  EXPECT_EQ(get(c, L::raw_pointer_buttons), 2);
}

TEST_F(PointerInput, BlockedInputReadsNothing) {
  put(c, L::mouse_handler_blocked, 1);
  mouse(80, 80, 1);
  call(L::read_pointer_input);
  // No stub ran, and the raw flag, which a normal read sets to 1, is still 0.
  EXPECT_TRUE(called().empty());
  EXPECT_EQ(get(c, L::raw_pointer_flag), 0);
}

}  // namespace
}  // namespace kolv::testing
