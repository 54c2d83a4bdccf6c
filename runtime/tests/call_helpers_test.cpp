/*
 * Checks the helpers through which translated routines call other guest code: cdecl, stdcall, far,
 * COM and import calls, along with switch tables and exception frames. A test installs a small
 * caller routine, puts a stub or a recording method at the address it calls, runs the caller and
 * then compares the stack the callee saw, a register and the final ESP. The register shows whether
 * the caller went on after the call, which it must not do when the callee returned to some other
 * address. Some callees record into the shared `seen`, which holds the last recorded call only.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/panic.h"
#include "cpu/translated.h"
#include "guest_com_stub.h"
#include "guest_harness.h"

namespace recomp {
namespace {

using testing::GuestHarness;
using testing::initial_stack_pointer;

constexpr Routine callee{0x402000};
constexpr u32 method_address = 0x403000;
constexpr u32 method_table = 0x500000;
constexpr u32 object = 0x510000;

// What the last stub saw on the stack: its return address, then three dwords.
std::vector<u32> seen;

// Has to run before the callee returns, while ESP still points at the return address. After a call
// with two arguments the fourth dword is the caller's own return address.
void record_stack(CpuState& c) {
  seen.clear();
  for (u32 i = 0; i < 4; ++i) seen.push_back(rd32(c, c.esp + 4 * i));
}

// The call macro leaves this routine when the callee doesn't come back to 0x401001, so the added 1
// in EAX proves that the call returned here.
void cdecl_caller(CpuState& c) {
  GUEST_CALL_CDECL(c, callee, 0x401001, 11, 22);
  c.eax += 1;
  guest_return(c);
}

void com_caller(CpuState& c) {
  GUEST_COM_CALL(c, object, 0x1c, 0x401002, 7, 8);
  c.eax += 1;
  guest_return(c);
}

TEST(CallHelpers, PushArgumentsLeavesTheFirstAtTheTop) {
  GuestHarness t;
  // The arguments are pushed from the last to the first: 3 lands at ESP - 4, 2 at ESP - 8 and 1 at
  // ESP - 12.
  push_arguments(t.c, {1, 2, 3});
  EXPECT_EQ(t.c.esp, initial_stack_pointer - 12);
  EXPECT_EQ(rd32(t.c, t.c.esp), 1u);
  EXPECT_EQ(rd32(t.c, t.c.esp + 8), 3u);
}

TEST(CallHelpers, CdeclCallPushesAndRemovesTheArguments) {
  GuestHarness t;
  t.install(0x401000, &cdecl_caller);
  t.stub(callee.address, {.body = [](CpuState& c) {
           record_stack(c);
           c.eax = 41;
         }});
  ASSERT_TRUE(t.run(0x401000));
  // The sentinel directly after 22 shows that nothing else was pushed between the caller's return
  // address and the arguments.
  EXPECT_EQ(seen, (std::vector<u32>{0x401001, 11, 22, testing::sentinel_return_address}));
  EXPECT_EQ(t.c.eax, 42u);
  EXPECT_EQ(t.c.esp, initial_stack_pointer);
}

TEST(CallHelpers, ComCallGoesThroughTheMethodTableWithTheObjectFirst) {
  GuestHarness t;
  // The call follows two pointers: the object's first dword gives the table, and the dword at
  // table + 0x1c gives the method.
  wr32(t.c, object, method_table);
  wr32(t.c, method_table + 0x1c, method_address);
  t.install(0x401000, &com_caller);
  // The method itself removes its arguments: the object and two dwords make 12 bytes.
  t.stub(method_address, {.body =
                              [](CpuState& c) {
                                record_stack(c);
                                c.eax = 9;
                              },
                          .popped_bytes = 12});
  ASSERT_TRUE(t.run(0x401000));
  EXPECT_EQ(seen, (std::vector<u32>{0x401002, object, 7, 8}));
  EXPECT_EQ(t.c.eax, 10u);
  EXPECT_EQ(t.c.esp, initial_stack_pointer);
}

TEST(CallHelpers, ACalleeThatReturnsElsewhereEndsTheCallerWithoutPopping) {
  GuestHarness t;
  t.install(0x401000, &cdecl_caller);
  // The callee drops its return address and the two arguments and so
  // returns straight to the caller's caller.
  t.stub(callee.address, {.body = [](CpuState& c) { c.esp += 12; }});
  t.c.eax = 0;
  EXPECT_TRUE(t.run(0x401000));
  EXPECT_EQ(t.c.eax, 0u) << "the caller went on after the call";
  // The callee starts 16 bytes below the initial ESP; adding 12 leaves the sentinel on top, and
  // the stub's return pops it. A caller that still removed its two arguments would end 8 bytes too
  // high.
  EXPECT_EQ(t.c.esp, initial_stack_pointer);
}

// A helper that makes a cdecl call for its routine and reports whether the
// routine goes on.
[[nodiscard]] bool cdecl_helper(CpuState& c) {
  // When the call returned elsewhere, this leaves the helper with false, before it touches EAX.
  GUEST_GO_ON_OR(call_guest_cdecl(c, callee, {5}, 0x401003), false);
  c.eax += 1;
  return true;
}

void helper_caller(CpuState& c) {
  // There must be no guest_return on this path: the callee has already used up this routine's
  // return address, and another return would pop a dword that belongs to its caller.
  if (!cdecl_helper(c)) return;
  c.eax += 10;
  guest_return(c);
}

TEST(CallHelpers, AHelperHandsOnACallThatReturnedElsewhere) {
  GuestHarness t;
  t.install(0x401000, &helper_caller);
  t.stub(callee.address, {.body = [](CpuState& c) { c.esp += 8; }});  // drops its return address and argument
  t.c.eax = 0;
  EXPECT_TRUE(t.run(0x401000));
  EXPECT_EQ(t.c.eax, 0u) << "the helper or its routine went on after the call";
  EXPECT_EQ(t.c.esp, initial_stack_pointer);

  // The same address now gets a callee that returns normally, so both additions happen: 0 + 1 + 10
  // = 11.
  t.stub(callee.address);
  t.c.eax = 0;
  EXPECT_TRUE(t.run(0x401000));
  EXPECT_EQ(t.c.eax, 11u);
  EXPECT_EQ(t.c.esp, initial_stack_pointer);
}

void far_callee(CpuState& c) {
  record_stack(c);
  c.eax = 5;
  // Drops 12 bytes in all: the return address, the selector dword and the 4 bytes of the argument.
  far_return(c, 4);
}

void far_caller(CpuState& c) {
  // The far call takes no argument list, so the routine pushes the argument itself, before the
  // selector and the return address.
  push32(c, 99);
  if (!call_guest_far(c, 0x401200, 0x2b, 0x401003)) return;
  c.eax += 1;
  guest_return(c);
}

TEST(CallHelpers, AFarCallPushesTheSelectorDwordAndTheFarReturnDropsItWithTheArguments) {
  GuestHarness t;
  t.install(0x401000, &far_caller);
  t.install(0x401200, &far_callee);
  // `seen` outlives each test; without this, a callee that was never reached could pass on an
  // earlier test's values.
  seen.clear();
  ASSERT_TRUE(t.run(0x401000));
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0], 0x401003u);
  EXPECT_EQ(seen[1], 0x2bu);
  EXPECT_EQ(seen[2], 99u);
  EXPECT_EQ(t.c.eax, 6u);
  EXPECT_EQ(t.c.esp, initial_stack_pointer);
}

TEST(GuestComInterface, RecordsEachCallWithTheObjectFirstAndKeepsTheOrder) {
  GuestHarness t;
  testing::GuestComInterface surface(t, {.table = method_table, .code = 0x600000, .slots = 40});
  // The count of 3 includes the object. Here argument() counts from 0 with the object first, so
  // argument(2) is the 8 that the caller passes last, and the method returns 9.
  surface.method(0x1c, 3, [](CpuState& c, const testing::ComCall& call) { return call.argument(2) + 1; });
  surface.method(0x80, 2);
  surface.object(object);
  t.install(0x401000, &com_caller);
  t.stub(callee.address);
  ASSERT_TRUE(t.run(0x401000));
  EXPECT_EQ(t.c.eax, 10u);  // the body's 9, plus the caller's 1
  ASSERT_EQ(surface.calls().size(), 1u);
  EXPECT_EQ(surface.calls()[0].arguments, (std::vector<u32>{object, 7, 8}));
  EXPECT_EQ(surface.calls()[0].return_address, 0x401002u);
  // The stub at `callee` is installed but not called, so it must not show up in this list.
  EXPECT_EQ(t.called_addresses(), (std::vector<u32>{surface.method_address(0x1c)}));
  EXPECT_EQ(t.c.esp, initial_stack_pointer);
  EXPECT_TRUE(surface.calls_to(0x80).empty());
}

constexpr u32 caller = 0x401000;

void call_callee_cdecl(CpuState& c) {
  GUEST_CALL_CDECL(c, callee, caller + 1, 10, 20, 30);
  c.edi = 1;  // reached only when the call came back
  guest_return(c);
}

TEST(CallHelpers, CdeclPushesRightToLeftAndRemovesTheArguments) {
  GuestHarness t;
  // Hides the file's `seen`. stack_argument counts from 1, starting just above the return address.
  u32 seen[3] = {};
  t.install(caller, &call_callee_cdecl);
  t.stub(callee.address, {.body = [&](CpuState& c) {
           for (u32 i = 0; i < 3; ++i) seen[i] = stack_argument(c, i + 1);
         }});
  ASSERT_TRUE(t.run(caller));
  EXPECT_EQ(seen[0], 10u);
  EXPECT_EQ(seen[1], 20u);
  EXPECT_EQ(seen[2], 30u);
  EXPECT_EQ(t.calls().at(0).return_address, caller + 1);
  EXPECT_EQ(t.c.esp, initial_stack_pointer);
  EXPECT_EQ(t.c.edi, 1u);
}

TEST(CallHelpers, ACallThatReturnsElsewhereEndsTheCaller) {
  GuestHarness t;
  t.install(caller, &call_callee_cdecl);
  // Overwrites the stub's own return address, so it returns to 0x1234, which is neither the caller
  // nor the sentinel. That is why the run reports false here, while a callee that returns straight
  // to the caller's caller gives true.
  t.stub(callee.address, {.body = [](CpuState& c) { wr32(c, c.esp, 0x1234); }});
  t.c.edi = 7;
  EXPECT_FALSE(t.run(caller));
  EXPECT_EQ(t.c.edi, 7u);
}

void call_callee_stdcall(CpuState& c) {
  GUEST_CALL_STDCALL(c, callee, caller + 1, 10, 20);
  c.edi = 1;  // reached only when the call came back
  guest_return(c);
}

TEST(CallHelpers, StdcallLeavesTheArgumentsToTheCallee) {
  GuestHarness t;
  t.install(caller, &call_callee_stdcall);
  // The popped bytes must match the two dwords pushed, because a stdcall caller doesn't remove
  // them; any other number would leave the final ESP wrong.
  t.stub(callee.address, {.body = [](CpuState& c) { record_stack(c); }, .popped_bytes = 8});
  ASSERT_TRUE(t.run(caller));
  EXPECT_EQ(seen, (std::vector<u32>{caller + 1, 10, 20, testing::sentinel_return_address}));
  EXPECT_EQ(t.c.esp, initial_stack_pointer);
  EXPECT_EQ(t.c.edi, 1u);
}

void call_two_imports(CpuState& c) {
  // An import is named either by the address of its slot, with no name, or by its entry name, with
  // slot 0.
  GUEST_CALL_IMPORT(c, (Import{nullptr, 0x4a1200}), caller + 1, 5);
  GUEST_CALL_IMPORT(c, (Import{"user32.dll!WaitMessage", 0}), caller + 2);
  guest_return(c);
}

TEST(CallHelpers, ImportsGoThroughTheirSlotOrTheirEntryName) {
  GuestHarness t;
  std::vector<u32> order;
  t.install(caller, &call_two_imports);
  // Takes index 0 of the import list, so the two imports bound below get the thunks at base + 1
  // and base + 2.
  t.c.imports.push_back({"kernel32.dll!Sleep", nullptr});
  // The handlers below capture nothing and reach this test's vector through the static pointer,
  // which is set again on each run because `order` is a local.
  static std::vector<u32>* log;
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
  // A name that was not bound panics instead of yielding an address.
  EXPECT_THROW(import_target(t.c, {"user32.dll!PeekMessageA", 0}), Panic);
}

void call_method(CpuState& c) {
  GUEST_COM_CALL(c, 0x30000000u, 0x14, caller + 1, 7, 8);
  guest_return(c);
}

TEST(CallHelpers, ComMethodsGetTheObjectFirst) {
  GuestHarness t;
  t.install(caller, &call_method);
  testing::GuestComInterface methods(t, {.table = 0x30001000u, .code = 0x30002000u, .slots = 8});
  u32 arguments[3] = {};
  methods.method(0x14, 3, [&](CpuState& c, const testing::ComCall&) {
    // Reads the live stack during the call, where the object counts as argument 1.
    for (u32 i = 0; i < 3; ++i) arguments[i] = stack_argument(c, i + 1);
    return 0u;
  });
  methods.object(0x30000000u);
  ASSERT_TRUE(t.run(caller));
  EXPECT_EQ(arguments[0], 0x30000000u);
  EXPECT_EQ(arguments[1], 7u);
  EXPECT_EQ(arguments[2], 8u);
  EXPECT_EQ(t.c.esp, initial_stack_pointer);
}

TEST(CallHelpers, SwitchTargetsNameTheRoutinesLabels) {
  GuestHarness t;
  constexpr u32 table = 0x412000;
  constexpr u32 labels[] = {0x411010, 0x411020, 0x411030};
  // The result is the position of the table's entry among `labels`, not the index into the table:
  // entry 0 holds 0x411030, which is label 2. An address that isn't among them gives label -1 and
  // is handed back for the caller to deal with.
  wr32(t.c, table, 0x411030);
  wr32(t.c, table + 4, 0x411010);
  wr32(t.c, table + 8, 0x499999);
  EXPECT_EQ(switch_target(t.c, table, 0, labels).label, 2);
  EXPECT_EQ(switch_target(t.c, table, 1, labels).label, 0);
  const SwitchTarget other = switch_target(t.c, table, 2, labels);
  EXPECT_EQ(other.label, -1);
  EXPECT_EQ(other.address, 0x499999u);
}

TEST(CallHelpers, ExceptionFramesLinkIntoTheFsChain) {
  GuestHarness t;
  // 0xFFFFFFFF marks the end of the handler chain; the new frame has to save it as its link to the
  // previous one.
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
  // Below the saved EBP lie the frame's four dwords, 16 bytes, and then the 24 bytes of locals
  // asked for, so ESP has moved down by 44 in all.
  EXPECT_EQ(t.c.esp, t.c.ebp - 16 - 24);
  set_try_level(t.c, 0);
  EXPECT_EQ(rd32(t.c, t.c.ebp - exception_frame::try_level), 0u);
  unlink_exception_frame(t.c);
  EXPECT_EQ(read_fs(t.c, 0), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace recomp
