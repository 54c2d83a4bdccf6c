// Row-coded images on the banked 640-wide SVGA screen: a linear frame
// buffer behind the 64 KB window at 0xA0000, which the bank switch writes
// back and fills as the VBE window call does. The row routines are run on
// their own and under the image drawing, and every screen pixel is checked
// against a plain model of the row codes and the clipping.
#include <algorithm>
#include <string>
#include <vector>

#include "../display_driver/driver_fixture.h"
#include "dos_blitters/banked_images.h"

namespace kolv::testing {
namespace {

using L = Dos;

constexpr u32 banked_window = 0xA0000;
constexpr u32 banked_line = 640;
constexpr u32 banked_frame_banks = 16;
constexpr u8 banked_background = 0x11;
constexpr u32 banked_image_base = 0x300000;
constexpr u8 remapped_to_zero = 5;

// Stored pixels 0 to 12: zeros in every row, and the colour whose
// translation is 0.
u8 banked_pattern(u32 row, u32 column) { return static_cast<u8>((row * 5 + column * 3 + 1) % 13); }
u8 banked_remap(u8 v) { return v == remapped_to_zero ? 0 : static_cast<u8>(v ^ 0x80); }

// What a row of `code` leaves on a screen pixel that held `under`.
u8 drawn(u8 code, u8 stored, u8 under) {
  switch (code) {
    case 0:
      return stored;
    case 2:
      return stored != 0 ? stored : under;
    case 4:
      return banked_remap(stored);
    case 6:
      return stored != 0 ? banked_remap(stored) : under;
    default:
      return stored != 0 ? 255 : under;  // a silhouette
  }
}
constexpr u8 silhouette_code = 0xFF;

class BankedScreenMachine : public DriverMachine<Dos> {
 public:
  BankedScreenMachine() : frame(banked_frame_banks * 0x10000, banked_background) {
    for (u32 b = 0; b < 256; ++b) set_byte(L::ColourRemapTable + b, banked_remap(static_cast<u8>(b)));
    const RowMethodsOf tables[] = {
        {L::sprite_rows_svga_methods,
         {L::sprite_rows_svga_copy, L::sprite_rows_svga_transparent, L::sprite_rows_svga_remap,
          L::sprite_rows_svga_transparent_remap}},
        {L::sprite_rows_svga_8_methods,
         {L::sprite_rows_svga_8_copy, L::sprite_rows_svga_8_transparent, L::sprite_rows_svga_8_remap,
          L::sprite_rows_svga_8_transparent_remap}},
        {L::sprite_rows_svga_16_methods,
         {L::sprite_rows_svga_16_copy, L::sprite_rows_svga_16_transparent, L::sprite_rows_svga_16_remap,
          L::sprite_rows_svga_16_transparent_remap}},
        {L::sprite_rows_svga_32_methods,
         {L::sprite_rows_svga_32_copy, L::sprite_rows_svga_32_transparent, L::sprite_rows_svga_32_remap,
          L::sprite_rows_svga_32_transparent_remap}},
        {L::clipped_rows_svga_methods,
         {L::clipped_rows_svga_copy, L::clipped_rows_svga_transparent, L::clipped_rows_svga_remap,
          L::clipped_rows_svga_transparent_remap}},
        {L::split_row_svga_methods,
         {L::split_row_svga_copy, L::split_row_svga_transparent, L::split_row_svga_remap,
          L::split_row_svga_transparent_remap}},
    };
    for (const RowMethodsOf& m : tables)
      for (u32 k = 0; k < 4; ++k) set_dword(m.table + 4 * k, m.labels[k]);
    select(0);
    stub(L::set_svga_bank, {.body =
                                [this](CpuState&) {
                                  const u32 bank = t.calls().back().eax & 0xFFFF;
                                  select(bank);
                                },
                            .kept = kept_registers::esi | kept_registers::ebp});
  }

  // The bank in the window: the window written back, the new bank's bytes
  // copied in (a bank past the frame buffer reads 0 and keeps nothing).
  void select(u32 bank) {
    flush();
    bank_ = bank;
    put(L::current_svga_bank, bank);
    for (u32 i = 0; i < 0x10000; ++i) set_byte(banked_window + i, bank < banked_frame_banks ? frame[bank * 0x10000 + i] : 0);
  }
  // The whole frame buffer the background again, bank 0 in the window.
  void clear_frame() {
    frame.assign(frame.size(), banked_background);
    bank_ = no_bank;
    select(0);
  }
  void flush() {
    if (bank_ >= banked_frame_banks) return;
    for (u32 i = 0; i < 0x10000; ++i) frame[bank_ * 0x10000 + i] = byte(banked_window + i);
  }
  // The banks selected by calls since the last forget_calls.
  std::vector<u32> banks() const {
    std::vector<u32> out;
    for (const StubCall& call : calls_of(L::set_svga_bank)) out.push_back(call.eax & 0xFFFF);
    return out;
  }

  // Rows of pixels at `pixels`, `width` stored bytes each, and their codes
  // at `codes`.
  void write_rows(u32 codes, u32 pixels, const std::vector<u8>& row_codes, u32 width) {
    for (u32 r = 0; r < row_codes.size(); ++r) {
      set_byte(codes + r, row_codes[r]);
      for (u32 k = 0; k < width; ++k) set_byte(pixels + r * width + k, banked_pattern(r, k));
    }
  }
  // The window address of linear offset `offset`, with its bank selected.
  u32 window_at(u32 offset) {
    select(offset >> 16);
    return banked_window + (offset & 0xFFFF);
  }

  // Every frame byte in [from, to) holds what `want` gives for its offset.
  template <class Want>
  void expect_frame(u32 from, u32 to, Want want) {
    flush();
    for (u32 o = from; o < to; ++o)
      ASSERT_EQ(frame[o], want(o)) << "offset " << std::hex << o << " line " << std::dec << o / banked_line
                                   << " column " << o % banked_line;
  }

  std::vector<u8> frame;

 private:
  struct RowMethodsOf {
    u32 table;
    u32 labels[4];
  };
  static constexpr u32 no_bank = 0xFFFFFFFFu;
  u32 bank_ = no_bank;
};

class BankedImageRows : public ::testing::Test, public BankedScreenMachine {
 protected:
  static constexpr u32 codes = 0x200000;
  static constexpr u32 pixels = 0x200100;

  void run_rows(recomp::Routine r, u32 edi, u32 rows, u32 ebx, u32 ecx = 0) {
    t.forget_calls();
    t.poison_registers();
    t.c.ebp = codes;
    t.c.esi = pixels;
    t.c.edi = edi;
    // The silhouette band adds the whole of EDX to EBP: its caller passes
    // the count alone.
    t.c.edx = r.address == L::draw_silhouette_rows_svga.address ? rows : 0x5A5A5A00u | rows;
    t.c.ebx = ebx;
    t.c.ecx = ecx;
    run(r);
  }
  // The frame around a band of `rows` rows of `width` visible pixels drawn
  // at `start`, row r from stored column `first` + r x (width + skip).
  void expect_band(u32 start, const std::vector<u8>& row_codes, u32 width, u32 skip, bool silhouette = false) {
    const u32 stored_width = width + skip;
    expect_frame(start - 2 * banked_line, start + (static_cast<u32>(row_codes.size()) + 2) * banked_line, [&](u32 o) {
      const u32 rel = o - start;
      const u32 r = rel / banked_line, k = rel % banked_line;
      if (o < start || r >= row_codes.size() || k >= width) return banked_background;
      return drawn(silhouette ? silhouette_code : row_codes[r], banked_pattern(0, r * stored_width + k), banked_background);
    });
  }
};

// The pattern of write_rows seen as one run of stored bytes: row r's byte k
// is the pattern of (r, k), so band tests store their rows with
// write_stored, which numbers the bytes from the first.
void write_stored(BankedScreenMachine& m, u32 codes, u32 pixels, const std::vector<u8>& row_codes, u32 stored_width) {
  for (u32 r = 0; r < row_codes.size(); ++r) m.set_byte(codes + r, row_codes[r]);
  for (u32 i = 0; i < row_codes.size() * stored_width; ++i) m.set_byte(pixels + i, banked_pattern(0, i));
}

TEST_F(BankedImageRows, BandsDrawEveryRowCodeAndStepToTheNextLine) {
  struct Case {
    recomp::Routine routine;
    u32 ebx;
    u32 width;
  };
  const Case cases[] = {
      {L::draw_sprite_rows_svga, 8, 8},      {L::draw_sprite_rows_svga, 16, 16},
      {L::draw_sprite_rows_svga, 24, 24},    {L::draw_sprite_rows_svga, 32, 32},
      {L::draw_sprite_rows_svga, 248, 248},  {L::draw_sprite_rows_svga_8, 0xDEAD, 8},
      {L::draw_sprite_rows_svga_16, 0, 16},  {L::draw_sprite_rows_svga_32, 0xFFFF, 32},
  };
  const std::vector<u8> row_codes = {0, 2, 4, 6, 6, 0};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.routine.address) + " width " + std::to_string(k.width));
    clear_frame();
    write_stored(*this, codes, pixels, row_codes, k.width);
    const u32 start = 3 * 0x10000 + 10 * banked_line + 100;
    run_rows(k.routine, window_at(start), static_cast<u32>(row_codes.size()), k.ebx);
    EXPECT_EQ(t.c.ebp, codes + row_codes.size());
    EXPECT_EQ(t.c.esi, pixels + row_codes.size() * k.width);
    EXPECT_EQ(t.c.edi, banked_window + (start & 0xFFFF) + row_codes.size() * banked_line);
    EXPECT_EQ(t.c.edx & 0xFF, 0u);
    EXPECT_TRUE(banks().empty());
    expect_band(start, row_codes, k.width, 0);
  }
}

TEST_F(BankedImageRows, BandsEndingAtTheWindowEndSelectTheNextBank) {
  const recomp::Routine routines[] = {L::draw_sprite_rows_svga, L::draw_sprite_rows_svga_8, L::draw_sprite_rows_svga_16,
                                      L::draw_sprite_rows_svga_32, L::draw_clipped_rows_svga,
                                      L::draw_silhouette_rows_svga};
  for (const recomp::Routine r : routines) {
    SCOPED_TRACE(r.address);
    write_stored(*this, codes, pixels, {2}, 32);
    // One row on the window's last line: the next line starts in bank 5.
    const u32 last_line = 5 * 0x10000 - banked_line;
    run_rows(r, window_at(last_line), 1, 32);
    EXPECT_EQ(banks(), std::vector<u32>{5});
    EXPECT_EQ(t.c.edi, banked_window);
    EXPECT_EQ(t.c.ebp, codes + 1);
    // One row a line higher: the next line is still in the window.
    run_rows(r, window_at(last_line - banked_line), 1, 32);
    EXPECT_TRUE(banks().empty());
    EXPECT_EQ(t.c.edi, 0xB0000 - banked_line);
  }
}

TEST_F(BankedImageRows, ClippedBandsPassOverTheHiddenColumns) {
  for (const std::vector<u8>& row_codes : {std::vector<u8>{0, 0, 0}, std::vector<u8>{2, 4, 6}, std::vector<u8>{6}}) {
    SCOPED_TRACE(row_codes.size());
    clear_frame();
    write_stored(*this, codes, pixels, row_codes, 32);
    const u32 start = 0x10000 + 40 * banked_line + 300;
    const u32 rows = static_cast<u32>(row_codes.size());
    run_rows(L::draw_clipped_rows_svga, window_at(start), rows, 24, 8);
    EXPECT_EQ(t.c.esi, pixels + 32 * rows);
    EXPECT_EQ(t.c.edi, banked_window + (start & 0xFFFF) + rows * banked_line);
    EXPECT_EQ(t.c.ebp, codes + rows);
    EXPECT_EQ(t.c.ebx, banked_line - 24);
    EXPECT_TRUE(banks().empty());
    expect_band(start, row_codes, 24, 8);
  }
}

TEST_F(BankedImageRows, SilhouetteBandsPaintEveryStoredColour) {
  for (const u32 rows : {1u, 3u}) {
    SCOPED_TRACE(rows);
    clear_frame();
    const std::vector<u8> row_codes(rows, 0);
    write_stored(*this, codes, pixels, row_codes, 20);
    const u32 start = 2 * 0x10000 + 7 * banked_line + 5;
    t.forget_calls();
    t.poison_registers();
    t.c.ebp = codes;
    t.c.esi = pixels;
    t.c.edi = window_at(start);
    t.c.edx = rows;
    t.c.ebx = 16;
    t.c.ecx = 4;
    // The codes are passed over unread.
    set_byte(codes, 0x77);
    run(L::draw_silhouette_rows_svga);
    EXPECT_EQ(t.c.ebp, codes + rows);
    EXPECT_EQ(t.c.esi, pixels + 20 * rows);
    EXPECT_EQ(t.c.edi, banked_window + (start & 0xFFFF) + rows * banked_line);
    expect_band(start, row_codes, 16, 4, true);
  }
}

TEST_F(BankedImageRows, RowsWithoutPixelsStillMoveOn) {
  // A transparent row of stored zeros leaves the screen alone.
  for (u32 i = 0; i < 32; ++i) set_byte(pixels + i, 0);
  set_byte(codes, 2);
  const u32 start = 20 * banked_line;
  run_rows(L::draw_clipped_rows_svga, window_at(start), 1, 24, 8);
  EXPECT_EQ(t.c.esi, pixels + 32);
  EXPECT_EQ(t.c.edi, banked_window + start + banked_line);
  expect_frame(0, 0x10000, [](u32) { return banked_background; });
  // A width whose low byte is 0 has no pixel to count: nothing is drawn,
  // and the rows are still stepped.
  write_stored(*this, codes, pixels, {2, 6}, 256);
  run_rows(L::draw_sprite_rows_svga, window_at(start), 2, 256);
  EXPECT_EQ(t.c.edi, banked_window + start + 2 * (banked_line - 256));
  EXPECT_EQ(t.c.ebp, codes + 2);
  write_stored(*this, codes, pixels, {2}, 8);
  run_rows(L::draw_clipped_rows_svga, window_at(start), 1, 0x100, 0);
  EXPECT_EQ(t.c.edi, banked_window + start + banked_line - 0x100);
  expect_frame(0, 0x10000, [](u32) { return banked_background; });
}

TEST_F(BankedImageRows, RowCodeTableNamingOtherCodeIsJumpedTo) {
  constexpr u32 elsewhere = 0x0DE00000;
  t.stub(elsewhere, {.body = {}, .kept = kept_registers::all});
  for (const recomp::Routine r : {L::draw_sprite_rows_svga, L::draw_sprite_rows_svga_16}) {
    SCOPED_TRACE(r.address);
    const u32 table = r.address == L::draw_sprite_rows_svga.address ? L::sprite_rows_svga_methods
                                                                    : L::sprite_rows_svga_16_methods;
    const u32 kept = dword(table + 8);
    set_dword(table + 8, elsewhere);
    write_stored(*this, codes, pixels, {0, 4}, 16);
    run_rows(r, window_at(0x1000), 2, 16);
    const std::vector<StubCall> jumps = calls_of(elsewhere);
    ASSERT_EQ(jumps.size(), 1u);
    EXPECT_EQ(jumps[0].ebp, codes + 2);
    EXPECT_EQ(jumps[0].esi, pixels + 16);
    EXPECT_EQ(jumps[0].return_address, recomp::testing::sentinel_return_address);
    set_dword(table + 8, kept);
  }
}

// The split-row routines, on a row whose drawn part starts `before_end`
// pixels before the window's end (negative: after it).
class BankedSplitRows : public BankedImageRows {
 protected:
  void run_split(recomp::Routine r, u8 code, u32 start, u32 width, u32 skip) {
    write_stored(*this, codes, pixels, {code}, width + skip);
    run_rows(r, window_at(start), 0, width, skip);
  }
};

TEST_F(BankedSplitRows, SplitRowsSwitchTheBankWhereTheWindowEnds) {
  struct Case {
    recomp::Routine routine;
    u8 code;
  };
  const Case cases[] = {{L::draw_split_row_svga, 0},
                        {L::draw_split_row_svga, 2},
                        {L::draw_split_row_svga, 4},
                        {L::draw_split_row_svga, 6},
                        {L::draw_silhouette_split_row_svga, silhouette_code}};
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.code));
    // Ten pixels before the end of bank 3's window, 32 visible of 40.
    clear_frame();
    const u32 start = 4 * 0x10000 - 10;
    run_split(k.routine, k.code == silhouette_code ? 0 : k.code, start, 32, 8);
    EXPECT_EQ(banks(), std::vector<u32>{4});
    EXPECT_EQ(t.c.edi, banked_window + 22 + banked_line - 32);
    EXPECT_EQ(t.c.esi, pixels + 40);
    EXPECT_EQ(t.c.ebp, codes + 1);
    EXPECT_EQ(t.c.ebx, banked_line - 32);
    expect_frame(start - banked_line, start + 2 * banked_line, [&](u32 o) {
      if (o < start || o >= start + 32) return banked_background;
      return drawn(k.code, banked_pattern(0, o - start), banked_background);
    });
    // The drawn part ends before the window does: one switch, at the row's end.
    clear_frame();
    const u32 early = 4 * 0x10000 - 100;
    run_split(k.routine, k.code == silhouette_code ? 0 : k.code, early, 32, 0);
    EXPECT_EQ(banks(), std::vector<u32>{4});
    EXPECT_EQ(t.c.edi, (banked_window + (early & 0xFFFF) + banked_line) - 0x10000);
    expect_frame(early - 64, early + banked_line, [&](u32 o) {
      if (o < early || o >= early + 32) return banked_background;
      return drawn(k.code, banked_pattern(0, o - early), banked_background);
    });
  }
}

TEST_F(BankedSplitRows, TransparentPixelOnTheWindowsLastByteStillSwitches) {
  for (const recomp::Routine r : {L::draw_split_row_svga, L::draw_silhouette_split_row_svga}) {
    SCOPED_TRACE(r.address);
    clear_frame();
    const u32 start = 2 * 0x10000 - 1;
    write_stored(*this, codes, pixels, {2}, 8);
    set_byte(pixels, 0);
    run_rows(r, window_at(start), 0, 8, 0);
    EXPECT_EQ(banks(), std::vector<u32>{2});
    // The switch comes inside the first pixel's turn of the counted loop.
    ASSERT_EQ(calls_of(L::set_svga_bank).size(), 1u);
    EXPECT_EQ(calls_of(L::set_svga_bank)[0].ecx, 8u);
    expect_frame(start - 8, start + 16, [&](u32 o) {
      if (o <= start || o >= start + 8) return banked_background;
      return drawn(r.address == L::draw_split_row_svga.address ? 2 : silhouette_code, banked_pattern(0, o - start),
                   banked_background);
    });
  }
}

// The image drawing over the row routines, in a view 544 x 448 at screen
// column 16, line 8 of the page that starts at bank 5.
class BankedImageDrawing : public ::testing::Test, public BankedScreenMachine {
 protected:
  static constexpr u32 page_bank = 5;
  static constexpr i32 origin_x = 16, origin_y = 8;
  static constexpr u32 image_count = 40;

  BankedImageDrawing() {
    put(L::image_pointer_count, image_count);
    for (u32 n = 0; n < image_count; ++n) set_dword(L::ImagePointerTable + 4 * n, 0xFFFFFFFFu);
    // Lines that hold a bank boundary are 0; others count the whole lines
    // from them up to the next boundary.
    for (u32 y = 0; y < 480; ++y) {
      const u32 offset = banked_line * y;
      const u32 bank_end = (offset / 0x10000 + 1) * 0x10000;
      set_byte(L::BankRunTable + y, offset + banked_line > bank_end ? 0 : (bank_end - offset) / banked_line);
    }
    set_dword(L::screen_origin, static_cast<u32>(origin_x));
    set_dword(L::screen_origin + 4, static_cast<u32>(origin_y));
    put(L::svga_draw_page_bank, page_bank);
    set_view(0, 0, 544, 448);
    put(L::ImageSilhouetteFlag, 0);
    stub(L::ensure_image_resident, {.body = {}, .kept = kept_registers::none});
  }
  void set_view(i32 left, i32 top, i32 right, i32 bottom) {
    set_dword(L::view_clip_left.address, static_cast<u32>(left));
    set_dword(L::clip_top.address, static_cast<u32>(top));
    set_dword(L::view_width.address, static_cast<u32>(right));
    set_dword(L::view_height.address, static_cast<u32>(bottom));
  }
  // Image `number`: `rows` rows, 8 x `groups` columns, row r coded
  // codes[r % size].
  void add_image(u32 number, u32 rows, u32 groups, const std::vector<u8>& row_codes = {0, 2, 4, 6}) {
    const u32 image = next_image_;
    set_byte(image, rows);
    set_byte(image + 1, groups);
    for (u32 r = 0; r < rows; ++r) set_byte(image + 2 + r, row_codes[r % row_codes.size()]);
    const u32 block = (image + rows + 5) & ~3u;
    for (u32 r = 0; r < rows; ++r)
      for (u32 k = 0; k < 8 * groups; ++k) set_byte(block + r * 8 * groups + k, banked_pattern(r, k));
    set_dword(L::ImagePointerTable + 4 * number, image);
    next_image_ = (block + rows * 8 * groups + 0x103) & ~3u;  // images on any dword
    codes_[number] = row_codes;
  }
  void draw(recomp::Routine r, i32 x, i32 y, u32 number) {
    t.forget_calls();
    t.poison_registers();
    t.c.eax = 0xABCD0000u | (static_cast<u32>(x) & 0xFFFF);
    t.c.ebx = 0x12340000u | (static_cast<u32>(y) & 0xFFFF);
    t.c.ecx = 0x56780000u | number;
    t.c.ebp = 0xB0B0B0B0u;
    run(r);
    EXPECT_EQ(t.c.ebp, 0xB0B0B0B0u);
  }
  // The page's pixels against image `number` (rows x 8 groups) drawn at
  // view (x, y) with the rectangle's clipping: the right edge is not cut
  // when the left one is.
  void expect_page(u32 number, u32 rows, u32 groups, i32 x, i32 y, i32 left, i32 top, i32 right, i32 bottom,
                   bool silhouette = false) {
    const i32 width = 8 * static_cast<i32>(groups);
    const i32 first_column = std::max(x, left);
    const i32 end_column = x < left ? x + width : std::min(x + width, right);
    const i32 first_row = std::max(y, top), end_row = std::min(y + static_cast<i32>(rows), bottom);
    const std::vector<u8>& row_codes = codes_[number];
    expect_frame(page_bank * 0x10000, page_bank * 0x10000 + 480 * banked_line, [&](u32 o) {
      const i32 line = static_cast<i32>((o - page_bank * 0x10000) / banked_line) - origin_y;
      const i32 column = static_cast<i32>((o - page_bank * 0x10000) % banked_line) - origin_x;
      if (line < first_row || line >= end_row || column < first_column || column >= end_column)
        return banked_background;
      const u32 r = static_cast<u32>(line - y), k = static_cast<u32>(column - x);
      const u8 code = silhouette ? silhouette_code : row_codes[r % row_codes.size()];
      return drawn(code, banked_pattern(r, k), banked_background);
    });
  }
  void expect_untouched() {
    expect_frame(0, static_cast<u32>(frame.size()), [](u32) { return banked_background; });
  }

 private:
  u32 next_image_ = banked_image_base;
  std::vector<u8> codes_[image_count];
};

TEST_F(BankedImageDrawing, ImagesOutsideTheRectangleOrNotThereDrawNothing) {
  set_view(20, 30, 500, 400);
  add_image(1, 10, 4);
  add_image(2, 0, 4);
  struct Case {
    const char* what;
    i32 x, y;
    u32 number;
    bool loads;
  };
  const Case cases[] = {
      {"number at the count", 100, 100, image_count, false},
      {"pointer still -1", 100, 100, 3, true},
      {"no rows", 100, 100, 2, true},
      {"at the bottom", 100, 400, 1, true},
      {"ending at line 0", 100, -10, 1, true},
      {"above the top", 100, 20, 1, true},
      {"at the right", 500, 100, 1, true},
      {"ending at column 0", -32, 100, 1, true},
      {"left of the left edge", -12, 100, 1, true},
  };
  for (const u32 flag_value : {0u, 1u}) {
    const u8 flag = static_cast<u8>(flag_value);
    put(L::ImageSilhouetteFlag, flag);
    for (const Case& k : cases) {
      SCOPED_TRACE(k.what);
      draw(L::draw_image_svga, k.x, k.y, k.number);
      EXPECT_EQ(calls_of(L::ensure_image_resident).size(), k.loads ? 1u : 0u);
      EXPECT_TRUE(banks().empty());
      EXPECT_EQ(get(L::ImageSilhouetteFlag), flag);
    }
  }
  expect_untouched();
}

TEST_F(BankedImageDrawing, ImagesAreClippedToTheRectangle) {
  struct Case {
    const char* what;
    i32 x, y;
    u32 rows, groups;
    i32 right;
  };
  const Case cases[] = {
      {"inside, 24 wide", 100, 50, 12, 3, 500},
      {"on the bottom line", 200, 399, 10, 2, 500},
      {"three lines above the top", 60, 27, 10, 4, 500},
      {"eight columns left of the left edge", 12, 100, 6, 4, 500},
      {"over the right edge", 480, 100, 6, 4, 500},
      {"over both edges: cut on the left only", 12, 100, 4, 31, 200},
      {"across the first bank boundary", 300, 95 - origin_y, 20, 2, 500},
      {"from a line with a boundary", 300, 102 - origin_y, 5, 1, 500},
      {"cut on the left across a boundary", 8, 290, 40, 30, 500},
      {"boundary inside the drawn part of a cut row", 480, 190, 12, 4, 500},
      {"over the bottom edge", 100, 380, 40, 2, 500},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    clear_frame();
    set_view(20, 30, k.right, 400);
    add_image(7, k.rows, k.groups, {0, 2, 4, 6, 6, 2, 0});
    draw(L::draw_image_svga, k.x, k.y, 7);
    EXPECT_EQ(calls_of(L::ensure_image_resident).size(), 1u);
    EXPECT_EQ(calls_of(L::ensure_image_resident)[0].ecx & 0xFFFF, 7u);
    expect_page(7, k.rows, k.groups, k.x, k.y, 20, 30, k.right, 400);
  }
}

TEST_F(BankedImageDrawing, SilhouetteRequestPaintsOneImageInColour255) {
  add_image(4, 9, 2);
  put(L::ImageSilhouetteFlag, 1);
  draw(L::draw_image_svga, 40, 90, 4);
  EXPECT_EQ(get(L::ImageSilhouetteFlag), 0);
  expect_page(4, 9, 2, 40, 90, 0, 0, 544, 448, true);
  // Only the value 1 asks for it.
  clear_frame();
  put(L::ImageSilhouetteFlag, 2);
  draw(L::draw_image_svga, 40, 90, 4);
  EXPECT_EQ(get(L::ImageSilhouetteFlag), 2);
  expect_page(4, 9, 2, 40, 90, 0, 0, 544, 448);
}

// The routine chosen for each band, with the band and split routines as
// stubs.
TEST_F(BankedImageDrawing, BandsAndSplitLinesGoToTheRoutineOfTheirKind) {
  const recomp::Routine row_routines[] = {L::draw_sprite_rows_svga,     L::draw_sprite_rows_svga_8,
                                          L::draw_sprite_rows_svga_16,  L::draw_sprite_rows_svga_32,
                                          L::draw_clipped_rows_svga,    L::draw_silhouette_rows_svga,
                                          L::draw_split_row_svga,       L::draw_silhouette_split_row_svga};
  for (const recomp::Routine r : row_routines) stub(r, {.body = {}, .kept = kept_registers::esi | kept_registers::edi | kept_registers::ebp});
  struct Call {
    recomp::Routine routine;
    u32 edx, ebx, ecx;  // ECX 0xFFFFFFFF: not looked at
  };
  constexpr u32 any = 0xFFFFFFFFu;
  struct Case {
    const char* what;
    u32 rows, groups;
    i32 x, y;
    u8 flag;
    std::vector<Call> calls;
  };
  const Case cases[] = {
      {"16 wide", 5, 2, 100, 20, 0, {{L::draw_sprite_rows_svga_16, 5, 16, any}}},
      {"8 wide", 5, 1, 100, 20, 0, {{L::draw_sprite_rows_svga_8, 5, 8, any}}},
      {"32 wide", 5, 4, 100, 20, 0, {{L::draw_sprite_rows_svga_32, 5, 32, any}}},
      {"24 wide", 5, 3, 100, 20, 0, {{L::draw_sprite_rows_svga, 5, 24, any}}},
      {"cut on the left", 5, 4, -8, 20, 0, {{L::draw_clipped_rows_svga, 5, 24, 8}}},
      {"cut on the right", 5, 4, 544 - 20, 20, 0, {{L::draw_clipped_rows_svga, 5, 20, 12}}},
      {"silhouette", 5, 2, 100, 20, 1, {{L::draw_silhouette_rows_svga, 5, 16, 0}}},
      {"silhouette cut", 5, 2, -4, 20, 1, {{L::draw_silhouette_rows_svga, 5, 12, 4}}},
      {"around a boundary",
       20,
       2,
       100,
       95 - origin_y,
       0,
       {{L::draw_sprite_rows_svga_16, 7, 16, any},
        {L::draw_split_row_svga, any, 16, 0},
        {L::draw_sprite_rows_svga_16, 12, 16, any}}},
      {"from a boundary line",
       3,
       2,
       100,
       204 - origin_y,
       1,
       {{L::draw_silhouette_split_row_svga, any, 16, 0}, {L::draw_silhouette_rows_svga, 2, 16, 0}}},
      {"exactly one run", 101, 2, 100, 103 - origin_y, 0, {{L::draw_sprite_rows_svga_16, 101, 16, any}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    add_image(9, k.rows, k.groups);
    put(L::ImageSilhouetteFlag, k.flag);
    draw(L::draw_image_svga, k.x, k.y, 9);
    std::vector<StubCall> made;
    for (const StubCall& call : t.calls())
      if (call.address != L::ensure_image_resident.address && call.address != L::set_svga_bank.address)
        made.push_back(call);
    ASSERT_EQ(made.size(), k.calls.size());
    for (size_t i = 0; i < made.size(); ++i) {
      EXPECT_EQ(made[i].address, k.calls[i].routine.address) << i;
      if (k.calls[i].edx != any) {
        EXPECT_EQ(made[i].edx, k.calls[i].edx) << i;
      }
      EXPECT_EQ(made[i].ebx, k.calls[i].ebx) << i;
      if (k.calls[i].ecx != any) {
        EXPECT_EQ(made[i].ecx, k.calls[i].ecx) << i;
      }
    }
    // The first band starts at the image's first visible pixel, in the bank
    // that holds it.
    const i32 sx = std::max(k.x, 0) + origin_x, sy = std::max(k.y, 0) + origin_y;
    const u32 offset = static_cast<u32>(sy) * banked_line + static_cast<u32>(sx);
    EXPECT_EQ(banks(), std::vector<u32>{page_bank + (offset >> 16)});
    EXPECT_EQ(made[0].edi, banked_window + (offset & 0xFFFF));
    const u32 image = dword(L::ImagePointerTable + 4 * 9);
    EXPECT_EQ(made[0].ebp, image + 2);
    EXPECT_EQ(made[0].esi, ((image + k.rows + 5) & ~3u) + static_cast<u32>(std::max(-k.x, 0)));
    EXPECT_EQ(get(L::ImageSilhouetteFlag), 0);
  }
}

TEST_F(BankedImageDrawing, JumpEntriesDrawTheImage) {
  add_image(3, 4, 2);
  for (const recomp::Routine r : {L::draw_image_svga_jump_1, L::draw_image_svga_jump_2, L::draw_image_svga_jump_3}) {
    SCOPED_TRACE(r.address);
    clear_frame();
    draw(r, 10, 10, 3);
    expect_page(3, 4, 2, 10, 10, 0, 0, 544, 448);
  }
}

}  // namespace
}  // namespace kolv::testing
