// The DOS release's settings file: a format byte (50) and then the raw bytes
// of 34 option and link set-up globals, 202 bytes in all. The writer stores
// them one after another; the reader puts them back at start-up.
//
// Both take no register inputs and return CF = 1 on failure. DOS release
// only: the Windows release keeps its settings elsewhere.
#pragma once

#include <array>

#include "layout/layout.h"

namespace kolv {

// One field of the settings file: the global it copies and its length.
struct SettingsField {
  u32 address;
  u32 size;
};

inline constexpr u8 SETTINGS_FORMAT = 50;
inline constexpr u32 SETTINGS_FILE_SIZE = 202;

// The fields in file order. The three overview bytes at the end are not in
// address order (terrain, territory, labels), as the game writes them.
inline constexpr std::array<SettingsField, 35> settings_fields = {{
    {Dos::settings_format_byte.address, 1},
    {Dos::settings_option_block, 52},
    {Dos::link_mode.address, 1},
    {Dos::link_option_byte_112c97d.address, 1},
    {Dos::player_count.address, 1},  // the low byte of the word
    {Dos::network_game_number.address, 2},
    {Dos::com_port_irq.address, 1},
    {Dos::com_port_index.address, 1},
    {Dos::option_byte_1124bfd.address, 1},
    {Dos::music_volume.address, 1},
    {Dos::sound_effects_volume.address, 1},
    {Dos::music_on_flag.address, 1},
    {Dos::sound_effects_on.address, 1},
    {Dos::presentation_option_flag.address, 1},
    {Dos::scroll_speed.address, 1},
    {Dos::option_byte_1125281.address, 1},
    {Dos::current_world_type.address, 1},
    {Dos::link_command_text, 12},
    {Dos::settings_text_10f7acd, 35},
    {Dos::settings_field_112c98a, 7},
    {Dos::link_setup_text, 12},
    {Dos::link_setup_field_11263cf, 20},
    {Dos::settings_text_10fd374, 16},
    {Dos::option_word_1124e8a.address, 2},
    {Dos::brightness_level.address, 4},
    {Dos::effects_detail_level.address, 1},
    {Dos::settings_field_10f7fc8, 16},
    {Dos::detail_level_low_resolution.address, 1},
    {Dos::detail_level_high_resolution.address, 1},
    {Dos::high_resolution_flag.address, 1},
    {Dos::low_resolution_grade_copy.address, 1},
    {Dos::high_resolution_grade_copy.address, 1},
    {Dos::overview_terrain_off.address, 1},
    {Dos::overview_territory_on.address, 1},
    {Dos::overview_labels_on.address, 1},
}};

// Indexes of fields the reader treats on its own.
namespace settings_field {
inline constexpr std::size_t com_port_irq = 6, music_volume = 9, sound_effects_volume = 10;
}

constexpr u32 settings_file_size() {
  u32 total = 0;
  for (const SettingsField& f : settings_fields) total += f.size;
  return total;
}
static_assert(settings_file_size() == SETTINGS_FILE_SIZE);

void write_settings_file(CpuState& c);
void read_settings_file(CpuState& c);

}  // namespace kolv
