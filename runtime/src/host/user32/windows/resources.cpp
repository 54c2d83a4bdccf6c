#include "host/user32/windows/resources.h"

#include <algorithm>

#include "cpu/guest_memory.h"
#include "host/machine_state.h"

namespace recomp {
namespace {

constexpr u32 subdirectory_bit = 0x80000000u;
constexpr u32 language_english = 9;  // primary language, the low 10 bits of a language id

u64 guest_address(u64 base, u64 offset) { return base + offset; }

// The directory at `offset` (bit 31 set) below the root, or none.
std::optional<u32> subdirectory(const GuestArea& area, u32 root, std::optional<u32> offset) {
  if (!offset || (*offset & subdirectory_bit) == 0) return std::nullopt;
  const u64 address = guest_address(root, *offset & ~subdirectory_bit);
  if (!area.holds(address, 16)) return std::nullopt;
  return static_cast<u32>(address);
}

// The id entries of the directory that lie inside the area: where they begin
// and how many there are.
struct IdEntries {
  u64 first = 0;
  u32 count = 0;
};

IdEntries id_entries(CpuState& c, const GuestArea& area, u32 directory) {
  if (!area.holds(directory, 16)) return {};
  const u32 named = rd16(c, directory + 12);
  const u32 ids = rd16(c, directory + 14);
  const u64 first = u64{directory} + 16 + 8 * u64{named};
  if (first > area.end) return {};
  const u64 room = (area.end - first) / 8;
  return {first, static_cast<u32>(std::min<u64>(ids, room))};
}

}  // namespace

std::optional<u32> find_resource_directory_entry(CpuState& c, const GuestArea& area, u32 directory, u32 id) {
  const IdEntries entries = id_entries(c, area, directory);
  for (u32 i = 0; i < entries.count; ++i) {
    const u32 entry = static_cast<u32>(entries.first + 8 * u64{i});
    if (rd32(c, entry) == id) return rd32(c, entry + 4);
  }
  return std::nullopt;
}

std::optional<FoundResource> find_resource(CpuState& c, u32 type, u32 name) {
  const MachineState& m = *c.machine;
  if (m.modules.empty()) return std::nullopt;
  const u32 base = m.modules.front().base;

  // The headers: the PE header's offset, SizeOfImage and the resource entry
  // of the data directory, each inside the guest space and the image.
  const GuestArea space{0, guest_space_size};
  if (!space.holds(guest_address(base, 60), 4)) return std::nullopt;
  const u64 pe = guest_address(base, rd32(c, base + 60));
  if (!space.holds(pe, 144)) return std::nullopt;
  const u32 image_size = rd32(c, static_cast<u32>(pe + 80));
  const GuestArea image{base, std::min<u64>(u64{base} + image_size, guest_space_size)};
  if (!image.holds(pe, 144)) return std::nullopt;
  const u32 directory_rva = rd32(c, static_cast<u32>(pe + 136));
  const u32 directory_size = rd32(c, static_cast<u32>(pe + 140));
  if (directory_rva == 0) return std::nullopt;
  const u64 root = guest_address(base, directory_rva);
  if (!image.holds(root, directory_size)) return std::nullopt;
  const GuestArea area{root, root + directory_size};
  const u32 root32 = static_cast<u32>(root);

  const std::optional<u32> type_directory =
      subdirectory(area, root32, find_resource_directory_entry(c, area, root32, type));
  if (!type_directory) return std::nullopt;
  const std::optional<u32> language_directory =
      subdirectory(area, root32, find_resource_directory_entry(c, area, *type_directory, name));
  if (!language_directory) return std::nullopt;

  // English if there is one, otherwise the first language.
  const IdEntries languages = id_entries(c, area, *language_directory);
  if (languages.count == 0) return std::nullopt;
  u32 chosen = static_cast<u32>(languages.first);
  for (u32 i = 0; i < languages.count; ++i) {
    const u32 entry = static_cast<u32>(languages.first + 8 * u64{i});
    if ((rd32(c, entry) & 0x3FF) == language_english) {
      chosen = entry;
      break;
    }
  }
  const u32 offset = rd32(c, chosen + 4);
  if (offset & subdirectory_bit) return std::nullopt;
  const u64 data_entry = guest_address(root, offset);
  if (!area.holds(data_entry, 8)) return std::nullopt;
  const u64 data = guest_address(base, rd32(c, static_cast<u32>(data_entry)));
  const u32 size = rd32(c, static_cast<u32>(data_entry + 4));
  if (!image.holds(data, size)) return std::nullopt;
  return FoundResource{static_cast<u32>(data), size};
}

}  // namespace recomp
