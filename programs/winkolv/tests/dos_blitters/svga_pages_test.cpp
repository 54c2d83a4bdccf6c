/*
 * Checks how the SVGA screen's two pages are flipped, cleared, set up and laid out. A page is
 * known by its first 64K bank, and a flip swaps the draw and shown banks, sets the display start
 * and waits on the status port. Set-up is built from clears and flips, and the view layouts run
 * that set-up too, so both need two scripted retraces. The tests read the results from the bank
 * variables, the recorded display starts and bank selections, and video memory.
 */
#include <vector>

#include "tile_view_fixture.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

class SvgaVideoPages : public TileViewScreen {
 public:
  std::vector<u32> display_starts;

  SvgaVideoPages() {
    // The start address arrives in EAX, taken from the call just recorded. EAX is the one register
    // the stub does not preserve, so the flip can't count on it afterwards.
    stub(L::set_svga_display_start,
         {.body = [this](CpuState&) { display_starts.push_back(t.calls().back().eax); }, .kept = kept::all & ~kept::eax});
  }
  // Input status 1 through `flips` retraces: out of one, into it, out again.
  void script_retraces(u32 flips) {
    std::vector<u32> answers;
    // Bit 3 is the retrace bit and runs 0, 1, 1, 0. Bit 0 runs 0, 1, 0, 1, so a wait on the wrong
    // bit would end after a different number of reads.
    for (u32 i = 0; i < flips; ++i) answers.insert(answers.end(), {0x00, 0x09, 0x08, 0x01});
    t.script_port(0x3DA, answers);
  }
  u32 status_reads() const {
    u32 n = 0;
    for (const auto& p : t.ports()) n += p.port == 0x3DA && !p.write;
    return n;
  }
};

TEST_F(SvgaVideoPages, AFlipShowsTheDrawnPageAndWaitsForAWholeRetrace) {
  put(L::draw_page_bank, 5);
  put(L::shown_page_bank, 0);
  script_retraces(2);
  run(L::flip_svga_pages);
  EXPECT_EQ(get(L::draw_page_bank), 0u);
  EXPECT_EQ(get(L::shown_page_bank), 5u);
  // A bank is 64K, so bank 5 starts at 5 << 16 = 50000h.
  EXPECT_EQ(display_starts, std::vector<u32>{5u << 16});
  // EBX returns the new draw bank: 0 here, 5 after the second flip.
  EXPECT_EQ(t.c.ebx, 0u);
  EXPECT_EQ(t.c.edx, 0x3DAu);
  EXPECT_EQ(t.c.eax & 0xFF, 0x01u);
  // Four of the eight scripted answers are used, one full group; the second flip gets the other
  // four.
  EXPECT_EQ(status_reads(), 4u);
  // A second flip gives back the first assignment.
  run(L::flip_svga_pages);
  EXPECT_EQ(get(L::draw_page_bank), 5u);
  EXPECT_EQ(get(L::shown_page_bank), 0u);
  EXPECT_EQ(display_starts, (std::vector<u32>{5u << 16, 0}));
  EXPECT_EQ(t.c.ebx, 5u);
}

TEST_F(SvgaVideoPages, AClearZeroesFiveBanksFromTheDrawPage) {
  fill_video(0x77);
  put(L::draw_page_bank, 4);
  run(L::clear_svga_page);
  write_back();
  EXPECT_EQ(banks_selected, (std::vector<u32>{4, 5, 6, 7, 8}));
  // The registers left by the last bank: EAX is one past it, 4 + 5 = 9, and EDI is the end of the
  // 64K window at A0000h.
  EXPECT_EQ(t.c.eax, 9u);
  EXPECT_EQ(t.c.ecx, 0u);
  EXPECT_EQ(t.c.edi, 0xB0000u);
  for (u32 bank = 0; bank < video_banks; ++bank) {
    const bool cleared = bank >= 4 && bank < 9;
    u32 wrong = 0;
    // Mismatches are counted, so a wrong bank gives one failure instead of up to 65536. Banks
    // outside 4 to 8 must still hold 77h.
    for (u32 i = 0; i < bank_size; ++i) wrong += video[bank * bank_size + i] != (cleared ? 0 : 0x77);
    EXPECT_EQ(wrong, 0u) << "bank " << bank;
  }
}

TEST_F(SvgaVideoPages, SetUpClearsBothPagesAndEndsShowingPageA) {
  struct Case {
    u8 mode;
    u32 page_b;
    std::vector<u32> banks;
  };
  // Page B is cleared first, then page A, always five banks each. With page B at bank 4 the second
  // clear runs into that page's first bank, which is why 4 appears twice.
  const Case cases[] = {
      {1, 4, {4, 5, 6, 7, 8, 0, 1, 2, 3, 4}},
      {0, 5, {5, 6, 7, 8, 9, 0, 1, 2, 3, 4}},
      // Any value but 0 is the 400-line screen here.
      {2, 4, {4, 5, 6, 7, 8, 0, 1, 2, 3, 4}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.mode));
    banks_selected.clear();
    display_starts.clear();
    put(L::svga_400_line_mode, k.mode);
    put(L::draw_page_bank, 0);
    // 7 is neither page, so set-up must assign the shown bank itself. The first flip shows page B
    // and the second page A.
    put(L::shown_page_bank, 7);
    script_retraces(2);
    run(L::init_svga_pages);
    EXPECT_EQ(get(L::shown_page_bank), 0u);
    EXPECT_EQ(get(L::draw_page_bank), k.page_b);
    EXPECT_EQ(display_starts, (std::vector<u32>{k.page_b << 16, 0}));
    EXPECT_EQ(banks_selected, k.banks);
  }
}

TEST_F(SvgaVideoPages, TheLayoutsPlaceTheViewAndItsRectangle) {
  struct Case {
    recomp::Routine routine;
    u8 mode;
    u32 x, y, width, height, columns, rows, page_b;
  };
  // Tiles are 16 pixels, so 512 by 320 is 32 by 20. The bordered view is centred: (640 - 512) / 2
  // = 64 and (400 - 320) / 2 = 40.
  const Case cases[] = {
      {L::set_bordered_view_svga, 1, 64, 40, 512, 320, 32, 20, 4},
      {L::set_bordered_view_svga, 0, 64, 48, 512, 384, 32, 24, 5},
      {L::set_full_screen_view_svga, 1, 0, 0, 640, 400, 40, 25, 4},
      {L::set_full_screen_view_svga, 0, 0, 0, 640, 480, 40, 30, 5},
      // The layouts test for 1, the pages for non-zero: a 480-line view on
      // the 400-line pages.
      {L::set_bordered_view_svga, 2, 64, 48, 512, 384, 32, 24, 4},
      {L::set_full_screen_view_svga, 2, 0, 0, 640, 480, 40, 30, 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.routine.address << " mode " << int(k.mode));
    // Filled with a marker so that the two zeros must be written. The rectangle starts at 0, 0
    // even when the view sits at 64, 40.
    for (u32 i = 0; i < 4; ++i) set_dword(L::svga_view_rectangle + 4 * i, 0xDEADBEEF);
    put(L::svga_400_line_mode, k.mode);
    script_retraces(2);
    t.forget_calls();
    run(k.routine);
    EXPECT_EQ(get(L::view_screen_x), k.x);
    EXPECT_EQ(get(L::view_screen_y), k.y);
    EXPECT_EQ(get(L::view_screen_width), k.width);
    EXPECT_EQ(get(L::view_screen_height), k.height);
    EXPECT_EQ(get(L::view_tile_columns), k.columns);
    EXPECT_EQ(get(L::view_tile_rows), k.rows);
    EXPECT_EQ(dword(L::svga_view_rectangle + 0), 0u);
    EXPECT_EQ(dword(L::svga_view_rectangle + 4), 0u);
    EXPECT_EQ(dword(L::svga_view_rectangle + 8), k.width);
    EXPECT_EQ(dword(L::svga_view_rectangle + 12), k.height);
    EXPECT_EQ(get(L::shown_page_bank), 0u);
    EXPECT_EQ(get(L::draw_page_bank), k.page_b);
  }
}

}  // namespace
}  // namespace kolv
