// The message a panic ends an action with, without the default report on
// standard error.
#pragma once

#include <string>
#include <utility>

#include "base/panic.h"

namespace recomp::testing {

// "" when the action returns normally.
template <class F>
std::string panic_message(F&& action) {
  const PanicHook previous = set_panic_hook([](const PanicInfo&) {});
  std::string message;
  try {
    std::forward<F>(action)();
  } catch (const Panic& p) {
    message = p.what();
  }
  set_panic_hook(previous);
  return message;
}

}  // namespace recomp::testing
