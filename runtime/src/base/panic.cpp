/*
 * Reports a panic before throwing it, so the hook runs while the failing thread's stack is still
 * whole.
 */
#include "base/panic.h"

#include <atomic>
#include <cstdio>

namespace recomp {
namespace {

void default_hook(const PanicInfo& info) {
  const std::string text = describe_panic(info);
  std::fprintf(stderr, "%s\n", text.c_str());
}

std::atomic<PanicHook> installed_hook{nullptr};

}  // namespace

PanicHook set_panic_hook(PanicHook hook) { return installed_hook.exchange(hook); }

std::string describe_panic(const PanicInfo& info) {
  return "panicked at " + info.file + ":" + std::to_string(info.line) + ":" +
         std::to_string(info.column) + ":\n" + info.message;
}

void panic(std::string message, SourceLocation where) {
  PanicInfo info{std::move(message), where.file, where.line, where.column};
  // Loaded once, so another thread changing the hook can't make it null between the test and the
  // call.
  PanicHook hook = installed_hook.load();
  (hook ? hook : default_hook)(info);
  throw Panic(std::move(info));
}

}  // namespace recomp
