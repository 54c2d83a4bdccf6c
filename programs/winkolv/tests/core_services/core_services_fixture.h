// What the tests of the core services share besides the release harness:
// stub options by the registers a callee keeps, and the message a routine
// stops the game with (the DOS services that aren't built yet stop with the
// interrupt they were asked for, which is itself a test of the call).
#pragma once

#include <functional>
#include <utility>

#include "panic_message.h"
#include "release_harness.h"

namespace kolv {

using recomp::testing::panic_message;
using testing::ReleaseHarness;
using testing::Releases;

// Stub options: the registers the callee keeps, and what it does.
inline recomp::testing::StubOptions keeping(unsigned kept, std::function<void(CpuState&)> body = {},
                                            u32 popped_bytes = 0) {
  return {.body = std::move(body), .kept = kept, .popped_bytes = popped_bytes};
}

}  // namespace kolv
