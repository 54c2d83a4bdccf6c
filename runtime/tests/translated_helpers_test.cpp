/*
 * Runs small hand-written routines shaped like translated guest code and checks the helpers they
 * are built from: cdecl, import and COM calls, switch tables and exception frames. A test installs
 * such a routine at `caller`, puts a recording stub at its target, runs it and compares the
 * arguments seen and the final stack pointer. Guest state lives in the harness's `CpuState`, new
 * for each test.
 */
#include <gtest/gtest.h>

#include "base/panic.h"
#include "cpu/translated.h"
#include "guest_harness.h"

namespace recomp {
namespace {

using testing::GuestHarness;
using testing::initial_stack_pointer;

constexpr u32 caller = 0x401000;
constexpr u32 callee = 0x402000;

void call_callee_cdecl(CpuState& c) {
  GUEST_CALL_CDECL(c, Routine{callee}, caller + 1, 10, 20, 30);
  c.edi = 1;  // reached only when the call came back
  guest_return(c);
}

TEST(TranslatedHelpers, CdeclPushesRightToLeftAndRemovesTheArguments) {
  GuestHarness t;
  u32 seen[3] = {};
  t.install(caller, &call_callee_cdecl);
  t.stub(callee, {.body = [&](CpuState& c) {
           // The arguments count from 1, so `seen[0]` is the first one, 10.
           for (u32 i = 0; i < 3; ++i) seen[i] = stack_argument(c, i + 1);
         }});
  ASSERT_TRUE(t.run(caller));
  EXPECT_EQ(seen[0], 10u);
  EXPECT_EQ(seen[1], 20u);
  EXPECT_EQ(seen[2], 30u);
  EXPECT_EQ(t.calls().at(0).return_address, caller + 1);
  // The stub popped nothing, so the stack is level only if the caller removed its three arguments,
  // 12 bytes.
  EXPECT_EQ(t.c.esp, initial_stack_pointer);
  EXPECT_EQ(t.c.edi, 1u);
}

TEST(TranslatedHelpers, ACallThatReturnsElsewhereEndsTheCaller) {
  GuestHarness t;
  t.install(caller, &call_callee_cdecl);
  // Overwrites the return address at esp, so the stub returns to 0x1234 instead of `caller + 1`.
  // The call macro must then leave the calling routine before it sets edi, and the run reports
  // false.
  t.stub(callee, {.body = [](CpuState& c) { wr32(c, c.esp, 0x1234); }});
  t.c.edi = 7;
  EXPECT_FALSE(t.run(caller));
  EXPECT_EQ(t.c.edi, 7u);
}

void call_two_imports(CpuState& c) {
  // The parentheses around `Import{...}` are needed: the preprocessor would otherwise split the
  // macro's argument at the comma inside the braces.
  GUEST_CALL_IMPORT(c, (Import{nullptr, 0x4a1200}), caller + 1, 5);
  GUEST_CALL_IMPORT(c, (Import{"user32.dll!WaitMessage", 0}), caller + 2);
  guest_return(c);
}

TEST(TranslatedHelpers, ImportsGoThroughTheirSlotOrTheirEntryName) {
  GuestHarness t;
  std::vector<u32> order;
  t.install(caller, &call_two_imports);
  // Takes entry 0 of the import list, so the two imports bound below get entries 1 and 2 and their
  // thunk addresses show it.
  t.c.imports.push_back({"kernel32.dll!Sleep", nullptr});
  static std::vector<u32>* log;
  // The handlers capture nothing and reach the vector through this static pointer, so it must be
  // set before the run.
  log = &order;
  t.bind_import({nullptr, 0x4a1200}, [](CpuState& c) {
    log->push_back(stack_argument(c, 1));
    guest_return(c, 4);
  });
  t.bind_import({"user32.dll!WaitMessage", 0}, [](CpuState& c) {
    log->push_back(99);
    guest_return(c);
  });
  ASSERT_TRUE(t.run(caller));
  EXPECT_EQ(order, (std::vector<u32>{5, 99}));
  EXPECT_EQ(t.c.esp, initial_stack_pointer);
  EXPECT_EQ(import_target(t.c, {nullptr, 0x4a1200}), import_thunk_base + 1);
  EXPECT_EQ(import_target(t.c, {"user32.dll!WaitMessage", 0}), import_thunk_base + 2);
  EXPECT_THROW(import_target(t.c, {"user32.dll!PeekMessageA", 0}), Panic);
}

void call_method(CpuState& c) {
  GUEST_COM_CALL(c, 0x30000000u, 0x14, caller + 1, 7, 8);
  guest_return(c);
}

TEST(TranslatedHelpers, ComMethodsGetTheObjectFirst) {
  GuestHarness t;
  t.install(caller, &call_method);
  // The object's first dword leads to a method table at 0x30001000, whose entry at byte 0x14, the
  // sixth, is `callee`.
  t.com_object(0x30000000u, 0x30001000u, {{0x14, callee}});
  u32 arguments[3] = {};
  t.stub(callee, {.body =
                      [&](CpuState& c) {
                        for (u32 i = 0; i < 3; ++i) arguments[i] = stack_argument(c, i + 1);
                      },
                  .popped_bytes = 12});
  ASSERT_TRUE(t.run(caller));
  EXPECT_EQ(arguments[0], 0x30000000u);
  EXPECT_EQ(arguments[1], 7u);
  EXPECT_EQ(arguments[2], 8u);
  EXPECT_EQ(t.c.esp, initial_stack_pointer);
}

TEST(TranslatedHelpers, SwitchTargetsNameTheRoutinesLabels) {
  GuestHarness t;
  constexpr u32 table = 0x412000;
  constexpr u32 labels[] = {0x411010, 0x411020, 0x411030};
  wr32(t.c, table, 0x411030);
  wr32(t.c, table + 4, 0x411010);
  wr32(t.c, table + 8, 0x499999);
  // Entry 0 holds 0x411030, which is `labels[2]`. The result is the label's position in the list,
  // not in the table.
  EXPECT_EQ(switch_target(t.c, table, 0, labels).label, 2);
  EXPECT_EQ(switch_target(t.c, table, 1, labels).label, 0);
  const SwitchTarget other = switch_target(t.c, table, 2, labels);
  // An address outside the labels gives -1 and is itself passed back.
  EXPECT_EQ(other.label, -1);
  EXPECT_EQ(other.address, 0x499999u);
}

TEST(TranslatedHelpers, ExceptionFramesLinkIntoTheFsChain) {
  GuestHarness t;
  write_fs(t.c, 0, 0xFFFFFFFFu);
  t.c.ebp = 0x5555;
  const u32 esp = t.c.esp;
  open_exception_frame(t.c, 0x4a15d8, 0x48fc7c, 24);
  EXPECT_EQ(t.c.ebp, esp - 4);
  EXPECT_EQ(rd32(t.c, t.c.ebp), 0x5555u);
  EXPECT_EQ(rd32(t.c, t.c.ebp - exception_frame::try_level), 0xFFFFFFFFu);
  EXPECT_EQ(rd32(t.c, t.c.ebp - exception_frame::scope_table), 0x4a15d8u);
  EXPECT_EQ(rd32(t.c, t.c.ebp - exception_frame::handler), 0x48fc7cu);
  EXPECT_EQ(rd32(t.c, t.c.ebp - exception_frame::registration), 0xFFFFFFFFu);
  EXPECT_EQ(read_fs(t.c, 0), t.c.ebp - exception_frame::registration);
  // Four dwords of the frame lie under ebp, then the 24 bytes asked for: esp ends 40 below ebp.
  EXPECT_EQ(t.c.esp, t.c.ebp - 16 - 24);
  set_try_level(t.c, 0);
  EXPECT_EQ(rd32(t.c, t.c.ebp - exception_frame::try_level), 0u);
  // Puts the link saved in the frame back at fs:0, here the end marker 0xFFFFFFFF.
  unlink_exception_frame(t.c);
  EXPECT_EQ(read_fs(t.c, 0), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace recomp
