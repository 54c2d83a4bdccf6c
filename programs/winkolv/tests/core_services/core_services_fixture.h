// A guest machine with one release's whole table of translated routines,
// for the tests of the core services; callees are replaced by stubs.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "base/panic.h"
#include "core_services/object_record.h"
#include "function_tables.h"
#include "guest_harness.h"
#include "object_actions/group_record.h"

namespace kolv {

template <class L>
class CoreServices : public ::testing::Test {
 protected:
  CoreServices() {
    for (const recomp::FunctionEntry& e : L::is_dos ? dos_function_table() : windows_function_table())
      t.install(static_cast<u32>(e.address), e.function);
  }

  // Calls a routine and checks that it came back to its caller with the
  // stack balanced.
  void run(recomp::Routine r) {
    ASSERT_TRUE(t.run(r.address)) << std::hex << r.address;
    EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer) << std::hex << r.address;
  }

  // The record of the object with 1-based id `id`.
  static constexpr u32 record(u32 id) { return object_record<L>(id - 1); }
  static constexpr u32 group(u32 index) { return group_record<L>(index); }

  recomp::testing::GuestHarness t;
};

using Releases = ::testing::Types<Dos, Win>;

// The message an action stops the game with, "" when it returns.
template <class F>
std::string stop_message(F&& action) {
  const recomp::PanicHook previous = recomp::set_panic_hook([](const recomp::PanicInfo&) {});
  std::string message;
  try {
    action();
  } catch (const recomp::Panic& p) {
    message = p.what();
  }
  recomp::set_panic_hook(previous);
  return message;
}

// Stub options: the registers the callee keeps, and what it does.
inline recomp::testing::StubOptions keeping(unsigned kept, std::function<void(CpuState&)> body = {},
                                            u32 popped_bytes = 0) {
  return {.body = std::move(body), .kept = kept, .popped_bytes = popped_bytes};
}

}  // namespace kolv
