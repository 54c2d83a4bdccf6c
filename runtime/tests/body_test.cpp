#include "cpu/body.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "base/panic.h"
#include "cpu/translated.h"
#include "guest_harness.h"
#include "panic_message.h"

namespace recomp {
namespace {

using testing::GuestHarness;
using testing::initial_stack_pointer;
using testing::panic_message;

// A small body: a session entry that saves its stack mark and falls into a
// level start, which falls into a loop top that runs one frame per turn.
// The restart label reloads ESP from the mark and starts the next level;
// the quit label returns from the session entry.
constexpr u32 session_entry = 0x500000;
constexpr u32 level_start = 0x500100;
constexpr u32 loop_top = 0x500200;
constexpr u32 restart = 0x500300;
constexpr u32 quit = 0x500400;
constexpr u32 frame_step = 0x510000;  // called once per frame
constexpr u32 deep_call = 0x520000;   // calls itself `depth` times, then acts
constexpr u32 host_called = 0x530000;
constexpr u32 stack_mark = 0x600000;
constexpr u32 shell_return = 0x40cf96;

struct World {
  u32 frames = 0;
  u32 levels = 0;
  u32 frames_per_level = 10;
  u32 levels_to_play = 100;
  u32 depth = 5;
  u32 esp_at_level_start = 0;
  std::set<std::uintptr_t> frame_step_host_depths;
  std::vector<u32> esp_when_jumping;
  std::string action = "restart";  // what the deepest call does
};
World world;

u32 piece_session_entry(CpuState& c) {
  push32(c, 0x11111111);  // the registers the entry saves
  wr32(c, stack_mark, c.esp);
  return level_start;
}

u32 piece_level_start(CpuState& c) {
  ++world.levels;
  world.esp_at_level_start = c.esp;
  return loop_top;
}

u32 piece_loop_top(CpuState& c) {
  GUEST_CALL_OR(c, frame_step, loop_top + 1, recomp::body_leave);
  ++world.frames;
  if (world.frames % world.frames_per_level == 0) {
    c.ecx = world.depth;
    GUEST_CALL_OR(c, deep_call, loop_top + 2, recomp::body_leave);
  }
  return loop_top;
}

u32 piece_restart(CpuState& c) {
  c.esp = rd32(c, stack_mark);
  if (world.levels == world.levels_to_play) return quit;
  return level_start;
}

u32 piece_quit(CpuState& c) {
  c.esp = rd32(c, stack_mark);
  c.esp += 4;  // the saved registers
  c.eax = 0;
  guest_return(c);
  return body_leave;
}

constexpr BodyLabel labels[] = {
    {session_entry, &piece_session_entry},
    {level_start, &piece_level_start},
    {loop_top, &piece_loop_top},
    {restart, &piece_restart},
    {quit, &piece_quit},
};
constexpr Body toy_body{"toy body", labels};

void frame_step_routine(CpuState& c) {
  volatile int here = 0;
  world.frame_step_host_depths.insert(reinterpret_cast<std::uintptr_t>(&here));
  guest_return(c);
}

// Nests ECX calls of itself, then jumps to the restart label from there (or
// calls the host from there, or returns).
void deep_call_routine(CpuState& c) {
  if (c.ecx > 1) {
    --c.ecx;
    GUEST_CALL(c, deep_call, deep_call + 1);
    guest_return(c);
    return;
  }
  world.esp_when_jumping.push_back(c.esp);
  if (world.action == "restart") return jump_into_body(c, toy_body, restart);
  if (world.action == "host call") {
    call_guest_function(c, host_called, {});
    return guest_return(c);
  }
  guest_return(c);
}

void host_called_routine(CpuState& c) { jump_into_body(c, toy_body, restart); }

class BodyTest : public ::testing::Test {
 protected:
  BodyTest() {
    world = World{};
    t.install(session_entry, &body_call_entry<toy_body, session_entry>);
    t.install(restart, &body_jump_entry<toy_body, restart>);
    t.install(frame_step, &frame_step_routine);
    t.install(deep_call, &deep_call_routine);
    t.install(host_called, &host_called_routine);
  }
  // The shell's call of the session entry.
  bool run_session() { return call_guest(t.c, session_entry, shell_return); }
  GuestHarness t;
};

TEST_F(BodyTest, FramesAndLevelExitsKeepTheHostStackWhereItWas) {
  // 100 levels of 10 frames, each level left by a jump five calls deep.
  t.c.eax = 0x1234;
  EXPECT_TRUE(run_session());
  EXPECT_EQ(t.c.return_check, shell_return);
  EXPECT_EQ(t.c.eax, 0u);
  EXPECT_EQ(t.c.esp, initial_stack_pointer);
  EXPECT_EQ(t.c.call_depth, 0u);
  EXPECT_EQ(world.frames, 1000u);
  EXPECT_EQ(world.levels, 100u);
  EXPECT_EQ(world.frame_step_host_depths.size(), 1u) << "the frame step ran at different host depths";
  EXPECT_EQ(t.c.body_activations, nullptr);
}

TEST_F(BodyTest, AJumpFromDeepLeavesTheGuestStackToTheLabel) {
  world.levels_to_play = 2;
  ASSERT_TRUE(run_session());
  // Five calls deep: the frame's call of the first and four nested calls.
  const u32 mark = initial_stack_pointer - 8;
  ASSERT_EQ(world.esp_when_jumping.size(), 2u);
  EXPECT_EQ(world.esp_when_jumping[0], mark - 5 * 4);
  // The restart label reloaded the mark before the second level started.
  EXPECT_EQ(world.esp_at_level_start, mark);
}

TEST_F(BodyTest, ReturnsOnTheCallsComeBackNormally) {
  world.action = "return";
  world.frames_per_level = 1;
  // Without a restart the loop runs until a frame step leaves; count a few
  // frames and then quit from the frame step by jumping.
  t.install(frame_step, [](CpuState& c) {
    if (world.frames == 20) return jump_into_body(c, toy_body, quit);
    guest_return(c);
  });
  EXPECT_TRUE(run_session());
  EXPECT_EQ(world.frames, 20u);
  EXPECT_EQ(world.esp_when_jumping.size(), 20u);
  EXPECT_EQ(t.c.esp, initial_stack_pointer);
}

TEST_F(BodyTest, AJumpWithNoActivationStartsTheBodyThere) {
  // Entering the restart label straight from the host runs the body there;
  // the session's mark must be in place for it.
  wr32(t.c, stack_mark, initial_stack_pointer - 8);
  world.levels = 99;
  EXPECT_TRUE(call_guest(t.c, restart, 0x7000));
  EXPECT_EQ(world.levels, 100u);
  EXPECT_EQ(world.frames, 10u);
}

TEST_F(BodyTest, AJumpFromCodeThatTheHostCalledStopsTheGame) {
  world.action = "host call";
  EXPECT_EQ(panic_message([&] { run_session(); }),
            "a jump to 0x00500300 in the toy body from guest code that the host called would abandon the host's call");
}

constexpr BodyLabel one_label[] = {{0x700000, [](CpuState&) -> u32 { return 0x700010; }}};
constexpr Body small{"small body", one_label};

TEST_F(BodyTest, AnUnknownLabelStopsTheGame) {
  EXPECT_EQ(panic_message([&] { run_body(t.c, small, 0x700000); }), "the small body has no label at 0x00700010");
}

// A body that calls one of its own called entries: the nested activation
// returns normally, and an unwind from inside it passes it by.
constexpr u32 outer_entry = 0x800000;
constexpr u32 inner_entry = 0x800100;
constexpr u32 target = 0x800200;
constexpr u32 jumper = 0x810000;
u32 inner_runs = 0, target_runs = 0, inner_jumps = 0;

u32 piece_outer(CpuState& c) {
  GUEST_CALL_OR(c, inner_entry, outer_entry + 1, recomp::body_leave);
  ++inner_runs;
  GUEST_CALL_OR(c, inner_entry, outer_entry + 2, recomp::body_leave);
  return body_leave;  // not reached: the second call jumps
}
u32 piece_inner(CpuState& c) {
  if (inner_jumps++ == 1) {
    GUEST_CALL_OR(c, jumper, inner_entry + 1, recomp::body_leave);
  }
  guest_return(c);
  return body_leave;
}
u32 piece_target(CpuState& c) {
  ++target_runs;
  guest_return(c);
  return body_leave;
}
constexpr BodyLabel nested_labels[] = {
    {outer_entry, &piece_outer}, {inner_entry, &piece_inner}, {target, &piece_target}};
constexpr Body nested_body{"nested body", nested_labels};

TEST(Body, AnUnwindPassesNestedActivationsToTheOutermost) {
  GuestHarness t;
  inner_runs = target_runs = inner_jumps = 0;
  t.install(outer_entry, &body_call_entry<nested_body, outer_entry>);
  t.install(inner_entry, &body_call_entry<nested_body, inner_entry>);
  t.install(jumper, [](CpuState& c) { jump_into_body(c, nested_body, target); });
  // The target returns with the stack as the jumper left it: the jumper's
  // return address lies on top.
  EXPECT_FALSE(t.run(outer_entry));
  EXPECT_EQ(inner_runs, 1u);
  EXPECT_EQ(target_runs, 1u);
  EXPECT_EQ(t.c.return_check, inner_entry + 1);
  EXPECT_EQ(t.c.body_activations, nullptr);
}

}  // namespace
}  // namespace recomp
