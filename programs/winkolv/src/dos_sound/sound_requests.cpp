// The numbered sound requests: for each sound number 0..249 the sound's data
// in the sound data area and its play settings, filled from the sound
// lists. Two numbers whose files have the same base name share one copy of
// the data; number 0 is never a source of shared data.
#include "dos_library/kept_registers.h"
#include "dos_sound/sound_data.h"

namespace kolv::dos_sound {
namespace {

using L = Dos;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;
namespace request = sound_request;

// Names compared for sharing, and the padding: a base name is padded to at
// least this many characters and never made longer than the name field
// holds.
constexpr u32 compared_name_characters = 8;
constexpr u32 longest_base_name = request::name_bytes - 1;

// A sound list's lines, and the file name field of a line: a line holds at
// most 127 characters, so every field of it fits a slot of 128 bytes; a
// file name is cut at 79 characters.
constexpr u32 line_bytes = 128;
constexpr u32 longest_list_name = 79;
constexpr u32 first_checked_number = 128;
constexpr i32 least_free_bytes = 100000;
constexpr u32 default_rate = 11025;
constexpr u32 default_volume = 127;

constexpr u32 result_bad_number = 0xFFFFFFFFu;    // -1
constexpr u32 result_list_not_opened = 0xFFFFFFFEu;  // -2
constexpr u32 result_not_loaded = 0xFFFFFFFCu;    // -4
constexpr u32 result_short_line = 0xFFFFFFFBu;    // -5

bool sound_off(CpuState& c) { return get(c, L::digital_sound_on) == 0; }

u32 host_text_length(CpuState& c, u32 address, u32 limit) {
  u32 n = 0;
  while (n < limit && rd8(c, address + n) != 0) ++n;
  return n;
}

}  // namespace

void release_sound_request_dos(CpuState& c) {
  constexpr recomp::Routine self = L::release_sound_request_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  const u32 entry = sound_request_address(c.eax);
  if (!sound_off(c) && rd32(c, entry + request::data) != 0) {
    if (rd32(c, entry + request::shared) == 0) {
      c.eax = rd32(c, entry + request::data);
      GUEST_CALL(c, L::free_sound_block_dos, return_point(self, 1));
    }
    wr32(c, entry + request::data, 0);
    wr32(c, entry + request::length, 0);
    wr32(c, entry + request::release_mark, 0xFFFFFFFFu);
    wr32(c, entry + request::shared, 0);
  }
  kept.restore_all_but_eax(c);
  recomp::guest_return(c);
}

void release_all_sound_requests(CpuState& c) {
  constexpr recomp::Routine self = L::release_all_sound_requests;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  if (!sound_off(c)) {
    for (u32 n = 0; n < request::count; ++n) {
      c.eax = n;
      GUEST_CALL(c, L::release_sound_request_dos, return_point(self, 1));
      recomp::service_check(c);
    }
  }
  kept.restore_all_but_eax(c);
  recomp::guest_return(c);
}

namespace {

// The entry's name from the file name: the base name, cut to the field,
// then padded with the padding text while it is shorter than 8 characters
// (the padding stops when a turn adds nothing or the next would not fit).
[[nodiscard]] bool make_request_name(CpuState& c, recomp::Routine self, u32 file_name, u32 name) {
  c.esp -= 4;
  wr32(c, c.esp, 0);  // no extension wanted
  c.eax = file_name;
  c.edx = 0;
  c.ebx = 0;
  c.ecx = name;
  GUEST_CALL_OR(c, L::_splitpath, return_point(self, 2), false);
  wr8(c, name + longest_base_name, 0);
  const u32 padding_length = host_text_length(c, L::sound_name_padding_text, line_bytes);
  u32 previous = 0xFFFFFFFFu;
  for (;;) {
    c.eax = name;
    GUEST_CALL_OR(c, L::strlen, return_point(self, 3), false);
    const u32 length = c.eax;
    if (length >= compared_name_characters || length == previous) break;
    if (length + padding_length > longest_base_name) break;
    previous = length;
    c.eax = name;
    c.edx = L::sound_name_padding_text;
    GUEST_CALL_OR(c, L::strcat, return_point(self, 4), false);
    recomp::service_check(c);
  }
  return true;
}

}  // namespace

void load_sound_request_dos(CpuState& c) {
  constexpr recomp::Routine self = L::load_sound_request_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  const u32 number = c.eax, file_name = c.edx, priority = c.ebx, stereo = c.ecx;
  const u32 repeat_count = recomp::stack_argument(c, 1);
  const u32 rate = recomp::stack_argument(c, 2);
  const u32 volume = recomp::stack_argument(c, 3);
  const auto finish = [&](u32 result) {
    c.eax = result;
    c.esi = kept.esi;
    c.edi = kept.edi;
    c.ebp = kept.ebp;
    recomp::guest_return(c, 12);
  };
  if (sound_off(c)) return finish(0);
  if (static_cast<i32>(number) < 0 || static_cast<i32>(number) >= static_cast<i32>(request::count))
    return finish(result_bad_number);
  c.eax = number;
  GUEST_CALL(c, L::release_sound_request_dos, return_point(self, 1));
  const u32 entry = sound_request_address(number);
  const u32 name = entry + request::name;
  const u32 frame = c.esp;
  if (!make_request_name(c, self, file_name, name)) return;
  c.esp = frame;
  u32 owner = 0;
  for (u32 j = 1; j < request::count; ++j) {
    recomp::service_check(c);
    if (j == number || rd32(c, sound_request_address(j) + request::data) == 0) continue;
    c.eax = name;
    c.edx = sound_request_address(j) + request::name;
    c.ebx = compared_name_characters;
    GUEST_CALL(c, L::strncmp, return_point(self, 5));
    if (c.eax == 0) {
      owner = j;
      break;
    }
  }
  if (owner == 0) {
    c.esp -= 4;  // the length word
    wr32(c, c.esp, 0);
    const u32 length_word = c.esp;
    c.eax = file_name;
    c.edx = length_word;
    GUEST_CALL(c, L::load_sound_file_dos, return_point(self, 6));
    const u32 block = c.eax, length = rd32(c, length_word);
    c.esp = frame;
    if (block == 0) return finish(result_not_loaded);
    wr32(c, entry + request::data, block);
    wr32(c, entry + request::length, length);
    wr32(c, entry + request::shared, 0);
  } else {
    wr32(c, entry + request::data, rd32(c, sound_request_address(owner) + request::data));
    wr32(c, entry + request::length, rd32(c, sound_request_address(owner) + request::length));
    wr32(c, entry + request::shared, 1);
  }
  wr32(c, entry + request::priority, priority);
  wr32(c, entry + request::stereo, stereo);
  wr32(c, entry + request::repeat_count, repeat_count);
  wr32(c, entry + request::rate, rate);
  wr32(c, entry + request::volume, volume);
  finish(0);
}

namespace {

// The frame of the list loader: the line, then one slot per receiving field
// of the line's format, in the order the format fills them.
enum ListField : u32 { field_number, field_name, field_priority, field_letter, field_repeat, field_rate, field_volume,
                       field_count };

struct ListFrame {
  u32 line;
  u32 field(ListField f) const { return line + line_bytes * (1 + f); }
  static constexpr u32 bytes = line_bytes * (1 + field_count);
};

bool is_stereo_letter(u8 letter) { return letter == 'S' || letter == 's'; }

// Whether the name begins with the prefix (compared without regard to
// case) and has exactly `length` characters.
[[nodiscard]] bool names_language(CpuState& c, recomp::Routine self, u32 site, u32 prefix, u32 prefix_length,
                                  u32 name, u32 length, bool& yes) {
  yes = false;
  c.eax = prefix;
  c.edx = name;
  c.ebx = prefix_length;
  GUEST_CALL_OR(c, L::strnicmp, return_point(self, site), false);
  if (c.eax != 0) return true;
  c.eax = name;
  GUEST_CALL_OR(c, L::strlen, return_point(self, site + 1), false);
  yes = c.eax == length;
  return true;
}

}  // namespace

void load_sound_list_dos(CpuState& c) {
  constexpr recomp::Routine self = L::load_sound_list_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  const auto finish = [&](u32 result) {
    c.eax = result;
    kept.restore_all_but_eax(c);
    recomp::guest_return(c);
  };
  if (sound_off(c)) return finish(0);
  const u32 list_name = c.eax;
  c.eax = list_name;
  c.edx = L::sound_list_open_mode;
  GUEST_CALL(c, L::open_sound_file_dos, return_point(self, 1));
  const u32 stream = c.eax;
  if (stream == 0) return finish(result_list_not_opened);
  const u32 caller_esp = c.esp;
  c.esp -= ListFrame::bytes;
  const ListFrame frame{c.esp};
  const auto close_and_finish = [&](u32 result) {
    c.eax = stream;
    if (!recomp::call_guest(c, L::fclose, return_point(self, 2))) return;
    c.esp = caller_esp;
    finish(result);
  };
  for (;;) {
    recomp::service_check(c);
    u32 priority = 0, repeat = 0, rate = default_rate, volume = default_volume;
    wr32(c, frame.field(field_letter), 0);
    c.eax = frame.line;
    c.edx = line_bytes;
    c.ebx = stream;
    GUEST_CALL(c, L::fgets, return_point(self, 3));
    if (c.eax == 0) return close_and_finish(0);
    for (u32 k = 0;; ++k) {
      c.eax = frame.line;
      GUEST_CALL(c, L::strlen, return_point(self, 4));
      if (k >= c.eax || k >= line_bytes) break;
      if (rd8(c, frame.line + k) == '#') {
        wr8(c, frame.line + k, 0);
        break;
      }
      recomp::service_check(c);
    }
    const u8 first = rd8(c, frame.line);
    if (first == '\n' || first == 0) continue;
    // The receiving fields start from the line's defaults.
    wr32(c, frame.field(field_priority), priority);
    wr32(c, frame.field(field_repeat), repeat);
    wr32(c, frame.field(field_rate), rate);
    wr32(c, frame.field(field_volume), volume);
    if (!recomp::call_guest_cdecl(c, L::sscanf,
                                  {frame.line, L::sound_list_line_format, frame.field(field_number),
                                   frame.field(field_name), frame.field(field_priority), frame.field(field_letter),
                                   frame.field(field_repeat), frame.field(field_rate), frame.field(field_volume)},
                                  return_point(self, 5)))
      return;
    if (static_cast<i32>(c.eax) < 2) return close_and_finish(result_short_line);
    const u32 name = frame.field(field_name);
    wr8(c, name + longest_list_name, 0);
    const u32 number = rd32(c, frame.field(field_number));
    const u32 stereo = is_stereo_letter(rd8(c, frame.field(field_letter))) ? 1 : 0;
    bool language_dependent = false;
    if (!names_language(c, self, 6, L::language_name_prefix_three, 3, name, 9, language_dependent)) return;
    if (!language_dependent &&
        !names_language(c, self, 8, L::language_name_prefix_four, 4, name, 10, language_dependent))
      return;
    if (language_dependent) {
      static constexpr char letters[] = {'f', 'g', 's', 'i'};
      const u8 index = static_cast<u8>(get(c, L::language_code) - 2);
      if (index <= 3) wr8(c, name, static_cast<u8>(letters[index]));
    }
    c.eax = number;
    c.edx = name;
    c.ebx = rd32(c, frame.field(field_priority));
    c.ecx = stereo;
    recomp::push_arguments(c, {rd32(c, frame.field(field_repeat)), rd32(c, frame.field(field_rate)),
                               rd32(c, frame.field(field_volume))});
    GUEST_CALL(c, L::load_sound_request_dos, return_point(self, 10));
    if (c.eax != 0) return close_and_finish(c.eax);
    if (static_cast<i32>(number) >= static_cast<i32>(first_checked_number)) {
      GUEST_CALL(c, L::sound_data_free_bytes_dos, return_point(self, 11));
      if (static_cast<i32>(c.eax) < least_free_bytes) return close_and_finish(0);
    }
  }
}

}  // namespace kolv::dos_sound
