/*
 * Checks which image the icon updater asks for, where it puts it, and when it leaves an icon
 * alone. The copy routines are stubs that note each call instead of drawing. What lasts from run
 * to run is in the game's memory: the last image shown for each icon, and the state bytes with the
 * flash counters. frame() runs the updater once, and reset() forgets the last images so that each
 * icon in use is copied again. Tests that pick a copy by its index need reset() before every
 * frame(), since an unchanged icon makes no call and would shift the ones after it.
 */
#include <vector>

#include "../render/render_fixture.h"

namespace kolv {
namespace {

// The icon updater with the three copy routines as recording stubs.
template <class L>
class PanelIconUpdates : public RenderHarness<L> {
 public:
  // One call of a copy routine. The return address tells which of the updater's calls it was, and
  // the defaulted comparison lets whole lists be matched, order included.
  struct Copy {
    u32 routine, image, place, return_address;
    bool operator==(const Copy&) const = default;
  };
  std::vector<Copy> copies;
  std::vector<std::pair<u8, u8>> refresh_seen;  // the sidebar's two counters at each copy
  PanelIconUpdates() {
    for (const recomp::Routine r : {L::copy_sidebar_icon_12x10, L::copy_panel_icon_12x10, L::copy_panel_icon_28x10})
      this->stub(r, {.body = [this, r](CpuState& c) {
                       // The newest call on record is the one being served, so these are the
                       // registers the updater passed in. The counters are read now, before the
                       // updater goes on, to show what was already set at this point.
                       const auto& k = this->t.calls().back();
                       refresh_seen.push_back({recomp::rd8(c, L::panel_refresh_counters + 5),
                                               recomp::rd8(c, L::panel_refresh_counters + 6)});
                       copies.push_back({r.address, k.eax, k.edi, k.return_address});
                     },
                     .kept = kept::all & ~(kept::ecx | kept::esi | kept::edi)});
    reset();
  }
  void reset() {
    // No image has this number, so every icon in use counts as changed at the next run.
    for (u32 n = 0; n < 10; ++n) this->set_dword(L::panel_icon_last_image + 4 * n, 0xFFFFFFFF);
  }
  void state(u32 byte, u8 v) { this->set_byte(L::panel_icon_state + byte, v); }
  std::vector<u32> images() const {
    std::vector<u32> out;
    for (const Copy& c : copies) out.push_back(c.image);
    return out;
  }
  // The two counters are zeroed first, so a 3 found afterwards was written by this run. Icon state
  // and last images are deliberately left alone, as the flashes are followed over several runs.
  void frame() {
    copies.clear();
    refresh_seen.clear();
    this->set_byte(L::panel_refresh_counters + 5, 0);
    this->set_byte(L::panel_refresh_counters + 6, 0);
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(L::update_panel_icons);
    this->expect_registers_kept(before, kept::eax | kept::ecx | kept::esi | kept::edi);
  }
};
TYPED_TEST_SUITE(PanelIconUpdates, Releases);

TYPED_TEST(PanelIconUpdates, AfterTheSetUpEveryIconIsCopiedOnce) {
  using L = TypeParam;
  using Copy = typename TestFixture::Copy;
  // The places are offsets into the pictures, with rows of 48 bytes in the sidebar and 272 in the
  // panel. 147 is row 3, column 3 of the sidebar, and 1121 is row 4, column 33 of the panel.
  const u32 side = L::copy_sidebar_icon_12x10.address, panel = L::copy_panel_icon_12x10.address,
            wide = L::copy_panel_icon_28x10.address;
  this->frame();
  // No link game: icon 10 is left out. Icon 1 without blinking and icons
  // 5-8 with empty rows show their third image.
  EXPECT_EQ(this->copies, (std::vector<Copy>{{side, 44, 147, L::panel_icon_1_return},
                                             {side, 15, 6291, L::panel_icon_2_return},
                                             {side, 18, 6306, L::panel_icon_3_return},
                                             {side, 21, 6321, L::panel_icon_4_return},
                                             {panel, 26, 1121, L::panel_icon_5_return},
                                             {panel, 29, 1091, L::panel_icon_6_return},
                                             {panel, 32, 1136, L::panel_icon_7_return},
                                             {panel, 35, 1106, L::panel_icon_8_return},
                                             {wide, 36, 1328, L::panel_icon_9_return}}));
  EXPECT_EQ(this->byte(L::panel_refresh_counters + 5), 3);
  EXPECT_EQ(this->byte(L::panel_refresh_counters + 6), 3);
  // Each sidebar counter is set after its icon's copy.
  EXPECT_EQ(this->refresh_seen[0], (std::pair<u8, u8>{0, 0}));
  EXPECT_EQ(this->refresh_seen[1], (std::pair<u8, u8>{3, 0}));
  EXPECT_EQ(this->refresh_seen[2], (std::pair<u8, u8>{3, 3}));
  // The tenth entry still holds the reset value, so an icon left out is not marked as shown
  // either.
  EXPECT_EQ(this->dword(L::panel_icon_last_image + 36), 0xFFFFFFFFu);

  // Nothing has changed since the last run, so there is no copy and neither counter is raised.
  this->frame();
  EXPECT_TRUE(this->copies.empty());
  EXPECT_EQ(this->byte(L::panel_refresh_counters + 5), 0);
  EXPECT_EQ(this->byte(L::panel_refresh_counters + 6), 0);

  this->put(L::high_resolution_flag, 1);
  this->put(L::link_game_flag, 1);
  // Every icon has to be copied again for the new places to be seen.
  this->reset();
  this->frame();
  ASSERT_EQ(this->copies.size(), 10u);
  // Row and column both double: 147 was row 3, column 3 of 48, and 582 is row 6, column 6 of 96.
  EXPECT_EQ(this->copies[0].place, 582u);
  EXPECT_EQ(this->copies[8].place, 4832u);
  EXPECT_EQ(this->copies[9], (Copy{panel, 39, 4786, L::panel_icon_10_return}));
  // At high resolution the DOS release has a separate image for icon 9, while Windows keeps number
  // 36.
  EXPECT_EQ(this->copies[8].image, L::is_dos ? 130u : 36u);
}

TYPED_TEST(PanelIconUpdates, AFlashShowsForThreeRuns) {
  using L = TypeParam;
  struct Case {
    const char* name;
    u32 icon;     // index in the copies of a run
    u32 counter;  // its byte in the icon state
    u32 setup_byte;
    u8 setup;
    std::vector<u32> images;  // over five runs
  };
  // The flash image shows while the counter is not zero at the start of a run. It goes 1, 2, 3, 0,
  // so the third run still flashes and the fourth shows the resting image.
  const Case cases[] = {
      {"toggle on", 1, 0, 4, 1, {16, 16, 16, 17, 17}},
      {"toggle off", 2, 1, 5, 0, {19, 19, 19, 18, 18}},
      {"icon 9", 8, 7, 7, 0, {37, 37, 37, 36, 36}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    this->reset();
    // The set-up byte must be written before the counter. Icon 9 has no set-up byte of its own and
    // names its counter twice, so the 1 has to be the later write.
    this->state(k.setup_byte, k.setup);
    this->state(k.counter, 1);
    std::vector<u32> shown;
    std::vector<u8> counters;
    for (int run = 0; run < 5; ++run) {
      this->reset();
      this->frame();
      shown.push_back(this->copies.at(k.icon).image);
      counters.push_back(this->byte(L::panel_icon_state + k.counter));
    }
    EXPECT_EQ(shown, k.images);
    EXPECT_EQ(counters, (std::vector<u8>{2, 3, 0, 0, 0}));
  }
}

TYPED_TEST(PanelIconUpdates, TheBlinkAndTheSideRowsChooseTheThirdImage) {
  using L = TypeParam;
  this->put(L::local_player_side, 6);  // side 2
  this->set_byte(L::side_count_table + 16 + 2, 1);  // icon 5's row has a unit
  this->state(9, 1);
  this->state(10, 1);  // icon 6's row is empty: its counter is not stepped
  // Icon 1's flash counter is started, but it waits until the blink lets the flash image show.
  this->state(3, 1);
  struct Run {
    u8 blink;
    u32 cycle;
    u32 icon1;
    u8 icon1_counter;
  };
  // The order matters because the counter carries over. The first two runs show image 44 and leave
  // it at 1. The next three show the flash image 43 and take it to 2, 3 and 0. By cycle 9 the
  // flash is over and 42 shows.
  const Run runs[] = {{0, 1, 44, 1}, {1, 4, 44, 1}, {1, 5, 43, 2}, {1, 6, 43, 3}, {1, 7, 43, 0}, {1, 9, 42, 0}};
  for (const Run& r : runs) {
    this->reset();
    this->put(L::sidebar_blink_flag, r.blink);
    this->put(L::game_cycle_count, r.cycle);
    this->frame();
    EXPECT_EQ(this->copies.at(0).image, r.icon1) << r.cycle;
    EXPECT_EQ(this->byte(L::panel_icon_state + 3), r.icon1_counter) << r.cycle;
  }
  EXPECT_EQ(this->byte(L::panel_icon_state + 10), 1);  // icon 6 never stepped
  // With an empty row the third image wins over a flash, although the counter is still 1.
  EXPECT_EQ(this->copies.at(5).image, 29u);
  EXPECT_EQ(this->copies.at(4).image, 24u);  // icon 5's flash ran out
}

}  // namespace
}  // namespace kolv
