// The service points of the line steppers and of the probe passes.
#include <vector>

#include "core_services_fixture.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

template <class L>
class LineStepperServicePoints : public ReleaseHarness<L> {};
TYPED_TEST_SUITE(LineStepperServicePoints, Releases);

TYPED_TEST(LineStepperServicePoints, OnePointBetweenSteps) {
  using L = TypeParam;
  auto& c = this->t.c;
  // A count of n makes n steps; 0 makes 256.
  for (recomp::Routine r : {L::line_step_y_major, L::line_step_x_major}) {
    for (u8 count : {1, 2, 3, 16, 255, 0}) {
      const std::size_t steps = count ? count : 256;
      put(c, L::line_x, 100);
      put(c, L::line_y, 100);
      put(c, L::line_step_count, count);
      c.eax = 1, c.esi = 1, c.ecx = 16, c.edx = 4, c.ebp = 8;
      this->t.count_service_points();
      this->run(r);
      this->t.stop_counting_service_points();
      EXPECT_GE(this->t.service_points(), steps - 1) << std::hex << r.address << std::dec << " count " << int{count};
      EXPECT_LE(this->t.service_points(), steps) << std::hex << r.address << std::dec << " count " << int{count};
      this->t.forget_service_points();
    }
  }
}

template <class L>
class ProbePassServicePoints : public ReleaseHarness<L> {};
TYPED_TEST_SUITE(ProbePassServicePoints, ::testing::Types<Dos>);

TYPED_TEST(ProbePassServicePoints, OnePointPerRecordHandled) {
  using L = TypeParam;
  auto& c = this->t.c;
  struct Case {
    std::vector<u32> found;  // records each of the three passes handles
  };
  for (const Case& k : {Case{{0, 0, 0}}, Case{{1, 0, 0}}, Case{{2, 0, 1}}, Case{{0, 5, 0}}, Case{{3, 4, 2}}}) {
    // The first pass starts from the entry's record (EAX, 0 for none), the
    // others from a probe; each record handled is followed by a probe, and
    // a probe of 0 ends the pass.
    std::vector<u32> results;
    for (u32 pass = 0; pass < 3; ++pass) {
      for (u32 i = (pass == 0 ? 1 : 0); i < k.found[pass]; ++i) results.push_back(0x5000 + i + 1);
      if (pass > 0 || k.found[0] > 0) results.push_back(0);
    }
    this->t.stub(L::probe_records_near_point.address, keeping(kept::ebp, [&results](CpuState& c) {
                   c.eax = results.front();
                   results.erase(results.begin());
                 }));
    for (const auto r : {L::probe_pass_handler_1, L::probe_pass_handler_2, L::probe_pass_handler_3})
      this->t.stub(r.address, keeping(kept::ebp));
    // The frame of the routine this body ends.
    c.esp = recomp::testing::initial_stack_pointer;
    recomp::push32(c, recomp::testing::sentinel_return_address);
    for (const u32 v : {0xB0u, 0xC0u, 0xD0u, 0x51u, 0xD1u, 0xBBu}) recomp::push32(c, v);
    c.ebp = c.esp;
    c.esp -= 16;
    c.eax = k.found[0] ? 0x5000 : 0;
    this->t.count_service_points();
    recomp::enter_guest_function(c, L::process_probe_passes.address);
    this->t.stop_counting_service_points();
    EXPECT_TRUE(results.empty());
    std::size_t low = 0, high = 0;
    for (u32 h : k.found) low += h ? h - 1 : 0, high += h;
    EXPECT_GE(this->t.service_points(), low) << k.found[0] << "," << k.found[1] << "," << k.found[2];
    EXPECT_LE(this->t.service_points(), high) << k.found[0] << "," << k.found[1] << "," << k.found[2];
    this->t.forget_service_points();
  }
}

}  // namespace
}  // namespace kolv
