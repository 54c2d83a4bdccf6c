// The DOS session body as one loop: the frame-loop top, the frame's wrapped
// steps and the frame-loop tail turning a thousand frames on one host stack
// depth, with every routine that the frame calls stubbed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "guest_harness.h"
#include "panic_message.h"
#include "session_dos/body.h"

namespace kolv::testing {
namespace {

using recomp::testing::GuestHarness;
namespace kept_registers = recomp::testing::kept_registers;

// Where the render-driver table's entries point in this test.
constexpr u32 driver_stubs = 0x0DE00000u;
constexpr u32 driver_slots = 64;
constexpr u32 frames_wanted = 1000;

// What the frame-loop top's first call saw, frame by frame.
struct FrameRun {
  u32 frames = 0;
  std::set<std::uintptr_t> host_depths;
  std::set<u32> activation_chains;
  std::set<u32> guest_stack;
};
FrameRun run;

u32 chain_length(const CpuState& c) {
  u32 n = 0;
  for (const recomp::BodyActivation* a = c.body_activations; a; a = a->outer) ++n;
  return n;
}

// The address that the runtime's "no recompiled code at 0x…" names, or 0.
u32 missing_routine(const std::string& message) {
  const std::string head = "no recompiled code at 0x";
  if (message.rfind(head, 0) != 0) return 0;
  return static_cast<u32>(std::strtoul(message.c_str() + head.size(), nullptr, 16));
}

// Runs the body from the frame-loop top until the thousandth frame, on a
// fresh guest state with `stubbed` standing in for the frame's callees (each
// keeps every register and clears CF: nothing failed, no key waits).
std::string run_frames(const std::set<u32>& stubbed) {
  GuestHarness t;
  run = FrameRun{};
  for (u32 n = 0; n < driver_slots; ++n) recomp::wr32(t.c, Dos::render_driver_table + 4 * n, driver_stubs + 0x10 * n);
  put(t.c, Dos::startup_stack_pointer, t.c.esp);
  t.stub(Dos::track_peak_difference.address, {.body = [](CpuState& c) {
                                                volatile int here = 0;
                                                run.host_depths.insert(reinterpret_cast<std::uintptr_t>(&here));
                                                run.activation_chains.insert(chain_length(c));
                                                run.guest_stack.insert(c.esp + 4);
                                                if (++run.frames == frames_wanted) recomp::panic("a thousand frames");
                                              }});
  for (u32 address : stubbed)
    if (address != Dos::track_peak_difference.address)
      t.stub(address, {.body = [](CpuState& c) { c.cf = 0; }, .kept = kept_registers::all});
  const std::string message = recomp::testing::panic_message(
      [&] { recomp::run_body(t.c, merged_session_body, Dos::frame_loop_top.address); });
  EXPECT_EQ(t.c.body_activations, nullptr);
  return message;
}

TEST(DosBodyFrames, AThousandFramesRunAtOneHostDepthInOneActivation) {
  std::set<u32> stubbed;
  for (u32 n = 0; n < driver_slots; ++n) stubbed.insert(driver_stubs + 0x10 * n);
  std::string message;
  // Each run finds the next routine that the frame calls and has no stub.
  for (int round = 0; round < 400; ++round) {
    message = run_frames(stubbed);
    const u32 missing = missing_routine(message);
    if (missing == 0) break;
    ASSERT_TRUE(stubbed.insert(missing).second) << message;
  }
  ASSERT_EQ(message, "a thousand frames");
  EXPECT_EQ(run.frames, frames_wanted);
  EXPECT_EQ(run.host_depths.size(), 1u) << "the frames ran at different host stack depths";
  EXPECT_EQ(run.activation_chains, std::set<u32>{1}) << "the frames ran in nested activations";
  EXPECT_EQ(run.guest_stack.size(), 1u) << "the guest stack moved from frame to frame";
}

}  // namespace
}  // namespace kolv::testing
