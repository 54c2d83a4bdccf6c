// A COM interface in guest memory for tests: a method table whose slots lead
// to recording stubs, and objects whose first dword points at it.
//
//   GuestComInterface surface(t, {.table = 0x30001000, .code = 0x30002000, .slots = 34});
//   surface.method(0x1c, 6);                       // BltFast: 6 dwords, returns 0
//   surface.method(0x64, 5, [](CpuState& c, const ComCall& call) { ...; return 0u; });
//   const u32 s = surface.object(0x30003000);
//   ... run the routine ...
//   EXPECT_EQ(surface.calls_to(0x1c).size(), 1u);
//
// Every method is a harness stub at `code` + its offset, so the harness's
// `calls()` holds COM calls and other stub calls in one order. A slot without
// a method points at an address without code: a call through it stops the
// test with "no recompiled code at" that address.
#pragma once

#include <functional>
#include <vector>

#include "guest_harness.h"

namespace recomp::testing {

// One method call: the method's table offset, its stack arguments with the
// object first, and its return address.
struct ComCall {
  u32 offset;
  std::vector<u32> arguments;
  u32 return_address;
  u32 object() const { return arguments.at(0); }
  u32 argument(unsigned n) const { return arguments.at(n); }  // 1 = the first after the object
};

// Runs after the call is recorded; its result becomes EAX.
using ComMethodBody = std::function<u32(CpuState&, const ComCall&)>;

struct ComInterfaceLayout {
  u32 table;       // guest address of the method table
  u32 code;        // the stubs' addresses start here
  u32 slots = 64;  // dwords of the method table
};

class GuestComInterface {
 public:
  GuestComInterface(GuestHarness& harness, ComInterfaceLayout layout);
  GuestComInterface(const GuestComInterface&) = delete;
  GuestComInterface& operator=(const GuestComInterface&) = delete;

  // A stdcall method that removes `stack_dwords` dwords (the object
  // included); without a body it returns 0.
  void method(u32 offset, u32 stack_dwords, ComMethodBody body = {});
  // Makes the dword at `address` point at the method table; returns `address`.
  u32 object(u32 address);

  u32 table() const { return layout_.table; }
  u32 method_address(u32 offset) const { return layout_.code + offset; }
  const std::vector<ComCall>& calls() const { return calls_; }
  std::vector<ComCall> calls_to(u32 offset) const;
  void forget_calls() { calls_.clear(); }

 private:
  GuestHarness& harness_;
  ComInterfaceLayout layout_;
  std::vector<ComCall> calls_;
};

}  // namespace recomp::testing
