// The service points of the speed probes: the older processors' timing is
// a LOOP to itself, each turn a service point, all of them with the
// interrupts held back; the other timings run straight through.
#include <cstddef>
#include <string>

#include "platform_layer_fixture.h"

namespace kolv::testing {
namespace {

class SpeedProbeServicePoints : public DosPlatformLayerTest {
 protected:
  std::size_t enabled_visits = 0;

  SpeedProbeServicePoints() {
    for (u32 k = 0; k < 3; ++k) wr32(t.c, Dos::cpu_cycle_counts + 4 * k, 100 * (k + 1));
  }
  std::size_t count_far(recomp::Routine r) {
    enabled_visits = 0;
    t.count_service_points([this](CpuState& c) { enabled_visits += c.interrupts_disabled == 0 ? 1 : 0; });
    recomp::push32(t.c, 0x2B);
    EXPECT_TRUE(t.run(r.address));
    const std::size_t n = t.service_points();
    t.stop_counting_service_points();
    EXPECT_EQ(t.c.esp, initial_stack_pointer);
    return n;
  }
};

TEST_F(SpeedProbeServicePoints, OnlyTheLoopTimingPassesThemWithInterruptsHeldBack) {
  struct Case {
    u8 family;
    std::size_t low, high;
  };
  const Case cases[] = {{2, 999, 1000}, {3, 999, 1000}, {4, 0, 0}, {5, 0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE("family " + std::to_string(k.family));
    put(t.c, Dos::processor_family, k.family);
    const std::size_t n = count_far(Dos::measure_cpu_speed);
    EXPECT_GE(n, k.low);
    EXPECT_LE(n, k.high);
    EXPECT_EQ(enabled_visits, 0u) << "the timing runs between CLI and STI";
    EXPECT_EQ(t.c.interrupts_disabled, 0);
  }
  // The memory rating's copies are string moves.
  t.stub(0x1071100, {.kept = kept::none});
  wr32(t.c, Dos::render_driver_table + 4 * 32, 0x1071100);
  EXPECT_EQ(count_far(Dos::rate_video_memory_speed), 0u);
}

}  // namespace
}  // namespace kolv::testing
