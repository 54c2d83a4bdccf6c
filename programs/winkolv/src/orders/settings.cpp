// The starting values of the settings and options, and the checksums of the
// level records, of a list of variables and of the object data block.
#include "orders/settings.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

// The level values of the DOS release, entry k for level k + 1.
constexpr u8 level_values[LEVEL_VALUE_COUNT] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5,
                                                5, 5, 5, 5, 4, 5, 4, 5, 3, 4, 4, 5, 5, 5, 5, 3, 3,
                                                4, 5, 5, 4, 5, 3, 2, 3, 4, 5, 5, 5, 5, 2, 2, 3};

constexpr u8 digit_zero = 0x30;
constexpr u32 link_setup_digits = 8;

}  // namespace

// The two releases start from different sets. The Windows branch leaves the volumes, the link
// setup text, the current level number and the level values as they were, so they must get their
// values elsewhere. Shared settings can differ too: option_word_c is 500 on DOS and 600 on
// Windows.
template <class L>
void set_default_settings(CpuState& c) {
  recomp::function_entry(c, L::set_default_settings);
  if constexpr (L::is_dos) {
    put(c, L::option_word_a, 1);
    put(c, L::level_start_copy_word, 1);
    put(c, L::session_switch, 1);
    put(c, L::music_on, 1);
    put(c, L::sound_effects_on, 1);
    put(c, L::music_volume, 127);
    put(c, L::sound_effects_volume, 40);
    put(c, L::announce_wait_flag, 0);
    put(c, L::option_word_b, 0);
    put(c, L::descriptor_byte_32_copy, 20);
    put(c, L::option_word_c, 500);
    put(c, L::link_setup_text_length, link_setup_digits);
    // Eight '0' characters and a closing zero byte take nine bytes, while the stored length of 8
    // leaves out the closing byte.
    for (u32 k = 0; k < link_setup_digits; ++k) wr8(c, L::link_setup_text + k, digit_zero);
    wr8(c, L::link_setup_text + link_setup_digits, 0);
    put(c, L::front_end_switch, 1);
    put(c, L::screen_mode_choice, 27);
    put(c, L::current_level_number, 1);
    put(c, L::option_word_d, 1);
    put(c, L::option_word_e, 1);
    put(c, L::task_routing_word, 1);
    put(c, L::option_word_f, 1);
    put(c, option_word_g<L>, 1);
    put(c, L::option_word_h, 1);
    put(c, L::option_word_i, 1);
    put(c, L::screen_height, 400);
    put(c, L::settings_file_enabled, 1);
    put(c, L::percentage_factor, 24);
    put(c, L::option_switch, 1);
    // The byte values are widened to words: level 5 is entry 4, so its value 2 goes to offset 8.
    for (u32 k = 0; k < LEVEL_VALUE_COUNT; ++k) wr16(c, L::level_value_table + 2 * k, level_values[k]);
  } else {
    put(c, L::option_word_a, 1);
    put(c, L::level_start_copy_word, 0xFFFF);
    put(c, L::session_switch, 1);
    put(c, L::music_on, 1);
    put(c, L::sound_effects_on, 1);
    put(c, L::announce_wait_flag, 0);
    put(c, L::descriptor_byte_32_copy, 20);
    put(c, L::option_word_c, 600);
    put(c, L::option_word_b, 0);
    put(c, L::screen_mode_choice, 27);
    put(c, L::option_word_d, 1);
    put(c, L::option_word_e, 1);
    put(c, L::task_routing_word, 1);
    put(c, L::option_word_f, 1);
    put(c, option_word_g<L>, 1);
    put(c, L::option_word_h, 1);
    put(c, L::option_word_i, 1);
    put(c, L::screen_height, 400);
    put(c, L::settings_file_enabled, 1);
    put(c, L::percentage_factor, 24);
  }
  recomp::guest_return(c);
}

// DOS sums all the level records in one run, Windows only the current level's. On Windows the
// result therefore depends on current_level_number, which must be set before the call.
template <class L>
void checksum_level_table(CpuState& c) {
  constexpr recomp::Routine self = L::checksum_level_table;
  recomp::function_entry(c, self);
  put(c, L::level_table_crc, 0);
  if constexpr (L::is_dos) {
    c.esi = L::level_records;
    c.ecx = LEVEL_RECORD_SIZE * LEVEL_RECORD_COUNT;
  } else {
    // The level number is used as the record index without subtracting 1, so level 1 takes the
    // record one LEVEL_RECORD_SIZE into the table.
    c.eax = get(c, L::current_level_number) * LEVEL_RECORD_SIZE;
    c.ebx = LEVEL_RECORD_SIZE;
    c.esi = L::level_records + c.eax;
    c.ecx = LEVEL_RECORD_SIZE;
    c.edx = 0;
  }
  GUEST_CALL(c, L::crc16_block, return_point(self, 1));
  // The checksum is the low 16 bits of edx; 0x0001A2B3 would be stored as 0xA2B3.
  c.edx &= 0xFFFF;
  put(c, L::level_table_crc, c.edx);
  recomp::guest_return(c);
}

// The list ends at an address of -1; a list without its end stops after
// CHECKSUM_VARIABLES_MAX entries.
template <class L>
void checksum_variable_list(CpuState& c) {
  constexpr recomp::Routine self = L::checksum_variable_list;
  recomp::function_entry(c, self);
  put(c, L::variable_list_crc, 0);
  c.ebp = L::checksum_gather_buffer;
  c.esi = L::checksum_variables;
  c.ecx = 0;
  // A list entry is 8 bytes: the variable's address, then its size. Size 2 reads a word and any
  // other size a byte, and both are widened to a dword in the gather buffer. A byte 5 followed by
  // a word 0x1234 is gathered as 05 00 00 00 34 12 00 00.
  while (c.ecx < CHECKSUM_VARIABLES_MAX) {
    c.edi = rd32(c, c.esi);
    if (c.edi == 0xFFFFFFFFu) break;
    c.eax = rd32(c, c.esi + 4) == 2 ? rd16(c, c.edi) : rd8(c, c.edi);
    wr32(c, c.ebp, c.eax);
    c.ebp += 4;
    ++c.ecx;
    c.esi += 8;
    recomp::service_check(c);
  }
  // With an empty list no checksum is run and the stored value stays at the 0 written on entry.
  if (c.ecx == 0) return recomp::guest_return(c);
  // The loop leaves esi inside the variable list, so it is set back to the start of the gathered
  // values.
  c.esi = L::checksum_gather_buffer;
  GUEST_CALL(c, L::crc16_block, return_point(self, 1));
  c.edx &= 0xFFFF;
  put(c, L::variable_list_crc, c.edx);
  recomp::guest_return(c);
}

// object_data_block holds a pointer to the block, unlike the level records at their fixed address,
// so it must be filled in before this runs. Here edx keeps its upper bits on return; the other two
// checksum routines mask the register itself.
template <class L>
void checksum_block_25000(CpuState& c) {
  constexpr recomp::Routine self = L::checksum_block_25000;
  recomp::function_entry(c, self);
  c.esi = get(c, L::object_data_block);
  c.ecx = OBJECT_DATA_BLOCK_SIZE;
  GUEST_CALL(c, L::crc16_block, return_point(self, 1));
  put(c, L::block_crc, c.edx & 0xFFFF);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(set_default_settings)
KOLV_FOR_BOTH_RELEASES(checksum_level_table)
KOLV_FOR_BOTH_RELEASES(checksum_variable_list)
KOLV_FOR_BOTH_RELEASES(checksum_block_25000)

}  // namespace kolv
