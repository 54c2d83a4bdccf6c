// The DOS session body as one loop: the frame-loop top, the frame's wrapped
// steps and the frame-loop tail turning a thousand frames on one host stack
// depth, with every routine that the frame calls stubbed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <set>
#include <string>

#include "function_tables.h"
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
  // The frame calls a routine of its own in each of its steps.
  EXPECT_GT(stubbed.size() - driver_slots, 100u);
  EXPECT_EQ(run.frames, frames_wanted);
  EXPECT_EQ(run.host_depths.size(), 1u) << "the frames ran at different host stack depths";
  EXPECT_EQ(run.activation_chains, std::set<u32>{1}) << "the frames ran in nested activations";
  EXPECT_EQ(run.guest_stack.size(), 1u) << "the guest stack moved from frame to frame";
}

// The 222 addresses at which the game enters its session code: its routine
// entries, the blocks that its jumps reach, the entries of its data tables,
// and the data and instruction middles among the code.
constexpr u32 session_entries[] = {
    0x100267b, 0x1002700, 0x10037b8, 0x100394b, 0x1003c44, 0x1003d51, 0x1003d66, 0x1003dc4,
    0x1003dcf, 0x1003dd3, 0x1003e47, 0x1003f40, 0x1003f4d, 0x100413c, 0x1004200, 0x1004201,
    0x1004245, 0x100434c, 0x100435a, 0x1004453, 0x100474f, 0x100475b, 0x100489f, 0x1004907,
    0x100493e, 0x100496e, 0x10049df, 0x1004a4a, 0x1004aa7, 0x1004b07, 0x1004bb5, 0x1004c14,
    0x1004c78, 0x1004ce2, 0x1004d43, 0x1004d5c, 0x1004daf, 0x1004e13, 0x1004e42, 0x1004e75,
    0x1004ede, 0x1004f44, 0x1004fb0, 0x100501a, 0x100504e, 0x100504f, 0x1005077, 0x10050e2,
    0x1005151, 0x1005158, 0x10051b3, 0x100521a, 0x1005257, 0x1005279, 0x10052de, 0x100533c,
    0x100539a, 0x1005400, 0x100545d, 0x10054c6, 0x100552d, 0x1005590, 0x10055f7, 0x1005654,
    0x1005656, 0x10056b2, 0x1005716, 0x1005778, 0x10057d9, 0x1005837, 0x1005859, 0x1005894,
    0x10058f8, 0x1005900, 0x1005959, 0x10059bd, 0x1005a1f, 0x1005a3d, 0x1005a3f, 0x1005a55,
    0x1005a8c, 0x1005af2, 0x1005b54, 0x1005bb4, 0x1005c12, 0x1005c76, 0x1005cdc, 0x1005d40,
    0x1005da2, 0x1005e01, 0x1005e5f, 0x1005ec0, 0x1005f25, 0x1005f87, 0x1005fe9, 0x100604f,
    0x10060b8, 0x1006100, 0x1006116, 0x100617a, 0x10061dd, 0x100623f, 0x10062a0, 0x1006307,
    0x1006369, 0x10063cf, 0x1006437, 0x1006450, 0x10064a1, 0x100650a, 0x1006572, 0x10065d1,
    0x100662e, 0x1006698, 0x10066ff, 0x1006767, 0x10067cd, 0x1006835, 0x1006897, 0x10068fd,
    0x1006952, 0x1006962, 0x10069c3, 0x1006a22, 0x1006a8b, 0x1006af4, 0x1006b56, 0x1006bbe,
    0x1006c29, 0x1006c54, 0x1006c92, 0x1006cfe, 0x1006d63, 0x1006dcc, 0x1006e3f, 0x1006ea9,
    0x1006f19, 0x1006f82, 0x1006fe7, 0x1007058, 0x10070c8, 0x1007100, 0x1007134, 0x100719d,
    0x1007202, 0x100727a, 0x10072e2, 0x1007300, 0x1007346, 0x1007365, 0x10073ae, 0x1007415,
    0x100747b, 0x10074d8, 0x100753b, 0x1007598, 0x10075f4, 0x1007678, 0x10076db, 0x1007700,
    0x100774a, 0x10077af, 0x1007819, 0x10079b0, 0x1007bf3, 0x1007f57, 0x10080ed, 0x1008106,
    0x1008689, 0x100869b, 0x100885c, 0x1008bdb, 0x1008d7b, 0x1008e3f, 0x1009efa, 0x100a6bb,
    0x100c0ed, 0x100c1e3, 0x102eb7d, 0x10338ed, 0x1036e55, 0x1037aef, 0x1038b0c, 0x1038d07,
    0x1038d64, 0x1038dd3, 0x1038e41, 0x1038f34, 0x1038fbc, 0x1039188, 0x10419b1, 0x104450c,
    0x1044598, 0x1044b92, 0x10460fd, 0x104637a, 0x1054675, 0x105473d, 0x10547a0, 0x1054803,
    0x1054866, 0x10548c9, 0x1055254, 0x105a118, 0x105a5d8, 0x105dce8, 0x105de76, 0x105e253,
    0x105eb1d, 0x105f11c, 0x105f148, 0x10620dd, 0x10635f3, 0x1063af4, 0x1068f98, 0x106a510,
    0x106ab60, 0x106ae1d, 0x106b839, 0x1071712, 0x1083df3, 0x108b0ba,
};

TEST(DosBodyFrames, EveryEntryOfTheSessionCodeHasItsTableEntry) {
  EXPECT_EQ(std::size(session_entries), 222u);
  std::set<u32> registered;
  for (const recomp::FunctionEntry& e : dos_function_table()) registered.insert(static_cast<u32>(e.address));
  for (u32 address : session_entries) EXPECT_EQ(registered.count(address), 1u) << std::hex << address;
}

}  // namespace
}  // namespace kolv::testing
