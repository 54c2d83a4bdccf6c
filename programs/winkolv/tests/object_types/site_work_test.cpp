// The work state of a kind-36 worker and the completion of its site, over
// both releases.
#include <gtest/gtest.h>

#include <deque>

#include "core_services/object_record.h"
#include "object_actions/group_record.h"
#include "object_types/site_completion.h"
#include "object_types/site_records.h"
#include "object_types/worker_record.h"
#include "object_types_fixture.h"

namespace kolv {
namespace {

// Steps one worker in state 59 through its tick and checks the site animation, the variant
// pattern, the movement step, the work on its site and the end of that work. Each test sets up a
// map area or structure site and a work phase, calls step(), and reads the records and recorded
// calls. Phase 254 means walking out to the exit, and 0 that the work has ended. Stubs replace the
// routines around the step, and fixture fields choose their answers, such as a failing claim.
// SetUp leaves animation and phase at 255, so a test turns on only what it examines.
template <class L>
class SiteWork : public ObjectTypesHarness<L> {
 protected:
  static constexpr u32 queued = 0x2C00000;
  static constexpr u32 area = 0x2C10000;
  static constexpr u32 descriptors = 0x2C20000;  // 0x40 apart
  const u32 worker = this->record(5);
  const u32 group_record = this->group(3);

  std::deque<u32> randoms;  // values of the second random stream, 0 when empty
  bool draw_carry = false;
  bool claim_fails = false;
  bool path_fails = false;
  // The waypoint stub returns this in EAX; 0 means that the path has ended.
  u8 path_ahead = 1;
  u8 state_in_update = 0;
  u32 origin_at_claim = 0;  // origin_object_record when the exit node is claimed

  void SetUp() override {
    clear_own_queued_record();
    this->stub(L::draw_site_animation, {.body = [this](CpuState& c) { c.cf = draw_carry; }, .kept = kept::none});
    this->stub(L::random_second_stream, {.body = [this](CpuState& c) {
                                           c.eax = randoms.empty() ? 0 : randoms.front();
                                           if (!randoms.empty()) randoms.pop_front();
                                         },
                                         .kept = kept::all & ~kept::eax});
    // The state is copied during the call because the step puts 59 back afterwards. The stub also
    // names the current group, whose busy byte and sprite are checked when the work ends, and
    // hands EBP back pointing to the worker.
    this->stub(L::step_object_update_mode, {.body = [this](CpuState& c) {
                                              state_in_update = this->byte(worker + ObjectRecord::state);
                                              this->put(L::current_group_record, group_record);
                                              c.ebp = worker;
                                            },
                                            .kept = kept::none});
    // The origin is copied inside the stub, since a check after the step couldn't tell whether the
    // site was stored before or after the claim.
    this->stub(L::claim_cell_entry_for_object_path, {.body = [this](CpuState& c) {
                                                       origin_at_claim = this->get(L::origin_object_record);
                                                       c.cf = claim_fails;
                                                     }});
    this->stub(L::start_object_path, {.body = [this](CpuState& c) { c.cf = path_fails; }});
    this->stub(L::advance_path_waypoint, {.body = [this](CpuState& c) { c.eax = path_ahead; }});
    this->stub(L::mark_waiting_impact_mark);  // keeps every register
    this->stub(L::set_group_standard_sprite, {.body = {}, .kept = kept::none});
    this->stub(L::set_map_area_cells, {.body = {}, .kept = kept::none});
    this->stub(L::random_next, {.body = [](CpuState& c) { c.eax = 6; }, .kept = kept::all & ~kept::eax});
    this->set_dword(worker + ObjectRecord::queued_record, queued);
    this->set_byte(worker + ObjectRecord::state, 59);
    this->set_byte(worker + SiteWorker::animation, 255);
    this->set_byte(worker + SiteWorker::work_phase, 255);
    this->set_byte(worker + SiteWorker::end_flags, 0xFF);
    this->set_byte(group_record + GroupRecord::busy, 1);
    for (u32 i = 0; i < SITE_SLOT_COUNT; ++i) this->set_dword(slot(i), 0);
  }

  static constexpr u32 slot(u32 index) { return L::site_animation_slots + index * SITE_SLOT_SIZE; }
  static constexpr u32 descriptor(u32 n) { return descriptors + n * 0x40; }

  // Forgetting the calls first makes each count cover a single tick. EBP is the only register
  // input; the others hold poison.
  void step() {
    this->t.forget_calls();
    this->t.poison_registers();
    this->t.c.ebp = worker;
    this->run(L::object_state_59_step);
  }
  // The rate is the high four bits, and the low four are set to show that they don't count: rate 5
  // is stored as 0x5F.
  void set_rate(u8 rate) { this->set_byte(queued + QueuedRecord::work_rate, rate << 4 | 0x0F); }

  // A map area site of the worker.
  void work_at_area(u16 x, u16 y, u16 width, u16 height, u16 orientation) {
    // The work counter and target aren't written here, so a test sets them itself or goes on with
    // those of its last case.
    this->set_dword(worker + SiteWorker::site, area);
    this->set_byte(worker + SiteWorker::site_flags, site_is_area);
    this->set_word(area + MapAreaRecord::x, x);
    this->set_word(area + MapAreaRecord::y, y);
    this->set_word(area + MapAreaRecord::width, width);
    this->set_word(area + MapAreaRecord::height, height);
    this->set_word(area + MapAreaRecord::aim, orientation);
    this->set_byte(area + MapAreaRecord::segments, 0x33);
  }
  // A structure site of type 2 (height `tiles` tiles) at (x, y).
  u32 work_at_structure(u16 x, u16 y, u8 tiles) {
    const u32 s = this->structure(6);
    this->set_byte(s + StructureRecord::type_index, 2);
    this->set_word(s + StructureRecord::x, x);
    this->set_word(s + StructureRecord::y, y);
    this->set_byte(structure_type_record<L>(2) + StructureTypeRecord::height, tiles);
    this->set_dword(s + StructureRecord::impact_marks, 0x2C30000);
    this->set_dword(worker + SiteWorker::site, s);
    this->set_byte(worker + SiteWorker::site_flags, 0);
    return s;
  }
  void place_worker(u16 x, u16 y) {
    this->set_word(worker + ObjectRecord::x, x);
    this->set_word(worker + ObjectRecord::y, y);
  }
  // Completion and failed departure end in the same state, so they share this check. From 0xFF the
  // DOS release clears bit 0 of the end flags, the Windows release bits 0, 1 and 3. It counts
  // recorded calls and so belongs directly after a step.
  void expect_work_ended() {
    EXPECT_EQ(this->byte(worker + SiteWorker::work_phase), 0);
    EXPECT_EQ(this->byte(worker + SiteWorker::end_flags), L::is_dos ? 0xFE : 0xF4);
    EXPECT_EQ(this->byte(group_record + GroupRecord::busy), 0);
    const auto sprite = this->calls_of(L::set_group_standard_sprite);
    ASSERT_EQ(sprite.size(), 1u);
    EXPECT_EQ(sprite[0].ebx, group_record);
  }
};
TYPED_TEST_SUITE(SiteWork, Releases);

// Below 0x40 the counter goes up by one, and an end frame holds it. With bit 6 set it goes down on
// ticks where the parity toggle is 0, as from 0x45 to 0x44, and from 0x40 it goes to 254. At 254
// and 255 nothing is drawn.
TYPED_TEST(SiteWork, SiteAnimationCounter) {
  using L = TypeParam;
  struct Case {
    u8 counter;
    bool end_frame;
    u8 parity;
    bool drawn;
    u8 after;
  };
  const Case cases[] = {
      {255, false, 0, false, 255}, {254, false, 0, false, 254}, {5, false, 0, true, 6},
      {5, true, 0, true, 5},       {0x40, false, 0, true, 254}, {0x40, false, 1, true, 0x40},
      {0x45, true, 0, true, 0x44}, {0x45, false, 7, true, 0x45},
  };
  this->set_word(this->worker + SiteWorker::animation_x, 300);
  this->set_word(this->worker + SiteWorker::animation_y, 400);
  this->set_byte(this->worker + SiteWorker::variant, 0x12);
  this->set_byte(this->worker + SiteWorker::site_flags, site_is_area | 1);
  for (const Case& k : cases) {
    this->set_byte(this->worker + SiteWorker::animation, k.counter);
    this->draw_carry = k.end_frame;
    this->put(L::frame_parity_toggle, k.parity);
    this->put(L::site_animation_frame_copy, 0x99);
    // Phase 1 and an empty random queue keep the variant at 0x12 through the cases, so each draw
    // can expect the same pattern.
    this->put(L::sprite_phase_counter, 1);
    this->step();
    EXPECT_EQ(this->byte(this->worker + SiteWorker::animation), k.after) << int(k.counter);
    const auto draws = this->calls_of(L::draw_site_animation);
    ASSERT_EQ(draws.size(), k.drawn ? 1u : 0u) << int(k.counter);
    EXPECT_EQ(this->get(L::site_worker_object), this->worker);
    if (!k.drawn) continue;
    // The copy takes the whole counter, while the draw gets the low six bits as its frame: 0x45
    // gives a copy of 0x45 and frame 5. Bit 6 of the copy is what turns on the draw's sprite swap.
    EXPECT_EQ(this->get(L::site_animation_frame_copy), k.counter);
    EXPECT_EQ(draws[0].eax & 0xFFFF, 300u);
    EXPECT_EQ(draws[0].ebx & 0xFFFF, 400u);
    EXPECT_EQ(draws[0].ecx & 0xFF, k.counter & 63u);
    EXPECT_EQ(draws[0].edx & 0xFF, 0x12u);
    EXPECT_EQ(draws[0].ebp, this->worker);
    EXPECT_TRUE(draws[0].cf) << "the site is a map area";
  }
}

// The high digit, H, switches between 1 and 0 when the first random value AND 63 is 4 or more, at
// any phase. The low digit, L, moves only at phase 0: 1 to 2, 2 to 3 or 1, 3 to 4 or 5, and from 4
// up to 0. The moves from 2 and 3 take a second random value, hence the call counts of 2.
TYPED_TEST(SiteWork, VariantPattern) {
  using L = TypeParam;
  struct Case {
    u8 pattern;
    u8 phase;
    std::vector<u32> randoms;
    u8 after;
    u32 random_calls;
  };
  const Case cases[] = {
      {0x02, 0, {0, 8}, 0x03, 2},      // L 3 stays on low bits 0
      {0x02, 0, {0, 9}, 0x01, 2},      // any other low bits: L 1
      {0x13, 0, {2, 1}, 0x15, 2},      // H kept (2 < 4); L 4 becomes 5 on bit 0
      {0x13, 0, {2, 0}, 0x14, 2},
      {0x13, 5, {2}, 0x13, 1},         // not a phase-0 frame
      {0x13, 5, {0x44}, 0x03, 1},      // 0x44 AND 63 = 4: H toggles
      {0x04, 0, {63}, 0x10, 1},        // L 4 and up goes to 0
      {0x15, 0, {0x40}, 0x10, 1},      // 0x40 AND 63 = 0: H kept
      {0x01, 0, {0}, 0x02, 1},
      {0x27, 0, {0}, 0x20, 1},         // H 2: the toggle rests on bit 0 only
      {0x27, 0, {4}, 0x10, 1},
  };
  for (const Case& k : cases) {
    this->set_byte(this->worker + SiteWorker::variant, k.pattern);
    this->put(L::sprite_phase_counter, k.phase);
    this->randoms.assign(k.randoms.begin(), k.randoms.end());
    this->step();
    EXPECT_EQ(this->byte(this->worker + SiteWorker::variant), k.after) << std::hex << int(k.pattern);
    EXPECT_EQ(this->calls_of(L::random_second_stream).size(), k.random_calls) << std::hex << int(k.pattern);
  }
}

// State 9 holds for the movement step only. The queued direction is the opposite one, (1 + 4) AND
// 7 = 5; the 0xF9 shows that bits above the low three don't count.
TYPED_TEST(SiteWork, UpdateRunsAsStateNineFacingAway) {
  this->set_byte(this->worker + ObjectRecord::direction, 0xF9);  // direction 1
  this->step();
  EXPECT_EQ(this->state_in_update, 9);
  EXPECT_EQ(this->byte(this->worker + ObjectRecord::state), 59);
  EXPECT_EQ(this->byte(this->queued + QueuedRecord::direction), 5);
}

// Both 0 and 0xFFFFFFFF mean that the worker has no queued record. A write through either would
// land in the first bytes of memory, since 0xFFFFFFFF plus a field offset wraps round in 32 bits,
// and the 0xA5 fill would show it. The Windows release uses default_queued_record in its place.
TYPED_TEST(SiteWork, MissingQueuedRecordIsNeverWrittenThrough) {
  using L = TypeParam;
  for (const u32 missing : {0u, 0xFFFFFFFFu}) {
    for (u32 a = 0; a < 0x40; ++a) this->set_byte(a, 0xA5);
    this->set_dword(this->worker + ObjectRecord::queued_record, missing);
    this->set_byte(this->worker + ObjectRecord::direction, 2);
    this->work_at_area(1000, 1000, 96, 32, 0);
    this->set_word(SiteWork<L>::area + MapAreaRecord::work_counter, 99);
    this->set_word(SiteWork<L>::area + MapAreaRecord::work_target, 100);
    this->set_byte(this->worker + SiteWorker::work_phase, 1);
    // Rate 1 takes the area from 99 to its target of 100, so the departure runs against the
    // default record too.
    if constexpr (!L::is_dos) this->set_byte(L::default_queued_record + QueuedRecord::work_rate, 0x10);
    this->step();
    for (u32 a = 0; a < 0x40; ++a) EXPECT_EQ(this->byte(a), 0xA5) << std::hex << missing << " at " << a;
    if constexpr (!L::is_dos) {
      EXPECT_EQ(this->byte(L::default_queued_record + QueuedRecord::direction), 6);
      EXPECT_EQ(this->byte(L::default_queued_record + QueuedRecord::flags) & 3, 1) << "the worker leaves";
      EXPECT_EQ(this->byte(this->worker + SiteWorker::work_phase), 254);
    } else {
      EXPECT_EQ(this->word(SiteWork<L>::area + MapAreaRecord::work_counter), 99) << "our own record has no work rate";
    }
  }
}

// The phase runs up from 1 to 6, turns to 0x47 and runs down with bit 6 set; on the step from 0x41
// it starts again at 1. With no site the phase still turns, but no departure follows.
TYPED_TEST(SiteWork, WorkPhaseCycles) {
  using L = TypeParam;
  const std::pair<u8, u8> cases[] = {{1, 2},       {5, 6},       {6, 0x47},   {0x47, 0x46},
                                     {0x42, 0x41}, {0x41, 1},    {255, 255}, {0, 0}};
  for (const auto& [before, after] : cases) {
    this->set_byte(this->worker + SiteWorker::work_phase, before);
    this->set_dword(this->worker + SiteWorker::site, 0);
    this->step();
    EXPECT_EQ(this->byte(this->worker + SiteWorker::work_phase), after) << std::hex << int(before);
    EXPECT_TRUE(this->calls_of(L::claim_cell_entry_for_object_path).empty());
  }
}

// The exit point lies outside the area: below it at 2000 + 64 + 16 = 2080 for side 0, left at 1000
// - 48 for 1, above at 2000 - 48 for 2, and right at 1000 + 96 + 48 for 3. The other coordinate is
// the worker's own plus 8. Side 7 gives the same point as side 1.
TYPED_TEST(SiteWork, MapAreaWorkerLeavesWhenTheTargetIsReached) {
  using L = TypeParam;
  struct Case {
    u8 side;
    u16 x, y;
  };
  // Area at (1000, 2000), 96 x 64; worker at (1040, 2030).
  const Case cases[] = {{0, 1048, 2080}, {1, 952, 2038}, {2, 1048, 1952}, {3, 1144, 2038}, {7, 952, 2038}};
  for (const Case& k : cases) {
    this->work_at_area(1000, 2000, 96, 64, 0);
    this->place_worker(1040, 2030);
    this->set_byte(this->worker + SiteWorker::exit_side, k.side);
    // 95 plus rate 5 equals the target, and equal is enough to leave.
    this->set_word(SiteWork<L>::area + MapAreaRecord::work_counter, 95);
    this->set_word(SiteWork<L>::area + MapAreaRecord::work_target, 100);
    this->set_rate(5);
    this->set_byte(this->worker + SiteWorker::work_phase, 3);
    this->set_byte(this->worker + SiteWorker::leave_flags, 0);
    // From 0xFE to 0xFD, the departure sets bit 0 and clears bit 1.
    this->set_byte(SiteWork<L>::queued + QueuedRecord::flags, 0xFE);
    this->put(L::origin_object_record, 0u);
    this->step();
    EXPECT_EQ(this->word(SiteWork<L>::area + MapAreaRecord::work_counter), 100);
    const auto claims = this->calls_of(L::claim_cell_entry_for_object_path);
    ASSERT_EQ(claims.size(), 1u);
    EXPECT_EQ(claims[0].eax & 0xFFFF, k.x) << int(k.side);
    EXPECT_EQ(claims[0].ebx & 0xFFFF, k.y) << int(k.side);
    EXPECT_EQ(this->origin_at_claim, SiteWork<L>::area) << "the site is stored before the node is claimed";
    EXPECT_EQ(this->get(L::origin_object_record), SiteWork<L>::area);
    EXPECT_EQ(this->calls_of(L::start_object_path).size(), 1u);
    EXPECT_EQ(this->byte(this->worker + SiteWorker::leave_flags), 2);
    EXPECT_EQ(this->byte(SiteWork<L>::queued + QueuedRecord::flags), 0xFD);
    EXPECT_EQ(this->byte(this->worker + SiteWorker::work_phase), 254);
  }
  // One short of the target: the work goes on.
  this->work_at_area(1000, 2000, 96, 64, 0);
  // Target, rate and exit side are still those of the loop; 94 + 5 = 99 falls short, so the phase
  // only turns from 3 to 4.
  this->set_word(SiteWork<L>::area + MapAreaRecord::work_counter, 94);
  this->set_byte(this->worker + SiteWorker::work_phase, 3);
  this->step();
  EXPECT_EQ(this->word(SiteWork<L>::area + MapAreaRecord::work_counter), 99);
  EXPECT_TRUE(this->calls_of(L::claim_cell_entry_for_object_path).empty());
  EXPECT_EQ(this->byte(this->worker + SiteWorker::work_phase), 4);
}

// Two ticks at rate 10 take the counter from 980 to the full condition of 1000, which is a
// structure's target. The mark countdown goes from 2 to 1, and on running out in the second tick
// it takes the reload value and two impact marks are asked for. The exit y is the structure's 600
// plus 3 tiles of 16 plus 16, or 664.
TYPED_TEST(SiteWork, StructureWorkMarksImpactsAndLeavesBelowTheStructure) {
  using L = TypeParam;
  const u32 s = this->work_at_structure(500, 600, 3);
  this->place_worker(520, 640);
  this->set_word(s + StructureRecord::full_condition, 1000);
  this->set_word(s + StructureRecord::work_counter, 980);
  this->set_rate(10);
  this->set_byte(this->worker + SiteWorker::mark_countdown, 2);
  this->set_byte(this->worker + SiteWorker::mark_reload, 9);
  this->set_byte(this->worker + SiteWorker::work_phase, 1);
  this->put(L::origin_object_record, 0u);
  this->step();
  EXPECT_EQ(this->word(s + StructureRecord::work_counter), 990);
  EXPECT_EQ(this->byte(this->worker + SiteWorker::mark_countdown), 1);
  EXPECT_TRUE(this->calls_of(L::mark_waiting_impact_mark).empty());
  this->step();
  EXPECT_EQ(this->byte(this->worker + SiteWorker::mark_countdown), 9);
  const auto marks = this->calls_of(L::mark_waiting_impact_mark);
  ASSERT_EQ(marks.size(), 2u);
  for (const auto& m : marks) {
    EXPECT_EQ(m.ebp, s);
    EXPECT_EQ(m.edi, 0x2C30000u);
  }
  const auto claims = this->calls_of(L::claim_cell_entry_for_object_path);
  ASSERT_EQ(claims.size(), 1u);
  EXPECT_EQ(claims[0].eax & 0xFFFF, 528u) << "the worker's x + 8";
  EXPECT_EQ(claims[0].ebx & 0xFFFF, 600u + 48 + 16);
  EXPECT_EQ(claims[0].ebp, this->worker);
  EXPECT_EQ(this->origin_at_claim, s) << "the site is stored before the node is claimed";
  EXPECT_EQ(this->get(L::origin_object_record), s);
  EXPECT_EQ(this->byte(this->worker + SiteWorker::leave_flags) & 2, 0) << "not set for a structure";
  EXPECT_EQ(this->byte(this->worker + SiteWorker::work_phase), 254);
}

// The sum is cut to 16 bits before the comparison: 65530 + 10 = 65540, less 65536, is 4. At full
// width it would pass 1000 and send the worker away.
TYPED_TEST(SiteWork, StructureCounterWrapsInSixteenBits) {
  const u32 s = this->work_at_structure(500, 600, 3);
  this->set_word(s + StructureRecord::full_condition, 1000);
  this->set_word(s + StructureRecord::work_counter, 65530);
  this->set_rate(10);
  this->set_byte(this->worker + SiteWorker::mark_countdown, 50);
  this->set_byte(this->worker + SiteWorker::work_phase, 1);
  this->step();
  EXPECT_EQ(this->word(s + StructureRecord::work_counter), 4);
  EXPECT_EQ(this->byte(this->worker + SiteWorker::work_phase), 2) << "4 < 1000: still working";
}

// A work counter of 0x40 set from outside counts down to 255, and the tick
// ends there: the building gains nothing, its mark countdown stays, and a
// building one step short of its target keeps its worker.
TYPED_TEST(SiteWork, ACounterOf0x40EndsTheTickBeforeTheWork) {
  using L = TypeParam;
  // 995 plus rate 5 would be the full 1000, so the second pass shows that the departure is skipped
  // as well as the gain.
  for (const u16 progress : {u16{10}, u16{995}}) {
    SCOPED_TRACE(progress);
    const u32 s = this->work_at_structure(500, 600, 3);
    this->set_word(s + StructureRecord::full_condition, 1000);
    this->set_word(s + StructureRecord::work_counter, progress);
    this->set_rate(5);
    // One tick of work would use up this countdown, so finding it still at 1 proves that the work
    // was skipped.
    this->set_byte(this->worker + SiteWorker::mark_countdown, 1);
    this->set_byte(this->worker + SiteWorker::work_phase, 0x40);
    this->step();
    EXPECT_EQ(this->byte(this->worker + SiteWorker::work_phase), 255);
    EXPECT_EQ(this->word(s + StructureRecord::work_counter), progress);
    EXPECT_EQ(this->byte(this->worker + SiteWorker::mark_countdown), 1);
    EXPECT_TRUE(this->calls_of(L::mark_waiting_impact_mark).empty());
    EXPECT_TRUE(this->calls_of(L::claim_cell_entry_for_object_path).empty());
    EXPECT_EQ(this->calls_of(L::step_object_update_mode).size(), 1u) << "the movement step still runs";
  }
}

// The claim comes before the path, so a failed claim must not start one. Either failure puts the
// worker in the ended state at once, without the walk of phase 254.
TYPED_TEST(SiteWork, FailedDepartureEndsTheWork) {
  using L = TypeParam;
  for (const bool claim_fails : {true, false}) {
    this->work_at_area(1000, 2000, 96, 64, 0);
    this->set_word(SiteWork<L>::area + MapAreaRecord::work_counter, 100);
    this->set_word(SiteWork<L>::area + MapAreaRecord::work_target, 100);
    this->set_byte(this->worker + SiteWorker::work_phase, 3);
    // The first pass clears these flags and the busy byte, so the second needs them set again to
    // prove anything.
    this->set_byte(this->worker + SiteWorker::end_flags, 0xFF);
    this->set_byte(this->group_record + GroupRecord::busy, 1);
    this->claim_fails = claim_fails;
    this->path_fails = !claim_fails;
    this->step();
    this->expect_work_ended();
    EXPECT_EQ(this->calls_of(L::start_object_path).size(), claim_fails ? 0u : 1u);
  }
}

// While a waypoint lies ahead the phase stays at 254; the tick on which the path ends completes
// the site. A structure gets one animation slot, the first free one, here slot 1 because slot 0 is
// taken. The slot receives the structure's corner, its descriptor and the descriptor's frame
// count.
TYPED_TEST(SiteWork, WalkingOutUntilThePathEnds) {
  const u32 s = this->work_at_structure(500, 600, 3);
  this->set_dword(s + StructureRecord::site_descriptor, this->descriptor(0));
  this->set_byte(this->descriptor(0) + SiteAnimationDescriptor::frames, 17);
  this->set_word(this->descriptor(0) + SiteAnimationDescriptor::word20, 0x5555);
  this->set_byte(this->worker + SiteWorker::work_phase, 254);
  this->set_byte(this->worker + SiteWorker::animation, 3);
  this->path_ahead = 1;
  this->step();
  EXPECT_EQ(this->byte(this->worker + SiteWorker::work_phase), 254);
  EXPECT_EQ(this->dword(this->slot(0)), 0u);
  this->path_ahead = 0;
  this->set_dword(this->slot(0), 1);
  this->set_word(this->slot(1) + SiteAnimationSlot::start_delay, 0x7777);
  this->set_byte(this->worker + SiteWorker::variant, 0x13);
  this->step();
  const u32 slot = this->slot(1);
  EXPECT_EQ(this->dword(slot + SiteAnimationSlot::descriptor), this->descriptor(0));
  EXPECT_EQ(this->dword(slot + SiteAnimationSlot::site), s);
  EXPECT_EQ(this->word(slot + SiteAnimationSlot::x), 500);
  EXPECT_EQ(this->word(slot + SiteAnimationSlot::y), 600);
  EXPECT_EQ(this->byte(slot + SiteAnimationSlot::frames), 17);
  EXPECT_EQ(this->dword(slot + SiteAnimationSlot::worker), this->worker);
  EXPECT_EQ(this->word(slot + SiteAnimationSlot::start_delay), 0x7777) << "not written for a structure";
  EXPECT_EQ(this->word(this->descriptor(0) + SiteAnimationDescriptor::word20), 0);
  EXPECT_EQ(this->byte(this->worker + SiteWorker::animation), 255);
  EXPECT_EQ(this->dword(this->worker + SiteWorker::site), s) << "the site pointer stays";
  this->expect_work_ended();
  // Variant pattern cleared by the completion (after the step's own turn).
  EXPECT_EQ(this->byte(this->worker + SiteWorker::variant), 0);
}

// A full table leaves no room for the site's animation, but the end of the work must not depend on
// a slot, or the worker would stay in phase 254 and its group busy.
TYPED_TEST(SiteWork, StructureCompletionWithoutAFreeSlotStillEnds) {
  this->work_at_structure(500, 600, 3);
  for (u32 i = 0; i < SITE_SLOT_COUNT; ++i) this->set_dword(this->slot(i), 1);
  this->set_byte(this->worker + SiteWorker::work_phase, 254);
  this->path_ahead = 0;
  this->step();
  this->expect_work_ended();
}

// One placed segment in a form that can be compared. The descriptor is an index, its address less
// the base divided by 0x40: 0 to 3 come from the row table, 4 to 7 from the column table.
struct Segment {
  u16 x, y;
  u32 descriptor;
  u16 delay;
  bool operator==(const Segment&) const = default;
};

// An area gets one segment for each 16 units of its length, less the two ends: 96 / 16 - 2 = 4,
// the first at 1000 + 16. Orientation 0 runs along x with the row tables and 1 along y with the
// column tables. Descriptors and delays rotate through four indexes, and the random value sets
// where that begins.
TYPED_TEST(SiteWork, AreaCompletionPlacesSegments) {
  using L = TypeParam;
  using S = Segment;
  for (u32 n = 0; n < 4; ++n) {
    this->set_dword(L::row_segment_descriptors + 4 * n, this->descriptor(n));
    this->set_dword(L::column_segment_descriptors + 4 * n, this->descriptor(4 + n));
    this->set_word(L::row_segment_delays + 2 * n, 10 + n);
    this->set_word(L::column_segment_delays + 2 * n, 20 + n);
  }
  for (u32 n = 0; n < 8; ++n) {
    this->set_word(this->descriptor(n) + SiteAnimationDescriptor::flags, 0x0101);
    this->set_byte(this->descriptor(n) + SiteAnimationDescriptor::frames, 30 + n);
  }
  struct Case {
    u16 orientation;
    std::vector<S> segments;
    u16 cells_x, cells_y;
  };
  const Case cases[] = {
      // Random 6: indexes 3, 0, 1, 2.
      {0,
       {{1016, 2000, 3, 13}, {1032, 2000, 0, 10}, {1048, 2000, 1, 11}, {1064, 2000, 2, 12}},
       1016,
       2000},
      {1,
       {{1000, 2016, 7, 23}, {1000, 2032, 4, 20}, {1000, 2048, 5, 21}, {1000, 2064, 6, 22}},
       1000,
       2000},
  };
  for (const Case& k : cases) {
    // Segments go to the first free slots and the reading loop below stops at the first zero
    // descriptor, so the table must be empty for each case.
    for (u32 i = 0; i < SITE_SLOT_COUNT; ++i) this->set_dword(this->slot(i), 0);
    this->work_at_area(1000, 2000, 96, 96, k.orientation);
    this->set_byte(this->worker + SiteWorker::work_phase, 254);
    this->path_ahead = 0;
    this->step();
    std::vector<S> placed;
    for (u32 i = 0; i < SITE_SLOT_COUNT && this->dword(this->slot(i)) != 0; ++i) {
      const u32 slot = this->slot(i);
      const u32 d = this->dword(slot + SiteAnimationSlot::descriptor);
      placed.push_back({this->word(slot + SiteAnimationSlot::x), this->word(slot + SiteAnimationSlot::y),
                        (d - SiteWork<L>::descriptors) / 0x40, this->word(slot + SiteAnimationSlot::start_delay)});
      EXPECT_EQ(this->dword(slot + SiteAnimationSlot::site), SiteWork<L>::area);
      EXPECT_EQ(this->dword(slot + SiteAnimationSlot::worker), this->worker);
      EXPECT_EQ(this->byte(slot + SiteAnimationSlot::frames), this->byte(d + SiteAnimationDescriptor::frames));
      EXPECT_EQ(this->word(d + SiteAnimationDescriptor::flags), 0x0181) << "bit 7 set";
    }
    EXPECT_EQ(placed, k.segments) << k.orientation;
    EXPECT_EQ(this->byte(SiteWork<L>::area + MapAreaRecord::segments), 4);
    const auto cells = this->calls_of(L::set_map_area_cells);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].esi, SiteWork<L>::area);
    // A row passes the point of its first segment, but a column passes the area's own corner, so
    // its y is 2000 and not 2016.
    EXPECT_EQ(cells[0].eax & 0xFFFF, k.cells_x);
    EXPECT_EQ(cells[0].ebx & 0xFFFF, k.cells_y);
    EXPECT_EQ(cells[0].ecx, 4u);
    EXPECT_EQ(this->get(L::working_point_x), 2) << "the rotating index of the last segment";
    this->expect_work_ended();
  }
}

// The count is width / 16 - 2 in 16 bits: 32 gives 0, 16 gives 0xFFFF and 96 gives 4. A count of 0
// doesn't mean none: placing goes on until no slot is free, so the first two cases take all 64. In
// the third only 64 - 62 = 2 segments find room, and the segments byte records the number placed,
// not the number wanted.
TYPED_TEST(SiteWork, ShortAreasFillTheSlotTable) {
  using L = TypeParam;
  for (u32 n = 0; n < 4; ++n) this->set_dword(L::row_segment_descriptors + 4 * n, this->descriptor(n));
  struct Case {
    u16 width;
    u32 count;
    u32 taken;
  };
  const Case cases[] = {{32, 0, 0}, {16, 0xFFFF, 0}, {96, 4, 62}};
  for (const Case& k : cases) {
    for (u32 i = 0; i < SITE_SLOT_COUNT; ++i) this->set_dword(this->slot(i), i < k.taken ? 1 : 0);
    this->work_at_area(0, 0, k.width, 16, 0);
    this->set_byte(this->worker + SiteWorker::work_phase, 254);
    this->path_ahead = 0;
    this->step();
    EXPECT_EQ(this->calls_of(L::set_map_area_cells)[0].ecx, k.count);
    const u32 placed = k.taken == 0 ? SITE_SLOT_COUNT : SITE_SLOT_COUNT - k.taken;
    EXPECT_EQ(this->byte(SiteWork<L>::area + MapAreaRecord::segments), placed) << k.width;
    EXPECT_NE(this->dword(this->slot(SITE_SLOT_COUNT - 1)), 0u);
    this->expect_work_ended();
  }
}

// Ties the fixture to the Windows release. As it isn't a template, its tests can name inherited
// members without this->.
class SiteWorkWindows : public SiteWork<Win> {};

// This entry begins at the variant turn with the random value already in EAX, so nothing is drawn,
// but the movement step still runs. The comparison with 4 uses all 32 bits: 0x10000 switches the
// high digit and gives 0x12, although its low 16 bits are 0. With 3 the high digit stays and only
// the low one moves, from 1 to 2.
TEST_F(SiteWorkWindows, VariantEntryComparesAllOfEax) {
  for (const auto& [eax, after] : std::vector<std::pair<u32, u8>>{{0x10000, 0x12}, {3, 0x02}, {4, 0x12}}) {
    set_byte(worker + SiteWorker::variant, 0x01);
    put(Win::sprite_phase_counter, 0);
    // step() would poison EAX, the input under test, so the calls are forgotten and EBP is set by
    // hand.
    t.forget_calls();
    t.c.ebp = worker;
    t.c.eax = eax;
    run(Win::object_state_59_variant_entry);
    EXPECT_EQ(byte(worker + SiteWorker::variant), after) << std::hex << eax;
    EXPECT_TRUE(calls_of(Win::draw_site_animation).empty());
    EXPECT_EQ(state_in_update, 9);
  }
}

}  // namespace
}  // namespace kolv
