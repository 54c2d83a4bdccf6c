// The runner of a stretch of the game's own code.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/interpreter.h"
#include "guest_harness.h"
#include "panic_message.h"

namespace recomp {
namespace {

using testing::GuestHarness;
using testing::panic_message;

constexpr u32 start = 0x01044587;
constexpr u32 caller_return = 0x01002000;  // what the code that jumped to the stretch was called with
constexpr u32 callee = 0x01060000;

void put_bytes(GuestHarness& t, u32 at, const std::vector<u8>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) t.c.memory[at + i] = bytes[i];
}

// CALL rel32 from `at` to `target`.
std::vector<u8> call_to(u32 at, u32 target) {
  const u32 rel = target - (at + 5);
  return {0xE8, u8(rel), u8(rel >> 8), u8(rel >> 16), u8(rel >> 24)};
}

GameCodeStretch stretch_of(const std::vector<u8>& bytes) {
  return {"quit_in_low_resolution", start, start + static_cast<u32>(bytes.size())};
}

TEST(GameCodeStretch, RunsToItsEndAndJumpsOnIntoTheTranslatedCode) {
  GuestHarness t;
  // mov eax, 5; add eax, ebx
  const std::vector<u8> bytes = {0xB8, 0x05, 0x00, 0x00, 0x00, 0x01, 0xD8};
  const GameCodeStretch s = stretch_of(bytes);
  put_bytes(t, start, bytes);
  u32 eax_at_resume = 0;
  t.stub(s.resume, {.body = [&](CpuState& c) { eax_at_resume = c.eax; }});
  t.c.ebx = 2;
  push32(t.c, caller_return);

  EXPECT_EQ(panic_message([&] { run_game_code_stretch(t.c, s); }), "");
  EXPECT_EQ(eax_at_resume, 7u);
  // A jump: the translated code returns to the stretch's own caller.
  ASSERT_EQ(t.called_addresses(), std::vector<u32>{s.resume});
  EXPECT_EQ(t.calls()[0].return_address, caller_return);
  EXPECT_EQ(t.c.return_check, caller_return);
  EXPECT_EQ(t.c.esp, testing::initial_stack_pointer);
}

TEST(GameCodeStretch, ACallInsideComesBackAndTheStretchGoesOn) {
  GuestHarness t;
  std::vector<u8> bytes = call_to(start, callee);
  bytes.insert(bytes.end(), {0x40});  // inc eax
  const GameCodeStretch s = stretch_of(bytes);
  put_bytes(t, start, bytes);
  t.stub(callee, {.body = [](CpuState& c) { c.eax = 41; }, .kept = testing::kept_registers::all});
  t.stub(s.resume);
  push32(t.c, caller_return);

  EXPECT_EQ(panic_message([&] { run_game_code_stretch(t.c, s); }), "");
  EXPECT_EQ(t.called_addresses(), (std::vector<u32>{callee, s.resume}));
  EXPECT_EQ(t.calls()[0].return_address, start + 5);
  EXPECT_EQ(t.calls()[1].eax, 42u);
  EXPECT_EQ(t.c.return_check, caller_return);
}

TEST(GameCodeStretch, ACallThatComesBackElsewhereEndsItAsAnyRoutine) {
  GuestHarness t;
  std::vector<u8> bytes = call_to(start, callee);
  bytes.insert(bytes.end(), {0x40});
  const GameCodeStretch s = stretch_of(bytes);
  put_bytes(t, start, bytes);
  // The callee drops its own return address and returns to the stretch's caller.
  t.stub(callee, {.body = [](CpuState& c) { c.esp += 4; }});
  t.stub(s.resume);
  push32(t.c, caller_return);
  t.c.eax = 0;

  EXPECT_EQ(panic_message([&] { run_game_code_stretch(t.c, s); }), "");
  EXPECT_EQ(t.called_addresses(), std::vector<u32>{callee});
  EXPECT_EQ(t.c.return_check, caller_return);
  EXPECT_EQ(t.c.eax, 0u);  // nothing after the call ran
}

TEST(GameCodeStretch, LeavingItsBytesAnyOtherWayStopsTheGameNamingIt) {
  const std::string stretch = "the game's own code at 0x01044587 (quit_in_low_resolution)";
  const std::string other_copy = ": this copy of the game differs from the one this program knows";
  struct Case {
    const char* name;
    std::vector<u8> bytes;
    u32 resume_offset;  // 0: the end of the bytes
    std::string message;
  };
  const std::vector<Case> cases = {
      {"loops for ever", {0xEB, 0xFE}, 0,
       stretch + " ran 256 instructions without reaching its end at 0x01044589" + other_copy},
      {"pushes for ever", {0x50, 0xEB, 0xFD}, 0,
       stretch + " ran 256 instructions without reaching its end at 0x0104458a" + other_copy},
      {"runs long", {0xB9, 0x00, 0x10, 0x00, 0x00, 0xE2, 0xFE}, 0,
       stretch + " ran 256 instructions without reaching its end at 0x0104458e" + other_copy},
      {"jumps away", {0xE9, 0x74, 0xBA, 0x00, 0x00}, 0,
       stretch + " went on at 0x01050000, outside its bytes 0x01044587-0x0104458b" + other_copy},
      {"jumps in front of itself", {0x90, 0xEB, 0xFC}, 0,
       stretch + " went on at 0x01044586, outside its bytes 0x01044587-0x01044589" + other_copy},
      {"jumps past its end", {0xEB, 0x01, 0x90, 0x90}, 2,
       stretch + " went on at 0x0104458a, outside its bytes 0x01044587-0x01044588" + other_copy},
      {"returns", {0x90, 0xC3}, 0,
       stretch + " returned at 0x01044588 to 0x01002000 instead of running on to 0x01044589" + other_copy},
      {"meets what it can't run", {0x90, 0xD9, 0xE8}, 0,
       stretch + " has the instruction d9 e8 at 0x01044588, which this program can't run" + other_copy},
  };
  for (const Case& k : cases) {
    GuestHarness t;
    put_bytes(t, start, k.bytes);
    GameCodeStretch s = stretch_of(k.bytes);
    if (k.resume_offset) s.resume = start + k.resume_offset;
    t.stub(s.resume);
    push32(t.c, caller_return);
    const u32 esp = t.c.esp;
    EXPECT_EQ(panic_message([&] { run_game_code_stretch(t.c, s); }), k.message) << k.name;
    EXPECT_TRUE(t.calls().empty()) << k.name;
    // The runner stopped within its budget: the stack moved by at most that.
    EXPECT_LE(static_cast<i32>(esp - t.c.esp), static_cast<i32>(4 * max_stretch_instructions)) << k.name;
  }
}

// A routine that the stretch calls is one the program knows; an address
// without code there stops the game naming the stretch and the call. Calls
// further down, in translated code, and calls outside any stretch keep the
// dispatcher's own stop.
TEST(GameCodeStretch, ACallToAnAddressWithoutCodeStopsTheGameNamingIt) {
  const std::string stretch = "the game's own code at 0x01044587 (quit_in_low_resolution)";
  const std::string other_copy = ": this copy of the game differs from the one this program knows";
  const std::string missing = "no recompiled code at 0x01070000: discovery missed it";
  struct Case {
    const char* name;
    std::vector<u8> bytes;
    std::string message;
  };
  std::vector<u8> after_a_nop = {0x90};
  const std::vector<u8> direct = call_to(start + 1, 0x01070000);
  after_a_nop.insert(after_a_nop.end(), direct.begin(), direct.end());
  const std::vector<Case> cases = {
      {"calls directly", after_a_nop,
       stretch + " calls 0x01070000 at 0x01044588, where there is no recompiled code" + other_copy},
      // mov eax, 0x01070000; call eax
      {"calls through a register", {0xB8, 0x00, 0x00, 0x07, 0x01, 0xFF, 0xD0},
       stretch + " calls 0x01070000 at 0x0104458c, where there is no recompiled code" + other_copy},
  };
  for (const Case& k : cases) {
    GuestHarness t;
    put_bytes(t, start, k.bytes);
    const GameCodeStretch s = stretch_of(k.bytes);
    t.stub(s.resume);
    push32(t.c, caller_return);
    EXPECT_EQ(panic_message([&] { run_game_code_stretch(t.c, s); }), k.message) << k.name;
    EXPECT_TRUE(t.calls().empty()) << k.name;
  }

  // The stretch's callee is there and itself calls an address without code.
  GuestHarness t;
  const std::vector<u8> bytes = call_to(start, callee);
  const GameCodeStretch s = stretch_of(bytes);
  put_bytes(t, start, bytes);
  t.stub(callee, {.body = [](CpuState& c) { call_guest_address(c, 0x01070000); }});
  t.stub(s.resume);
  push32(t.c, caller_return);
  EXPECT_THAT(panic_message([&] { run_game_code_stretch(t.c, s); }), ::testing::StartsWith(missing));
  EXPECT_EQ(t.called_addresses(), std::vector<u32>{callee});

  // The same call run outside a stretch.
  GuestHarness outside;
  put_bytes(outside, start, call_to(start, 0x01070000));
  EXPECT_THAT(panic_message([&] { run_one_instruction(outside.c, start); }), ::testing::StartsWith(missing));
}

TEST(GameCodeStretch, DsMustBeFlatWhereTheTranslatedCodeTakesOver) {
  GuestHarness t;
  const std::vector<u8> bytes = {0x90};
  const GameCodeStretch s = stretch_of(bytes);
  put_bytes(t, start, bytes);
  t.stub(s.resume);
  t.c.segment_bases[seg_ds] = 0x2000;
  EXPECT_EQ(panic_message([&] { run_game_code_stretch(t.c, s); }),
            "DS has base 0x2000 (selector 0x2b) at 0x1044588, where code translated for a flat DS runs next");
  EXPECT_TRUE(t.calls().empty());
}

}  // namespace
}  // namespace recomp
