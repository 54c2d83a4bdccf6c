// A running game's state in a fresh guest space and a small disk behind the
// platform file routines that saving and loading call, for both releases.
#pragma once

#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "../core_services/release_harness.h"
#include "display_driver/driver.h"
#include "saved_games/saved_game_file.h"

namespace kolv::testing {

// The bases the start-up code sets, and a type data block above the group
// type copy pool (so that a type in the pool has a negative distance).
template <class L>
constexpr u32 data_base = L::is_dos ? 0x10c0004u : 0x4abeecu;
template <class L>
constexpr u32 type_block = L::is_dos ? 0x1200000u : 0x600000u;
// The heap blocks that the two u32 of the saved game name.
inline constexpr u32 tile_change_block = 0x31000000u, level_extra_heap_block = 0x32000000u;
// Where the stubs of the render-driver slots lie.
inline constexpr u32 slot_stub_base = 0x33000000u;
inline constexpr u32 slot_names_text = 0x34000000u;

template <class L>
class SavedGameFixture : public ReleaseHarness<L> {
 public:
  using ReleaseHarness<L>::t;

  SavedGameFixture() {
    put(L::save_data_base, data_base<L>);
    put(L::type_data_block, type_block<L>);
    put(L::work_buffer_2, tile_change_block);
    put(L::level_extra_buffer, level_extra_heap_block);
    for (u32 i = 0; i < 10; ++i) {
      set_name(slot_names_text + 16 * i, "SLOT" + std::to_string(i) + ".SAV");
      this->set_dword(L::save_slot_names + 4 * i, slot_names_text + 16 * i);
      set_name(slot_names_text + 0x100 + 16 * i, "LIST" + std::to_string(i) + ".SAV");
      this->set_dword(L::second_slot_names + 4 * i, slot_names_text + 0x100 + 16 * i);
    }
    set_name(L::fixed_save_name, "FIXED.SAV");
    for (const u32 k : {static_cast<u32>(slot::refresh_after_setup), 20u}) {
      this->set_dword(L::render_driver_table + 4 * k, slot_stub_base + k);
      t.stub(slot_stub_base + k);
    }
    serve_files();
    for (recomp::Routine r : {L::load_world_record, L::reset_marker_table, L::apply_list_entry, L::apply_byte_list,
                              L::apply_level_list, L::apply_world_settings, L::read_palette_from_data_file,
                              L::draw_text_line_at, L::is_dos ? L::init_mouse_dos : L::init_mouse_for_game_screen,
                              L::wait_display_frames})
      this->stub(r);
    if constexpr (L::is_dos) {
      this->stub(L::require_data_archive);
    } else {
      for (recomp::Routine r : {L::ensure_cd_drive_known, L::clear_mouse_flag, L::present_frame_twice}) this->stub(r);
    }
  }

  template <class T>
  T get(recomp::Global<T> g) {
    return recomp::get(t.c, g);
  }
  template <class T, class V>
  void put(recomp::Global<T> g, V v) {
    recomp::put(t.c, g, v);
  }

  void set_name(u32 address, const std::string& name) {
    for (std::size_t i = 0; i <= name.size(); ++i) this->set_byte(address + static_cast<u32>(i), i < name.size() ? name[i] : 0);
  }
  std::string name_at(u32 address) {
    std::string s;
    for (u8 b; (b = this->byte(address + static_cast<u32>(s.size()))) != 0 && s.size() < 64;) s += static_cast<char>(b);
    return s;
  }

  // ------------------------------------------------------------ the disk

  std::map<std::string, std::vector<u8>> disk;
  // Bytes the disk takes in all before it is full; nullopt: no limit.
  std::optional<std::size_t> disk_room;
  bool create_fails = false;
  // Whether each create ran with the file layer replacing what it creates.
  std::vector<bool> creates_replacing;
  u32 close_result = 0;  // EAX of every close
  int closes = 0;
  std::vector<u32> write_sizes, read_sizes;

  // Calls to the routine at `r` so far.
  std::size_t count(recomp::Routine r) const { return this->calls_of(r).size(); }

  // ------------------------------------------------------------ the game

  // Every byte that the file holds, written with varied values; pointer
  // fields hold addresses in the ranges their kinds allow.
  void fill_game_state(u32 seed) {
    std::mt19937 random(seed);
    const auto fill = [&](u32 address, u32 size) {
      for (u32 i = 0; i < size; ++i) this->set_byte(address + i, random() & 0xFF);
    };
    for (const SavedBlock& b : common_plain_blocks<L>) fill(block(b), b.size);
    for (const SavedBlock& b : ExtraPlainBlocks<L>::list) fill(block(b), b.size);
    for (const SavedTable& table : saved_tables<L>)
      for (u32 i = 0; i < table.block_count; ++i) fill(block(table.blocks[i]), table.blocks[i].size);
    // Group types in the type block or in the pool; +4 in the type block.
    for (u32 g = 0; g < GROUP_RECORD_COUNT; ++g) {
      const u32 r = L::group_table + g * SAVED_GROUP_RECORD_SIZE;
      this->set_dword(r, g % 2 ? type_block<L> + 18000 + g * 82 : L::group_type_copies + g * 82);
      this->set_dword(r + 4, g % 2 == 0 || g % 3 ? type_block<L> + 4 * g + 4 : 0);
    }
    // The level word lies inside plain block 2.
    this->set_byte(L::save_format_byte.address, 7);
    this->set_word(L::current_level_number.address, 0x0311);
  }

  u32 block(const SavedBlock& b) { return b.indirect ? this->dword(b.address) : b.address; }

  // The bytes of every block of the file as the game holds them now.
  std::vector<u8> snapshot() {
    std::vector<u8> out;
    const auto take = [&](u32 address, u32 size) {
      for (u32 i = 0; i < size; ++i) out.push_back(this->byte(address + i));
    };
    take(L::save_format_byte.address, 1);
    take(L::current_level_number.address, 2);
    for (const SavedBlock& b : common_plain_blocks<L>) take(block(b), b.size);
    for (const SavedBlock& b : ExtraPlainBlocks<L>::list) take(block(b), b.size);
    for (const SavedTable& table : saved_tables<L>)
      for (u32 i = 0; i < table.block_count; ++i) take(block(table.blocks[i]), table.blocks[i].size);
    return out;
  }

  // Scribbles over every block (the game goes on after a save).
  void scramble() {
    const auto zap = [&](u32 address, u32 size) {
      for (u32 i = 0; i < size; ++i) this->set_byte(address + i, 0xA5);
    };
    for (const SavedBlock& b : common_plain_blocks<L>) zap(block(b), b.size);
    for (const SavedBlock& b : ExtraPlainBlocks<L>::list) zap(block(b), b.size);
    for (const SavedTable& table : saved_tables<L>)
      for (u32 i = 0; i < table.block_count; ++i) zap(block(table.blocks[i]), table.blocks[i].size);
  }

  // save_game / load_game with AL = slot, AH = list, ESI = description.
  bool save(u32 slot, u32 list, u32 description) {
    t.c.eax = list << 8 | slot;
    t.c.esi = description;
    this->run(L::save_game);
    return t.c.cf != 0;
  }
  bool load(u32 slot, u32 list, u32 description) {
    t.c.eax = list << 8 | slot;
    t.c.esi = description;
    this->run(L::load_game);
    return t.c.cf != 0;
  }

 private:
  static constexpr u32 handle_value = L::is_dos ? 5u : 0x30000000u;
  std::string writing_, reading_;
  std::size_t read_position_ = 0;

  void serve_files() {
    const auto create = [this](u32 name_address) -> u32 {
      creates_replacing.push_back(t.machine.replace_created_files);
      if (create_fails) return L::is_dos ? 0xFFFFFFFFu : 0u;
      writing_ = name_at(name_address);
      disk[writing_].clear();
      return handle_value;
    };
    const auto write = [this](CpuState& c) {
      const StubCall& call = t.calls().back();
      write_sizes.push_back(call.ecx);
      std::size_t used = 0;
      for (const auto& [name, bytes] : disk) used += bytes.size();
      u32 n = call.ecx;
      if (disk_room && used + n > *disk_room) n = static_cast<u32>(*disk_room - used);
      std::vector<u8>& file = disk[writing_];
      for (u32 i = 0; i < n; ++i) file.push_back(recomp::rd8(c, call.edx + i));
      put(L::bytes_written, n);
    };
    const auto open = [this](u32 name_address) -> std::optional<u32> {
      const std::string name = name_at(name_address);
      if (!disk.contains(name)) return std::nullopt;
      reading_ = name;
      read_position_ = 0;
      return handle_value;
    };
    const auto read = [this](CpuState& c) {
      const StubCall& call = t.calls().back();
      read_sizes.push_back(call.ecx);
      const std::vector<u8>& file = disk[reading_];
      u32 n = 0;
      for (; n < call.ecx && read_position_ < file.size(); ++n) recomp::wr8(c, call.edx + n, file[read_position_++]);
      put(L::bytes_read, n);
    };
    const unsigned result_only = kept_registers::all & ~kept_registers::eax;
    if constexpr (L::is_dos) {
      this->stub(L::create_file_dos, {.body = [this, create](CpuState& c) { c.eax = create(t.calls().back().eax); },
                                      .kept = result_only});
      this->stub(L::write_open_file_dos, {.body = write});
      this->stub(L::close_file_dos, {.body = [this](CpuState& c) { ++closes, c.eax = close_result; }, .kept = result_only});
      this->stub(L::open_data_file_dos, {.body = [this, open](CpuState& c) {
                                           c.eax = open(t.calls().back().eax).value_or(0xFFFFFFFFu);
                                         },
                                         .kept = result_only});
      this->stub(L::read_from_data_file, {.body = read});
      t.interrupt(0x21, {.body = [this](CpuState& c) {
                           const StubCall& call = t.calls().back();
                           ASSERT_EQ(call.eax >> 8 & 0xFF, 0x42u);
                           const std::size_t size = disk[reading_].size();
                           const u32 offset = (call.ecx & 0xFFFF) << 16 | (call.edx & 0xFFFF);
                           read_position_ = (call.eax & 0xFF) == 2 ? size + offset : offset;
                           c.eax = read_position_ & 0xFFFF;
                           c.edx = static_cast<u32>(read_position_ >> 16);
                           c.cf = 0;
                         },
                         .kept = kept_registers::all & ~(kept_registers::eax | kept_registers::edx)});
    } else {
      this->stub(L::create_data_file_win, {.body = [this, create](CpuState& c) { c.eax = create(t.calls().back().arguments[0]); },
                                           .kept = result_only});
      this->stub(L::write_to_data_file, {.body = write});
      this->stub(L::close_data_file, {.body = [this](CpuState& c) { ++closes, c.eax = close_result; }, .kept = result_only});
      this->stub(L::open_data_file_win, {.body = [this, open](CpuState& c) {
                                           c.eax = open(t.calls().back().arguments[0]).value_or(0);
                                         },
                                         .kept = result_only});
      this->stub(L::read_from_data_file, {.body = read});
      this->stub(L::get_data_file_size, {.body = [this](CpuState& c) { c.eax = static_cast<u32>(disk[reading_].size()); },
                                         .kept = result_only});
    }
  }
};

}  // namespace kolv::testing
