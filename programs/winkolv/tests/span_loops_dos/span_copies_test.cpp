/*
 * Checks the routines that copy the overview's rows of bytes into the panel: an unrolled copy, a
 * remapped unrolled copy that shows a background through zero bytes, and a copy by string moves. A
 * test sets size and pitch with span(), runs a routine and compares the whole panel with the
 * picture expected() builds, so a stray write shows as well as a missing one. The unrolled copies
 * jump through width tables to a step inside a long run of steps, and later tests check those
 * tables, each step as an entry, and the registers left behind.
 */
#include <functional>
#include <utility>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "span_step_tables.h"
#include "panic_message.h"
#include "span_loops_dos/span_copies.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

// The overview's image, terrain and two backgrounds of up to 86 x 3 bytes,
// the width tables filled as in the game's image, a remap table whose six
// entries are told apart, and a destination of 48- or 96-byte rows.
template <class L>
class SpanCopies : public ReleaseHarness<L>, public testing::SpanSteps<L> {
 public:
  static constexpr u32 image = 0x3000000;
  static constexpr u32 terrain = 0x3100000;
  static constexpr u32 background = 0x3200000;
  static constexpr u32 previous_background = 0x3300000;
  static constexpr u32 panel = 0x3400000;
  // The tallest and widest span in the small panel ends at 203 + 2 * 96 + 86 = 481, which leaves
  // room after it for stray writes to be seen.
  static constexpr u32 panel_size = 1024;
  // 203 lies 11 bytes into a row at either pitch, so a routine that ignored the offset or started
  // at a row's edge would miss.
  static constexpr u32 offset = 203;
  // The remap table's entries 0-3 (the four overview colours) and 4-5 (the
  // bytes of the game's data that follow them).
  static constexpr u8 remap[6] = {0xC0, 0xC1, 0xC2, 0xC3, 0xD4, 0xD5};


  SpanCopies() {
    testing::SpanSteps<L>::fill_tables(*this);
    for (u32 i = 0; i < 6; ++i) this->set_byte(L::territory_fill_colours + i, remap[i]);
    for (u32 i = 0; i < 86 * 3; ++i) {
      // Every third byte is zero, so a row three or more wide has both image pixels and places
      // where the background shows.
      this->set_byte(image + i, i % 3 == 1 ? 0 : (i * 7 + 1) & 0xFF);
      this->set_byte(terrain + i, (i * 5 + 3) & 0xFF);
      this->set_byte(background + i, i % 6);
      // i % 6 and 5 - i % 6 are never equal, so reading the wrong background changes every
      // remapped pixel that shows one.
      this->set_byte(previous_background + i, 5 - i % 6);
    }
    this->put(L::overview_marks_image, image);
    this->put(L::overview_terrain_image, terrain);
    this->put(L::territory_fill_image, background);
    this->put(L::saved_territory_fill_image, previous_background);
    this->put(L::panel_picture_address, panel);
    this->put(L::overview_offset, offset);
    // Stands in for the background choice: an odd countdown gives the saved image and an even one
    // the current image, in ESI. The other registers are kept, so the caller may hold values in
    // them across the call.
    this->stub(L::select_span_background, keeping(kept::all & ~kept::esi, [this](CpuState& c) {
                 c.esi = (this->get(L::overview_blink_countdown) & 1) != 0 ? this->get(L::saved_territory_fill_image)
                                                                            : this->get(L::territory_fill_image);
               }));
  }

  // A span of w x rows at the pitch of the resolution, into a clean panel.
  u32 span(bool high, u32 w, u32 rows) {
    const u32 pitch = high ? 96 : 48;
    this->put(L::high_resolution_flag, high ? 1 : 0);
    this->put(L::panel_stride, pitch);
    this->put(L::overview_width, w);
    this->put(L::overview_height, rows);
    // 0xEE marks bytes that were not written. expected() starts from the same value.
    for (u32 i = 0; i < panel_size; ++i) this->set_byte(panel + i, 0xEE);
    this->t.poison_registers();
    return pitch;
  }
  std::vector<u8> panel_bytes() {
    std::vector<u8> out;
    for (u32 i = 0; i < panel_size; ++i) out.push_back(this->byte(panel + i));
    return out;
  }
  // The panel after w x rows bytes of `pixel(i)` (i counts the packed
  // source) went to the span.
  template <class Pixel>
  static std::vector<u8> expected(u32 pitch, u32 w, u32 rows, Pixel pixel) {
    // The source is packed while the destination steps by the pitch. With w 5 and pitch 96, the
    // pixel at x 2, y 1 comes from source byte 7 and goes to 203 + 96 + 2 = 301.
    std::vector<u8> want(panel_size, 0xEE);
    for (u32 y = 0; y < rows; ++y)
      for (u32 x = 0; x < w; ++x) want[offset + y * pitch + x] = pixel(y * w + x);
    return want;
  }
  // A non-zero image byte is shown as it is; a zero one gives way to the layer's remapped byte.
  // The layer byte must be 0 to 5 here, as `remap` has six entries.
  u8 remapped_pixel(u32 layer, u32 i) {
    const u8 on_top = this->byte(image + i);
    return on_top != 0 ? on_top : remap[this->byte(layer + i)];
  }
};

TYPED_TEST_SUITE(SpanCopies, Releases);

TYPED_TEST(SpanCopies, TheUnrolledCopyCopiesEveryWidthAndRowCount) {
  using L = TypeParam;
  using F = TestFixture;
  for (const bool high : {false, true}) {
    // The runs of steps have 86 entries at high resolution and 43 at low, which sets the widest
    // span each can copy.
    for (u32 w = 1; w <= (high ? 86u : 43u); ++w) {
      for (u32 rows = 1; rows <= 3; ++rows) {
        SCOPED_TRACE(::testing::Message() << "high " << high << " " << w << " x " << rows);
        const u32 pitch = this->span(high, w, rows);
        const CpuState before = this->t.c;
        this->run(L::copy_span_unrolled);
        ASSERT_EQ(this->panel_bytes(), F::expected(pitch, w, rows, [this](u32 i) { return this->byte(F::image + i); }));
        EXPECT_EQ(this->t.c.ebp, F::image + rows * w);
        EXPECT_EQ(this->t.c.edi, F::panel + F::offset + rows * pitch);
        EXPECT_EQ(this->t.c.ecx, 0u);
        // EDX still holds the step chosen for the width, from which each row was started.
        EXPECT_EQ(this->t.c.edx, F::copy_step(high, w));
        // A row is copied from its last byte down, so the last byte loaded is the first byte of
        // the last row. The upper bits of EAX are zero.
        EXPECT_EQ(this->t.c.eax, this->byte(F::image + (rows - 1) * w));
        this->expect_registers_kept(before, kept::eax | kept::ecx | kept::edx | kept::edi | kept::ebp);
        EXPECT_EQ(this->t.c.zf, 1);
        EXPECT_EQ(this->t.c.sf, 0);
        EXPECT_EQ(this->t.c.of, 0);
        EXPECT_EQ(this->t.c.cf, 0);
      }
    }
  }
}

TYPED_TEST(SpanCopies, TheRemappedCopyShowsTheBackgroundWhereTheImageIsZero) {
  using L = TypeParam;
  using F = TestFixture;
  for (const bool high : {false, true}) {
    for (u32 w = 1; w <= (high ? 86u : 43u); ++w) {
      for (u32 rows = 1; rows <= 3; ++rows) {
        SCOPED_TRACE(::testing::Message() << "high " << high << " " << w << " x " << rows);
        // Over the widths and row counts this takes both parities, so both backgrounds are used.
        // Width 1 gives 2 for one row, the current image, and 3 for two rows, the saved one.
        const u32 blink = (w + rows) % 4;  // 0 to 3: odd ones show the previous background
        this->put(L::overview_blink_countdown, blink);
        const u32 layer = blink & 1 ? F::previous_background : F::background;
        const u32 pitch = this->span(high, w, rows);
        this->run(L::draw_span_remapped_unrolled);
        ASSERT_EQ(this->panel_bytes(),
                  F::expected(pitch, w, rows, [this, layer](u32 i) { return this->remapped_pixel(layer, i); }));
        EXPECT_EQ(this->t.c.esi, layer + rows * w);
        EXPECT_EQ(this->t.c.ebp, F::image + rows * w);
        EXPECT_EQ(this->t.c.edi, F::panel + F::offset + rows * pitch);
        EXPECT_EQ(this->t.c.ecx, 0u);
        EXPECT_EQ(this->t.c.edx, F::remapped_step(high, w));
        EXPECT_EQ(this->t.c.ebx, L::territory_fill_colours);
        const u32 last = (rows - 1) * w;
        // AH holds the image byte and AL the pixel drawn: a zero image byte over layer byte 2
        // leaves 0x00C2, and an image byte 0x08 leaves 0x0808.
        EXPECT_EQ(this->t.c.eax, u32{this->byte(F::image + last)} << 8 | this->remapped_pixel(layer, last));
        EXPECT_EQ(this->t.c.zf, 1);
        EXPECT_EQ(this->t.c.cf, 0);
        const auto calls = this->calls();
        // The background is chosen once for the span and not again for each row, so ESI must run
        // on through all rows.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(this->calls_of(L::select_span_background)[0].return_address, L::remapped_span_background_return);
        // The call list would otherwise grow from one span to the next and the count of 1 would
        // fail.
        this->t.forget_calls();
      }
    }
  }
}

TYPED_TEST(SpanCopies, EachLayerByteReadsItsRemapEntry) {
  using L = TypeParam;
  using F = TestFixture;
  // Layer bytes 0 to 5 under a zero image byte, then under a non-zero one.
  for (u32 i = 0; i < 12; ++i) {
    this->set_byte(F::background + i, i % 6);
    // With rows of six, the first row has zero image bytes and shows the remap entries, and the
    // second shows its own bytes 0x46 to 0x4B.
    this->set_byte(F::image + i, i < 6 ? 0 : 0x40 + i);
  }
  for (const bool high : {false, true}) {
    this->put(L::overview_blink_countdown, 0);
    this->span(high, 6, 2);
    this->run(L::draw_span_remapped_unrolled);
    for (u32 i = 0; i < 6; ++i) {
      EXPECT_EQ(this->byte(F::panel + F::offset + i), F::remap[i]) << i;
      EXPECT_EQ(this->byte(F::panel + F::offset + (high ? 96 : 48) + i), 0x46 + i) << i;
    }
  }
  // A layer byte past the six indexes further bytes of the table.
  this->set_byte(F::background, 0x80);
  this->set_byte(F::image, 0);
  // 0x80 has its top bit set, so a signed index would read 0x80 bytes before the table and miss
  // this value.
  this->set_byte(L::territory_fill_colours + 0x80, 0x77);
  this->span(false, 1, 1);
  this->run(L::draw_span_remapped_unrolled);
  EXPECT_EQ(this->byte(F::panel + F::offset), 0x77);
}

TYPED_TEST(SpanCopies, TheCopyByStringMovesTakesAnyWidth) {
  using L = TypeParam;
  using F = TestFixture;
  // Width 0 moves nothing, but each row still steps the destination and
  // counts down.
  for (const bool high : {false, true}) {
    for (u32 w = 0; w <= 86; ++w) {
      // At low resolution widths above 48 exceed the pitch, so each row overwrites the end of the
      // one before. expected() fills its rows in the same order from the top, so the later row
      // wins in both.
      for (u32 rows = 1; rows <= 3; ++rows) {
        SCOPED_TRACE(::testing::Message() << "high " << high << " " << w << " x " << rows);
        const u32 pitch = this->span(high, w, rows);
        const CpuState before = this->t.c;
        this->run(L::copy_span_dwords);
        ASSERT_EQ(this->panel_bytes(),
                  F::expected(pitch, w, rows, [this](u32 i) { return this->byte(F::terrain + i); }));
        EXPECT_EQ(this->t.c.esi, F::terrain + rows * w);
        // The destination advances by the full pitch for each row even at width 0.
        EXPECT_EQ(this->t.c.edi, F::panel + F::offset + rows * pitch);
        EXPECT_EQ(this->t.c.edx, 0u);
        EXPECT_EQ(this->t.c.ecx, 0u);
        EXPECT_EQ(this->t.c.ebx, w);
        this->expect_registers_kept(before, kept::ebx | kept::ecx | kept::edx | kept::esi | kept::edi);
        EXPECT_EQ(this->t.c.zf, 1);
        EXPECT_EQ(this->t.c.cf, 0);
      }
    }
  }
}

TYPED_TEST(SpanCopies, TheCopyByStringMovesPassesTheServicePointBetweenRows) {
  using L = TypeParam;
  for (const u32 w : {0u, 5u}) {
    // The service point is passed between rows, so a single row leaves the request pending and
    // three rows take it, whether or not the rows have bytes.
    for (const auto& [rows, served] : {std::pair{1u, false}, std::pair{3u, true}}) {
      this->span(false, w, rows);
      recomp::service_due.store(1);
      this->run(L::copy_span_dwords);
      EXPECT_EQ(recomp::service_due.load() == 0, served) << w << " x " << rows;
      // The one-row case leaves the flag set, and it is shared by the whole process, so it is
      // cleared before the next run.
      recomp::service_due.store(0);
    }
  }
}

// The box as the level's set-up places it: 43 x 52 at row 144, column 3 of
// 48-byte rows, and 86 x 104 at row 288, column 6 of 96-byte rows.
TYPED_TEST(SpanCopies, TheWholeBoxIsDrawnAtEitherResolution) {
  using L = TypeParam;
  using F = TestFixture;
  // The larger box ends at 27654 + 103 * 96 + 86 = 37628, inside the 38400 bytes of this panel.
  const u32 side_panel = 0x3600000, size = 96 * 400;
  // The larger box reads 86 * 104 = 8944 source bytes, more than the constructor filled, so the
  // sources are filled again for its whole length.
  for (u32 i = 0; i < 8960; ++i) {
    this->set_byte(F::image + i, i % 5 == 2 ? 0 : (i * 11 + 7) & 0xFF);
    this->set_byte(F::terrain + i, (i * 13 + 1) & 0xFF);
    this->set_byte(F::background + i, i % 6);
    this->set_byte(F::previous_background + i, (i + 3) % 6);
  }
  struct Case {
    bool high;
    u32 w, rows, offset, blink;
  };
  // The offsets are row times pitch plus column: 144 * 48 + 3 = 6915 and 288 * 96 + 6 = 27654. The
  // countdowns 4 and 5 take the current and the saved background in turn.
  for (const Case& k : {Case{false, 43, 52, 6915, 4}, Case{true, 86, 104, 27654, 5}}) {
    const u32 pitch = k.high ? 96 : 48;
    const u32 layer = k.blink & 1 ? F::previous_background : F::background;
    const std::pair<recomp::Routine, std::function<u8(u32)>> routines[] = {
        {L::copy_span_unrolled, [this](u32 i) { return this->byte(F::image + i); }},
        {L::copy_span_dwords, [this](u32 i) { return this->byte(F::terrain + i); }},
        {L::draw_span_remapped_unrolled, [this, layer](u32 i) { return this->remapped_pixel(layer, i); }},
    };
    for (const auto& [r, pixel] : routines) {
      this->span(k.high, k.w, k.rows);
      this->put(L::panel_picture_address, side_panel);
      this->put(L::overview_offset, k.offset);
      this->put(L::overview_blink_countdown, k.blink);
      // span() resets the small panel only, so this larger one is filled with the mark here before
      // each routine.
      for (u32 i = 0; i < size; ++i) this->set_byte(side_panel + i, 0xEE);
      this->run(r);
      std::vector<u8> want(size, 0xEE), got;
      for (u32 y = 0; y < k.rows; ++y)
        for (u32 x = 0; x < k.w; ++x) want[k.offset + y * pitch + x] = pixel(y * k.w + x);
      for (u32 i = 0; i < size; ++i) got.push_back(this->byte(side_panel + i));
      EXPECT_EQ(got, want) << std::hex << r.address << " high " << k.high;
    }
  }
}

TYPED_TEST(SpanCopies, TheWidthChoosesTheStepAtWhichRowsStart) {
  using L = TypeParam;
  struct Case {
    bool high;
    u32 w, copy_dos, copy_win, remapped_dos, remapped_win;
  };
  // A narrower span enters its run later, because the steps go from the widest offset down to 0.
  // In the DOS copy at high resolution, width 43 starts at 0x10239b2 and width 1 at 0x1023aae: 252
  // bytes, or 42 steps of 6. Each resolution has its own run.
  const Case cases[] = {
      {true, 1, 0x1023aae, 0x4635f9, 0x10243a6, 0x463f72},
      {true, 86, 0x10238b0, 0x4633a6, 0x1023e56, 0x4639cd},
      {true, 43, 0x10239b2, 0x4634d3, 0x1024106, 0x463ca8},
      {false, 1, 0x1023bb4, 0x46372a, 0x1024659, 0x464250},
      {false, 43, 0x1023ab8, 0x463604, 0x10243b9, 0x463f86},
  };
  for (const Case& k : cases) {
    this->span(k.high, k.w, 1);
    this->run(L::copy_span_unrolled);
    EXPECT_EQ(this->t.c.edx, L::is_dos ? k.copy_dos : k.copy_win) << k.high << " " << k.w;
    this->span(k.high, k.w, 1);
    this->run(L::draw_span_remapped_unrolled);
    EXPECT_EQ(this->t.c.edx, L::is_dos ? k.remapped_dos : k.remapped_win) << k.high << " " << k.w;
  }
}

TYPED_TEST(SpanCopies, EveryStepIsAnEntryThatRunsTheRowsOnFromIt) {
  using L = TypeParam;
  using F = TestFixture;
  const auto copies = span_copy_step_entries<L>();
  const auto remapped = remapped_span_step_entries<L>();
  // 86 steps for high resolution and 43 for low make 129. The high ones come first, and each group
  // starts with its widest: high width 86 is entry 0, low width 43 is entry 86 and low width 1 is
  // entry 128.
  ASSERT_EQ(copies.size(), 129u);
  ASSERT_EQ(remapped.size(), 129u);
  for (const bool high : {false, true}) {
    const u32 stride = high ? 86 : 43;
    for (u32 w = 1; w <= stride; ++w) {
      // Entered at the step for offset w - 1 with two rows of the run's full
      // stride: the first w bytes of each row are copied.
      const auto want = [&](auto pixel) {
        return F::expected(high ? 96 : 48, stride, 2, [&](u32 i) { return i % stride < w ? pixel(i) : u8{0xEE}; });
      };
      const u32 step = F::copy_step(high, w);
      EXPECT_EQ(copies[high ? 86 - w : 86 + 43 - w].address, step);
      // The height of 9 is not what counts when a step is entered directly: the rows left are
      // taken from ECX, which is 2. The width is still the full stride, by which the source
      // advances.
      this->span(high, stride, 9);
      this->t.c.ebp = F::image;
      this->t.c.edi = F::panel + F::offset;
      this->t.c.ecx = 2;
      // EDX must name the entered step, since the second row is started through it.
      this->t.c.edx = step;
      ASSERT_TRUE(this->t.run(step)) << std::hex << step;
      ASSERT_EQ(this->panel_bytes(), want([this](u32 i) { return this->byte(F::image + i); })) << high << " " << w;
      EXPECT_EQ(this->t.c.ebp, F::image + 2 * stride);

      const u32 remapped_step = F::remapped_step(high, w);
      EXPECT_EQ(remapped[high ? 86 - w : 86 + 43 - w].address, remapped_step);
      this->span(high, stride, 9);
      this->t.c.esi = F::background;
      this->t.c.ebp = F::image;
      this->t.c.edi = F::panel + F::offset;
      // A step expects what the routine's start would have set up, here the remap table's address
      // in EBX along with the layer in ESI.
      this->t.c.ebx = L::territory_fill_colours;
      this->t.c.ecx = 2;
      this->t.c.edx = remapped_step;
      ASSERT_TRUE(this->t.run(remapped_step)) << std::hex << remapped_step;
      ASSERT_EQ(this->panel_bytes(), want([this](u32 i) { return this->remapped_pixel(F::background, i); }))
          << high << " " << w;
      EXPECT_EQ(this->t.c.esi, F::background + 2 * stride);
    }
  }
}

TYPED_TEST(SpanCopies, OverlappingRowsAreCopiedFromTheirLastByteDown) {
  using L = TypeParam;
  const u32 row = 0x3500000;
  const u8 bytes[] = {1, 2, 3, 4, 5, 6, 7};
  for (const int shift : {1, -1}) {
    // The seven bytes get a zero on either side, so that both shifted destinations start from
    // known contents.
    for (u32 i = 0; i < 9; ++i) this->set_byte(row - 1 + i, i < 8 && i > 0 ? bytes[i - 1] : 0);
    this->span(true, 7, 1);
    this->put(L::overview_marks_image, row);
    this->put(L::panel_picture_address, row + static_cast<u32>(shift));
    this->put(L::overview_offset, 0);
    this->run(L::copy_span_unrolled);
    // One byte up, copying from the end moves the row intact. One byte down, the 7 is written over
    // the 6 before that is read, and so on, until all seven bytes are 7.
    for (u32 i = 0; i < 7; ++i)
      EXPECT_EQ(this->byte(row + static_cast<u32>(shift) + i), shift == 1 ? bytes[i] : bytes[6]) << shift << " " << i;
  }
}

TYPED_TEST(SpanCopies, NoRowsOrRowsOfNoBytesReturnAtOnce) {
  using L = TypeParam;
  using F = TestFixture;
  const recomp::Routine routines[] = {L::copy_span_unrolled, L::draw_span_remapped_unrolled, L::copy_span_dwords};
  for (const bool high : {false, true}) {
    for (const recomp::Routine r : routines) {
      // Either size being zero is enough to leave the panel untouched. Counting down from a row
      // count of 0 without this check would wrap around.
      for (const auto& [w, rows] : {std::pair{0u, 3u}, std::pair{5u, 0u}, std::pair{0u, 0u}}) {
        this->span(high, w, rows);
        this->run(r);
        EXPECT_EQ(this->panel_bytes(), std::vector<u8>(F::panel_size, 0xEE)) << std::hex << r.address << " " << w;
      }
    }
    // A step entered with no rows left.
    this->span(high, 5, 0);
    this->t.c.ecx = 0;
    this->t.c.ebp = F::image;
    this->t.c.edi = F::panel;
    // The row count is tested on entry to a step too, so the unset source, table and step
    // registers do no harm with ECX at 0.
    ASSERT_TRUE(this->t.run(F::copy_step(high, 5)));
    ASSERT_TRUE(this->t.run(F::remapped_step(high, 5)));
    EXPECT_EQ(this->panel_bytes(), std::vector<u8>(F::panel_size, 0xEE));
  }
}

TYPED_TEST(SpanCopies, ASlotNamingNoStepIsJumpedTo) {
  using L = TypeParam;
  constexpr u32 elsewhere = L::is_dos ? 0x1fff000 : 0x4fff00;
  // The tables are indexed by width in dwords, so this changes the slot for width 5. One table of
  // each routine is changed, the low one for the plain copy and the high one for the remapped
  // copy.
  this->set_dword(L::span_copy_low_table + 4 * 5, elsewhere);
  this->set_dword(L::remapped_span_high_table + 4 * 5, elsewhere);
  this->stub(recomp::Routine{elsewhere});
  for (const bool high : {false, true}) {
    this->span(high, 5, 2);
    this->t.run(high ? L::draw_span_remapped_unrolled.address : L::copy_span_unrolled.address);
    ASSERT_EQ(this->calls_of(recomp::Routine{elsewhere}).size(), 1u);
    // The jump goes to whatever address the slot holds, and that address is in EDX on arrival.
    // Nothing has been copied by then.
    EXPECT_EQ(this->calls_of(recomp::Routine{elsewhere})[0].edx, elsewhere);
    EXPECT_EQ(this->byte(TestFixture::panel + TestFixture::offset), 0xEE);
    this->t.forget_calls();
  }
}

TYPED_TEST(SpanCopies, ADestinationInTheVideoWindowIsWrittenThroughIt) {
  using L = TypeParam;
  using F = TestFixture;
  auto& vga = this->t.machine.vga;
  vga.mode = 0x13;
  vga.sequencer.set(4, 0x06);  // unchained
  vga.sequencer.set(2, 0x04);  // plane 2 only
  vga.planar_window_active = true;
  const u32 window_offset = 0x120;
  const recomp::Routine routines[] = {L::copy_span_unrolled, L::draw_span_remapped_unrolled, L::copy_span_dwords};
  for (const recomp::Routine r : routines) {
    // The planes are cleared for each routine, so bytes left by the one before cannot pass for its
    // own.
    vga.planes.assign(4 * 65536, 0);
    this->span(true, 9, 2);
    this->put(L::overview_blink_countdown, 0);
    this->put(L::panel_picture_address, recomp::video_window_start + window_offset);
    this->put(L::overview_offset, 0);
    this->run(r);
    for (u32 y = 0; y < 2; ++y)
      for (u32 x = 0; x < 9; ++x) {
        const u32 i = y * 9 + x;
        const u8 want = r.address == L::copy_span_unrolled.address   ? this->byte(F::image + i)
                        : r.address == L::copy_span_dwords.address ? this->byte(F::terrain + i)
                                                                   : this->remapped_pixel(F::background, i);
        // The planes are stored one after another, 65536 bytes each, so plane 2 starts at 2 *
        // 65536. With the map mask on that plane, each address written holds one pixel there.
        EXPECT_EQ(vga.planes[2 * 65536 + window_offset + 96 * y + x], want) << std::hex << r.address << " " << i;
        // The flat memory under the window stays zero, which shows that the bytes went through the
        // window and not straight to memory.
        EXPECT_EQ(this->t.c.memory[recomp::video_window_start + window_offset + 96 * y + x], 0) << i;
      }
  }
}

TYPED_TEST(SpanCopies, TheTableBasesAreNoEntries) {
  using L = TypeParam;
  // The check applies to the DOS release alone; for the other release the test body is empty.
  if constexpr (L::is_dos) {
    for (const u32 base : {Dos::span_copy_low_table, Dos::span_copy_high_table, Dos::remapped_span_high_table,
                           Dos::remapped_span_low_table})
      EXPECT_NE(recomp::testing::panic_message([&] { this->t.run(base); }), "") << std::hex << base;
  }
}

}  // namespace
}  // namespace kolv
