// The settings key in the registry: one value per field of the settings
// block, read at start with a default stored back for each missing value,
// written back whole whenever the player confirms a settings dialog.
#include "sound_win/registry_settings.h"

#include <iterator>

#include "display_win/directx.h"

namespace kolv {
namespace {

using L = Win;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::stack_argument;
using recomp::wr32;
using recomp::wr8;

// Where a value's data comes from: its field, the scratch dword that holds
// 1 (the intro value), or a byte setting stored zero-extended in the
// scratch dword.
enum class Data { field, scratch_one, low_byte };

struct ValueRow {
  u32 index;
  u32 name;
  u32 type;
  u32 data;
  u32 size;
  Data kind = Data::field;
};

// The rows of the one-value writer's cases (indexes 0 and 6 are the game's
// table's own).
constexpr ValueRow value_rows[] = {
    {1, L::options_slider_a_value_name, settings_reg_dword, L::options_slider_a.address, 4},
    {2, L::menu_choice_value_name, settings_reg_dword, L::menu_choice.address, 4},
    {3, L::options_switch_a_value_name, settings_reg_dword, L::options_switch_a.address, 4},
    {4, L::options_slider_b_value_name, settings_reg_dword, L::options_slider_b.address, 4},
    {5, L::levels_reached_value_name, settings_reg_binary, L::levels_reached, settings_levels_reached_size},
    {7, L::music_value_name, settings_reg_dword, L::audio_settings.address, 4},
    {8, L::sound_effects_value_name, settings_reg_dword, L::effects_settings.address, 4},
    {9, L::intro_value_name, settings_reg_dword, 0, 4, Data::scratch_one},
    {10, L::delivery_mode_value_name, settings_reg_dword, L::delivery_mode.address, 4},
    {11, L::options_choice_a_value_name, settings_reg_dword, L::options_choice_a.address, 4},
    {12, L::options_choice_b_value_name, settings_reg_dword, L::options_choice_b.address, 4},
    {13, L::options_choice_c_value_name, settings_reg_dword, L::options_choice_c.address, 4},
    {14, L::options_switch_b_value_name, settings_reg_dword, L::options_switch_b.address, 4},
    {15, L::options_switch_c_value_name, settings_reg_dword, L::options_switch_c.address, 4},
    {16, L::options_switch_d_value_name, settings_reg_dword, L::options_switch_d.address, 4},
    {17, L::sound_option_a_value_name, settings_reg_dword, L::sound_option_a.address, 4, Data::low_byte},
    {18, L::sound_option_b_value_name, settings_reg_dword, L::sound_option_b.address, 4, Data::low_byte},
};

const ValueRow* row_of(u32 index) {
  for (const ValueRow& row : value_rows)
    if (row.index == index) return &row;
  return nullptr;
}

// The order in which the writer of all values stores them.
constexpr u32 write_order[] = {1, 2, 3, 4, 11, 12, 13, 14, 15, 16, 7, 8, 5, 10, 17, 18};

// RegSetValueExA of one row into `key`; `scratch` is a dword of the
// caller's frame that carries the data of the rows that aren't a field.
[[nodiscard]] bool set_value(CpuState& c, u32 key, const ValueRow& row, u32 scratch, u32 return_address) {
  u32 data = row.data;
  if (row.kind == Data::low_byte) {
    wr32(c, scratch, rd8(c, row.data));
    data = scratch;
  } else if (row.kind == Data::scratch_one) {
    data = scratch;
  }
  return recomp::call_import(c, L::import_RegSetValueExA, {key, row.name, 0, row.type, data, row.size},
                             return_address);
}

// The one-value writer's common tail: CL = 1 when EAX is 0, else 0; EAX =
// ECX; the scratch dword is dropped.
void finish_write_setting_value(CpuState& c) {
  c.ecx = (c.ecx & 0xFFFFFF00u) | (c.eax == 0 ? 1u : 0u);
  c.eax = c.ecx;
  c.esp += 4;
  recomp::guest_return(c);
}

// The range steps that the loader applies to a value after reading it (or
// after storing its default).
enum class Range { none, and3, and3_not3, and1, choice_0_to_2, preset_0_to_2 };

u32 keep_in_range(u32 value, Range range) {
  const i32 signed_value = static_cast<i32>(value);
  switch (range) {
    case Range::none: return value;
    case Range::and3: return value & 3;
    case Range::and3_not3: return (value & 3) == 3 ? 2 : value & 3;
    case Range::and1: return value & 1;
    case Range::choice_0_to_2: return signed_value > 2 || signed_value < 0 ? 2 : value;
    case Range::preset_0_to_2: return signed_value < 0 || signed_value > 2 ? 1 : value;
  }
  return value;
}

// The dword values that the loader reads after the folders, in its order.
// An index of 0: the default is not stored.
struct LoadRow {
  u32 name;
  recomp::Global<u32> field;
  u32 fallback;
  u32 index;
  Range range;
};

constexpr LoadRow load_rows[] = {
    {L::options_slider_a_value_name, L::options_slider_a, 3, 1, Range::and3},
    {L::options_choice_a_value_name, L::options_choice_a, 1, 11, Range::and3_not3},
    {L::options_choice_b_value_name, L::options_choice_b, 1, 12, Range::and3_not3},
    {L::options_choice_c_value_name, L::options_choice_c, 1, 13, Range::and3_not3},
    {L::options_switch_b_value_name, L::options_switch_b, 1, 14, Range::and1},
    {L::options_switch_c_value_name, L::options_switch_c, 1, 15, Range::and1},
    {L::options_switch_d_value_name, L::options_switch_d, 1, 16, Range::and1},
    {L::menu_choice_value_name, L::menu_choice, 1, 2, Range::choice_0_to_2},
    {L::options_switch_a_value_name, L::options_switch_a, 1, 3, Range::and1},
    {L::options_slider_b_value_name, L::options_slider_b, 2, 4, Range::and3},
    {L::preset_index_value_name, L::preset_index, 1, 0, Range::preset_0_to_2},
    {L::music_value_name, L::audio_settings, 0x17F, 7, Range::none},
    {L::sound_effects_value_name, L::effects_settings, 0x17F, 8, Range::none},
};

// The loader's frame: the version record, the key handle, the size dword
// and the scratch dword.
struct LoadFrame {
  u32 record;
  u32 key_slot;
  u32 size;
  u32 scratch;
};
constexpr u32 load_frame_bytes = settings_version_record_size + 12;

// The loader's call sites.
enum LoadSite : u32 {
  version_site = 1,
  message_site,
  open_site,
  levels_query_site,
  levels_write_site,
  war_query_site,
  cuts_query_site,
  first_row_site,  // each row of `load_rows` takes two: the query and the write
  intro_query_site = first_row_site + 2 * std::size(load_rows),
  intro_write_site,
  delivery_query_site,
  delivery_write_site,
  option_a_query_site,
  option_a_write_site,
  option_b_query_site,
  option_b_write_site,
  close_site,
  preset_site,
};

enum class Outcome { unwound, failed, loaded };

constexpr recomp::Routine load_self = L::load_settings;

// RegQueryValueExA of one value into `data` with the size dword set to
// `width` first; `found` tells whether the query returned 0.
[[nodiscard]] bool query_value(CpuState& c, const LoadFrame& f, u32 name, u32 data, u32 width, u32 site, bool& found) {
  wr32(c, f.size, width);
  GUEST_GO_ON_OR(recomp::call_import(c, L::import_RegQueryValueExA, {rd32(c, f.key_slot), name, 0, 0, data, f.size},
                                     return_point(load_self, site)),
                 false);
  found = c.eax == 0;
  return true;
}

// write_setting_value(index, key); `stored` tells whether it returned
// non-zero.
[[nodiscard]] bool store_value(CpuState& c, const LoadFrame& f, u32 index, u32 site, bool& stored) {
  GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::write_setting_value, {index, rd32(c, f.key_slot)},
                                          return_point(load_self, site)),
                 false);
  stored = c.eax != 0;
  return true;
}

// A folder text that doesn't end in a backslash gets the separator text
// with its zero, when both fit in the field behind the text.
void end_folder_in_separator(CpuState& c, u32 folder) {
  u32 length = 0;
  while (length < settings_folder_width && rd8(c, folder + length) != 0) ++length;
  if (length > 0 && length < settings_folder_width && rd8(c, folder + length - 1) == '\\') return;
  u32 separator_length = 0;
  while (separator_length < settings_folder_width && rd8(c, L::folder_separator_text + separator_length) != 0)
    ++separator_length;
  if (length + separator_length + 1 > settings_folder_width) return;
  for (u32 i = 0; i <= separator_length; ++i) wr8(c, folder + length + i, rd8(c, L::folder_separator_text + i));
}

// A byte setting: the low byte of its stored dword, or 0 with the default
// stored when it is missing.
[[nodiscard]] Outcome load_byte_setting(CpuState& c, const LoadFrame& f, u32 name, recomp::Global<u8> setting,
                                        u32 index, u32 site) {
  bool found = false;
  GUEST_GO_ON_OR(query_value(c, f, name, f.scratch, 4, site, found), Outcome::unwound);
  if (found) {
    put(c, setting, static_cast<u8>(rd8(c, f.scratch)));
    return Outcome::loaded;
  }
  put(c, setting, u8{0});
  bool stored = false;
  GUEST_GO_ON_OR(store_value(c, f, index, site + 1, stored), Outcome::unwound);
  return stored ? Outcome::loaded : Outcome::failed;
}

[[nodiscard]] Outcome load_values(CpuState& c, const LoadFrame& f) {
  wr32(c, f.record, settings_version_record_size);
  GUEST_GO_ON_OR(recomp::call_import(c, L::import_GetVersionExA, {f.record}, return_point(load_self, version_site)),
                 Outcome::unwound);
  if (rd32(c, f.record + settings_version_platform_id) == 0) {
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::printf, {L::win32s_message_text},
                                            return_point(load_self, message_site)),
                   Outcome::unwound);
    return Outcome::failed;
  }
  GUEST_GO_ON_OR(recomp::call_import(c, L::import_RegOpenKeyExA,
                                     {settings_hkey_local_machine, L::settings_subkey_text, 0,
                                      settings_key_all_access, f.key_slot},
                                     return_point(load_self, open_site)),
                 Outcome::unwound);
  if (c.eax != 0) return Outcome::failed;

  bool found = false;
  bool stored = false;
  GUEST_GO_ON_OR(query_value(c, f, L::levels_reached_value_name, L::levels_reached, settings_levels_reached_size,
                             levels_query_site, found),
                 Outcome::unwound);
  if (!found) {
    GUEST_GO_ON_OR(store_value(c, f, 5, levels_write_site, stored), Outcome::unwound);
    if (!stored) return Outcome::failed;
  }
  GUEST_GO_ON_OR(
      query_value(c, f, L::war_folder_value_name, L::war_folder, settings_folder_width, war_query_site, found),
      Outcome::unwound);
  if (!found) return Outcome::failed;
  GUEST_GO_ON_OR(
      query_value(c, f, L::cuts_folder_value_name, L::cuts_folder, settings_folder_width, cuts_query_site, found),
      Outcome::unwound);
  if (!found) return Outcome::failed;
  end_folder_in_separator(c, L::war_folder);
  end_folder_in_separator(c, L::cuts_folder);

  u32 site = first_row_site;
  for (const LoadRow& row : load_rows) {
    GUEST_GO_ON_OR(query_value(c, f, row.name, row.field.address, 4, site, found), Outcome::unwound);
    if (!found) {
      put(c, row.field, row.fallback);
      if (row.index != 0) {
        GUEST_GO_ON_OR(store_value(c, f, row.index, site + 1, stored), Outcome::unwound);
        if (!stored) return Outcome::failed;
      }
    }
    put(c, row.field, keep_in_range(get(c, row.field), row.range));
    site += 2;
  }

  put(c, L::sound_effects_volume, static_cast<u8>(get(c, L::effects_settings) & 0x7F));
  put(c, L::music_volume, static_cast<u8>(get(c, L::audio_settings) & 0x7F));

  GUEST_GO_ON_OR(query_value(c, f, L::intro_value_name, f.scratch, 4, intro_query_site, found), Outcome::unwound);
  if (!found) {
    put(c, L::first_start, 1u);
    GUEST_GO_ON_OR(store_value(c, f, 9, intro_write_site, stored), Outcome::unwound);
    if (!stored) return Outcome::failed;
  }
  GUEST_GO_ON_OR(query_value(c, f, L::delivery_mode_value_name, L::delivery_mode.address, 4, delivery_query_site,
                             found),
                 Outcome::unwound);
  if (!found) {
    GUEST_GO_ON_OR(store_value(c, f, 10, delivery_write_site, stored), Outcome::unwound);
    if (!stored) return Outcome::failed;
  }
  Outcome outcome = load_byte_setting(c, f, L::sound_option_a_value_name, L::sound_option_a, 17, option_a_query_site);
  if (outcome != Outcome::loaded) return outcome;
  outcome = load_byte_setting(c, f, L::sound_option_b_value_name, L::sound_option_b, 18, option_b_query_site);
  if (outcome != Outcome::loaded) return outcome;

  GUEST_GO_ON_OR(recomp::call_import(c, L::import_RegCloseKey, {rd32(c, f.key_slot)},
                                     return_point(load_self, close_site)),
                 Outcome::unwound);
  GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::select_preset_block, {get(c, L::preset_index)},
                                          return_point(load_self, preset_site)),
                 Outcome::unwound);
  return Outcome::loaded;
}

}  // namespace

void load_settings(CpuState& c) {
  recomp::function_entry(c, load_self);
  with_guest_locals(c, load_frame_bytes, [&](u32 locals) {
    const LoadFrame f{locals, locals + settings_version_record_size, locals + settings_version_record_size + 4,
                      locals + settings_version_record_size + 8};
    const Outcome outcome = load_values(c, f);
    if (outcome == Outcome::unwound) return false;
    c.eax = outcome == Outcome::loaded ? 1 : 0;
    return true;
  });
}

void write_setting(CpuState& c) {
  constexpr recomp::Routine self = L::write_setting;
  recomp::function_entry(c, self);
  with_guest_locals(c, 8, [&](u32 locals) {
    const u32 key_slot = locals;
    const u32 scratch = locals + 4;
    GUEST_GO_ON_OR(recomp::call_import(c, L::import_RegOpenKeyExA,
                                       {settings_hkey_local_machine, L::settings_subkey_text, 0,
                                        settings_key_all_access, key_slot},
                                       return_point(self, 1)),
                   false);
    if (c.eax != 0) return true;
    const u32 key = rd32(c, key_slot);
    u32 site = 2;
    for (const u32 index : write_order)
      GUEST_GO_ON_OR(set_value(c, key, *row_of(index), scratch, return_point(self, site++)), false);
    GUEST_GO_ON_OR(recomp::call_import(c, L::import_RegCloseKey, {key}, return_point(self, site++)), false);
    GUEST_GO_ON_OR(
        recomp::call_guest_cdecl(c, L::select_preset_block, {get(c, L::preset_index)}, return_point(self, site)),
        false);
    return true;
  });
}

void write_setting_value(CpuState& c) {
  constexpr recomp::Routine self = L::write_setting_value;
  recomp::function_entry(c, self);
  const u32 index = stack_argument(c, 1);
  const u32 key = stack_argument(c, 2);
  recomp::push32(c, 1);  // the scratch dword: the data of the intro value
  const u32 scratch = c.esp;
  c.eax = key;
  if (index > settings_last_value_index) {
    c.ecx = 0;
    return finish_write_setting_value(c);
  }
  const ValueRow* row = row_of(index);
  // Indexes that no caller passes go where the game's case table says.
  if (row == nullptr) return recomp::call_guest_address(c, rd32(c, L::write_setting_value_cases + 4 * index));
  if (!set_value(c, key, *row, scratch, return_point(self, index))) return;
  if (index == 7) put(c, L::music_volume, static_cast<u8>(get(c, L::audio_settings) & 0x7F));
  if (index == 8) put(c, L::sound_effects_volume, static_cast<u8>(get(c, L::effects_settings) & 0x7F));
  c.ecx = 0;
  finish_write_setting_value(c);
}

void write_setting_value_tail(CpuState& c) {
  recomp::function_entry(c, L::write_setting_value_tail);
  finish_write_setting_value(c);
}

}  // namespace kolv
