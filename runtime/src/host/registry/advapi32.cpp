#include "host/registry/advapi32.h"

#include <cstring>
#include <string>
#include <vector>

#include "cpu/calls.h"
#include "cpu/guest_memory.h"
#include "host/registry/registry_store.h"
#include "host/machine_state.h"
#include "cpu/import_rule.h"

namespace recomp {
namespace {

constexpr u32 error_success = 0;
constexpr u32 error_file_not_found = 2;
constexpr u32 error_not_enough_memory = 8;
constexpr u32 error_more_data = 234;
// What Windows answers when a buffer it was given can't be reached.

constexpr u32 reg_created_new_key = 1;
constexpr u32 reg_opened_existing_key = 2;

u32 argument(CpuState& c, u32 n) { return stdcall_argument(c, n); }

void finish(CpuState& c, u32 result, u32 arguments) { finish_import(c, arguments, result); }

// An optional dword result: a null pointer is fine, one at the very top isn't.
bool optional_dword_fits(u32 address) { return address == 0 || guest_range_ok(address, 4); }

// RegOpenKeyExA(hKey, lpSubKey, ulOptions, samDesired, phkResult)
void reg_open_key_ex_a(CpuState& c) {
  const u32 key = argument(c, 1), subkey = argument(c, 2), result = argument(c, 5);
  const std::string path = key_path_for(c, key, subkey);
  if (!registry_key_exists(c.machine->registry, path)) return finish(c, error_file_not_found, 5);
  if (!guest_range_ok(result, 4)) return finish(c, error_no_access, 5);
  open_registry_handle(c, path, result);
  finish(c, error_success, 5);
}

// RegCreateKeyExA(hKey, lpSubKey, Reserved, lpClass, dwOptions, samDesired,
//                 lpSecurityAttributes, phkResult, lpdwDisposition)
void reg_create_key_ex_a(CpuState& c) {
  const u32 key = argument(c, 1), subkey = argument(c, 2), result = argument(c, 8), disposition = argument(c, 9);
  if (!guest_range_ok(result, 4) || !optional_dword_fits(disposition)) return finish(c, error_no_access, 9);
  std::string path = key_path_for(c, key, subkey);
  RegistryStore& store = c.machine->registry;
  u32 outcome = reg_opened_existing_key;
  if (!registry_key_exists(store, path)) {
    store.created_keys.insert(path);
    outcome = reg_created_new_key;
  }
  if (disposition != 0) wr32(c, disposition, outcome);
  open_registry_handle(c, std::move(path), result);
  finish(c, error_success, 9);
}

// RegQueryValueExA(hKey, lpValueName, lpReserved, lpType, lpData, lpcbData)
void reg_query_value_ex_a(CpuState& c) {
  const u32 key = argument(c, 1), name = argument(c, 2), type = argument(c, 4), data = argument(c, 5),
            size = argument(c, 6);
  const RegistryValues& values = c.machine->registry.values;
  const auto found = values.find(value_path_for(c, key, name));
  if (found == values.end()) return finish(c, error_file_not_found, 6);
  const RegistryValue& value = found->second;
  const u32 length = static_cast<u32>(value.data.size());

  // Every place written is checked before anything is written.
  if (!optional_dword_fits(type) || !optional_dword_fits(size)) return finish(c, error_no_access, 6);
  const u32 buffer_size = size != 0 ? rd32(c, size) : 0;
  const bool copies = data != 0 && buffer_size >= length;
  if (copies && !guest_range_ok(data, length)) return finish(c, error_no_access, 6);

  if (type != 0) wr32(c, type, value.type);
  if (size != 0) wr32(c, size, length);
  if (data == 0) return finish(c, error_success, 6);
  if (!copies) return finish(c, error_more_data, 6);
  if (length != 0) std::memcpy(c.memory + data, value.data.data(), length);
  finish(c, error_success, 6);
}

// Whether the store, with the value at `path` replaced by one of `type` and
// `length` bytes, still fits in a store file.
bool store_has_room(const RegistryStore& store, const std::string& path, u32 type, u32 length) {
  if (u64{length} * 2 > store.size_limit) return false;  // before adding up everything
  std::size_t size = registry_store_text_size(store.values) + registry_line_size(path, type, length);
  if (const auto old = store.values.find(path); old != store.values.end())
    size -= registry_line_size(path, old->second.type, old->second.data.size());
  return size <= store.size_limit;
}

// RegSetValueExA(hKey, lpValueName, Reserved, dwType, lpData, cbData)
void reg_set_value_ex_a(CpuState& c) {
  const u32 key = argument(c, 1), name = argument(c, 2), type = argument(c, 4), data = argument(c, 5),
            length = argument(c, 6);
  if (!guest_range_ok(data, length)) return finish(c, error_no_access, 6);
  RegistryStore& store = c.machine->registry;
  std::string path = value_path_for(c, key, name);
  // A value the store file couldn't hold is refused, so that every setting
  // the game makes can still be saved.
  if (!store_has_room(store, path, type, length)) return finish(c, error_not_enough_memory, 6);
  RegistryValue value{type, std::vector<u8>(c.memory + data, c.memory + data + length)};
  store.values.insert_or_assign(std::move(path), std::move(value));
  save_registry_store(store);  // a failure is reported there and isn't the game's concern
  finish(c, error_success, 6);
}

// RegCloseKey(hKey)
void reg_close_key(CpuState& c) {
  c.machine->registry.open_keys.erase(argument(c, 1));
  finish(c, error_success, 1);
}

}  // namespace

HostFunction match_advapi32_name(std::string_view function) {
  if (function == "RegOpenKeyExA") return &reg_open_key_ex_a;
  if (function == "RegCreateKeyExA") return &reg_create_key_ex_a;
  if (function == "RegQueryValueExA") return &reg_query_value_ex_a;
  if (function == "RegSetValueExA") return &reg_set_value_ex_a;
  if (function == "RegCloseKey") return &reg_close_key;
  return nullptr;
}

}  // namespace recomp
