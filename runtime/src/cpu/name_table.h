// Name tables of the DLLs the runtime serves: an import name (or "#" and the ordinal
// in decimal) to its handler, by exact comparison.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "cpu/function_table.h"
#include "cpu/import_rule.h"

namespace recomp {

struct NameTableEntry {
  std::string_view name;
  HostFunction handler;
};

template <std::size_t N>
HostFunction find_named_handler(const NameTableEntry (&table)[N], std::string_view name) {
  for (const NameTableEntry& entry : table)
    if (entry.name == name) return entry.handler;
  return nullptr;
}

template <std::size_t N>
constexpr std::array<std::string_view, N> names_of(const NameTableEntry (&table)[N]) {
  std::array<std::string_view, N> names{};
  for (std::size_t i = 0; i < N; ++i) names[i] = table[i].name;
  return names;
}

}  // namespace recomp
