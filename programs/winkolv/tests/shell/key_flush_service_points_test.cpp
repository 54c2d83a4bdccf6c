// The service points of the key flush: one before each further read.
#include <gtest/gtest.h>

#include "function_tables.h"
#include "guest_harness.h"
#include "layout/layout.h"

namespace kolv {
namespace {

using recomp::testing::GuestHarness;
namespace kept = recomp::testing::kept_registers;

TEST(KeyFlushServicePoints, EachFurtherReadPassesThePoint) {
  // The read answers non-zero `keys` times, then 0.
  for (u32 keys : {0u, 1u, 2u, 5u, 40u}) {
    GuestHarness t;
    for (const recomp::FunctionEntry& e : windows_function_table()) t.install(static_cast<u32>(e.address), e.function);
    u32 reads = 0;
    t.stub(Win::read_key_and_char.address,
           {.body = [&reads, keys](CpuState& c) { c.eax = reads++ < keys ? 0x1E61u : 0; }, .kept = kept::none});
    t.count_service_points();
    ASSERT_TRUE(t.run(Win::flush_keys.address));
    EXPECT_EQ(reads, keys + 1);
    EXPECT_EQ(t.service_points(), keys) << keys << " keys";
  }
}

}  // namespace
}  // namespace kolv
