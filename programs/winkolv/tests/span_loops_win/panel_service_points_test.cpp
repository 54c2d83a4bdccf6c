#include <vector>

#include "../render/render_fixture.h"

namespace kolv {
namespace {

// The control area's routines with the service points counted. Only the
// icon copies loop (once per row); the status display, the icon updater and
// the unrolled digit glyphs run straight through.
template <class L>
class PanelServicePoints : public RenderHarness<L> {
 public:
  static constexpr u32 sidebar = 0x2100000;
  static constexpr u32 panel = 0x2200000;

  PanelServicePoints() {
    this->put(L::side_panel_picture, sidebar);
    this->put(L::bottom_bar_picture, panel);
    // Images 0-69 of 56 x 24 bytes: room for every icon and digit glyph at
    // either size.
    std::vector<typename RenderHarness<L>::Image> images(70, {24, 56});
    this->level_block(images, [](u32 n, u32 i) { return static_cast<u8>((n * 31 + i * 7) % 5 == 0 ? 0 : n + i); });
  }
  // Runs `r` with the service points counted and returns their number.
  std::size_t count(recomp::Routine r, std::vector<u32>* ecx_seen = nullptr) {
    this->t.count_service_points([ecx_seen](CpuState& c) {
      if (ecx_seen) ecx_seen->push_back(c.ecx);
    });
    this->run(r);
    this->t.stop_counting_service_points();
    return this->t.service_points();
  }
};
TYPED_TEST_SUITE(PanelServicePoints, Releases);

// Every row but the last ends with the service point, the rows still to copy
// in ECX; the doubled rows of high resolution count as rows.
TYPED_TEST(PanelServicePoints, AnIconCopyPassesItBetweenRows) {
  using L = TypeParam;
  struct Case {
    recomp::Routine routine;
    u32 rows_single, rows_double;
  };
  std::vector<Case> cases = {{L::copy_sidebar_icon_12x10, 10, 20},
                             {L::copy_panel_icon_12x10, 10, 20},
                             {L::copy_panel_icon_14x12, 12, 24},
                             {L::copy_panel_icon_28x10, 10, 20}};
  if constexpr (L::is_dos) cases.push_back({Dos::copy_panel_icon_6x8, 8, 20});
  for (const Case& k : cases) {
    for (const u8 high : {0, 1}) {
      SCOPED_TRACE(::testing::Message() << std::hex << k.routine.address << std::dec << " high " << int{high});
      this->put(L::high_resolution_flag, high);
      this->t.c.eax = 5;
      this->t.c.edi = 0;
      const u32 rows = high ? k.rows_double : k.rows_single;
      std::vector<u32> seen, want;
      for (u32 left = rows - 1; left > 0; --left) want.push_back(left);
      EXPECT_EQ(this->count(k.routine, &seen), rows - 1);
      EXPECT_EQ(seen, want);
    }
  }
}

// The status display draws through stubs here, so every point counted
// would be its own: none, whatever it draws.
TYPED_TEST(PanelServicePoints, TheStatusDisplayPassesNone) {
  using L = TypeParam;
  for (const recomp::Routine r : {L::draw_units_digit, L::draw_two_digit_number, L::draw_status_bar})
    this->stub(r, {.body = {}, .kept = kept::none});
  this->stub(L::count_side_structure_slots, {.body = [](CpuState& c) { c.eax = 3; }, .kept = kept::all & ~kept::eax});
  struct Case {
    u8 link;
    u16 players;
    u8 high;
  };
  // The two-, four- and three-side layouts at both resolutions.
  const Case cases[] = {{0, 2, 0}, {1, 4, 0}, {1, 3, 0}, {0, 4, 1}, {1, 4, 1}, {1, 3, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int{k.link} << " " << k.players << " " << int{k.high});
    this->put(L::link_game_flag, k.link);
    this->put(L::player_count, k.players);
    this->put(L::high_resolution_flag, k.high);
    for (u32 i = 0; i < 12; ++i) this->set_dword(L::status_last_value + 4 * i, 0xFFFFFFFF);
    for (u32 s = 0; s < 4; ++s) this->set_byte(L::side_count_table + s, 10 * s + 7);
    // Everything drawn, then nothing changed.
    EXPECT_EQ(this->count(L::update_status_display), 0u);
    EXPECT_EQ(this->calls_of(L::draw_status_bar).size(), k.link == 0 ? 2u : k.players);
    this->t.forget_calls();
    EXPECT_EQ(this->count(L::update_status_display), 0u);
    EXPECT_TRUE(this->calls_of(L::draw_status_bar).empty());
  }
}

// The updater's only loops are in the copy routines; with those stubbed it
// passes none, whether it copies every icon or none.
TYPED_TEST(PanelServicePoints, TheIconUpdaterPassesNoneOfItsOwn) {
  using L = TypeParam;
  for (const recomp::Routine r : {L::copy_sidebar_icon_12x10, L::copy_panel_icon_12x10, L::copy_panel_icon_28x10})
    this->stub(r, {.body = {}, .kept = kept::all & ~(kept::ecx | kept::esi | kept::edi)});
  for (const u8 link : {0, 1}) {
    for (const u8 high : {0, 1}) {
      SCOPED_TRACE(::testing::Message() << "link " << int{link} << " high " << int{high});
      this->put(L::link_game_flag, link);
      this->put(L::high_resolution_flag, high);
      for (u32 n = 0; n < 10; ++n) this->set_dword(L::panel_icon_last_image + 4 * n, 0xFFFFFFFF);
      for (u32 b = 0; b < 13; ++b) this->set_byte(L::panel_icon_state + b, b < 4 || b > 6 ? 1 : 0);
      this->t.forget_calls();
      EXPECT_EQ(this->count(L::update_panel_icons), 0u);
      EXPECT_EQ(this->t.calls().size(), link ? 10u : 9u);
      // The flashes run on for three runs; after them nothing changes.
      for (int run = 0; run < 4; ++run) EXPECT_EQ(this->count(L::update_panel_icons), 0u) << run;
    }
  }
}

// The digit glyphs are unrolled through and through: no service point at
// either resolution, on either path, in either copy.
TYPED_TEST(PanelServicePoints, TheDigitGlyphsPassNone) {
  using L = TypeParam;
  struct Case {
    u8 high;
    u32 pitch;
  };
  const Case cases[] = {{1, 96}, {1, 544}, {1, 272}, {0, 48}, {0, 272}, {0, 96}};
  for (const recomp::Routine r : {L::draw_digit_glyph_region_1, L::draw_digit_glyph_region_2}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(::testing::Message() << std::hex << r.address << std::dec << " high " << int{k.high} << " pitch "
                                        << k.pitch);
      this->put(L::high_resolution_flag, k.high);
      this->t.c.eax = 7;
      this->t.c.edx = 1;
      this->t.c.ebx = 0x5D;
      this->t.c.ecx = k.pitch;
      this->t.c.edi = TestFixture::panel + 64;
      EXPECT_EQ(this->count(r), 0u);
    }
  }
}

}  // namespace
}  // namespace kolv
