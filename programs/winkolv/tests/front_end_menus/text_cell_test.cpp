// A text written at a cell of the text screen: the cell from a signed
// column and row, the text's codes, and texts that hold nothing but codes.
#include "../object_state/text_screen_fixture.h"

namespace kolv {
namespace {

using namespace recomp::testing::kept_registers;
using testing::Releases;
using testing::texts;
using testing::TextScreen;

template <class L>
class TextCell : public TextScreen<L> {};
TYPED_TEST_SUITE(TextCell, Releases);

TYPED_TEST(TextCell, TextsAtCells) {
  using L = TypeParam;
  struct Written {
    u32 row, column;
    u16 cell;
  };
  struct Case {
    const char* what;
    u8 row, column, attribute;
    std::vector<u8> text;
    std::vector<Written> cells;  // every other cell stays as it was
    u32 end_offset, bytes_read;
    u8 end_attribute;
  };
  const Case cases[] = {
      {"the end byte alone", 0, 0, 0x07, {0}, {}, 0, 1, 0x07},
      {"two characters", 0, 0, 0x07, {'h', 'i', 0}, {{0, 0, 0x0768}, {0, 1, 0x0769}}, 4, 3, 0x07},
      {"column -1 of row 1 is the last cell of row 0",
       1, 0xFF, 0x07, {'A', 'B', 0}, {{0, 79, 0x0741}, {1, 0, 0x0742}}, 2 * 81, 3, 0x07},
      {"a foreground code", 5, 10, 0x17, {0x8C, 'x', 0}, {{5, 10, 0x1C78}}, 2 * (5 * 80 + 11), 3, 0x1C},
      {"a background code", 5, 10, 0x07, {0x91, 'x', 0}, {{5, 10, 0x1778}}, 2 * (5 * 80 + 11), 3, 0x17},
      {"a line break in the middle of row 5",
       5, 40, 0x07, {'a', 0x0D, 'b', 0}, {{5, 40, 0x0761}, {6, 0, 0x0762}}, 2 * (6 * 80 + 1), 4, 0x07},
      {"only codes", 3, 4, 0x07, {0x8C, 0x91, 0x0A, 0}, {}, 2 * (3 * 80 + 4), 4, 0x1C},
      {"only codes, one a line break", 3, 4, 0x07, {0x0D, 0x0A, 0x84, '$'}, {}, 2 * 4 * 80, 4, 0x04},
      {"a skip before any cell ends it", 2, 2, 0x07, {0x10, 'Z', 0}, {}, 2 * (2 * 80 + 2), 1, 0x07},
  };
  constexpr u16 blank = 0x2E2E;
  for (const Case& k : cases) {
    TextScreen<L> h;
    h.fill_screen(blank);
    h.store(texts, k.text);
    h.t.c.esi = texts;
    h.t.c.ebx = k.row << 8 | k.column;
    recomp::set_ah(h.t.c, k.attribute);
    h.run(L::write_text_at_cell);
    u32 written = 0;
    for (u32 row = 0; row < 50; ++row) {
      for (u32 column = 0; column < 80; ++column) {
        u16 expected = blank;
        for (const Written& w : k.cells)
          if (w.row == row && w.column == column) expected = w.cell;
        if (expected != blank) ++written;
        EXPECT_EQ(h.cell(row, column), expected) << k.what << ": cell " << row << ", " << column;
      }
    }
    EXPECT_EQ(written, k.cells.size()) << k.what;
    EXPECT_EQ(h.t.c.edi, k.end_offset) << k.what;
    EXPECT_EQ(h.t.c.esi, texts + k.bytes_read) << k.what;
    EXPECT_EQ(recomp::ah(h.t.c), k.end_attribute) << k.what;
    EXPECT_EQ(recomp::al(h.t.c), k.text[k.bytes_read - 1]) << k.what;
  }
}

// Codes write no cell, so the cell count never ends such a text: it ends at
// its end byte however long it is.
TYPED_TEST(TextCell, ALongTextOfOnlyCodesEndsAtItsEnd) {
  using L = TypeParam;
  constexpr u32 length = 70000;
  const u8 codes[] = {0x8A, 0x0A, 0x93, 0x8F, 0x0A, 0x90};
  for (u32 i = 0; i < length; ++i) this->set_byte(texts + i, codes[i % std::size(codes)]);
  this->set_byte(texts + length, 0xFF);
  this->fill_screen(0x2E2E);
  this->t.c.esi = texts;
  this->t.c.ebx = 7 << 8 | 3;
  recomp::set_ah(this->t.c, 0x07);
  this->run(L::write_text_at_cell);
  for (u32 row = 0; row < 50; ++row)
    for (u32 column = 0; column < 80; ++column) EXPECT_EQ(this->cell(row, column), 0x2E2E) << row << ", " << column;
  EXPECT_EQ(this->t.c.esi, texts + length + 1);
  EXPECT_EQ(this->t.c.edi, 2u * (7 * 80 + 3));
  // 70,000 = 6 x 11,666 + 4: the last colour codes are 0x93 and 0x8F.
  EXPECT_EQ(recomp::ah(this->t.c), 0x3F);
}

// What the routine leaves in the registers besides its results. Without a
// line break EBX keeps the caller's high half under the row's offset; a line
// break leaves the row length, 2 x columns, in the whole of EBX (and changes
// DX, which nobody keeps).
TYPED_TEST(TextCell, RegistersBesidesTheResults) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u32 columns;
    std::vector<u8> text;
    u32 ebx, ecx, edi;
    u32 changed;  // registers besides EAX, EBX, ECX, ESI and EDI that may change
  };
  const Case cases[] = {
      // A column count with a high half: only its low 16 bits place the
      // cells, and ECX keeps the high half under the cell count (two cells
      // below a count of 0).
      {"no line break", 0x00030050u, {'A', 'B', 0}, 0xABCD0000u | 2 * 2 * 80, 0x0003FFFEu, 2 * (2 * 80 + 7), 0},
      {"a line break", 80, {'A', 0x0D, 'B', 0}, 2 * 80, 0x0000FFFEu, 2 * (3 * 80 + 1), edx},
      {"a line break, 40 columns", 40, {0x0D, 0}, 2 * 40, 0, 2 * 3 * 40, edx},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TextScreen<L> h;
    put(h.t.c, L::text_screen_columns, k.columns);
    h.store(texts, k.text);
    h.t.poison_registers();
    h.t.c.esi = texts;
    h.t.c.ebx = 0xABCD0000u | 2 << 8 | 5;
    h.t.c.eax = 0x12340700u;
    const CpuState before = h.t.c;
    h.run(L::write_text_at_cell);
    if (k.columns == 0x00030050u) {
      EXPECT_EQ(h.cell(2, 5), 0x0741);
      EXPECT_EQ(h.cell(2, 6), 0x0742);
    }
    EXPECT_EQ(h.t.c.ebx, k.ebx);
    EXPECT_EQ(h.t.c.ecx, k.ecx);
    EXPECT_EQ(h.t.c.edi, k.edi);
    EXPECT_EQ(h.t.c.eax, 0x12340700u);  // AL the end byte, AH the attribute
    h.expect_registers_kept(before, eax | ebx | ecx | esi | edi | k.changed);
  }
}

}  // namespace
}  // namespace kolv
