// The text screen's output routines.
#include "text_screen_fixture.h"

namespace kolv {
namespace {

using namespace recomp::testing::kept_registers;
using testing::screen_base;
using testing::texts;
using testing::TextScreen;

// Most tests build a fresh TextScreen<L> for each case, since the routines leave their marks in
// screen memory and in the pointer's fields. The fixture itself serves those that run a routine
// just once.
template <class L>
class TextOutput : public TextScreen<L> {};
TYPED_TEST_SUITE(TextOutput, Releases);

TYPED_TEST(TextOutput, CellOffsetsAreSixteenBitsOfSignedRowsAndColumns) {
  using L = TypeParam;
  struct Case {
    u8 row, column;
    u16 columns;
    u32 edi;
    u16 bx;
  };
  // EDI is (row * columns + column) * 2 and BX is row * columns * 2, both cut to 16 bits. Row 1,
  // column 0xFF (-1) gives (80 - 1) * 2 = 158 and 160. For 120 rows of 300 columns, 72,000 -
  // 65,536 leaves 6464.
  const Case cases[] = {
      {1, 0xFF, 80, 158, 160},       {0, 0, 80, 0, 0},         {49, 79, 80, 7998, 7840},
      {0xFF, 0, 80, 65376, 65376},  // row -1 wraps in 16 bits
      {2, 0x80, 80, 64, 320},       // column -128
      {120, 0, 300, 6464, 6464},     // 72,000 keeps its low 16 bits
  };
  for (const Case& k : cases) {
    TextScreen<L> h;
    put(h.t.c, L::text_columns, k.columns);
    h.t.poison_registers();
    // The upper half is a marker: the routine may replace BX only. EDI, in contrast, must come
    // back with its upper half cleared.
    h.t.c.ebx = 0xABCD0000u | k.row << 8 | k.column;
    const CpuState before = h.t.c;
    h.run(L::text_cell_offset);
    h.expect_registers_kept(before, ebx | ecx | edi);
    EXPECT_EQ(h.t.c.edi, k.edi) << int(k.row) << "," << int(k.column);
    EXPECT_EQ(h.t.c.ebx, 0xABCD0000u | k.bx);
    EXPECT_EQ(h.t.c.ecx, k.columns);
  }
}

TYPED_TEST(TextOutput, TextsWithTheirCodes) {
  using L = TypeParam;
  struct Case {
    std::vector<u8> text;
    u8 row, column, attribute;
    std::vector<std::vector<u16>> rows;  // cells from (row, column) on, row by row
    u32 bytes_read, end_cell;             // end: the cell offset the routine leaves
    u8 end_attribute;
  };
  constexpr u16 x = 0x1111;  // a cell left as it was
  // 0, 255 and '$' end a text and count as read. 0x8n sets the low half of the attribute and 0x9n
  // the high half, so 0x84 and 0x9E turn 0x71 into 0xE4. 0xA0 clears the high half, while 0xA1 is
  // printed. End offsets count two bytes a cell: row 2, column 7 is 2 * (160 + 7) = 334.
  const Case cases[] = {
      {{'A', 'B', '$', 'C', 'D'}, 2, 5, 0x07, {{0x0741, 0x0742, x, x}}, 3, 2 * (160 + 7), 0x07},
      {{'A', 0, 'B'}, 0, 0, 0x07, {{0x0741, x}}, 2, 2, 0x07},
      {{'A', 255, 'B'}, 0, 0, 0x07, {{0x0741, x}}, 2, 2, 0x07},
      {{'A', 10, 'B', 0}, 0, 0, 0x1E, {{0x1E41, 0x1E42, x}}, 4, 4, 0x1E},
      // A carriage return goes on at column 0 of the next row, whatever the column.
      {{'A', 13, 'B', 0}, 3, 70, 0x07, {{0x0741, x}, {}}, 4, 2 * (4 * 80 + 1), 0x07},
      {{0x84, 0x9E, 'Z', 0}, 0, 0, 0x71, {{0xE45A, x}}, 4, 2, 0xE4},
      {{0xA0, 'Z', 0xA1, 0}, 0, 0, 0x71, {{0x015A, 0x01A1, x}}, 4, 4, 0x01},
      {{0x8F, 0x90, 'Z', 0}, 0, 0, 0x71, {{0x0F5A, x}}, 4, 2, 0x0F},
      {{'A', 17, 'B', 0}, 0, 0, 0x07, {{0x0741, 0x0720, 0x0742, x}}, 4, 6, 0x07},
      // 16 passes two cells over and swallows the next byte ...
      {{'A', 16, 'Z', 'B', 0}, 0, 0, 0x07, {{0x0741, x, x, 0x0742, x}}, 5, 8, 0x07},
      // ... but ends a text that has written nothing yet.
      {{16, 'Z', 'B', 0}, 0, 0, 0x07, {{x, x, x}}, 1, 0, 0x07},
  };
  for (const Case& k : cases) {
    // The expected end offset is the same for both pages: EDI leaves the page offset out, although
    // the cells are written at the shifted address.
    for (const u32 page : {0u, 0x1000u}) {
      TextScreen<L> h;
      put(h.t.c, L::text_page_offset, page);
      h.fill_screen(x);
      h.store(texts, k.text);
      h.t.c.esi = texts;
      // The row goes in BH and the column in BL.
      h.t.c.ebx = k.row << 8 | k.column;
      recomp::set_ah(h.t.c, k.attribute);
      h.run(L::print_text_at);
      for (u32 r = 0; r < k.rows.size(); ++r) {
        // Only the first row starts at the given column; a carriage return goes on at column 0.
        const u32 column = r == 0 ? k.column : 0;
        for (u32 i = 0; i < k.rows[r].size(); ++i)
          EXPECT_EQ(h.cell(k.row + r, column + i), k.rows[r][i]) << "text " << k.text.size() << " cell " << i;
      }
      // Only the carriage return case has a second row, and its list is empty, so the loop above
      // checks nothing there. This line looks for its 'B' in attribute 0x07.
      if (k.rows.size() > 1) {
        EXPECT_EQ(h.cell(k.row + 1, 0), 0x0742);
      }
      EXPECT_EQ(h.t.c.esi, texts + k.bytes_read);
      EXPECT_EQ(h.t.c.edi, k.end_cell);
      EXPECT_EQ(recomp::ah(h.t.c), k.end_attribute);
    }
  }
}

TYPED_TEST(TextOutput, ATextWithoutAnEndStaysOnTheScreen) {
  using L = TypeParam;
  put(this->t.c, L::text_page_offset, 0x100);
  const u32 page = screen_base + 0x100;
  // More letters than the 65,536 the routine will read, and no end among them, so only its own
  // limit can stop it.
  for (u32 i = 0; i < 70000; ++i) this->set_byte(texts + i, 'A');
  // Markers directly before and after the page, to show that no cell outside it is written.
  this->set_dword(page - 4, 0x55555555);
  this->set_dword(page + TEXT_SCREEN_BYTES, 0x66666666);
  this->t.c.esi = texts;
  this->t.c.edi = 0;
  recomp::set_ah(this->t.c, 0x07);
  this->run(L::print_text);
  EXPECT_EQ(this->word(page), 0x0741);
  EXPECT_EQ(this->word(page + TEXT_SCREEN_BYTES - 2), 0x0741);
  EXPECT_EQ(this->dword(page - 4), 0x55555555u);
  EXPECT_EQ(this->dword(page + TEXT_SCREEN_BYTES), 0x66666666u);
  EXPECT_EQ(this->dword(page + 0x10000), 0u);
  // The count of 65,536 cells ends it, as on the screen.
  EXPECT_EQ(this->t.c.esi, texts + 65536);
  // The offset goes on counting past the last visible cell, to 131,072, so it is not cut to 16
  // bits here and says nothing about what was written.
  EXPECT_EQ(this->t.c.edi, 2u * 65536);
}

TYPED_TEST(TextOutput, BoxesAreAFrameRoundBlack) {
  using L = TypeParam;
  struct Case {
    u8 row, column;
    u32 width;
    u16 height;
  };
  // A frame with a middle, a box two columns wide that is all frame, and a wide one that covers
  // rows 40 to 46 and columns 5 to 74.
  const Case cases[] = {{2, 3, 5, 3}, {10, 70, 2, 4}, {40, 5, 70, 7}};
  for (const Case& k : cases) {
    TextScreen<L> h;
    // Boxes are drawn from the screen's base, without the page offset.
    put(h.t.c, L::text_page_offset, 0);
    h.fill_screen(0x1111);
    h.t.c.ebx = k.row << 8 | k.column;
    h.t.c.ecx = k.width;
    h.t.c.edx = k.height;
    // AL is the frame's attribute. It moves to AH with a space below it, which gives the 0xB020
    // expected in the frame and in AX. The marker in the upper half must survive.
    h.t.c.eax = 0xABCD00B0;
    h.run(L::draw_text_box);
    for (u32 r = 0; r < 50; ++r) {
      for (u32 col = 0; col < 80; ++col) {
        const bool inside = r >= k.row && r < k.row + k.height && col >= k.column && col < k.column + k.width;
        const bool edge = r == k.row || r == k.row + k.height - 1u || col == k.column || col == k.column + k.width - 1;
        const u16 expected = !inside ? 0x1111 : edge ? 0xB020 : 0x0020;
        ASSERT_EQ(h.cell(r, col), expected) << int(k.row) << ": " << r << "," << col;
      }
    }
    EXPECT_EQ(h.t.c.eax, 0xABCDB020u);
    EXPECT_EQ(h.t.c.ecx, 0u);
    EXPECT_EQ(h.t.c.ebp, 160u);
    // EDI ends one cell past the bottom right corner, as a full address: row 4, column 8 for the
    // first box.
    EXPECT_EQ(h.t.c.edi, h.cell_address(k.row + k.height - 1u, k.column + k.width));
  }
}

TYPED_TEST(TextOutput, TheErrorScreenFrame) {
  using L = TypeParam;
  this->fill_screen(0x1111);
  this->run(L::draw_error_screen_frame);
  for (u32 r = 0; r < 50; ++r) {
    for (u32 col = 0; col < 80; ++col) {
      const bool side = col == 0 || col == 79;
      const bool middle = col == 39 || col == 40;
      // The blue part covers rows 0 to 34 and the red one rows 36 to 49. Row 35 between them is
      // blank, in 0x0720. Each of the 4000 cells is drawn, so no 0x1111 may be left.
      const bool blue = r == 0 || r == 34 || (r <= 34 && side) || (r <= 33 && middle);
      const bool red = r == 36 || r == 49 || (r >= 37 && (side || middle));
      ASSERT_EQ(this->cell(r, col), blue ? 0x1720 : red ? 0x4720 : 0x0720) << r << "," << col;
    }
  }
  // The first word after 50 rows of 80 cells at two bytes each. The fill didn't touch it, so
  // anything but 0 was written by the frame.
  EXPECT_EQ(this->word(screen_base + 8000), 0u);
}

TYPED_TEST(TextOutput, HexadecimalDigits) {
  using L = TypeParam;
  struct Case {
    u32 value;
    const char* digits;
  };
  const Case cases[] = {{0x12AB, "000012AB"}, {0x7, "00000007"}, {255, "000000FF"},
                        {0xFFFFFFFF, "FFFFFFFF"}, {0xA0000001, "A0000001"}, {0, "00000000"}};
  for (const Case& k : cases) {
    TextScreen<L> h;
    // The brackets guard the eight places: a digit too many would overwrite one of them.
    h.store(texts, std::string("[........]"));
    h.t.poison_registers();
    h.t.c.eax = k.value;
    h.t.c.edi = texts + 1;
    const CpuState before = h.t.c;
    h.run(L::write_hex8);
    std::string written;
    for (u32 i = 0; i < 10; ++i) written += static_cast<char>(h.byte(texts + i));
    EXPECT_EQ(written, std::string("[") + k.digits + "]");
    EXPECT_EQ(h.t.c.eax, 0u);
    EXPECT_EQ(h.t.c.ebx, 16u);
    EXPECT_EQ(h.t.c.ecx, 0u);
    // The digits are written from the last place to the first, so EDI ends one byte before the
    // field, and DL still holds the leading digit.
    EXPECT_EQ(h.t.c.edi, texts);
    EXPECT_EQ(h.t.c.edx & 0xFF, u32(u8(k.digits[0])));
    h.expect_registers_kept(before, eax | ebx | ecx | edx | edi);
  }
}

TYPED_TEST(TextOutput, ThePointerIsTakenAwayAndAskedForAgain) {
  using L = TypeParam;
  struct Case {
    bool mouse;
    u32 pointer_cell;
    u8 shown;
    bool removed;
  };
  // A pointer cell of 0 means that no pointer is drawn. Removal needs a mouse and a drawn pointer
  // but doesn't look at the shown flag, as the last row proves. That row is also the only one in
  // which the restore has something to do.
  const Case cases[] = {{true, 1, 1, true}, {true, 0, 1, false}, {false, 1, 1, false}, {true, 1, 0, true}};
  for (const Case& k : cases) {
    for (const bool remove : {true, false}) {
      TextScreen<L> h;
      h.stub_mouse();
      put(h.t.c, L::mouse_present, k.mouse ? 1 : 0);
      const u32 pointer = k.pointer_cell != 0 ? h.cell_address(3, 4) : 0;
      h.set_word(h.cell_address(3, 4), 0x7F1E);
      put(h.t.c, L::text_pointer_cell, pointer);
      put(h.t.c, L::text_pointer_saved_cell, 0x0741);
      put(h.t.c, L::text_pointer_shown, k.shown);
      h.t.poison_registers();
      const CpuState before = h.t.c;
      h.run(remove ? L::remove_text_pointer : L::restore_text_pointer);
      h.expect_registers_kept(before);
      const auto mouse = h.mouse_calls();
      // With a mouse the driver is called once in either direction, even when there is nothing to
      // remove or restore; without one it is never called.
      ASSERT_EQ(mouse.size(), k.mouse ? 1u : 0u);
      if (k.mouse) {
        EXPECT_EQ(mouse[0].eax, 2u);
      }
      if (remove) {
        EXPECT_EQ(h.cell(3, 4), k.removed ? 0x0741 : 0x7F1E);
        EXPECT_EQ(h.get(L::text_pointer_cell), k.removed ? 0u : pointer);
        EXPECT_EQ(h.get(L::text_pointer_shown), k.removed ? 0 : k.shown);
      } else {
        // Asking for the pointer again doesn't draw it: the cell keeps its content, the stored
        // address goes to 0 and the flag to 1. If the flag is already 1, the address stays.
        const bool asked = k.mouse && k.shown == 0;
        EXPECT_EQ(h.cell(3, 4), 0x7F1E);
        EXPECT_EQ(h.get(L::text_pointer_cell), asked ? 0u : pointer);
        EXPECT_EQ(h.get(L::text_pointer_shown), k.mouse ? 1 : k.shown);
      }
    }
  }
}

TYPED_TEST(TextOutput, TextsTakeThePointerAwayFirst) {
  using L = TypeParam;
  this->stub_mouse();
  put(this->t.c, L::mouse_present, 1);
  // The pointer stands at column 1 and the text starts at column 5, so the letters can't overwrite
  // it. The saved 0x0720 can only come back through the removal.
  put(this->t.c, L::text_pointer_cell, this->cell_address(0, 1));
  put(this->t.c, L::text_pointer_saved_cell, 0x0720);
  put(this->t.c, L::text_pointer_shown, 1);
  this->set_word(this->cell_address(0, 1), 0x7F1E);  // the pointer, drawn
  this->store(texts, std::string("Hi$"));
  this->t.c.esi = texts;
  this->t.c.ebx = 0x0005;
  recomp::set_ah(this->t.c, 0x0E);
  this->run(L::print_text_at);
  EXPECT_EQ(this->cell(0, 1), 0x0720);
  EXPECT_EQ(this->characters(0, 5, 2), "Hi");
  EXPECT_EQ(this->get(L::text_pointer_cell), 0u);
  EXPECT_EQ(this->get(L::text_pointer_shown), 1);
  // One driver call for the removal before the text and one for the restore after it, which also
  // sets the shown flag back to 1.
  EXPECT_EQ(this->mouse_calls().size(), 2u);
}

}  // namespace
}  // namespace kolv
