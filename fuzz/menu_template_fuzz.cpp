// Feeds arbitrary bytes to the menu-template parser as a menu resource that
// ends right before a page nobody may read, so any read past the resource
// faults; and checks what the parser promises about the menu it gives:
// bounded nesting, no more items than the bytes allow, labels without
// ampersands.
//
// Parser file: runtime/src/host/user32/windows/menus.cpp
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cpu/guest_memory.h"
#include "fuzz_machine.h"
#include "host/user32/windows/menus.h"
#include "host/machine_state.h"

namespace {

using namespace recomp;

constexpr u32 resource_end = 0x50000000u;  // a page that may not be read follows
constexpr std::size_t max_input = 64 * 1024;

std::size_t check(const std::vector<MenuItem>& items, unsigned depth) {
  if (!items.empty() && depth > max_menu_depth) std::abort();
  std::size_t count = 0;
  for (const MenuItem& item : items) {
    if (item.label.find('&') != std::string::npos) std::abort();
    if (item.separator && (!item.sub_items.empty() || item.command_id != 0 || !item.label.empty())) std::abort();
    count += 1 + check(item.sub_items, depth + 1);
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzzing::FuzzMachine fuzz(resource_end);
  if (size > max_input) return 0;
  const u32 start = resource_end - static_cast<u32>(size);
  if (size != 0) std::memcpy(fuzz.c.memory + start, data, size);
  // The header's 4 bytes are skipped as LoadMenuA does.
  u64 cursor = u64{start} + 4;
  const std::optional<std::vector<MenuItem>> items = parse_menu_template(fuzz.c, cursor, resource_end);
  // Every item takes at least 4 bytes: its flags and its text's terminator.
  if (items && check(*items, 1) > std::min(size / 4, max_menu_items)) std::abort();
  std::memset(fuzz.c.memory + start, 0, size);
  return 0;
}
