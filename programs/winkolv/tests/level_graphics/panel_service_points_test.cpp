// The service points of the side panel's row and column loops.
#include <string>

#include "level_graphics/panel_copy.h"
#include "monitor_fixture.h"
#include "panel_fixture.h"
#include "../core_services/service_point_counts.h"

namespace kolv {
namespace {

// The monitor yields between two of its rows, and between the rows of each
// of its three bands.
template <class L>
class MonitorServicePoints : public MonitorHarness<L> {
 public:
  // The callees are stubbed so that the counted run holds little beyond the loops of the frame and
  // band routines, while the calls to the row routine are still recorded and can be compared with
  // the count.
  MonitorServicePoints() {
    this->stub_rows();
    this->stub(L::compose_monitor_picture);
    this->stub(L::stop_graphic_set);
    this->put(L::monitor_roll_row, -1);
    this->put(L::monitor_line_row, -1);
    this->t.c.esi = 0x3100000;
    this->t.c.edi = 0x3200000;
  }
};
TYPED_TEST_SUITE(MonitorServicePoints, Releases);

TYPED_TEST(MonitorServicePoints, AFramePassesOneBetweenTwoRows) {
  using L = TypeParam;
  struct Case {
    bool high;
    u32 channel;
    std::size_t points;
  };
  // 37 rows in low resolution have 36 gaps between them and 74 rows in high resolution have 73.
  // Channel 0 draws no row and so passes none.
  const Case cases[] = {{false, 1, 36}, {true, 1, 73}, {false, 0, 0}, {true, 0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << (k.high ? "high" : "low") << " channel " << k.channel);
    MonitorServicePoints<L> h;
    h.put(L::high_resolution_flag, k.high ? 1 : 0);
    h.put(L::monitor_channel, k.channel);
    EXPECT_EQ(count_service_points_of(h, L::draw_monitor_frame), k.points);
    // Channel 0 needs its own branch: 0 points plus 1 would ask for one row where none is drawn.
    EXPECT_EQ(h.calls_of(L::draw_monitor_row).size(), k.channel == 0 ? 0u : k.points + 1);
  }
}

TYPED_TEST(MonitorServicePoints, BandsPassOneAtEveryLoopBack) {
  using L = TypeParam;
  struct Case {
    bool high;
    u8 counts[3];
  };
  // The points are the rows less one for each band, as a band's last row does not jump back. {10,
  // 17, 10} is 37 rows and 34 points; {1, 1, 1} is three rows and no point.
  const Case cases[] = {{false, {1, 1, 1}}, {true, {2, 3, 1}}, {false, {10, 17, 10}}, {true, {30, 14, 30}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << (k.high ? "high " : "low ") << int(k.counts[0]) << "/" << int(k.counts[1])
                                      << "/" << int(k.counts[2]));
    MonitorServicePoints<L> h;
    h.put(L::high_resolution_flag, k.high ? 1 : 0);
    const u32 table = k.high ? L::monitor_band_table_high : L::monitor_band_table_low;
    // A table entry is three bytes, one row count per band. The counts go into entry 5, which EBP
    // selects below.
    for (u32 i = 0; i < 3; ++i) h.set_byte(table + 3 * 5 + i, k.counts[i]);
    h.t.c.eax = 85;
    h.t.c.ebp = 5;
    const std::size_t rows = std::size_t{k.counts[0]} + k.counts[1] + k.counts[2];
    EXPECT_EQ(count_service_points_of(h, L::draw_monitor_bands), rows - 3);
    EXPECT_EQ(h.calls_of(L::draw_monitor_row).size(), rows);
  }
}

// The DOS high-resolution copies pass one service point at each row loop's
// jump back.
class DosPanelCopyServicePoints : public PanelHarness<Dos> {
 public:
  DosPanelCopyServicePoints() {
    // The row tables split the linear offset 640 * y into a 64 KB bank and an address in the
    // window at 0xA0000. Row 103 starts at 65920, which is bank 1, offset 384; row 102 starts at
    // 65280 in bank 0 and runs over the bank's end.
    for (u32 y = 0; y < 480; ++y) {
      set_dword(Dos::svga_row_address + 4 * y, 0xA0000 + ((640 * y) & 0xFFFF));
      set_byte(Dos::svga_row_bank + y, (640 * y) >> 16);
      set_dword(Dos::panel_row_offsets_high + 4 * y, 96 * y);
    }
    put(Dos::svga_draw_page_bank, 8);
    // The stub records the bank asked for in EAX as the current one, so the bank variable follows
    // the calls although no bank is really switched.
    stub(Dos::set_svga_bank, keeping(kept::ebx | kept::ecx | kept::ebp, [this](CpuState&) {
           put(Dos::svga_current_bank, static_cast<u16>(t.calls().back().eax));
         }));
    put(Dos::bottom_bar_picture, 0x3500000);
    put(Dos::bottom_bar_row, 448);
  }
};

TEST_F(DosPanelCopyServicePoints, PanelRowsPassOneBetweenRows) {
  struct Case {
    u32 first, rows;
  };
  // Rows 100 to 103 and 42 to 115 both include row 102, which crosses a bank boundary; 0 to 479 is
  // the whole screen height. The smallest count is 1, so rows - 1 below cannot wrap around.
  const Case cases[] = {{0, 1}, {100, 4}, {42, 74}, {0, 480}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.rows << " rows from " << k.first);
    t.c.ebx = k.first;
    t.c.ecx = k.rows;
    const std::size_t n = count_service_points_of(*this, Dos::copy_panel_rows_high);
    EXPECT_GE(n, k.rows - 1);
    EXPECT_LE(n, k.rows);
  }
}

TEST_F(DosPanelCopyServicePoints, TheBarsThirtyTwoRowsPassThirtyOneOrThirtyTwo) {
  // The low bit of the refresh counter decides: 1 copies the bar, 2 skips it and passes no point.
  // From row 448 the 32 rows end exactly at row 480.
  for (const u8 counter : {u8{1}, u8{2}}) {
    SCOPED_TRACE(int{counter});
    set_byte(Dos::panel_refresh_counters, counter);
    const std::size_t n = count_service_points_of(*this, Dos::copy_bottom_bar_high);
    if (counter & 1) {
      EXPECT_GE(n, 31u);
      EXPECT_LE(n, 32u);
    } else {
      EXPECT_EQ(n, 0u);  // nothing copied
    }
  }
}

// The gauge's column loop: 37 columns in low resolution, 74 in high.
template <class L>
class GaugeServicePoints : public PanelHarness<L> {};
TYPED_TEST_SUITE(GaugeServicePoints, Releases);

TYPED_TEST(GaugeServicePoints, TheColumnLoopPassesOneBetweenColumns) {
  using L = TypeParam;
  for (const bool high : {false, true}) {
    // The amounts give an empty, a partly filled and a full gauge. The bounds are the same for the
    // three, because the loop goes over all the columns whatever picture a column comes from.
    for (const u32 first : {0u, 10u, 100u}) {
      SCOPED_TRACE(::testing::Message() << (high ? "high" : "low") << " first " << first);
      GaugeServicePoints<L> h;
      h.set_high(high);
      h.t.c.ebx = first;
      h.t.c.ecx = first / 2;
      h.t.c.edx = 100;
      const std::size_t columns = high ? 74 : 37;
      const std::size_t n = count_service_points_of(h, L::draw_panel_gauge);
      EXPECT_GE(n, columns - 1);
      EXPECT_LE(n, columns);
    }
  }
}

// The plate has one service point, on the way back to the return when the
// blank plate is shown already.
template <class L>
class PlateServicePoints : public PanelHarness<L> {
 public:
  PlateServicePoints() {
    this->put(L::subject_plate_offset, 2928);
    this->put(L::panel_subject_code, 0x3600000);
  }
};
TYPED_TEST_SUITE(PlateServicePoints, Releases);

TYPED_TEST(PlateServicePoints, OnlyTheBlankPlateShownAlreadyPassesOne) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u8 kind;
    char first, second;
    i32 shown;
    std::size_t points;
  };
  // A shown value of -2 stands for the blank plate, -1 for none yet and 83 for the plate of "La".
  // Kind 0 overrides a valid code, and a zero first character counts as no subject even with kind
  // 5. Only a blank plate that is already up passes the point; an unchanged lettered plate returns
  // without one.
  const Case cases[] = {
      {"no subject, blank shown", 0, 'L', 'a', -2, 1},
      {"code without a first character, blank shown", 5, 0, 'a', -2, 1},
      {"no subject, blank drawn", 0, 'L', 'a', 83, 0},
      {"a plate drawn", 5, 'L', 'a', -1, 0},
      {"the plate shown already", 5, 'L', 'a', 83, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    PlateServicePoints<L> h;
    h.set_byte(L::panel_subject_info, k.kind);
    h.set_byte(0x3600000, static_cast<u8>(k.first));
    h.set_byte(0x3600001, static_cast<u8>(k.second));
    h.put(L::shown_subject_plate, k.shown);
    EXPECT_EQ(count_service_points_of(h, L::draw_subject_plate), k.points);
  }
}

}  // namespace
}  // namespace kolv
