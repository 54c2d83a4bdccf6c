/*
 * Checks which parts of the side panel and bottom bar are copied to the screen, and to which
 * places. The Windows tests stub the display layer and compare the rectangles handed to it, which
 * are the same every frame and leave the refresh counters alone. The DOS tests run the real
 * writers against a banked SVGA window or the planar VGA memory, and test the choice of areas
 * apart with the writers stubbed. In that choice a refresh counter is shifted right by one on each
 * pass, and its area is copied when the bit shifted out is 1.
 */
#include <utility>
#include <vector>

#include "level_graphics/panel_copy.h"
#include "panel_fixture.h"

namespace kolv {
namespace {

constexpr u32 bar = 0x3500000, alternate_bar = 0x3520000;
using Rows = std::vector<std::pair<u32, u32>>;  // first row, row count
const u8 level_start_counters[] = {3, 3, 1, 3, 3, 3, 3, 3, 3};

template <class L>
class PanelCopy : public PanelHarness<L> {
 public:
  // The two bars differ by 2 at equal offsets, since their addresses give 0x50 and 0x52 in the low
  // byte after the shift. The i / 241 term breaks the 256-byte period of i * 5, so a copy from a
  // wrong row is more likely to be noticed.
  static u8 bar_byte(u32 picture, u32 i) { return static_cast<u8>((picture >> 16) + i * 5 + i / 241); }
  PanelCopy() {
    this->put(L::bottom_bar_picture, bar);
    this->put(L::alternate_bottom_bar_picture, alternate_bar);
    for (u32 i = 0; i < 544 * 32; ++i) {
      this->t.c.memory[bar + i] = bar_byte(bar, i);
      this->t.c.memory[alternate_bar + i] = bar_byte(alternate_bar, i);
    }
    for (u32 y = 0; y < 200; ++y) this->set_dword(L::panel_row_offsets_low + 4 * y, 48 * y);
    this->put(L::screen_height, 480);
    // The bar is 32 rows high, so from row 448 it ends exactly at the screen height of 480.
    this->put(L::bottom_bar_row, 448);
  }
  void counters(const u8 (&values)[9]) {
    for (u32 i = 0; i < 9; ++i) this->set_byte(L::panel_refresh_counters + i, values[i]);
  }
  // Both flags are set or cleared together; with both on, the tests expect the alternate bar in
  // place of the normal one.
  void link_message(bool on) {
    this->put(L::game_mode_flag, on ? 1 : 0);
    this->put(L::link_message_flag, on ? 1 : 0);
  }
};

// The Windows release hands rectangles to the display layer.
class WindowsPanelCopy : public PanelCopy<Win> {
 public:
  WindowsPanelCopy() {
    // The display layer's copies keep EBX, ESI, EDI and EBP.
    for (recomp::Routine r : {Win::copy_rect_to_surface, Win::copy_rect_doubled_to_surface})
      stub(r, keeping(kept::ebx | kept::esi | kept::edi | kept::ebp));
  }
  // The five arguments of each call of the display layer's copy `r`.
  std::vector<std::vector<u32>> rectangles(recomp::Routine r) {
    std::vector<std::vector<u32>> out;
    // The order in each rectangle is x, y, width, height and source address.
    for (const auto& k : calls_of(r)) out.push_back({k.arguments, k.arguments + 5});
    return out;
  }
};

TEST_F(WindowsPanelCopy, LowResolutionShowsThePanelAndTheBarDoubled) {
  // Row 0 normally has offset 0. A value of 0x30 shows up in the source address and proves that
  // the offset table is read.
  set_dword(Win::panel_row_offsets_low, 0x30);
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link);
    t.forget_calls();
    link_message(link);
    counters(level_start_counters);
    t.poison_registers();
    const CpuState before = t.c;
    run(Win::show_panel_areas_low);
    const u32 shown_bar = link ? alternate_bar : bar;
    EXPECT_EQ(rectangles(Win::copy_rect_doubled_to_surface),
              (std::vector<std::vector<u32>>{{544, 0, 48, 200, side_panel + 0x30}, {0, 184, 272, 16, shown_bar}}));
    // These registers are left as the bar copy had them: 16 is its row count and ESI its source.
    // The other registers must come back unchanged.
    EXPECT_EQ(t.c.ebx, 0u);
    EXPECT_EQ(t.c.ecx, 16u);
    EXPECT_EQ(t.c.esi, shown_bar);
    expect_registers_kept(before, kept::ebx | kept::ecx | kept::esi);
    for (u32 i = 0; i < 9; ++i) EXPECT_EQ(refresh(i), level_start_counters[i]) << i;
  }
}

TEST_F(WindowsPanelCopy, LowResolutionPanelRowsStartAtTheirRowAndKeepTheRegisters) {
  t.poison_registers();
  t.c.ebx = 5;
  t.c.ecx = 3;
  const CpuState before = t.c;
  run(Win::copy_panel_rows_low);
  EXPECT_EQ(rectangles(Win::copy_rect_doubled_to_surface),
            (std::vector<std::vector<u32>>{{544, 0, 48, 3, side_panel + 5 * 48}}));
  expect_registers_kept(before);
}

TEST_F(WindowsPanelCopy, HighResolutionCopiesEverythingEveryFrame) {
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link);
    t.forget_calls();
    link_message(link);
    counters(level_start_counters);
    t.poison_registers();
    const CpuState before = t.c;
    run(Win::show_panel_areas_high);
    EXPECT_EQ(rectangles(Win::copy_rect_to_surface),
              (std::vector<std::vector<u32>>{{544, 0, 96, 480, side_panel}, {0, 448, 544, 32, link ? alternate_bar : bar}}));
    EXPECT_EQ(t.c.ebx, 0u);
    // Here ECX is left at the panel's 480 rows, and unlike in low resolution ESI must be kept.
    EXPECT_EQ(t.c.ecx, 480u);
    expect_registers_kept(before, kept::ebx | kept::ecx);
    for (u32 i = 0; i < 9; ++i) EXPECT_EQ(refresh(i), level_start_counters[i]) << i;
  }
}

// The DOS release's high-resolution copies on a 640-byte-wide SVGA screen
// of two pages; the page drawn begins at bank 8.
class DosHighPanelCopy : public PanelCopy<Dos> {
 public:
  static constexpr u32 page_bank = 8;
  DosHighPanelCopy() {
    // A row of 640 bytes starts at 640 * y. The low 16 bits place it in the 64 KB window at
    // 0xA0000, and the rest is its bank within the page.
    for (u32 y = 0; y < 480; ++y) {
      set_dword(Dos::svga_row_address + 4 * y, 0xA0000 + ((640 * y) & 0xFFFF));
      set_byte(Dos::svga_row_bank + y, (640 * y) >> 16);
      set_dword(Dos::panel_row_offsets_high + 4 * y, 96 * y);
    }
    put(Dos::svga_draw_page_bank, page_bank);
    // The stub only records the bank and stores it as current. The window itself does not move, so
    // rows of different banks land in the same memory.
    stub(Dos::set_svga_bank, keeping(kept::ebx | kept::ecx | kept::ebp, [this](CpuState& c) {
           banks.push_back(t.calls().back().eax & 0xFFFF);
           put(Dos::svga_current_bank, static_cast<u16>(banks.back()));
         }));
  }
  // Byte x of screen row y as the window shows it (each row's bank is
  // mapped only while the row is written; the rows tested do not share
  // window offsets).
  u8 screen(u32 y, u32 x) { return byte(0xA0000 + ((640 * y + x) & 0xFFFF)); }
  std::vector<u32> banks;
};

TEST_F(DosHighPanelCopy, PanelRowsGoToTheirScreenRowsAndStepTheBankOnACarry) {
  struct Case {
    u32 first, rows;
    std::vector<u32> banks;
  };
  // Row 102's panel columns start at window offset 65280 + 544: in the
  // next bank.
  for (const Case& k : {Case{100, 4, {8, 9}}, Case{102, 1, {9}}, Case{0, 3, {8}}}) {
    SCOPED_TRACE(k.first);
    banks.clear();
    // No row lies in this bank, so the first row must select its own.
    put(Dos::svga_current_bank, u16{0xFFFF});
    t.poison_registers();
    t.c.ebx = k.first;
    t.c.ecx = k.rows;
    const CpuState before = t.c;
    run(Dos::copy_panel_rows_high);
    expect_registers_kept(before);
    EXPECT_EQ(banks, k.banks);
    for (u32 y = k.first; y < k.first + k.rows; ++y)
      for (u32 x = 0; x < 96; ++x) ASSERT_EQ(screen(y, 544 + x), panel_byte(96 * y + x)) << y << " " << x;
    // The pixel just left of the panel must stay untouched.
    EXPECT_EQ(screen(k.first, 543), 0);
  }
}

TEST_F(DosHighPanelCopy, TheBarIsCopiedWhenItsCounterFiresOrALinkMessageShows) {
  struct Case {
    bool link;
    u8 counter, counter_after;
    u32 shown;  // 0: nothing copied
  };
  // 3 is binary 11: the low bit fires and leaves 1. 2 is binary 10: nothing fires and 1 is left
  // for the next pass. With a link message the bar is copied at each call and the counter stays as
  // it is, here 2.
  for (const Case& k : {Case{false, 3, 1, bar}, Case{false, 2, 1, 0}, Case{false, 1, 0, bar}, Case{true, 2, 2, alternate_bar}}) {
    SCOPED_TRACE(::testing::Message() << int{k.counter} << " link " << k.link);
    // Clears the 32 bar rows, 32 * 640 = 20480 bytes, so that a case that copies nothing is not
    // judged by the bytes of the case before.
    for (u32 i = 0; i < 20480; ++i) set_byte(0xA0000 + 24576 + i, 0);
    banks.clear();
    link_message(k.link);
    set_byte(Dos::panel_refresh_counters, k.counter);
    t.poison_registers();
    const CpuState before = t.c;
    run(Dos::copy_bottom_bar_high);
    expect_registers_kept(before);
    EXPECT_EQ(refresh(panel_area::bottom_bar), k.counter_after);
    if (k.shown == 0) {
      EXPECT_TRUE(banks.empty());
      EXPECT_EQ(screen(448, 0), 0);
      continue;
    }
    // Row 448 lies in bank 4 of the page at offset 24576.
    EXPECT_EQ(banks, (std::vector<u32>{page_bank + 4}));
    for (const u32 r : {0u, 17u, 31u})
      for (u32 x = 0; x < 544; ++x) ASSERT_EQ(screen(448 + r, x), bar_byte(k.shown, 544 * r + x)) << r << " " << x;
    EXPECT_EQ(screen(448, 544), 0);
  }
}

// The DOS area choice, with both copies as stubs.
class DosAreaChoice : public PanelCopy<Dos> {
 public:
  DosAreaChoice() {
    put(Dos::overview_box_height, 104);
    put(Dos::overview_height, 52);
    for (recomp::Routine r : {Dos::copy_panel_rows_high, Dos::copy_bottom_bar_high, Dos::write_side_panel_rows,
                              Dos::write_bottom_strip})
      stub(r, keeping(kept::all));
  }
  // One pass of `routine`: the rows its panel copy `rows_copy` was asked
  // for; the bar copy `bar_copy` is expected once, last.
  Rows pass(recomp::Routine routine, recomp::Routine rows_copy, recomp::Routine bar_copy) {
    // The bar copy is expected once per pass, so calls of an earlier pass would break the checks
    // below.
    t.forget_calls();
    run(routine);
    Rows rows;
    for (const auto& k : calls_of(rows_copy)) rows.push_back({k.ebx, k.ecx});
    EXPECT_EQ(calls().back(), bar_copy.address);
    EXPECT_EQ(calls_of(bar_copy).size(), 1u);
    return rows;
  }
  Rows high_pass() { return pass(Dos::show_panel_areas_high, Dos::copy_panel_rows_high, Dos::copy_bottom_bar_high); }
  Rows low_pass() {
    return pass(Dos::redraw_dirty_panel_regions, Dos::write_side_panel_rows, Dos::write_bottom_strip);
  }
};

TEST_F(DosAreaChoice, HighResolutionCopiesTheAreasWhoseCountersFire) {
  struct Case {
    const char* name;
    u8 counters[9];
    std::vector<Rows> passes;
  };
  const Rows overview{{288, 104}};
  const Rows all_areas{{42, 74}, {288, 104}, {262, 24}, {6, 24}, {122, 14}, {144, 100}};
  // A pass works on the counters the pass before left. 7 fires three times, 2 only on the second
  // pass. The whole panel stands in for all areas while its counter fires, and the others keep
  // their values for later passes. The gauge rows 208 to 221 lie inside the picture rows 144 to
  // 243, so when both fire only the picture is copied, but the gauge's counter still steps. That
  // is why a picture of 1 and a gauge of 3 give the picture first and the gauge alone next. The
  // overview is copied in every pass without a whole panel.
  const Case cases[] = {
      {"level start", {3, 3, 1, 3, 3, 3, 3, 3, 3}, {{{0, 480}}, {{0, 480}}, all_areas, all_areas, overview}},
      {"picture then gauge", {0, 1, 0, 3, 0, 0, 0, 0, 0}, {{{288, 104}, {144, 100}}, {{288, 104}, {208, 14}}, overview}},
      {"picture with gauge", {0, 3, 0, 3, 0, 0, 0, 0, 0}, {{{288, 104}, {144, 100}}, {{288, 104}, {144, 100}}, overview}},
      {"counter of 2", {0, 0, 0, 0, 2, 0, 0, 0, 0}, {overview, {{288, 104}, {122, 14}}, overview}},
      {"counter of 7", {0, 0, 0, 0, 0, 0, 7, 0, 0}, {{{288, 104}, {262, 24}}, {{288, 104}, {262, 24}}, {{288, 104}, {262, 24}}, overview}},
      {"monitor", {0, 0, 0, 0, 0, 0, 0, 1, 0}, {{{42, 74}, {288, 104}}, overview}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    counters(k.counters);
    for (std::size_t p = 0; p < k.passes.size(); ++p) EXPECT_EQ(high_pass(), k.passes[p]) << "pass " << p;
  }
}

TEST_F(DosAreaChoice, HighResolutionLeavesTheLastTestedCounterInAl) {
  counters(level_start_counters);
  t.poison_registers();
  const CpuState before = t.c;
  run(Dos::show_panel_areas_high);
  // AL holds the whole-panel counter after its shift from 3 to 1, and the upper 24 bits of EAX
  // stay.
  EXPECT_EQ(t.c.eax, (before.eax & 0xFFFFFF00u) | 1);
  expect_registers_kept(before, kept::eax | kept::ebx | kept::ecx);
  // The whole-panel copy leaves the other counters alone.
  const u8 after[] = {3, 3, 1, 3, 3, 3, 3, 3, 1};
  for (u32 i = 0; i < 9; ++i) EXPECT_EQ(refresh(i), after[i]) << i;
}

TEST_F(DosAreaChoice, LowResolutionWritesTheRegionsWhoseCountersFire) {
  struct Case {
    const char* name;
    u8 counters[9];
    std::vector<Rows> passes;
  };
  const Rows overview{{144, 52}};
  const Rows all_regions{{21, 37}, {144, 52}, {131, 12}, {3, 12}, {61, 7}, {72, 50}};
  // The whole-panel counter is 3 at level start too, yet the regions are written one by one from
  // the first pass. The gauge rows 104 to 110 again lie inside the picture rows 72 to 121, so the
  // picture stands for both.
  const Case cases[] = {
      {"level start", {3, 3, 1, 3, 3, 3, 3, 3, 3}, {all_regions, all_regions, overview}},
      {"gauge alone", {0, 0, 0, 3, 0, 0, 0, 0, 0}, {{{144, 52}, {104, 7}}, {{144, 52}, {104, 7}}, overview}},
      {"picture swallows the gauge", {0, 3, 0, 3, 0, 0, 0, 0, 0}, {{{144, 52}, {72, 50}}, {{144, 52}, {72, 50}}, overview}},
      {"lower and upper values", {0, 0, 0, 0, 0, 1, 1, 0, 0}, {{{144, 52}, {131, 12}, {3, 12}}, overview}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    counters(k.counters);
    for (std::size_t p = 0; p < k.passes.size(); ++p) EXPECT_EQ(low_pass(), k.passes[p]) << "pass " << p;
  }
  // The whole panel counter is not the region writer's: it stays.
  EXPECT_EQ(refresh(panel_area::whole_panel), 0);
}

TEST_F(DosAreaChoice, TheWholeLowResolutionPanelIsWrittenWithTheStrip) {
  t.forget_calls();
  run(Dos::redraw_whole_panel);
  // The panel rows must come before the strip.
  EXPECT_EQ(calls(), (std::vector<u32>{Dos::write_side_panel_rows.address, Dos::write_bottom_strip.address}));
  EXPECT_EQ(calls_of(Dos::write_side_panel_rows)[0].ebx, 0u);
  EXPECT_EQ(calls_of(Dos::write_side_panel_rows)[0].ecx, 200u);
}

// The DOS release's low-resolution writers on the planar page through the
// VGA's video window.
class DosPlanarPanel : public PanelCopy<Dos> {
 public:
  static constexpr u32 page = 0x4000;
  DosPlanarPanel() {
    put(Dos::draw_page_address, 0xA0000 + page);
    // A page row takes 82 bytes, and each byte address holds four pixels, one per plane. Byte 68
    // is therefore pixel 272, the first panel column.
    for (u32 y = 0; y < 200; ++y) set_dword(Dos::side_panel_destination_rows + 4 * y, 82 * y + 68);
    auto& vga = t.machine.vga;
    vga.mode = 0x13;
    vga.sequencer.set(4, 0x06);  // unchained
    vga.planar_window_active = true;
    vga.planes.assign(4 * 65536, 0);
  }
  // Pixel x of page row y (plane x mod 4, byte x / 4).
  u8 pixel_at(u32 y, u32 x) { return t.machine.vga.planes[(x % 4) * 65536 + page + 82 * y + x / 4]; }
};

TEST_F(DosPlanarPanel, PanelRowsGoToTheirPlanes) {
  struct Case {
    u32 first, rows;
  };
  for (const Case& k : {Case{0, 200}, Case{61, 7}}) {
    SCOPED_TRACE(k.first);
    // Both cases use the same page, so without this the checks for untouched pixels around rows 61
    // to 67 would find the full panel of the first case.
    t.machine.vga.planes.assign(4 * 65536, 0);
    t.forget_ports();
    // Only the first row's source entry is read: the rows follow 48
    // bytes apart.
    set_dword(Dos::side_panel_source_rows + 4 * k.first, 48 * k.first);
    for (u32 y = k.first + 1; y < 200; ++y) set_dword(Dos::side_panel_source_rows + 4 * y, 0x7777);
    t.poison_registers();
    t.c.ebx = k.first;
    t.c.ecx = k.rows;
    const CpuState before = t.c;
    run(Dos::write_side_panel_rows);
    expect_registers_kept(before);
    const auto& ports = t.ports();
    // One write selects the sequencer's map mask register, and each row then takes four mask
    // writes, one for each plane.
    ASSERT_EQ(ports.size(), 1 + 4 * k.rows);
    EXPECT_EQ(ports[0], (recomp::testing::PortAccess{0x3C4, 1, true, 2}));
    // The masks 1, 2, 4, 8 repeat for the second row, so all planes of one row are finished before
    // the next begins.
    for (u32 i = 0; i < 8; ++i) EXPECT_EQ(ports[1 + i], (recomp::testing::PortAccess{0x3C5, 1, true, 1u << (i % 4)}));
    for (u32 y = k.first; y < k.first + k.rows; ++y)
      for (u32 x = 0; x < 48; ++x) ASSERT_EQ(pixel_at(y, 272 + x), panel_byte(48 * y + x)) << y << " " << x;
    if (k.first > 0) {
      // The row above, the row below and the pixel left of the panel must stay empty.
      EXPECT_EQ(pixel_at(k.first - 1, 272), 0);
    }
    if (k.first + k.rows < 200) {
      EXPECT_EQ(pixel_at(k.first + k.rows, 272), 0);
    }
    EXPECT_EQ(pixel_at(k.first, 271), 0);
  }
}

TEST_F(DosPlanarPanel, TheStripGoesToRows184To199WhenItsCounterFires) {
  struct Case {
    bool link;
    u8 counter, counter_after;
    u32 shown;  // 0: nothing written
  };
  // The counter steps as for the high-resolution bar: 3 fires and leaves 1, 2 only becomes 1, and
  // a link message shows the alternate bar without touching the counter.
  for (const Case& k : {Case{false, 3, 1, bar}, Case{false, 2, 1, 0}, Case{true, 2, 2, alternate_bar}}) {
    SCOPED_TRACE(::testing::Message() << int{k.counter} << " link " << k.link);
    t.machine.vga.planes.assign(4 * 65536, 0);
    t.forget_ports();
    // This writer looks at these two values, not at the pair that link_message sets.
    put(Dos::link_play_active, k.link ? 1 : 0);
    put(Dos::pending_link_packet, k.link ? 1 : 0);
    set_byte(Dos::panel_refresh_counters, k.counter);
    run(Dos::write_bottom_strip);
    EXPECT_EQ(refresh(panel_area::bottom_bar), k.counter_after);
    if (k.shown == 0) {
      // When nothing is due, not even the port write that selects the map mask is made.
      EXPECT_TRUE(t.ports().empty());
      EXPECT_EQ(pixel_at(184, 0), 0);
      continue;
    }
    // 16 rows of four plane writes after the one select make 65 accesses.
    EXPECT_EQ(t.ports().size(), 1u + 16 * 4);
    for (u32 r = 0; r < 16; ++r)
      for (u32 x = 0; x < 272; ++x) ASSERT_EQ(pixel_at(184 + r, x), bar_byte(k.shown, 272 * r + x)) << r << " " << x;
    EXPECT_EQ(pixel_at(183, 0), 0);
    EXPECT_EQ(pixel_at(184, 272), 0);
  }
}

}  // namespace
}  // namespace kolv
