/*
 * Tests the polling of screen hotspots: a list of rectangles with handler addresses is copied into
 * an active table, and a poll walks that table and calls the handler that fits the pointer, the
 * buttons and the latches. install() writes a list, stubs its handlers and sets it; poll() then
 * sets the mouse state and returns the handlers called. Tests that need a special handler patch
 * the active table after install(), because installing overwrites it. Separate fixtures cover
 * behaviour checked for one release alone.
 */
#include "core_services/hotspots.h"

#include <vector>

#include "core_services_fixture.h"

namespace kolv {
namespace {

using recomp::rd32;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
namespace kept = recomp::testing::kept_registers;

// Handler addresses of the test lists: hover, left, right, left release,
// right release of record n are 0x401000 + 0x100 n + 0, 4, 8, 12, 16.
constexpr u32 handler(u32 record, u32 which) { return 0x401000 + 0x100 * record + 4 * which; }
// The values follow the handler dwords of a record, which start at byte 8: hover at 8, left at 12,
// right at 16, the releases at 20 and 24.
enum Handler : u32 { hover = 0, left = 1, right = 2, left_release = 3, right_release = 4 };

// Signed coordinates; x2 and y2 lie just outside the rectangle.
struct Rect {
  i16 x1, y1, x2, y2;
};

template <class L>
class Hotspots : public ReleaseHarness<L> {
 protected:
  static constexpr u32 list = 0x300000;  // a list in guest data

  Hotspots() {
    // Stubs for the routines around a poll. Address 0 is passed over, so a release can leave a
    // routine out.
    for (const u32 r : {L::hotspot_prepoll.address, L::check_quit_and_link.address,
                        L::update_front_end_pointer_areas.address, L::prepare_high_resolution_screen.address})
      if (r != 0) this->t.stub(r, keeping(kept::none));
  }

  // Writes the records of `rects` and the terminator at `at`, with the test
  // handlers.
  void write_list(u32 at, const std::vector<Rect>& rects) {
    auto& c = this->t.c;
    for (u32 n = 0; n < rects.size(); ++n) {
      // The coordinates take the first 8 bytes, so a record of 28 bytes has 28 / 4 - 2 = 5
      // handlers.
      const u32 r = at + n * L::hotspot_record_size;
      wr16(c, r, rects[n].x1);
      wr16(c, r + 2, rects[n].y1);
      wr16(c, r + 4, rects[n].x2);
      wr16(c, r + 6, rects[n].y2);
      for (u32 h = 0; h < L::hotspot_record_size / 4 - 2; ++h) wr32(c, r + 8 + 4 * h, handler(n, h));
    }
    // The terminator sits where x1 and y1 of the next record would be, so a record with the corner
    // (-1, -1) would read the same.
    wr32(c, at + rects.size() * L::hotspot_record_size, 0xFFFFFFFF);
  }
  // A handler address tells both the record and the kind: handler(1, left) is 0x401104.
  void install(const std::vector<Rect>& rects) {
    write_list(list, rects);
    for (u32 n = 0; n < rects.size(); ++n)
      for (u32 h = 0; h < L::hotspot_record_size / 4 - 2; ++h) this->t.stub(handler(n, h), keeping(kept::none));
    // set_hotspot_list takes the address of the list in esi.
    this->t.c.esi = list;
    this->run(L::set_hotspot_list);
  }
  // Polls with the pointer at (x, y) and the buttons; returns the handlers
  // called, in order.
  std::vector<u32> poll(i16 x, i16 y, u8 buttons) {
    auto& c = this->t.c;
    put(c, L::mouse_x, x);
    put(c, L::mouse_y, y);
    put(c, L::mouse_buttons, buttons);
    // The poll clears this flag, so it is set each time; otherwise the prepoll routines would show
    // up among the handlers.
    put(c, L::skip_hotspot_prepoll, 1);
    // The call log grows over the whole test, so just the entries added from here on belong to
    // this poll.
    const std::size_t before = this->t.calls().size();
    this->t.poison_registers();
    this->run(L::poll_hotspots);
    std::vector<u32> called;
    for (std::size_t i = before; i < this->t.calls().size(); ++i) called.push_back(this->t.calls()[i].address);
    return called;
  }
  // Needs at least one recorded call.
  const recomp::testing::StubCall& last_call() { return this->t.calls().back(); }
};

TYPED_TEST_SUITE(Hotspots, Releases);

TYPED_TEST(Hotspots, EdgesOfTheRectangle) {
  using L = TypeParam;
  // The left and top edges belong to the rectangle, the right and bottom ones do not: x runs from
  // 10 to 29 and y from 20 to 39.
  this->install({{10, 20, 30, 40}});
  struct Case {
    i16 x, y;
    bool inside;
  };
  for (const Case k : {Case{10, 20, true}, Case{29, 39, true}, Case{30, 25, false}, Case{15, 40, false},
                       Case{9, 25, false}, Case{15, 19, false}}) {
    // A miss leaves 255, so the 7 is set again for each case. On a hit it stays, as neither the
    // poll nor the stubbed handler writes it.
    put(this->t.c, L::hovered_hotspot, 7);
    const auto called = this->poll(k.x, k.y, 0);
    EXPECT_EQ(called, k.inside ? std::vector<u32>{handler(0, hover)} : std::vector<u32>{}) << k.x << "," << k.y;
    EXPECT_EQ(get(this->t.c, L::hovered_hotspot), k.inside ? 7 : 255) << k.x << "," << k.y;
  }
}

TYPED_TEST(Hotspots, NegativeCoordinatesCompareAsNegative) {
  this->install({{-20, -20, 5, 5}});
  // Taken as unsigned, -3 would be 65533 and lie beyond x2 = 5.
  EXPECT_EQ(this->poll(-3, -20, 0), std::vector<u32>{handler(0, hover)});
  EXPECT_TRUE(this->poll(-21, 0, 0).empty());
}

TYPED_TEST(Hotspots, HandlersSeeTheRecordThePointerAndTheCounts) {
  using L = TypeParam;
  // Record 0 misses (12, 22), which leaves records 1 and 2 as the first and second hit.
  this->install({{0, 0, 5, 5}, {10, 20, 30, 40}, {0, 0, 100, 100}});
  const auto called = this->poll(12, 22, 0);
  ASSERT_EQ(called, (std::vector<u32>{handler(1, hover), handler(2, hover)}));
  const auto& first = this->t.calls()[this->t.calls().size() - 2];
  // esi points past the coordinates, at the record's handler dwords.
  EXPECT_EQ(first.esi, L::active_hotspot_table + L::hotspot_record_size + 8);
  EXPECT_EQ(first.ecx & 0xFFFF, 12u);
  EXPECT_EQ(first.ebp & 0xFFFF, 22u);
  EXPECT_EQ(first.edx & 0xFFFF, 0x0101u);  // DH = 1 hit, DL = record 1
  EXPECT_EQ(first.eax & 0xFFFF, 40u);      // y2
  EXPECT_EQ(this->last_call().edx & 0xFFFF, 0x0202u);
}

TYPED_TEST(Hotspots, ALeftPressRunsTheLeftHandlerOnceThenTheHover) {
  using L = TypeParam;
  this->install({{0, 0, 50, 50}, {0, 0, 50, 50}});
  // Overlapping: the first takes the press, the second gets its hover.
  EXPECT_EQ(this->poll(5, 5, 1), (std::vector<u32>{handler(0, left), handler(1, hover)}));
  // This flag is the latch of the left button: while it is 1, a button still held counts as a
  // hover.
  EXPECT_EQ(get(this->t.c, L::drag_clear_flag), 1);
  EXPECT_EQ(this->poll(5, 5, 1), (std::vector<u32>{handler(0, hover), handler(1, hover)}));
  put(this->t.c, L::drag_clear_flag, 0);  // the mouse routines clear it on release
  EXPECT_EQ(this->poll(5, 5, 1), (std::vector<u32>{handler(0, left), handler(1, hover)}));
}

TYPED_TEST(Hotspots, ARightPressRunsTheRightOrTheLeftHandler) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->install({{0, 0, 50, 50}, {60, 0, 99, 50}});
  wr32(c, L::active_hotspot_table + L::hotspot_record_size + 16, 0xFF000000);  // second: defers to the left one
  EXPECT_EQ(this->poll(5, 5, 2), std::vector<u32>{handler(0, right)});
  EXPECT_EQ(this->poll(5, 5, 2), std::vector<u32>{handler(0, hover)});
  // Without this, the latch from the first press would turn the next one into a hover.
  put(c, L::right_press_latch, 0);
  EXPECT_EQ(this->poll(70, 5, 2), std::vector<u32>{handler(1, left)});
  EXPECT_EQ(get(c, L::right_press_latch), 1);
  // The left handler ran for a right press, so the right latch is set and the left one stays
  // clear.
  EXPECT_EQ(get(c, L::drag_clear_flag), 0);
}

TYPED_TEST(Hotspots, AnEmptyListRunsNothing) {
  using L = TypeParam;
  this->install({});
  put(this->t.c, L::hovered_hotspot, 3);
  // The terminator comes first, so the walk ends at once and the poll counts as a miss.
  EXPECT_TRUE(this->poll(5, 5, 1).empty());
  EXPECT_EQ(get(this->t.c, L::hovered_hotspot), 255);
}

TYPED_TEST(Hotspots, ThePrepollRunsUnlessSkippedAndTheSkipIsCleared) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->install({});
  put(c, L::hotspot_poll_mark, 9);
  // Run directly, because poll() would set the skip flag.
  this->run(L::poll_hotspots);
  const std::vector<u32> prepoll =
      L::is_dos ? std::vector<u32>{L::hotspot_prepoll.address}
                : std::vector<u32>{L::check_quit_and_link.address, L::update_front_end_pointer_areas.address};
  EXPECT_EQ(this->t.called_addresses(), prepoll);
  EXPECT_EQ(get(c, L::hotspot_poll_mark), 0);
  this->poll(0, 0, 0);  // skipped, and the skip flag is cleared
  EXPECT_EQ(this->t.called_addresses(), prepoll);
  EXPECT_EQ(get(c, L::skip_hotspot_prepoll), 0);
}

TYPED_TEST(Hotspots, AHandlerMayInstallAnotherList) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->install({{0, 0, 50, 50}, {0, 0, 50, 50}});
  constexpr u32 other = 0x310000;
  // The new list is one record longer than the old one, so reaching 0x402004 shows that the end is
  // looked for in the new table.
  this->write_list(other, {{100, 100, 101, 101}, {0, 0, 50, 50}, {0, 0, 50, 50}});
  wr32(c, other + L::hotspot_record_size + 8, 0x402000);
  wr32(c, other + 2 * L::hotspot_record_size + 8, 0x402004);
  this->t.stub(0x402000);
  this->t.stub(0x402004);
  this->t.stub(handler(0, hover), keeping(kept::none, [](CpuState& c) {
                 const u32 saved = c.esi;
                 c.esi = other;
                 recomp::push32(c, 0);  // a call of set_hotspot_list from the handler
                 set_hotspot_list<L>(c);
                 c.esi = saved;
               }));
  // The walk goes on in the new table at the second record.
  EXPECT_EQ(this->poll(5, 5, 0), (std::vector<u32>{handler(0, hover), 0x402000, 0x402004}));
}

TYPED_TEST(Hotspots, ListsAreCutAtTheEndOfTheTable) {
  using L = TypeParam;
  auto& c = this->t.c;
  const u32 records = L::hotspot_table_size / L::hotspot_record_size;
  std::vector<Rect> rects(records + 5, Rect{0, 0, 1, 1});
  this->write_list(this->list, rects);
  // The dword behind the table would show an overrun, be it by a record too many or by the
  // terminator, for which a full table has no room.
  const u32 behind = L::active_hotspot_table + L::hotspot_table_size;
  wr32(c, behind, 0x5A5A5A5A);
  c.esi = this->list;
  this->run(L::set_hotspot_list);
  EXPECT_EQ(rd32(c, behind), 0x5A5A5A5Au);
  EXPECT_EQ(c.edi, behind);
  // The poll stops at the end too: every record holds (0, 0).
  for (u32 n = 0; n < records; ++n)
    wr32(c, L::active_hotspot_table + n * L::hotspot_record_size + 8, handler(0, hover));
  // The records now share one hover handler, so a single stub counts them.
  this->t.stub(handler(0, hover), keeping(kept::none));
  EXPECT_EQ(this->poll(0, 0, 0).size(), records);
}

TYPED_TEST(Hotspots, TheGameScreenListFollowsTheDisplayMode) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->write_list(L::game_screen_hotspots_low, {{1, 1, 2, 2}});
  this->write_list(L::game_screen_hotspots_high, {{3, 3, 4, 4}, {5, 5, 6, 6}});
  if constexpr (!L::is_dos) this->t.stub(L::apply_hotspot_handlers.address, keeping(kept::none));
  for (const u8 mode : {0, 1}) {
    put(c, L::high_resolution_flag, mode);
    // The fourth list slot is filled beforehand to show that setting the screen's list empties it.
    if constexpr (!L::is_dos) wr32(c, L::hotspot_list_slots + 12, 0x1234);
    const std::size_t before = this->t.calls().size();
    this->run(L::set_game_screen_hotspots);
    // The first x1 tells the lists apart: 1 at low resolution, 3 at high.
    EXPECT_EQ(recomp::rd16(c, L::active_hotspot_table), mode ? 3 : 1);
    std::vector<u32> called;
    for (std::size_t i = before; i < this->t.calls().size(); ++i) called.push_back(this->t.calls()[i].address);
    std::vector<u32> expected;
    // The screen is prepared in high resolution alone, and before the handlers are applied.
    if (mode) expected.push_back(L::prepare_high_resolution_screen.address);
    if constexpr (!L::is_dos) {
      expected.push_back(L::apply_hotspot_handlers.address);
      EXPECT_EQ(rd32(c, L::hotspot_list_slots + 12), 0u);
    }
    EXPECT_EQ(called, expected);
  }
}

TYPED_TEST(Hotspots, ClearHoveredHotspot) {
  using L = TypeParam;
  put(this->t.c, L::hovered_hotspot, 4);
  this->run(L::clear_hovered_hotspot);
  EXPECT_EQ(get(this->t.c, L::hovered_hotspot), 255);
  this->run(L::empty_hotspot_hook);
}

template <class L>
class HotspotsDos : public Hotspots<L> {};
TYPED_TEST_SUITE(HotspotsDos, ::testing::Types<Dos>);

TYPED_TEST(HotspotsDos, LeftPressIsReleasedEarlyWhileTheMapIsBusy) {
  using L = TypeParam;
  auto& c = this->t.c;
  for (const auto flag : {L::drag_active, L::panel_pointer_mode, L::minimap_refresh_flag}) {
    put(c, L::drag_clear_flag, 1);
    // With the three flags at 0 the latch stays, so the second run shows the effect of one flag by
    // itself.
    this->run(L::release_left_press_if_busy);
    EXPECT_EQ(get(c, L::drag_clear_flag), 1);
    put(c, flag, 1);
    this->run(L::release_left_press_if_busy);
    EXPECT_EQ(get(c, L::drag_clear_flag), 0);
    put(c, flag, 0);
  }
}

// Fixture for the Windows release alone. Its tests count on records of 28 bytes with five handlers
// and write these offsets as plain numbers.
template <class L>
class HotspotsWin : public Hotspots<L> {
 protected:
  // Bit 0 is a left release, bit 1 a right one. These events are separate from the button state
  // that poll() sets.
  void press_events(u8 events) { put(this->t.c, L::button_release_events, events); }
};
TYPED_TEST_SUITE(HotspotsWin, ::testing::Types<Win>);

TYPED_TEST(HotspotsWin, TheViewDragHandlerRunsOnEveryPollWhileTheRightButtonIsHeld) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->install({{0, 0, 50, 50}});
  // The address in the right handler's dword makes the difference: an ordinary right handler gives
  // way to the hover on the second poll, this one runs despite the latch.
  wr32(c, L::active_hotspot_table + 16, L::update_map_pointer_mode.address);
  this->t.stub(L::update_map_pointer_mode.address, keeping(kept::none));
  for (int n = 0; n < 3; ++n) EXPECT_EQ(this->poll(5, 5, 2), std::vector<u32>{L::update_map_pointer_mode.address});
  EXPECT_EQ(get(c, L::right_press_latch), 1);
}

TYPED_TEST(HotspotsWin, TheViewMarkerIsSetForTheMarkerHoverHandler) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->install({{0, 0, 50, 50}});
  // The marker follows from the address in the hover dword, not from what the handler does, as the
  // stub does nothing.
  wr32(c, L::active_hotspot_table + 8, L::set_map_mode_block.address);
  this->t.stub(L::set_map_mode_block.address, keeping(kept::none));
  this->poll(5, 5, 0);
  EXPECT_EQ(get(c, L::hotspot_hit_marker), 1);
  EXPECT_EQ(this->poll(60, 5, 0), std::vector<u32>{});
  EXPECT_EQ(get(c, L::hotspot_hit_marker), 0);
}

TYPED_TEST(HotspotsWin, ReleaseEventsRunTheReleaseHandlersWithOptionBit2) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->install({{0, 0, 50, 50}});
  struct Case {
    u32 options;
    u8 events;
    u32 expected;
  };
  // With both events at once the left release wins. Without option bit 2 the hover runs instead,
  // but the events are consumed all the same.
  for (const Case k : {Case{4, 1, handler(0, left_release)}, Case{4, 2, handler(0, right_release)},
                       Case{4, 3, handler(0, left_release)}, Case{0, 3, handler(0, hover)}}) {
    put(c, L::pointer_options, k.options);
    // The extra bit 2 shows that other bits stay: 3 | 4 = 7 is copied whole to the polled events,
    // and 4 remains.
    this->press_events(k.events | 4);
    EXPECT_EQ(this->poll(5, 5, 0), std::vector<u32>{k.expected}) << k.options << " " << int{k.events};
    EXPECT_EQ(get(c, L::polled_release_events), k.events | 4);
    EXPECT_EQ(get(c, L::button_release_events), 4);  // bits 0 and 1 consumed
  }
  put(c, L::pointer_options, 4);
  this->poll(33, 44, 0);
  // x is in the low word and y in the high word.
  EXPECT_EQ(rd32(c, L::polled_pointer_position.address), 33u | 44u << 16);
}

TYPED_TEST(HotspotsWin, TheButtonsAreTakenWhenThePollBegins) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->install({{0, 0, 50, 50}, {0, 0, 50, 50}});
  // The handler clears the live buttons in the middle of the walk, while the polled copy has to
  // keep its 1.
  this->t.stub(handler(0, left), keeping(kept::none, [](CpuState& c) { put(c, L::mouse_buttons, 0); }));
  put(c, L::mouse_x, 5);
  put(c, L::mouse_y, 5);
  put(c, L::mouse_buttons, 1);
  put(c, L::skip_hotspot_prepoll, 1);
  this->run(L::poll_hotspots);
  EXPECT_EQ(get(c, L::polled_mouse_buttons), 1);
  EXPECT_EQ(this->t.called_addresses(), (std::vector<u32>{handler(0, left), handler(1, hover)}));
}

// The handler sets of the game screen: five dwords per record, -2 and an
// offset D picking a set D bytes further on at 640 x 480.
TYPED_TEST(HotspotsWin, HandlerSetsFillTheRecordsInOrder) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->write_list(L::active_hotspot_table, {{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}});
  // The first set is followed by -2 and 20, and 20 bytes are one set of five dwords. At low
  // resolution the records get the sets A, B, C and D; at high resolution B is passed over and
  // they get A, C and D.
  std::vector<u32> sets = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xFFFFFFFE, 20,   0xB0, 0xB1, 0xB2, 0xB3,      0xB4,
                           0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xD0,       0xD1, 0xD2, 0xD3, 0xD4, 0xFFFFFFFF};
  for (const u32 options : {0u, 0x200u})
    for (const u8 mode : {0, 1}) {
      // Option bit 9 (0x200) picks the table of sets, and the 0x100 added to the values of one
      // table shows which was read.
      const u32 at = options ? L::hotspot_handler_sets : L::hotspot_handler_sets_other;
      for (u32 k = 0; k < sets.size(); ++k) wr32(c, at + 4 * k, sets[k] + (options ? 0x100 : 0));
      // The loop added 0x100 to the control values too, so the marker, the offset and the end are
      // written again.
      wr32(c, at + 4 * 5, 0xFFFFFFFE);
      wr32(c, at + 4 * 6, 20);
      wr32(c, at + 4 * 22, 0xFFFFFFFF);
      put(c, L::pointer_options, options);
      put(c, L::high_resolution_flag, mode);
      this->run(L::apply_hotspot_handlers);
      const u32 base = options ? 0x100 : 0;
      const u32 record = L::active_hotspot_table;
      EXPECT_EQ(rd32(c, record + 8), base + 0xA0);
      EXPECT_EQ(rd32(c, record + 28 + 8), base + (mode ? 0xC0 : 0xB0));
      EXPECT_EQ(rd32(c, record + 28 + 24), base + (mode ? 0xC4 : 0xB4));
      EXPECT_EQ(rd32(c, record + 56 + 8), base + (mode ? 0xD0 : 0xC0));
      // The low-resolution sets run one record longer than the list.
      EXPECT_EQ(get(c, L::hotspot_table_end), record + (mode ? 3 : 4) * 28);
      EXPECT_EQ(rd32(c, record + 3 * 28), 0xFFFFFFFFu);  // the table's terminator is left
    }
}

TYPED_TEST(HotspotsWin, PushedListsStackOnTheTable) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->t.stub(handler(0, hover), keeping(kept::none));
  this->install({{0, 0, 10, 10}});
  // The routine reports through eax: a push leaves it unchanged on success and sets 0xFFFFFFFF on
  // failure.
  c.eax = 0x77;
  c.ebp = 0x320000;
  this->write_list(0x320000, {{20, 0, 30, 10}});
  this->run(L::push_hotspot_list);  // no end known yet
  EXPECT_EQ(c.eax, 0xFFFFFFFFu);
  EXPECT_EQ(rd32(c, L::hotspot_list_slots), 0u);

  // The installed list has one record, so its terminator is at byte 28. The pushed list starts
  // right there and takes the terminator's place.
  const u32 end = L::active_hotspot_table + 28;
  put(c, L::hotspot_table_end, end);
  this->write_list(0x330000, {{40, 0, 50, 10}, {60, 0, 70, 10}});
  c.eax = 0x77;
  this->run(L::push_hotspot_list);
  EXPECT_EQ(c.eax, 0x77u);
  EXPECT_EQ(get(c, L::hotspot_table_end), end + 28 + 4);  // one dword past the pushed terminator
  // The slot keeps where the pushed list starts, which is the end that a pop has to restore.
  EXPECT_EQ(rd32(c, L::hotspot_list_slots), end);
  c.ebp = 0x330000;
  this->run(L::push_hotspot_list);
  // The second list goes past the first one's terminator.
  EXPECT_EQ(rd32(c, L::hotspot_list_slots + 4), end + 32);
  // x1 of the second record of the second list, 28 bytes past the start of that list.
  EXPECT_EQ(recomp::rd16(c, end + 32 + 28), 60);

  this->run(L::pop_hotspot_list);
  // Unlike a push, a pop that succeeds returns 0.
  EXPECT_EQ(c.eax, 0u);
  EXPECT_EQ(get(c, L::hotspot_table_end), end + 32);
  this->run(L::pop_hotspot_list);
  EXPECT_EQ(get(c, L::hotspot_table_end), end);
  // The last pop puts a terminator back where the first pushed list began, so the poll below finds
  // the installed record alone.
  EXPECT_EQ(rd32(c, end), 0xFFFFFFFFu);
  EXPECT_EQ(rd32(c, L::hotspot_list_slots), 0u);
  // With the slots empty there is nothing to pop, which is a failure.
  this->run(L::pop_hotspot_list);
  EXPECT_EQ(c.eax, 0xFFFFFFFFu);
  EXPECT_EQ(this->poll(5, 5, 0), std::vector<u32>{handler(0, hover)});
}

TYPED_TEST(HotspotsWin, EightSlotsAtMost) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->write_list(0x320000, {});
  // An end has to be known, or the pushes would fail like the first one in the stacking test.
  put(c, L::hotspot_table_end, L::active_hotspot_table + 4);
  c.ebp = 0x320000;
  for (int n = 0; n < 8; ++n) {
    // Set again in each round, so an unchanged 1 proves that this push succeeded.
    c.eax = 1;
    this->run(L::push_hotspot_list);
    EXPECT_EQ(c.eax, 1u);
  }
  this->run(L::find_last_hotspot_slot);
  // Slots are 4 bytes wide, so the eighth starts at byte 28.
  EXPECT_EQ(c.esi, L::hotspot_list_slots + 28);
  this->run(L::push_hotspot_list);
  EXPECT_EQ(c.eax, 0xFFFFFFFFu);
  // A 0 marks a free slot, and the search returns the gap in the third slot although later ones
  // are in use.
  wr32(c, L::hotspot_list_slots + 8, 0);
  this->run(L::find_free_hotspot_slot);
  EXPECT_EQ(c.esi, L::hotspot_list_slots + 8);
}

TYPED_TEST(HotspotsWin, SaveAndRestoreTheWholeTable) {
  using L = TypeParam;
  auto& c = this->t.c;
  wr32(c, L::active_hotspot_table, 0x11223344);
  // 8400 bytes are 300 records of 28, and 8396 is the last dword, so both ends of the table are
  // marked.
  wr32(c, L::active_hotspot_table + 8396, 0x55667788);
  this->run(L::save_hotspot_table);
  EXPECT_EQ(c.ecx, 0u);
  EXPECT_EQ(c.esi, L::active_hotspot_table + 8400);
  // Cleared, so that the restore has to bring the values back.
  wr32(c, L::active_hotspot_table, 0);
  wr32(c, L::active_hotspot_table + 8396, 0);
  this->run(L::restore_hotspot_table);
  EXPECT_EQ(rd32(c, L::active_hotspot_table), 0x11223344u);
  EXPECT_EQ(rd32(c, L::active_hotspot_table + 8396), 0x55667788u);
  EXPECT_EQ(c.edi, L::active_hotspot_table + 8400);
}

TYPED_TEST(HotspotsWin, RearmTheButtons) {
  using L = TypeParam;
  auto& c = this->t.c;
  struct Case {
    u32 dword;
    u8 area, options, byte, drag, panel, minimap;
    bool rearmed;
  };
  // The left button is re-armed by rearm_left_dword together with front_end_area_3, by
  // rearm_left_byte together with option bit 2, or by the drag, panel or minimap flag alone. The
  // dword without the area, the area without the dword, and the byte without the option do
  // nothing.
  for (const Case k :
       {Case{0, 0, 0, 0, 0, 0, 0, false}, Case{1, 1, 0, 0, 0, 0, 0, true}, Case{1, 0, 0, 0, 0, 0, 0, false},
        Case{0, 1, 0, 0, 0, 0, 0, false}, Case{0, 0, 4, 1, 0, 0, 0, true}, Case{0, 0, 0, 1, 0, 0, 0, false},
        Case{0, 0, 0, 0, 1, 0, 0, true}, Case{0, 0, 0, 0, 0, 1, 0, true}, Case{0, 0, 0, 0, 0, 0, 1, true}}) {
    put(c, L::rearm_left_dword, k.dword);
    put(c, L::front_end_area_3, k.area);
    put(c, L::pointer_options, k.options);
    put(c, L::rearm_left_byte, k.byte);
    put(c, L::drag_active, k.drag);
    put(c, L::panel_pointer_mode, k.panel);
    put(c, L::minimap_refresh_flag, k.minimap);
    put(c, L::left_button_held, 1);
    this->run(L::rearm_left_button);
    EXPECT_EQ(get(c, L::left_button_held), k.rearmed ? 0 : 1);
  }
  put(c, L::right_button_held, 1);
  this->run(L::rearm_right_button);
  EXPECT_EQ(get(c, L::right_button_held), 0);
  this->run(L::empty_hotspot_hook_2);
}

}  // namespace
}  // namespace kolv
