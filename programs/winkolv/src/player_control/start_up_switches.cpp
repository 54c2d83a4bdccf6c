// The DOS release reads its options from its command line. The DOS main
// copies the line into a fixed text area and has the language chosen from
// five language words; the session code later runs seven switch testers,
// each of which looks for its four-character switch word and sets what
// belongs to it. Without a detail switch, the detail level follows the
// processor and display speed tests.
#include "player_control/start_up_switches.h"

#include "cpu/instructions.h"

namespace kolv {

using L = Dos;
using recomp::get;
using recomp::put;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

constexpr u32 command_line_examined = 252;
constexpr u8 language_count = 5;
constexpr u32 language_word_stride = 5;
constexpr u8 default_language = 1;
constexpr u32 switch_value_offset = 4;
constexpr u32 sound_path_room = 64;
constexpr u8 sound_path_space = ' ';
constexpr u8 character_map_mask = 7;
constexpr u8 switch_detail_mask = 3;
constexpr u8 default_detail = 2, fast_processor_detail = 3, max_detail = 3;
constexpr i8 slowest_processor_family = 3;
constexpr u16 slow_processor_timing = 30;

// The first position of the command line (0 to 251) at which the four
// bytes of `key` stand, or none.
struct SwitchHit {
  bool found;
  u32 value;  // address of the switch's value, just past the key
};

SwitchHit find_switch(CpuState& c, u32 key) {
  const u32 word = rd32(c, key);
  for (u32 p = 0; p < command_line_examined; ++p) {
    if (rd32(c, L::command_line_text + p) == word) return {true, L::command_line_text + p + switch_value_offset};
    recomp::service_check(c);
  }
  return {false, 0};
}

}  // namespace

void read_language_switches(CpuState& c) {
  constexpr recomp::Routine self = L::read_language_switches;
  recomp::function_entry(c, self);
  put(c, L::language_number, default_language);
  put(c, L::character_map_number, default_language);
  for (u32 p = 0; p < command_line_examined; ++p) {
    const u8 b = rd8(c, L::command_line_text + p);
    if (b >= 'a' && b <= 'z') wr8(c, L::command_line_text + p, b - ('a' - 'A'));
    recomp::service_check(c);
  }
  for (u8 language = 1; language <= language_count; ++language) {
    c.esi = L::language_switch_words + language_word_stride * (language - 1u);
    GUEST_CALL(c, L::find_text_in_command_line, return_point(self, language));
    if (c.cf) {
      put(c, L::language_number, language);
      put(c, L::character_map_number, language);
      break;
    }
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

void find_text_in_command_line(CpuState& c) {
  recomp::function_entry(c, L::find_text_in_command_line);
  const u32 word = c.esi;
  u32 p = 0, i = 0;
  // Every examined byte costs one count; a byte that breaks a partial match
  // is not tried again as the start of a new one.
  for (i32 count = command_line_examined; --count >= 0;) {
    const u8 area = rd8(c, L::command_line_text + p++);
    if (area == rd8(c, word + i)) {
      ++i;
      if (rd8(c, word + i) == 0) {
        c.cf = 1;
        return recomp::guest_return(c);
      }
    } else {
      i = 0;
    }
    recomp::service_check(c);
  }
  c.cf = 0;
  recomp::guest_return(c);
}

void apply_pointer_off_switch(CpuState& c) {
  recomp::function_entry(c, L::apply_pointer_off_switch);
  if (find_switch(c, L::pointer_off_switch_key).found) {
    put(c, L::keyboard_option_flag, u8{1});
    put(c, L::pointer_input_disabled, u8{1});
    put(c, L::cycle_counter, u16{0});
    put(c, L::play_intro, u8{1});
  }
  recomp::guest_return(c);
}

void apply_cd_drive_switch(CpuState& c) {
  recomp::function_entry(c, L::apply_cd_drive_switch);
  const SwitchHit hit = find_switch(c, L::cd_drive_switch_key);
  if (hit.found) {
    put(c, L::cd_drive_given, u8{1});
    const u8 drive = rd8(c, hit.value);
    wr8(c, L::cd_path_text, drive);
    wr8(c, L::cd_movie_path_text, drive);
  }
  recomp::guest_return(c);
}

void apply_sound_path_switch(CpuState& c) {
  recomp::function_entry(c, L::apply_sound_path_switch);
  const SwitchHit hit = find_switch(c, L::sound_path_switch_key);
  if (hit.found) {
    // The byte that ends the value (0 or a space) is copied too; a value of
    // 64 bytes or more fills the room without an end.
    for (u32 k = 0; k < sound_path_room; ++k) {
      const u8 b = rd8(c, hit.value + k);
      wr8(c, L::sound_path_text + k, b);
      if (b == 0 || b == sound_path_space) break;
      recomp::service_check(c);
    }
  }
  recomp::guest_return(c);
}

void apply_session_option_switch(CpuState& c) {
  recomp::function_entry(c, L::apply_session_option_switch);
  if (find_switch(c, L::session_option_switch_key).found) put(c, L::session_option_flag, u8{1});
  recomp::guest_return(c);
}

void apply_no_intro_switch(CpuState& c) {
  recomp::function_entry(c, L::apply_no_intro_switch);
  if (find_switch(c, L::no_intro_switch_key).found) put(c, L::play_intro, u8{0});
  recomp::guest_return(c);
}

void apply_detail_switch(CpuState& c) {
  recomp::function_entry(c, L::apply_detail_switch);
  put(c, L::detail_switch_given, u8{0});
  const SwitchHit hit = find_switch(c, L::detail_switch_key);
  if (hit.found) {
    put(c, L::detail_level, static_cast<u8>((rd8(c, hit.value) - 1) & switch_detail_mask));
    put(c, L::detail_switch_given, u8{1});
  }
  recomp::guest_return(c);
}

void apply_character_map_switch(CpuState& c) {
  recomp::function_entry(c, L::apply_character_map_switch);
  const SwitchHit hit = find_switch(c, L::character_map_switch_key);
  if (hit.found) put(c, L::character_map_number, static_cast<u8>(rd8(c, hit.value) & character_map_mask));
  recomp::guest_return(c);
}

void choose_detail_level(CpuState& c) {
  constexpr recomp::Routine self = L::choose_detail_level;
  recomp::function_entry(c, self);
  // A detail switch keeps its level (and the effect limit as it is).
  if (get(c, L::detail_switch_given) != 0) return recomp::guest_return(c);
  u8 level = static_cast<i8>(get(c, L::processor_family)) > slowest_processor_family ? fast_processor_detail
                                                                                       : default_detail;
  if (get(c, L::processor_timing) < slow_processor_timing) --level;
  level = static_cast<u8>(level - (get(c, L::display_timing_result) >> 1));
  if (static_cast<i8>(level) < 0) level = 0;
  if (level > max_detail) level = max_detail;
  put(c, L::detail_level, level);
  GUEST_CALL(c, L::limit_from_setting_byte, return_point(self, 1));
  recomp::guest_return(c);
}

}  // namespace kolv
