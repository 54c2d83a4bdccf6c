#include <gtest/gtest.h>

#include <vector>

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

void record_stack(CpuState& c) {
  seen.clear();
  for (u32 i = 0; i < 4; ++i) seen.push_back(rd32(c, c.esp + 4 * i));
}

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
  EXPECT_EQ(seen, (std::vector<u32>{0x401001, 11, 22, testing::sentinel_return_address}));
  EXPECT_EQ(t.c.eax, 42u);
  EXPECT_EQ(t.c.esp, initial_stack_pointer);
}

TEST(CallHelpers, ComCallGoesThroughTheMethodTableWithTheObjectFirst) {
  GuestHarness t;
  wr32(t.c, object, method_table);
  wr32(t.c, method_table + 0x1c, method_address);
  t.install(0x401000, &com_caller);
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
  EXPECT_EQ(t.c.esp, initial_stack_pointer);
}

// A helper that makes a cdecl call for its routine and reports whether the
// routine goes on.
[[nodiscard]] bool cdecl_helper(CpuState& c) {
  GUEST_GO_ON_OR(call_guest_cdecl(c, callee, {5}, 0x401003), false);
  c.eax += 1;
  return true;
}

void helper_caller(CpuState& c) {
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

  t.stub(callee.address);
  t.c.eax = 0;
  EXPECT_TRUE(t.run(0x401000));
  EXPECT_EQ(t.c.eax, 11u);
  EXPECT_EQ(t.c.esp, initial_stack_pointer);
}

TEST(GuestComInterface, RecordsEachCallWithTheObjectFirstAndKeepsTheOrder) {
  GuestHarness t;
  testing::GuestComInterface surface(t, {.table = method_table, .code = 0x600000, .slots = 40});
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
  EXPECT_EQ(t.called_addresses(), (std::vector<u32>{surface.method_address(0x1c)}));
  EXPECT_EQ(t.c.esp, initial_stack_pointer);
  EXPECT_TRUE(surface.calls_to(0x80).empty());
}

}  // namespace
}  // namespace recomp
