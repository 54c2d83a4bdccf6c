// The service points of the render top's routines: the record, marker, row
// and column loops pass one at each jump back.
#include <algorithm>
#include <vector>

#include "render/link_status.h"
#include "render/overview_marker_list.h"
#include "render/planar_panel.h"
#include "render/territory_images.h"
#include "render_fixture.h"
#include "../core_services/service_point_counts.h"

namespace kolv {
namespace {

template <class L>
class RenderServicePoints : public RenderHarness<L> {};
TYPED_TEST_SUITE(RenderServicePoints, Releases);

// With every step a stub, the render top itself is straight-line code.
TYPED_TEST(RenderServicePoints, TheRenderTopHasNoLoopOfItsOwn) {
  using L = TypeParam;
  for (const recomp::Routine r :
       {L::draw_link_status_bar, L::draw_status_bar_indicators, L::draw_panel_spans, L::draw_panel_portrait,
        L::draw_panel_subject_icon, L::draw_panel_subject_values, L::draw_panel_counters, L::copy_panel_block,
        L::select_render_mode_and_dispatch, L::draw_structure_markers, L::present_panels_low_resolution,
        L::present_panels_high_resolution, L::copy_panel_block_cleared})
    this->stub(r);
  for (const bool high : {false, true}) {
    SCOPED_TRACE(high);
    this->put(L::high_resolution_flag, high ? 1 : 0);
    EXPECT_EQ(count_service_points_of(*this, L::draw_panels_frame), 0u);
  }
}

// Every record pass over the 64 territories passes one service point at
// each of its 63 jumps back: two passes for the outline image, four for
// both images; a blink builds them twice, a reset three times.
TYPED_TEST(RenderServicePoints, EachTerritoryPassPassesSixtyThree) {
  using L = TypeParam;
  for (const recomp::Routine r :
       {L::fill_overview_rectangle, L::draw_overview_rectangle_border, L::outline_overview_rectangle})
    this->stub(r, keeping(kept::all));
  this->put(L::overview_width, 10);
  this->put(L::overview_height, 6);
  this->put(L::territory_fill_image, 0x2100000);
  this->put(L::territory_outline_image, 0x2101000);
  this->put(L::saved_territory_fill_image, 0x2102000);
  this->put(L::saved_territory_outline_image, 0x2103000);
  for (u32 r = 0; r < 64; ++r) {
    const u32 region = L::region_records + 30 * r;
    this->set_word(region, r % 3 == 0 ? 0xFFFF : r % 16);  // some records free
    this->set_word(region + 2, 1), this->set_word(region + 4, r % 16 + 2), this->set_word(region + 6, 5);
    this->set_byte(region + 8, r % 8);
  }
  struct Case {
    recomp::Routine routine;
    std::size_t passes;
  };
  const Case cases[] = {{L::build_territory_outline_image, 2},
                        {L::build_territory_images, 4},
                        {L::start_territory_blink, 8},
                        {L::reset_render_state, 12}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.routine.address);
    this->put(L::territory_blink_counter, 0);
    EXPECT_EQ(count_service_points_of(*this, k.routine), 63 * k.passes);
  }
}

TYPED_TEST(RenderServicePoints, TheBlendTablesCountedLoopPassesOneAStep) {
  using L = TypeParam;
  const std::size_t n = count_service_points_of(*this, L::fill_blend_table);
  EXPECT_GE(n, 255u);
  EXPECT_LE(n, 256u);
}

// The directory's entries and the bytes of a picture: one service point
// between passes (or one a pass); the remap of the level's pictures adds
// those of its two runs over images 81-86 and 100-111.
TYPED_TEST(RenderServicePoints, TheBlockLoopsPassOneAPass) {
  using L = TypeParam;
  for (const u16 entries : {u16{1}, u16{2}, u16{7}, u16{300}}) {
    SCOPED_TRACE(::testing::Message() << entries << " entries");
    RenderServicePoints<L> h;
    h.store_block(h.block_address, std::vector<typename TestFixture::Image>(entries, {2, 3}), 4 + 8 * entries);
    h.t.c.esi = h.block_address;
    const std::size_t n = count_service_points_of(h, L::read_picture_dimensions);
    EXPECT_GE(n, entries - 1u);
    EXPECT_LE(n, entries);
  }
  for (const u32 bytes : {1u, 2u, 9u, 1000u}) {
    SCOPED_TRACE(::testing::Message() << bytes << " bytes");
    RenderServicePoints<L> h;
    h.t.c.esi = h.scratch;
    h.t.c.ecx = bytes;
    const std::size_t n = count_service_points_of(h, L::remap_picture_bytes);
    EXPECT_GE(n, bytes - 1);
    EXPECT_LE(n, bytes);
  }
  RenderServicePoints<L> h;
  h.level_block(std::vector<typename TestFixture::Image>(113, {1, 4}), [](u32, u32) { return 0; });
  h.stub(L::call_player_type_handler);
  h.stub(L::remap_picture_bytes);
  const std::size_t n = count_service_points_of(h, L::remap_level_pictures);
  EXPECT_GE(n, 5u + 11u);
  EXPECT_LE(n, 6u + 12u);
}

// k distinct markers: the marker loop's 63 jumps back, and the scan of the
// list for marker i (i listed before it) passes i or i + 1.
TYPED_TEST(RenderServicePoints, TheMarkerListPassesOneAMarkerAndOneAListedSlot) {
  using L = TypeParam;
  for (const u32 distinct : {0u, 1u, 3u, 20u, 64u}) {
    SCOPED_TRACE(::testing::Message() << distinct << " distinct markers");
    RenderServicePoints<L> h;
    for (u32 i = 0; i <= 2048; ++i) {
      h.set_dword(L::view_column_table + 4 * i, std::min(i / 16, 80u));
      h.set_dword(L::view_row_table + 4 * i, 0);
    }
    h.put(L::minimap_width, 86);
    for (u32 m = 0; m < 64; ++m) {
      h.set_word(L::region_markers + 6 * m, m < distinct ? 16 * m : 0xFFFF);
      h.set_word(L::region_markers + 6 * m + 2, 0);
    }
    h.stub(L::clear_span_table, {.body = [](CpuState& c) {
                                   for (u32 k = 0; k < 130; ++k)
                                     recomp::wr32(c, L::marker_overview_list + 4 * k, 0xFFFFFFFF);
                                 }});
    h.stub(L::find_region_marker_near_point);
    const std::size_t n = count_service_points_of(h, L::lookup_entry_rectangles);
    EXPECT_EQ(h.calls_of(L::find_region_marker_near_point).size(), distinct);
    const std::size_t scans = distinct * (distinct - (distinct != 0)) / 2;  // 0 + 1 + ... + (k - 1)
    EXPECT_GE(n, 63 + scans);
    EXPECT_LE(n, 64 + scans + distinct);
  }
}

// The scan of the local row passes one service point for every entry it
// steps over: up to the departed player's entry, or two when the row has
// none. The Windows release scans its network set too.
TYPED_TEST(RenderServicePoints, TheDepartureScanPassesOneAnEntryPassed) {
  using L = TypeParam;
  struct Case {
    u8 row[3];
    std::size_t passed;
  };
  const Case cases[] = {{{2, 4, 6}, 0}, {{4, 2, 6}, 1}, {{4, 6, 2}, 2}, {{8, 8, 2}, 2}, {{4, 6, 8}, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.row[0]) << " " << int(k.row[1]) << " " << int(k.row[2]));
    RenderServicePoints<L> h;
    h.stub(L::add_screen_message, keeping(kept::all));
    h.put(L::player_count, 4);
    h.put(L::local_player_side, 1);
    std::vector<u32> sets{L::link_status_serial_set};
    if constexpr (!L::is_dos) sets.push_back(Win::link_status_network_set);
    for (const u32 set : sets)
      for (u32 i = 0; i < 3; ++i) h.set_byte(set + 3 + i, k.row[i]);
    h.t.c.eax = 1;  // the player of entry 2
    EXPECT_EQ(count_service_points_of(h, L::mark_player_departed), k.passed * sets.size());
    if constexpr (!L::is_dos) {
      for (u32 i = 0; i < 3; ++i) h.set_byte(Win::link_status_network_set + 3 + i, k.row[i]);
      EXPECT_EQ(count_service_points_of(h, Win::mark_player_departed_network_set), k.passed);
    }
  }
}

// The Windows gauge picture: a service point after every filled step but
// the thirtieth.
class WindowsGaugeServicePoints : public RenderHarness<Win> {};

TEST_F(WindowsGaugeServicePoints, EachFilledStepButTheLastOfThirtyPassesOne) {
  struct Case {
    u32 first, second, total;
    std::size_t points;
  };
  const Case cases[] = {{0, 0, 30, 2}, {10, 20, 30, 21}, {10, 5, 30, 11}, {30, 0, 30, 29}, {200, 300, 100, 29}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.first << " " << k.second << " of " << k.total);
    WindowsGaugeServicePoints h;
    h.level_block(std::vector<Image>(64, {4, 37}), [](u32, u32) { return 1; });
    h.put(Win::gauge_image_address, h.scratch);
    h.t.c.ebx = k.first;
    h.t.c.ecx = k.second;
    h.t.c.edx = k.total;
    EXPECT_EQ(count_service_points_of(h, Win::build_gauge_image), k.points);
  }
}

// The DOS two-button panel: one service point between rows of each copy.
class PlanarPanelServicePoints : public RenderHarness<Dos> {};

TEST_F(PlanarPanelServicePoints, EachCopyPassesOneBetweenRows) {
  for (const u32 rows : {1u, 2u, 14u}) {
    SCOPED_TRACE(::testing::Message() << rows << " button rows");
    t.c.esi = Dos::two_button_panel + 6720;
    t.c.edi = scratch;
    t.c.ecx = rows;
    EXPECT_EQ(count_service_points_of(*this, Dos::copy_button_image), rows - 1);
  }
  for (const recomp::Routine r :
       {Dos::draw_panel_buttons_up, Dos::draw_panel_left_button_down, Dos::draw_panel_right_button_down}) {
    SCOPED_TRACE(::testing::Message() << std::hex << r.address);
    EXPECT_EQ(count_service_points_of(*this, r), 2u * 13);  // two slots of 14 rows
  }
  for (const u32 rows : {1u, 3u, 60u}) {
    SCOPED_TRACE(::testing::Message() << rows << " page rows");
    t.c.esi = Dos::two_button_panel;
    t.c.edi = scratch;
    t.c.ecx = rows;
    EXPECT_EQ(count_service_points_of(*this, Dos::copy_panel_to_planar_page), rows - 1);
  }
  stub(Dos::set_up_planar_screen, keeping(kept::all));
  put(Dos::visible_page_segment, u16{0x0200});  // pages in ordinary memory
  put(Dos::hidden_page_address, 0x2300000u);
  EXPECT_EQ(count_service_points_of(*this, Dos::show_two_button_panel), 2u * 59);  // both pages
}

}  // namespace
}  // namespace kolv
