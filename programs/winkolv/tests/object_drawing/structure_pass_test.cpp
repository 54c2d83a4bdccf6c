// The per-frame structure pass: event countdowns and their events, pool
// refills in link play, the computer player's lists, hold counters, the
// types' routines, the time display and the information overlay. Over both
// releases.
#include <gtest/gtest.h>

#include <vector>

#include "object_drawing/structure_lists.h"
#include "object_drawing/structure_pass.h"
#include "structure_fixture.h"

namespace kolv {
namespace {

namespace SR = StructureRecord;

// One call of the overlay switch-off: the list, the deficit and the content.
struct Refill {
  u32 list;
  u16 deficit, content;
};

// Runs the structure pass with its services, type routines and drawing calls stubbed. The stubs
// fill three logs (overlay refills, formatted numbers and type routine calls), which the tests
// compare along with the records, the event table and the lists. Memory carries over from one pass
// to the next within a test, above all the current side, which the pass both reads and leaves
// behind.
template <class L>
class StructurePass : public StructureHarness<L> {
 protected:
  // Free addresses in the emulated memory: the first two serve as entry points of stubs, the other
  // two stand for records that the structures point to.
  static constexpr u32 type_routine = 0x00F10000;
  static constexpr u32 draw_box_routine = 0x00F20000;
  static constexpr u32 overlay_list = 0x00F30000;
  static constexpr u32 linked_list = 0x00F40000;

  std::vector<Refill> refills;
  std::vector<u32> numbers;  // value * 100 + width of each formatted number
  std::vector<u32> type_calls;

  void SetUp() override {
    this->stub(L::count_units_per_side, {.body = nullptr, .kept = kept::none});
    this->stub(L::fill_side_territory_factors, {.body = nullptr, .kept = kept::none});
    this->stub(L::mark_waiting_eighteen_byte_entries);
    // The list comes in EDI, the deficit in AX and the content in BX.
    this->stub(L::disable_overlays_at_deficit, {.body = [this](CpuState& c) {
                 const auto& k = this->t.calls().back();
                 refills.push_back({k.edi, static_cast<u16>(k.eax), static_cast<u16>(k.ebx)});
               }});
    // Both formatters write to one log, so the tests see the numbers in the order shown, whichever
    // routine formats them.
    for (recomp::Routine r : {L::format_signed_decimal, L::format_decimal_32})
      this->stub(r, {.body = [this](CpuState& c) {
                       // The value comes in EDX and the width in CX, so 1234 at width 6 is logged
                       // as 123406.
                       const auto& k = this->t.calls().back();
                       numbers.push_back(k.edx * 100 + (k.ecx & 0xFFFF));
                     }});
    this->stub(L::draw_text_line_at, {.body = nullptr, .kept = kept::none});
    // The box routine is the entry at byte 44 of the render driver table.
    this->set_dword(L::render_driver_table + 44, draw_box_routine);
    this->t.stub(draw_box_routine, {.body = nullptr, .kept = kept::none});
    this->t.stub(type_routine, {.body = [this](CpuState& c) { type_calls.push_back(this->t.calls().back().ebp); },
                                .kept = kept::none});
    // Only types 0 to 3 get a routine here; a test that places another type must set one before it
    // runs the pass.
    for (u8 type = 0; type < 4; ++type)
      this->set_dword(this->type_record(type) + StructureTypeRecord::update_routine, type_routine);
    // Territory i belongs to owner i, so the territory index given to place() doubles as the
    // owner, with 4 for nobody.
    for (u8 owner = 0; owner <= 4; ++owner) this->set_region(owner, owner);
    // The first record's countdown uses the side left here, and side 4 gives the plain rate of
    // 100.
    this->put(L::current_structure_side, 4);
    this->put(L::view_width, 272);
    this->put(L::view_height, 184);
  }

  // A used structure of `owner` with an empty pool and a running countdown.
  void empty_structure(u32 i, u8 owner, u32 countdown, u16 period) {
    this->place(i, 1, owner, 100, 0);
    this->set_dword(this->structure(i) + SR::countdown, countdown);
    this->set_word(this->structure(i) + SR::period, period);
    this->set_dword(this->structure(i) + SR::second_overlay_list, overlay_list);
    this->set_dword(this->structure(i) + SR::linked_record, linked_list);
  }
  // The registers are spoiled first, so the pass has to take its whole input from memory.
  void pass() {
    this->t.poison_registers();
    this->run(L::run_structure_pass);
  }
  u32 countdown(u32 i) { return this->dword(this->structure(i) + SR::countdown); }
  // Counts the used event records: there are 64 of 24 bytes, and a nonzero first dword marks one
  // as taken.
  u32 events() {
    u32 n = 0;
    for (u32 e = 0; e < 64; ++e) n += this->dword(L::structure_event_table + 24 * e) != 0;
    return n;
  }
  u32 rate(u8 side, u8 share, bool linked, u8 level = 1) {
    this->put(L::current_structure_side, side);
    // Side 4 has no share of its own; writing one would hit the byte behind the four sides' table.
    if (side < 4) this->set_byte(L::side_region_percent + side, share);
    this->put(L::link_play_active, linked ? 1 : 0);
    // Only the setting that belongs to the chosen kind of play is written, so a routine that reads
    // the other one gives a wrong rate.
    if constexpr (!L::is_dos) this->put(linked ? L::rate_setting_link : L::rate_setting_single, level);
    return structure_rate<L>(this->t.c);
  }
};
TYPED_TEST_SUITE(StructurePass, testing::Releases);

TYPED_TEST(StructurePass, RateFromTheSidesShareOfTerritory) {
  struct Case {
    u8 side, share;
    bool linked;
    u32 rate;
  };
  // The rate is 100 plus the share above 25: 30 gives 105 and 100 gives 175. Link play adds an
  // eighth, rounded down: 105 + 13 = 118. A share of 200 is out of range and gives the plain 100,
  // as does side 4.
  for (const Case k : {Case{1, 30, false, 105}, Case{1, 30, true, 118}, Case{2, 100, false, 175},
                       Case{0, 25, false, 100}, Case{3, 200, false, 100}, Case{4, 100, false, 100}}) {
    SCOPED_TRACE(::testing::Message() << int{k.side} << " " << int{k.share} << " " << k.linked);
    EXPECT_EQ(this->rate(k.side, k.share, k.linked), k.rate);
  }
}

TYPED_TEST(StructurePass, WindowsRateLevelScalesTheRate) {
  using L = TypeParam;
  if constexpr (!L::is_dos) {
    struct Case {
      u8 side, share;
      bool linked;
      u8 level;
      u32 rate;
    };
    // Level 2 adds half the rate, rounded down, and level 0 takes it off. A share of 40 gives 115,
    // so 115 + 57 = 172 or 115 - 57 = 58; level 7 acts like level 0. In link play the eighth comes
    // on top: a share of 24 stays at 100, then 112, then 168.
    for (const Case k : {Case{1, 40, false, 2, 172}, Case{1, 40, false, 0, 58}, Case{1, 100, false, 0, 88},
                         Case{1, 26, false, 2, 151}, Case{4, 0, false, 0, 50}, Case{1, 24, true, 2, 168},
                         Case{1, 40, false, 7, 58}}) {
      SCOPED_TRACE(::testing::Message() << int{k.share} << " level " << int{k.level});
      EXPECT_EQ(this->rate(k.side, k.share, k.linked, k.level), k.rate);
    }
  }
}

TYPED_TEST(StructurePass, FillAmountFromTheShare) {
  using L = TypeParam;
  struct Case {
    u8 side, share;
    u32 amount;
  };
  // The amount is an eighth of the share, rounded down and held between 1 and 10: 15 gives 1, 16
  // gives 2, and 100 gives 10 although an eighth would be 12. Nobody's side gets 0.
  for (const Case k : {Case{4, 100, 0}, Case{0, 0, 1}, Case{0, 15, 1}, Case{1, 16, 2}, Case{2, 80, 10},
                       Case{3, 100, 10}}) {
    this->put(L::current_structure_side, k.side);
    if (k.side < 4) this->set_byte(L::side_region_percent + k.side, k.share);
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(L::side_fill_amount);
    EXPECT_EQ(this->t.c.eax, k.amount) << int{k.side} << " " << int{k.share};
    this->expect_registers_kept(before, kept::eax);
  }
}

TYPED_TEST(StructurePass, CallsItsServicesFirstAndEveryUsedTypeRoutine) {
  using L = TypeParam;
  this->place(0, 1, 1, 100, 100);
  this->place(2, 3, 2, 100, 100);
  this->place(3, 1, 0, 100, 100);
  // Only the type is changed, so the freed record still has a territory and a hold counter that a
  // careless pass would act on.
  this->set_byte(this->structure(3) + SR::type_index, free_structure);
  this->set_word(this->structure(0) + SR::hold_counter, 5);
  this->set_word(this->structure(2) + SR::hold_counter, 0);
  this->set_word(this->structure(3) + SR::hold_counter, 5);
  // The list reset is stubbed here so that it appears in the call log between the services and the
  // type routines.
  this->stub(L::reset_structure_lists);
  this->pass();
  std::vector<u32> order;
  for (const auto& k : this->t.calls()) order.push_back(k.address);
  const std::vector<u32> expected = {L::count_units_per_side.address, L::fill_side_territory_factors.address,
                                     L::reset_structure_lists.address, this->type_routine, this->type_routine};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(this->type_calls, (std::vector<u32>{this->structure(0), this->structure(2)}));
  // Calls 0 to 2 are the services and call 3 is record 0's type routine, so this is the one for
  // record 2.
  const auto& second = this->t.calls()[4];
  EXPECT_EQ(second.esi, this->type_record(3));
  // EAX still holds the byte offset of the type record, 74 bytes for each type.
  EXPECT_EQ(second.eax, 3u * 74);
  // The count includes the current record: 35 - 2 = 33.
  EXPECT_EQ(second.ecx, 33u);  // records left
  EXPECT_EQ(this->word(this->structure(0) + SR::hold_counter), 4);
  // A counter at zero stays there and does not wrap to 65535.
  EXPECT_EQ(this->word(this->structure(2) + SR::hold_counter), 0);
  EXPECT_EQ(this->word(this->structure(3) + SR::hold_counter), 5);  // a free record is not touched
  // Left by record 2; the free record 3 does not change the side to 0.
  EXPECT_EQ(this->get(L::current_structure_side), 2);
}

TYPED_TEST(StructurePass, CountdownQueuesAnEventAndRestartsFromThePeriod) {
  using L = TypeParam;
  // Level 1 leaves the rate unscaled on Windows, so both releases count alike.
  if constexpr (!L::is_dos) this->put(L::rate_setting_single, 1);
  // Period 10 s: 17,000 units, 100 a frame: the event comes on the 171st pass.
  this->empty_structure(0, 1, countdown_of_period(10), 10);
  EXPECT_EQ(this->countdown(0), 17000u);
  // 170 passes of 100 bring 17,000 to exactly zero without an event. It is the next pass, finding
  // nothing left to take, that queues the event and reloads the countdown.
  for (int frame = 1; frame <= 170; ++frame) this->pass();
  EXPECT_EQ(this->countdown(0), 0u);
  EXPECT_EQ(this->events(), 0u);
  this->pass();
  EXPECT_EQ(this->events(), 1u);
  EXPECT_EQ(this->countdown(0), 17000u);
  const u32 event = L::structure_event_table;
  EXPECT_EQ(this->dword(event), this->linked_list);
  EXPECT_EQ(this->dword(event + 4), this->structure(0));
  EXPECT_EQ(this->word(event + 8), 1000);
  EXPECT_EQ(this->word(event + 10), 2000);
  // The linked record gets a pointer back to its structure at byte 16, besides the event's own two
  // pointers.
  EXPECT_EQ(this->dword(this->linked_list + 16), this->structure(0));
  // Every 3,000 units (30 frames at rate 100) one waiting overlay entry is marked.
  const auto marks = this->calls_of(L::mark_waiting_eighteen_byte_entries);
  EXPECT_EQ(marks.size(), 6u);  // 15,000 .. 0 by 3,000
  EXPECT_EQ(marks[0].edi, this->overlay_list);
}

TYPED_TEST(StructurePass, NoPeriodQueuesOneEventAndStops) {
  using L = TypeParam;
  if constexpr (!L::is_dos) this->put(L::rate_setting_single, 1);
  // 50 units are less than one pass takes, so the event is due at once. Without a period the
  // countdown is switched off, which keeps the second pass from queueing another.
  this->empty_structure(0, 1, 50, no_period);
  this->pass();
  EXPECT_EQ(this->countdown(0), no_countdown);
  EXPECT_EQ(this->events(), 1u);
  this->pass();
  EXPECT_EQ(this->events(), 1u);
}

TYPED_TEST(StructurePass, MarkingLooksAtTheLowHalfOnly) {
  using L = TypeParam;
  if constexpr (!L::is_dos) this->put(L::rate_setting_single, 1);
  // The whole number, 68,536, is not a multiple of 3,000, but its low 16 bits are. The mark is
  // decided before the pass takes its 100 units, as the countdown ends at 2,900 above 10000 hex.
  this->empty_structure(0, 1, 0x10000 + 3000, 10);
  this->pass();
  EXPECT_EQ(this->calls_of(L::mark_waiting_eighteen_byte_entries).size(), 1u);
  EXPECT_EQ(this->countdown(0), 0x10000u + 2900);
}

// The countdown runs before the pass works out the record's own side. Record 1 of side 3 therefore
// loses 105, the rate of side 2 from record 0, and only record 2 loses side 3's 175.
TYPED_TEST(StructurePass, CountdownRateIsThePreviousRecordsSide) {
  using L = TypeParam;
  if constexpr (!L::is_dos) this->put(L::rate_setting_single, 1);
  this->set_byte(L::side_region_percent + 2, 30);  // rate 105
  this->set_byte(L::side_region_percent + 3, 100);
  this->place(0, 1, 2, 100, 100);
  this->empty_structure(1, 3, 10000, 10);
  this->empty_structure(2, 3, 10000, 10);
  this->pass();
  EXPECT_EQ(this->countdown(1), 10000u - 105);
  EXPECT_EQ(this->countdown(2), 10000u - 175);
  // The first record counts down at the side left from before the pass.
  this->empty_structure(0, 3, 10000, 10);
  // The pass before left side 3 here, which would make record 0 count down by 175.
  this->put(L::current_structure_side, 4);
  this->pass();
  EXPECT_EQ(this->countdown(0), 10000u - 100);
}

TYPED_TEST(StructurePass, FullEventTableDropsTheEventButRestarts) {
  using L = TypeParam;
  // Any nonzero first dword makes an event record taken, so no slot is left to find.
  for (u32 e = 0; e < 64; ++e) this->set_dword(L::structure_event_table + 24 * e, 1);
  this->empty_structure(0, 1, 10, 1);
  this->pass();
  EXPECT_EQ(this->countdown(0), countdown_of_period(1));
  // With no slot the linked record is left alone too.
  EXPECT_EQ(this->dword(this->linked_list + 16), 0u);
}

TYPED_TEST(StructurePass, QueueEventKeepsEveryRegister) {
  using L = TypeParam;
  this->empty_structure(5, 1, 10, 1);
  this->set_byte(this->linked_list + 11, 42);
  this->set_word(this->linked_list + 20, 0x7777);
  // The search has to step over this record, so the event lands 24 bytes further on.
  this->set_dword(L::structure_event_table, 1);  // the first record is taken
  this->t.poison_registers();
  this->t.c.edi = this->structure(5);
  // The routine stores EBP as it stands in the linked record; an arbitrary value shows that it is
  // not taken from EDI.
  this->t.c.ebp = 0x12345678;
  const CpuState before = this->t.c;
  this->run(L::queue_structure_event);
  this->expect_registers_kept(before);
  const u32 event = L::structure_event_table + 24;
  EXPECT_EQ(this->dword(event), this->linked_list);
  EXPECT_EQ(this->dword(event + 4), this->structure(5));
  // Byte 11 of the linked record is copied into the event, and its word at byte 20 is cleared.
  EXPECT_EQ(this->byte(event + 12), 42);
  EXPECT_EQ(this->dword(this->linked_list + 16), 0x12345678u);
  EXPECT_EQ(this->word(this->linked_list + 20), 0);
}

TYPED_TEST(StructurePass, LinkPlayRefillsPools) {
  using L = TypeParam;
  this->put(L::link_play_active, 1);
  this->set_byte(L::side_region_percent + 0, 40);  // 5 a pass
  this->set_byte(L::side_region_percent + 1, 80);  // 10
  struct Case {
    u8 type, owner;
    u16 full, current;
    u32 countdown;
    u16 pool_current, side_current;  // after the pass (side pool: side 0's)
    std::vector<Refill> refills;
  };
  const u32 own = this->overlay_list;
  // Side 0's overlay list starts 900 bytes into the side lists. Type 2 structures refill the
  // side's pool and mark this list instead of their own.
  const u32 side0_list = L::side_overlay_lists + 900;
  // Worked through: side 0 adds 5, so 50 becomes 55 with a deficit of 45. Side 1 adds 10, and 95 +
  // 10 is cut to 100 with a deficit of 0. For type 2 the structure's 50 stays and the side's 60
  // becomes 65, with a deficit of 35.
  const Case cases[] = {
      {1, 0, 100, 50, 5, 55, 60, {{own, 45, 55}}},
      {1, 1, 100, 95, 5, 100, 60, {{own, 0, 100}}},            // clamped, still marked
      {1, 4, 100, 50, 5, 50, 60, {{own, 50, 50}}},             // nobody's: amount 0
      {1, 0, 100, 50, no_countdown, 50, 60, {}},               // no countdown
      {1, 0, 100, 100, 5, 100, 60, {}},                        // full
      {1, 0, 100, 0, no_countdown, 0, 60, {}},                 // empty
      {2, 0, 100, 50, 5, 50, 65, {{side0_list, 35, 65}}},      // the side's pool
      {2, 4, 100, 50, 5, 50, 60, {}},                          // no side pool
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << int{k.type} << " owner " << int{k.owner} << " " << k.current);
    this->refills.clear();
    // The side's pool is put back for each case, otherwise the type 2 refill would carry over.
    this->set_pool(0, 60, 100);
    this->place(0, k.type, k.owner, k.full, k.current);
    this->set_dword(this->structure(0) + SR::countdown, k.countdown);
    this->set_dword(this->structure(0) + SR::extra_pointer, own);
    this->set_word(this->structure(0) + SR::period, no_period);
    this->pass();
    EXPECT_EQ(this->word(this->structure(0) + SR::pool_current), k.pool_current);
    EXPECT_EQ(this->word(side_pool_pair<L>(0)), k.side_current);
    ASSERT_EQ(this->refills.size(), k.refills.size());
    for (size_t i = 0; i < k.refills.size(); ++i) {
      EXPECT_EQ(this->refills[i].list, k.refills[i].list);
      EXPECT_EQ(this->refills[i].deficit, k.refills[i].deficit);
      EXPECT_EQ(this->refills[i].content, k.refills[i].content);
    }
  }
  // A side pool that reaches its full value is set to it without a call.
  this->refills.clear();
  // 98 + 5 passes 100. Unlike a structure's own pool, which still reports a deficit of 0, the
  // side's pool makes no overlay call here.
  this->set_pool(0, 98, 100);
  this->place(0, 2, 0, 100, 50);
  this->pass();
  EXPECT_EQ(this->word(side_pool_pair<L>(0)), 100);
  EXPECT_TRUE(this->refills.empty());
  // A held refill does nothing.
  this->put(L::refill_hold_word, 1u);
  this->place(0, 1, 0, 100, 50);
  this->pass();
  EXPECT_EQ(this->word(this->structure(0) + SR::pool_current), 50);
}

TYPED_TEST(StructurePass, ComputerPlayerListsSideOnesStructures) {
  using L = TypeParam;
  this->place(0, 1, 1, 100, 0);    // empty
  this->place(1, 1, 1, 100, 40);   // partial
  this->place(2, 1, 1, 100, 100);  // full
  this->place(3, 1, 0, 100, 0);    // another side
  this->place(4, 1, 1, 100, 0);
  this->place(5, 1, -1, 100, 0);   // in no territory: nobody's
  // Without this the empty structures' countdowns would be zero, and their events would fall due
  // in this pass.
  for (u32 i : {0, 3, 4, 5}) this->set_dword(this->structure(i) + SR::countdown, no_countdown);
  this->pass();
  // The last used record, 5, stands in no territory and so leaves nobody as the current side.
  EXPECT_EQ(this->get(L::current_structure_side), no_side);
  EXPECT_EQ(this->dword(L::empty_structure_list), this->structure(0));
  EXPECT_EQ(this->dword(L::empty_structure_list + 4), this->structure(4));
  EXPECT_EQ(this->dword(L::empty_structure_list + 8), free_list_slot);
  EXPECT_EQ(this->dword(L::partial_structure_list), this->structure(1));
  EXPECT_EQ(this->dword(L::partial_structure_list + 4), free_list_slot);
  // The end pointer stands behind the two entries, 2 * 4 bytes on.
  EXPECT_EQ(this->get(L::empty_structure_list_end), L::empty_structure_list + 8);

  // In link play the lists are still emptied, but no structure is entered.
  this->put(L::link_play_active, 1);
  this->pass();
  EXPECT_EQ(this->dword(L::empty_structure_list), free_list_slot);
  EXPECT_EQ(this->dword(L::partial_structure_list), free_list_slot);
}

TYPED_TEST(StructurePass, OverlayShowsQuantityAndSecondsLeftInsideTheView) {
  using L = TypeParam;
  this->put(L::structure_info_overlay, 1);
  this->put(L::camera_x, 900);
  this->put(L::camera_y, 1900);
  // A capacity of 10 percent makes one second 17 * 10 = 170 units of work.
  this->stub(L::percent_of_capacity, {.body = [](CpuState& c) { c.eax = 10; }, .kept = kept::none});
  struct Case {
    u16 x, y;
    bool drawn;
  };
  // The box is 48 wide and 16 high. From the camera, X may run from 0 to 223 (272 - 49) and Y from
  // 0 to 167 (184 - 17); the cases take both ends and the first value beyond each.
  for (const Case k : {Case{900, 1900, true}, Case{899, 1950, false}, Case{950, 1899, false},
                       Case{900 + 272 - 49, 1900 + 184 - 17, true}, Case{900 + 272 - 48, 1950, false},
                       Case{950, 1900 + 184 - 16, false}}) {
    SCOPED_TRACE(::testing::Message() << k.x << "," << k.y);
    this->numbers.clear();
    this->t.forget_calls();
    this->place(0, 1, 1, 100, 100, k.x, k.y);
    this->set_dword(this->structure(0) + SR::quantity, 1234);
    // 1,535 units at 170 a second are nine seconds; the remaining 5 units are dropped.
    this->set_dword(this->structure(0) + SR::work_left, 17 * 10 * 9 + 5);
    this->pass();
    const auto boxes = this->calls_of(recomp::Routine{this->draw_box_routine});
    ASSERT_EQ(boxes.size(), k.drawn ? 1u : 0u);
    if (!k.drawn) {
      // The quantity is formatted before the view is checked, so its number is logged even when no
      // box is drawn.
      EXPECT_EQ(this->numbers, std::vector<u32>{1234 * 100 + 6});
      continue;
    }
    EXPECT_EQ(this->numbers, (std::vector<u32>{1234 * 100 + 6, 9 * 100 + 5}));
    EXPECT_EQ(boxes[0].eax & 0xFFFF, k.x - 900u);
    EXPECT_EQ(boxes[0].ecx & 0xFFFF, k.x - 900u + 47);
    EXPECT_EQ(boxes[0].edx & 0xFFFF, k.y - 1900u + 15);
    EXPECT_EQ(boxes[0].ebp, 0u);
    const auto texts = this->calls_of(L::draw_text_line_at);
    ASSERT_EQ(texts.size(), 2u);
    // The second text line, with the seconds, stands 8 below the top of the box.
    EXPECT_EQ(texts[1].ebx & 0xFFFF, k.y - 1900u + 8);
    EXPECT_EQ(texts[1].esi, L::number_text_buffer);
    EXPECT_EQ((texts[1].ecx >> 8) & 0xFF, 255u);
    EXPECT_EQ(this->calls_of(L::percent_of_capacity)[0].ebp, this->structure(0));
  }
}

TYPED_TEST(StructurePass, OverlayShowsNoSecondsAtRateZeroOrNegativeWork) {
  using L = TypeParam;
  this->put(L::structure_info_overlay, 1);
  this->put(L::camera_x, 900);
  this->put(L::camera_y, 1900);
  u32 rate = 0;
  this->stub(L::percent_of_capacity, {.body = [&rate](CpuState& c) { c.eax = rate; }, .kept = kept::none});
  // A capacity of zero must not be divided by, and the second case's work is -256 when read as
  // signed. Both show zero seconds.
  for (const auto& [capacity, work] : {std::pair<u32, u32>{0, 5000}, {10, 0xFFFFFF00u}}) {
    rate = capacity;
    this->numbers.clear();
    this->place(0, 1, 1, 100, 100);
    this->set_dword(this->structure(0) + SR::quantity, static_cast<u32>(-5));
    this->set_dword(this->structure(0) + SR::work_left, work);
    this->pass();
    // The quantity of -5 wraps in the log's 32-bit arithmetic in the same way on both sides. The
    // final 5 is the value 0 at width 5.
    EXPECT_EQ(this->numbers, (std::vector<u32>{static_cast<u32>(-5) * 100 + 6, 5}));
  }
}

TYPED_TEST(StructurePass, HaltedProductionShowsThePeriodForSideZero) {
  using L = TypeParam;
  if constexpr (!L::is_dos) {
    this->put(L::rate_setting_single, 1);
  }
  this->put(L::production_halt_flag, 1);
  this->set_byte(L::side_region_percent + 0, 25);  // rate 100
  this->set_byte(L::side_region_percent + 3, 100);
  this->put(L::camera_x, 1000);
  this->put(L::camera_y, 2000);
  // Record 0 of side 3 with a period of 125 s shows 2:05 and leaves side 0.
  this->place(0, 1, 3, 100, 100);
  this->set_word(this->structure(0) + SR::period, 125);
  // Record 1 counts down at side 0's rate, not side 3's.
  this->empty_structure(1, 3, 10000, no_period);
  this->set_word(this->structure(1) + SR::x, 1300);  // too far right for the display
  this->pass();
  // 125 seconds are logged as minutes at width 1 and seconds at width 2: 2 gives 201 and 5 gives
  // 502.
  EXPECT_EQ(this->numbers, (std::vector<u32>{2 * 100 + 1, 5 * 100 + 2}));
  // Side 3 holds the full share and would have taken 175.
  EXPECT_EQ(this->countdown(1), 10000u - 100);
  EXPECT_EQ(this->get(L::current_structure_side), 3);  // record 1 has no period

  // Otherwise the countdown flag shows the countdown running at the record's rate.
  this->put(L::production_halt_flag, 0);
  this->put(L::structure_countdown_flag, 1);
  this->numbers.clear();
  // The extra 100 units are what this one pass takes off before the display, leaving 61 seconds,
  // shown as 1:01.
  this->empty_structure(0, 0, 17 * 100 * 61 + 100, 10);
  this->set_dword(this->structure(1) + SR::countdown, no_countdown);
  // Record 0 counts down at the side left in memory; side 3 from the pass before would take 175
  // and spoil the sum.
  this->put(L::current_structure_side, 0);
  this->pass();
  EXPECT_EQ(this->numbers, (std::vector<u32>{1 * 100 + 1, 1 * 100 + 2}));
}

// Two bytes into the first call, its displacement reads as ADD AL, [EAX];
// the pass goes on with its second call, without counting the units.
TYPED_TEST(StructurePass, WindowsEntryInsideTheFirstCallAddsTheByteAtEaxAndGoesOnWithTheSecondCall) {
  using L = TypeParam;
  if constexpr (!L::is_dos) {
    struct Case {
      u8 al, added, sum, cf;
    };
    this->place(0, 1, 1, 100, 100);
    this->stub(L::reset_structure_lists);
    constexpr u32 pointed = 0x00F50000;
    // The first case adds without a carry; the second makes 110 hex, which leaves 10 in AL and
    // sets the carry.
    for (const Case k : {Case{0x20, 0x15, 0x35, 0}, Case{0xF0, 0x20, 0x10, 1}}) {
      // The call log keeps growing over the cases, so each one reads only from its own first call
      // on.
      const std::size_t first = this->t.calls().size();
      this->type_calls.clear();
      this->t.poison_registers();
      // AL is both an addend and the low byte of the address that the other addend is read from.
      this->t.c.eax = pointed | k.al;
      this->set_byte(pointed | k.al, k.added);
      this->run(L::structure_pass_inside_call);
      std::vector<u32> order;
      for (std::size_t i = first; i < this->t.calls().size(); ++i) order.push_back(this->t.calls()[i].address);
      EXPECT_EQ(order, (std::vector<u32>{L::fill_side_territory_factors.address, L::reset_structure_lists.address,
                                         this->type_routine}));
      const auto& second = this->t.calls()[first];
      // Only AL takes the sum; the upper three bytes of EAX still hold the address.
      EXPECT_EQ(second.eax, pointed | k.sum);
      EXPECT_EQ(second.cf, k.cf);
      EXPECT_EQ(second.return_address, recomp::return_point(L::run_structure_pass, 2))
          << "the call returns into the pass";
      EXPECT_EQ(this->type_calls, (std::vector<u32>{this->structure(0)}));
    }
  }
}

}  // namespace
}  // namespace kolv
