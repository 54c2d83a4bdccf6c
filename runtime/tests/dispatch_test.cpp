#include <gtest/gtest.h>

#include "guest_harness.h"
#include "sys/panic.h"

namespace recomp {
namespace {

using testing::GuestHarness;

void returns_plainly(CpuState& c) { guest_return(c); }

TEST(Dispatch, PlainReturnComesBackToTheCaller) {
  GuestHarness t;
  t.install(0x401000, &returns_plainly);
  EXPECT_TRUE(t.run(0x401000));
  EXPECT_EQ(t.c.esp, testing::initial_stack_pointer);
}

}  // namespace
}  // namespace recomp
