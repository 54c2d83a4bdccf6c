// A release with a synthetic data archive behind an archive_open stub, for
// the tests of the level graphics and the overview layout.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "level_graphics/level_graphics.h"

namespace kolv {

namespace kept = recomp::testing::kept_registers;

// One call of archive_open as the stub saw it.
struct ArchiveCall {
  std::string archive, entry;
  u32 destination, location;
  bool operator==(const ArchiveCall&) const = default;
};

template <class L>
class GraphicsHarness : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  static constexpr u32 graphics_file = 0x3000000;
  static constexpr u32 set_base = 0x3100000;
  static constexpr u32 low_set_base = 0x3200000;
  static constexpr u32 extra_buffer = 0x3300000;
  static constexpr u32 low_extra_buffer = 0x3400000;

  GraphicsHarness() {
    this->put(L::level_graphics_file, graphics_file);
    this->put(L::main_picture_banks, set_base);
    this->put(L::low_resolution_picture_banks, low_set_base);
    this->put(L::extra_picture_file, extra_buffer);
    this->put(L::low_resolution_extra_buffer, low_extra_buffer);
    this->stub(L::archive_open, keeping(kept::all & ~kept::eax, [this](CpuState& c) {
                 const auto& k = this->t.calls().back();
                 ArchiveCall call{text(k.eax), text(k.ebx), k.ecx, k.edx};
                 opened.push_back(call);
                 flags_seen.push_back(this->get(L::high_resolution_flag));
                 const auto found = entries.find(call.archive + "/" + call.entry);
                 if (found == entries.end()) {
                   c.eax = 0xFFFFFFFDu;  // -3: no such entry
                   return;
                 }
                 if (call.destination != 0)
                   for (u32 i = 0; i < found->second.size(); ++i) recomp::wr8(c, call.destination + i, found->second[i]);
                 c.eax = static_cast<u32>(found->second.size());
               }));
    this->stub(L::read_picture_dimensions);
    this->stub(L::session_data_error_exit);
  }

  // A NUL-terminated text of guest memory.
  std::string text(u32 address) {
    std::string s;
    for (u8 b; (b = this->byte(address)) != 0 && s.size() < 64; ++address) s += static_cast<char>(b);
    return s;
  }
  void set_text(u32 address, const std::string& s) {
    for (u32 i = 0; i <= s.size(); ++i) this->set_byte(address + i, i < s.size() ? s[i] : 0);
  }
  // An entry of the archive; `archive` and `entry` as the names the game
  // passes.
  void add_entry(const std::string& archive, const std::string& entry, std::vector<u8> bytes) {
    entries[archive + "/" + entry] = std::move(bytes);
  }
  // A picture file whose directory already holds offsets (as the stubbed
  // directory conversion would leave it): picture n at `offsets[n]`.
  std::vector<u8> picture_file(const std::vector<u32>& offsets, u32 size) {
    std::vector<u8> bytes(size);
    bytes[2] = static_cast<u8>(offsets.size());
    for (u32 n = 0; n < offsets.size(); ++n)
      for (u32 b = 0; b < 4; ++b) bytes[8 * n + 4 + b] = static_cast<u8>(offsets[n] >> (8 * b));
    return bytes;
  }

  std::map<std::string, std::vector<u8>> entries;
  std::vector<ArchiveCall> opened;
  std::vector<u8> flags_seen;  // high_resolution_flag at each call
};

}  // namespace kolv
