// The DOS release's drawing-speed timing: three kinds of driver call timed
// in each resolution, graded into one detail grade per resolution; and the
// stand-alone timing run's log line, appended to a text file.
#include "data_files/timing.h"


namespace kolv {
namespace {

using L = Dos;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

constexpr u32 timing_level = 6;
constexpr u32 timed_image = 0xB66;
constexpr u32 slot_draw_image = 0, slot_7 = 7, slot_10 = 10, slot_refresh = 18, slot_init = 24;
constexpr u32 opening_text_size = 22;
constexpr u32 line_area_size = 127;  // from the line to the buffer
constexpr u32 log_buffer_size = 32768;
// The old file and the new line share the buffer: a file longer than this
// would not leave room for the line.
constexpr u32 largest_old_log = log_buffer_size - line_area_size;
constexpr u32 label_limit = 16;

u32 slot(CpuState& c, u32 k) { return rd32(c, L::render_driver_table + 4 * k); }

// The shape the three timing loops share: `calls` driver calls between a
// reset tick counter and its reading, stored at the block + EAX.
enum class Timed { slot_10, draw_image, slot_7 };

void time_driver(CpuState& c, recomp::Routine self, Timed what) {
  recomp::push32(c, c.eax);
  put(c, L::timer_tick_count, 0);
  if (what == Timed::slot_10) {
    put(c, L::camera_x, 0);
    put(c, L::camera_y, 0);
  } else {
    put(c, L::sprite_draw_word, 0);
    put(c, L::sprite_draw_dword, 0);
  }
  const u32 target = slot(c, what == Timed::slot_10 ? slot_10 : what == Timed::draw_image ? slot_draw_image : slot_7);
  for (c.ecx = what == Timed::draw_image ? 512 : 128; c.ecx != 0; --c.ecx) {
    if (what == Timed::slot_10) {
      recomp::push32(c, c.ecx);
      GUEST_CALL_INDIRECT(c, target, recomp::return_point(self, 1));
      c.ecx = recomp::pop32(c);
    } else {
      recomp::push_all_registers(c);
      c.eax = 0, c.ecx = timed_image, c.ebx = 0;
      GUEST_CALL_INDIRECT(c, target, recomp::return_point(self, 1));
      recomp::pop_all_registers(c);
      if (what == Timed::slot_7) {
        put(c, L::sprite_draw_word, get(c, L::sprite_draw_word) + 1);
        put(c, L::sprite_draw_dword, get(c, L::sprite_draw_dword) + 1);
      }
    }
    recomp::service_check(c);
  }
  c.eax = recomp::pop32(c);
  c.ebx = get(c, L::timer_tick_count);
  wr16(c, L::draw_timing_block + c.eax, c.ebx);
  recomp::guest_return(c);
}

// The grade of three timings: the first less the speed count (0 below it),
// plus the other two, all in 16 bits.
void grade(CpuState& c, u32 first_offset, recomp::Global<u8> grade_out) {
  u16 score = static_cast<u16>(rd16(c, L::draw_timing_block + first_offset) - get(c, L::processor_speed_count));
  if (score & 0x8000) score = 0;
  score = static_cast<u16>(score + rd16(c, L::draw_timing_block + first_offset + 2) +
                           rd16(c, L::draw_timing_block + first_offset + 4));
  put(c, L::timing_score, score);
  const recomp::i16 s = static_cast<recomp::i16>(score);
  u8 g;
  if (static_cast<recomp::i8>(get(c, L::processor_family)) < 5)
    g = s >= 80 ? 0 : s >= 40 ? 1 : 2;
  else
    g = s >= 200 ? 1 : s >= 100 ? 2 : 3;
  put(c, grade_out, g);
  c.edx = score;
}

[[nodiscard]] bool call_slot(CpuState& c, u32 k, u32 call_site) {
  return recomp::call_guest_indirect(c, slot(c, k), recomp::return_point(L::run_with_both_driver_tables, call_site));
}

}  // namespace

void run_with_both_driver_tables(CpuState& c) {
  recomp::function_entry(c, L::run_with_both_driver_tables);
  auto at = [](u32 call_site) { return recomp::return_point(L::run_with_both_driver_tables, call_site); };
  recomp::push32(c, rd32(c, L::current_level_number.address));
  c.esi = L::low_resolution_drivers;
  GUEST_CALL(c, L::install_render_driver_table, at(1));
  if (!call_slot(c, slot_init, 2)) return;
  put(c, L::current_level_number, timing_level);
  GUEST_CALL(c, L::load_level_data, at(3));
  GUEST_CALL(c, L::copy_level_texts, at(4));
  GUEST_CALL(c, L::load_level, at(5));
  if (!call_slot(c, slot_refresh, 6)) return;
  c.esi = get(c, L::startup_env_value);
  c.eax = 0, c.ecx = timed_image, c.ebx = 0;
  if (!call_slot(c, slot_7, 7)) return;
  c.eax = 0;
  GUEST_CALL(c, L::time_driver_slot_10, at(8));
  c.eax = 2;
  GUEST_CALL(c, L::time_driver_draw_image, at(9));
  c.eax = 4;
  GUEST_CALL(c, L::time_driver_slot_7, at(10));
  if (get(c, L::high_resolution_available) != 0) {
    c.esi = L::high_resolution_drivers;
    GUEST_CALL(c, L::install_render_driver_table, at(11));
    if (!call_slot(c, slot_init, 12)) return;
    c.eax = 6;
    GUEST_CALL(c, L::time_driver_slot_10, at(13));
    c.eax = 8;
    GUEST_CALL(c, L::time_driver_draw_image, at(14));
    c.eax = 10;
    GUEST_CALL(c, L::time_driver_slot_7, at(15));
  }
  wr16(c, L::draw_timing_block + 12, get(c, L::processor_family));
  wr16(c, L::draw_timing_block + 14, get(c, L::processor_speed_count));
  GUEST_CALL(c, L::grade_low_resolution_timings, at(16));
  GUEST_CALL(c, L::grade_high_resolution_timings, at(17));
  GUEST_CALL(c, L::set_black_palette, at(18));
  c.edi = L::draw_timing_block;
  c.ecx = 32;
  recomp::set_ax(c, 0);
  recomp::store_string(c, 2, 1);
  c.eax = recomp::pop32(c);
  wr32(c, L::current_level_number.address, c.eax);
  recomp::guest_return(c);
}

void time_driver_slot_10(CpuState& c) {
  recomp::function_entry(c, L::time_driver_slot_10);
  time_driver(c, L::time_driver_slot_10, Timed::slot_10);
}

void time_driver_draw_image(CpuState& c) {
  recomp::function_entry(c, L::time_driver_draw_image);
  time_driver(c, L::time_driver_draw_image, Timed::draw_image);
}

void time_driver_slot_7(CpuState& c) {
  recomp::function_entry(c, L::time_driver_slot_7);
  time_driver(c, L::time_driver_slot_7, Timed::slot_7);
}

void grade_low_resolution_timings(CpuState& c) {
  recomp::function_entry(c, L::grade_low_resolution_timings);
  grade(c, 0, L::low_resolution_grade);
  recomp::guest_return(c);
}

void grade_high_resolution_timings(CpuState& c) {
  recomp::function_entry(c, L::grade_high_resolution_timings);
  grade(c, 6, L::high_resolution_grade);
  recomp::guest_return(c);
}

void probe_processor(CpuState& c) {
  recomp::function_entry(c, L::probe_processor);
  GUEST_CALL(c, L::detect_cpu_type, recomp::return_point(L::probe_processor, 1));
  put(c, L::processor_family, recomp::al(c));
  GUEST_CALL(c, L::measure_cpu_speed, recomp::return_point(L::probe_processor, 2));
  put(c, L::processor_speed_count, recomp::ax(c));
  recomp::guest_return(c);
}

void write_timing_field(CpuState& c) {
  recomp::function_entry(c, L::write_timing_field);
  if (c.edx == 0) {
    for (u32 i = 0; i < 4; ++i) wr8(c, c.edi + i, '-');
    return recomp::guest_return(c);
  }
  recomp::set_cx(c, 4);
  GUEST_CALL(c, L::write_decimal_digits, recomp::return_point(L::write_timing_field, 1));
  recomp::guest_return(c);
}

void write_grade_digit(CpuState& c) {
  recomp::function_entry(c, L::write_grade_digit);
  recomp::set_cx(c, 1);
  GUEST_CALL(c, L::write_decimal_digits, recomp::return_point(L::write_grade_digit, 1));
  recomp::guest_return(c);
}

void append_timing_log_line(CpuState& c) {
  recomp::function_entry(c, L::append_timing_log_line);
  auto at = [](u32 call_site) { return recomp::return_point(L::append_timing_log_line, call_site); };
  const u32 line = L::timing_log_line, buffer = L::timing_log_buffer;
  GUEST_CALL(c, L::make_folder_if_missing_dos, at(1));

  // A missing log file is created with the opening text.
  recomp::push_all_registers(c);
  c.eax = L::timing_log_file_name, c.edx = 0;
  GUEST_CALL(c, L::data_file_exists_dos, at(2));
  if (recomp::ax(c) == 0xFFFF) {
    c.eax = L::timing_log_file_name, c.ebx = L::timing_log_opening, c.ecx = opening_text_size, c.edx = 0;
    GUEST_CALL(c, L::write_whole_file_dos, at(3));
  }
  recomp::pop_all_registers(c);

  recomp::push_all_registers(c);
  c.eax = L::timing_log_file_name, c.edx = 0;
  GUEST_CALL(c, L::open_data_file_dos, at(4));
  wr16(c, L::current_data_file_handle, recomp::ax(c));
  recomp::pop_all_registers(c);
  if (rd16(c, L::current_data_file_handle) & 0x8000) return recomp::guest_return(c);

  // The old log, read through the file just opened and no further than
  // the buffer holds beside the new line; a log that has grown past that
  // is left as it is. A read that fails (DOS's carry, or the count -1 the
  // block read answers) is a failed load: the game stops with its
  // data-file error, and the log isn't rewritten without its earlier lines.
  c.ecx = largest_old_log + 1;
  c.edx = buffer;
  GUEST_CALL(c, L::read_open_data_file_dos, at(5));
  const bool read_failed = c.cf != 0;
  GUEST_CALL(c, L::close_file_handle_dos, at(6));
  const u32 old_size = get(c, L::data_file_size);
  if (read_failed || static_cast<i32>(old_size) < 0)
    return recomp::enter_guest_function(c, L::abort_on_data_file_error.address);
  if (old_size > largest_old_log) return recomp::guest_return(c);

  for (u32 k = 0; k < 6; ++k) {
    c.edx = rd16(c, L::draw_timing_block + 2 * k);
    c.edi = line + 8 + 13 * k;
    GUEST_CALL(c, L::write_timing_field, at(7));
  }
  GUEST_CALL(c, L::grade_low_resolution_timings, at(8));
  c.edx = get(c, L::low_resolution_grade);
  c.edi = line + 80;
  GUEST_CALL(c, L::write_grade_digit, at(9));
  const u8 family = get(c, L::processor_family);
  const u32 name = family == 3 ? 0 : family == 4 ? 1 : family == 5 ? 2 : 3;
  wr32(c, line + 89, rd32(c, L::processor_names + 4 * name));
  c.edx = get(c, L::processor_speed_count);
  recomp::set_cx(c, 4);
  c.edi = line + 97;
  GUEST_CALL(c, L::write_decimal_digits, at(10));
  if (const u32 label = get(c, L::startup_env_value); label != 0) {
    for (u32 i = 0; i < label_limit; ++i) {
      const u8 byte = rd8(c, label + i);
      if (byte == 0) break;
      wr8(c, line + 107 + i, byte);
      recomp::service_check(c);
    }
  }

  // Append the line, its terminator included (the line area ends where the
  // buffer begins).
  u32 to = buffer + old_size;
  for (u32 i = 0; i < line_area_size; ++i) {
    const u8 byte = rd8(c, line + i);
    wr8(c, to++, byte);
    if (byte == 0) break;
    recomp::service_check(c);
  }
  c.eax = L::timing_log_file_name, c.ebx = buffer, c.edx = 0;
  // The file gets the old log and the line without its terminator and the
  // character before it; an empty line over an empty log writes nothing.
  c.ecx = to - buffer >= 2 ? to - buffer - 2 : 0;
  GUEST_CALL(c, L::write_whole_file_dos, at(11));
  recomp::guest_return(c);
}

}  // namespace kolv
