// The site work step of a worker at a map area, for the cases its progress,
// counters and exit side leave open.
#include <gtest/gtest.h>

#include "../object_types/object_types_fixture.h"
#include "object_geometry/structure_record.h"
#include "object_types/site_completion.h"
#include "object_types/worker_record.h"

namespace kolv::testing {
namespace {

namespace kept = recomp::testing::kept_registers;

template <class L>
struct SiteWorkCases : ObjectTypesHarness<L> {
  void TestBody() override {}
  static constexpr u32 queued = 0x2C00000;
  static constexpr u32 area = 0x2C10000;
  static constexpr u32 worker = ReleaseHarness<L>::record(5);

  // A worker at (1040, 2030) in its counting phase 3 at the area at (1000,
  // 2000), 96 x 64, with the given progress, target and work rate.
  SiteWorkCases(u16 progress, u16 target, u8 rate) {
    clear_own_queued_record();
    this->stub(L::draw_site_animation, {.body = [](CpuState& c) { c.cf = false; }, .kept = kept::none});
    this->stub(L::random_second_stream, {.body = [](CpuState& c) { c.eax = 0; }, .kept = kept::all & ~kept::eax});
    this->stub(L::step_object_update_mode, {.body = [](CpuState& c) { c.ebp = worker; }, .kept = kept::none});
    this->stub(L::claim_cell_entry_for_object_path, {.body = [](CpuState& c) { c.cf = false; }});
    this->stub(L::start_object_path, {.body = [](CpuState& c) { c.cf = false; }});
    this->stub(L::set_group_standard_sprite, {.body = {}, .kept = kept::none});
    this->put(L::current_group_record, this->group(3));
    this->set_dword(worker + ObjectRecord::queued_record, queued);
    this->set_byte(queued + QueuedRecord::work_rate, rate << 4 | 0x0F);
    this->set_byte(worker + ObjectRecord::state, 59);
    this->set_word(worker + ObjectRecord::x, 1040);
    this->set_word(worker + ObjectRecord::y, 2030);
    this->set_byte(worker + SiteWorker::animation, 255);
    this->set_byte(worker + SiteWorker::work_phase, 3);
    this->set_dword(worker + SiteWorker::site, area);
    this->set_byte(worker + SiteWorker::site_flags, site_is_area);
    this->set_word(area + MapAreaRecord::x, 1000);
    this->set_word(area + MapAreaRecord::y, 2000);
    this->set_word(area + MapAreaRecord::width, 96);
    this->set_word(area + MapAreaRecord::height, 64);
    this->set_word(area + MapAreaRecord::work_counter, progress);
    this->set_word(area + MapAreaRecord::work_target, target);
  }
  void step() {
    this->t.c.ebp = worker;
    this->run(L::object_state_59_step);
  }
  bool left() { return !this->calls_of(L::claim_cell_entry_for_object_path).empty(); }
};

template <class L>
class SiteWorkSteps : public ReleaseHarness<L> {};
TYPED_TEST_SUITE(SiteWorkSteps, Releases);

// A rate of 0 never moves the progress: the worker leaves only when the
// progress already stands at its target.
TYPED_TEST(SiteWorkSteps, AWorkRateOfZero) {
  using L = TypeParam;
  struct Case {
    u16 progress, target;
    u8 rate;
    u16 after;
    bool leaves;
  };
  for (const Case& k : {Case{50, 100, 0, 50, false}, Case{100, 100, 0, 100, true}, Case{101, 100, 0, 101, true},
                        Case{99, 100, 1, 100, true}}) {
    SCOPED_TRACE(::testing::Message() << k.progress << " " << int(k.rate));
    SiteWorkCases<L> h(k.progress, k.target, k.rate);
    h.step();
    EXPECT_EQ(h.word(SiteWorkCases<L>::area + MapAreaRecord::work_counter), k.after);
    EXPECT_EQ(h.left(), k.leaves);
    EXPECT_EQ(h.byte(SiteWorkCases<L>::worker + SiteWorker::work_phase), k.leaves ? 254 : 4);
  }
}

// Exit sides other than 0, 2 and 3 all leave to the area's left.
TYPED_TEST(SiteWorkSteps, EveryOtherExitSideLeavesToTheLeft) {
  using L = TypeParam;
  for (const u8 side : {1, 4, 255}) {
    SCOPED_TRACE(int(side));
    SiteWorkCases<L> h(100, 100, 0);
    h.set_byte(SiteWorkCases<L>::worker + SiteWorker::exit_side, side);
    h.step();
    const auto claims = h.calls_of(L::claim_cell_entry_for_object_path);
    ASSERT_EQ(claims.size(), 1u);
    EXPECT_EQ(claims[0].eax & 0xFFFF, 1000u - 48);
    EXPECT_EQ(claims[0].ebx & 0xFFFF, 2030u + 8);
  }
}

// The counters set from outside: a work counter of 0x40 counts down to 255
// (not started), which ends the tick before any work, and the next tick does
// none either, even one step short of the target; a running-back overlay
// frame 0x41 steps to 0x40, and 0x40 finishes at 254.
TYPED_TEST(SiteWorkSteps, CountersAtTheirEdges) {
  using L = TypeParam;
  for (const u16 progress : {u16{10}, u16{99}}) {
    SCOPED_TRACE(progress);
    SiteWorkCases<L> h(progress, 100, 5);
    h.set_byte(SiteWorkCases<L>::worker + SiteWorker::work_phase, 0x40);
    for (int tick = 0; tick < 2; ++tick) {
      h.step();
      EXPECT_EQ(h.byte(SiteWorkCases<L>::worker + SiteWorker::work_phase), 255) << "tick " << tick;
      EXPECT_EQ(h.word(SiteWorkCases<L>::area + MapAreaRecord::work_counter), progress) << "tick " << tick;
      EXPECT_FALSE(h.left()) << "tick " << tick;
      EXPECT_EQ(h.byte(SiteWorkCases<L>::worker + ObjectRecord::state), 59) << "tick " << tick;
    }
  }
  for (const auto& [frame, after] : {std::pair<u8, u8>{0x41, 0x40}, {0x40, 254}}) {
    SCOPED_TRACE(int(frame));
    SiteWorkCases<L> h(50, 100, 5);
    h.put(L::frame_parity_toggle, 0);
    h.set_byte(SiteWorkCases<L>::worker + SiteWorker::animation, frame);
    h.step();
    EXPECT_EQ(h.byte(SiteWorkCases<L>::worker + SiteWorker::animation), after);
  }
}

}  // namespace
}  // namespace kolv::testing
