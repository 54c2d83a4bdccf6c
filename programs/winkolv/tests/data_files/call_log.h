// Stubs that log each call with its registers and its stack arguments, for
// callees whose arguments lie on the guest stack.
#pragma once

#include <vector>

#include "guest_harness.h"
#include "layout/layout.h"

namespace kolv::testing {

struct LoggedCall {
  u32 address;
  u32 eax, ecx, edx, ebx, ebp, esi, edi;
  std::vector<u32> arguments;  // the stack dwords above the return address
  u8 cf;
};

class CallLog {
 public:
  explicit CallLog(recomp::testing::GuestHarness& t) : t_(t) {}
  // A stub at `address` that logs its first `arguments` stack dwords (at
  // most the twelve the harness records), then runs as the harness's stub
  // with `options`.
  void stub(u32 address, unsigned arguments = 0, recomp::testing::StubOptions options = {});
  const std::vector<LoggedCall>& calls() const { return calls_; }
  std::vector<u32> addresses() const;
  // The calls to one address.
  std::vector<LoggedCall> calls_to(u32 address) const;
  void clear() { calls_.clear(); }

 private:
  recomp::testing::GuestHarness& t_;
  std::vector<LoggedCall> calls_;
};

}  // namespace kolv::testing
