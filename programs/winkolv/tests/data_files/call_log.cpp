/*
 * Wraps each harness stub's body so that a call is copied into one shared, ordered log before the
 * caller's own body runs.
 */
#include "call_log.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace kolv::testing {

void CallLog::stub(u32 address, unsigned arguments, recomp::testing::StubOptions options) {
  // Taken out first, since the wrapper assigned next replaces it.
  auto body = std::move(options.body);
  // Captures this, so the log must outlive any run that reaches the stub.
  options.body = [this, address, arguments, body](CpuState& c) {
    const recomp::testing::StubCall& call = t_.calls().back();
    LoggedCall logged{address, call.eax, call.ecx, call.edx, call.ebx, call.ebp, call.esi, call.edi, {}, call.cf};
    logged.arguments.assign(call.arguments,
                            call.arguments + std::min<std::size_t>(arguments, std::size(call.arguments)));
    // Logged before the body, so calls nested in it come later.
    calls_.push_back(std::move(logged));
    if (body) body(c);
  };
  t_.stub(address, std::move(options));
}

std::vector<u32> CallLog::addresses() const {
  std::vector<u32> out;
  for (const LoggedCall& call : calls_) out.push_back(call.address);
  return out;
}

// Copies in call order, still valid after clear().
std::vector<LoggedCall> CallLog::calls_to(u32 address) const {
  std::vector<LoggedCall> out;
  for (const LoggedCall& call : calls_)
    if (call.address == address) out.push_back(call);
  return out;
}

}  // namespace kolv::testing
