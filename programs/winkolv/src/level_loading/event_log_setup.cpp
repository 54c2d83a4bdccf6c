// The DOS release's event log at the start of a game: rewound, and either
// given a fresh header for recording (the identification text, the level
// and the random seed) or loaded from the player's log file for playback,
// whose header's seed then seeds the generator. The identification text of
// a loaded log is stepped through but not verified.
//
// The log file is read whole over the log's area (the read names a size a
// few bytes larger than the area). A file longer than the area is cut at its
// end: the bytes behind it are kept aside before the read and put back after
// it, and the cut is logged. Of a file that runs far past the area, the kept
// bytes are put back and the rest stays as the file wrote it, as it would in
// the game; the game goes on.

#include "data_files/overrun_guard.h"
#include "level_loading/level_data.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;
using L = Dos;

namespace {

constexpr u8 log_recording = 1;
constexpr u8 log_playing = 2;
constexpr u32 recording_word_on = 2084;
constexpr u32 recording_word_off = 0xFFFFFFFF;
constexpr u32 log_read_size = 51318;
constexpr u32 log_area_size = 51313;
constexpr u32 log_file_category = 3;
constexpr u32 id_text_length = 22;
constexpr u32 log_digit_positions[] = {4, 14};

}  // namespace

void reset_event_log(CpuState& c) {
  constexpr recomp::Routine self = L::reset_event_log;
  recomp::function_entry(c, self);
  put(c, L::event_log_recording_word, recording_word_off);
  put(c, L::level_start_clock, get(c, L::play_time_seconds));
  put(c, L::random_trace_index, 0u);
  c.esi = L::event_log_header;
  put(c, L::event_log_pointer, c.esi);

  const u8 state = get(c, L::event_log_state);
  if (state == log_recording) {
    put(c, L::event_log_recording_word, recording_word_on);
    GUEST_CALL(c, L::write_event_log_header, return_point(self, 1));
  } else if (state == log_playing) {
    recomp::set_al(c, static_cast<u8>((recomp::al(c) & 0x0F) | '0'));
    for (const u32 position : log_digit_positions) wr8(c, L::event_log_file_name + position, recomp::al(c));
    c.edx = L::event_log_file_name;
    c.ecx = log_read_size;
    c.ebx = L::event_log_header;
    push32(c, c.ebp);
    c.ebp = log_file_category;
    const OverrunGuard guard(c, L::event_log_header, log_area_size, "the event log file", "the log");
    GUEST_CALL(c, L::open_data_file, return_point(self, 2));
    c.ebp = pop32(c);
    if (!c.cf) guard.cut(c, get(c, L::data_file_size));
    GUEST_CALL(c, L::check_event_log_header, return_point(self, 3));
  }
  if (get(c, L::event_log_state) == log_playing) wr8(c, L::task_routing_word.address, 0);
  put(c, L::event_log_pointer, c.esi);
  recomp::guest_return(c);
}

void write_event_log_header(CpuState& c) {
  recomp::function_entry(c, L::write_event_log_header);
  c.esi = L::event_log_id_text;
  c.edi = L::event_log_header_text;
  for (u32 i = 0; i < id_text_length; ++i) wr8(c, c.edi + i, rd8(c, c.esi + i));
  c.esi += id_text_length;
  c.edi += id_text_length;
  c.ecx = 0;
  recomp::set_al(c, get(c, L::current_level));
  put(c, L::event_log_header_level, recomp::al(c));
  recomp::set_ax(c, get(c, L::random_seed));
  put(c, L::event_log_header_seed, recomp::ax(c));
  c.esi = L::event_log_entries;
  recomp::guest_return(c);
}

void check_event_log_header(CpuState& c) {
  recomp::function_entry(c, L::check_event_log_header);
  c.esi = L::event_log_id_text;
  c.edi = L::event_log_header_text;
  for (u32 i = 0; i < id_text_length; ++i, ++c.esi, ++c.edi) recomp::set_al(c, rd8(c, c.esi));
  c.ecx = 0;
  recomp::set_ax(c, get(c, L::event_log_header_seed));
  put(c, L::random_seed, recomp::ax(c));
  c.cf = 0;
  c.esi = L::event_log_entries;
  recomp::guest_return(c);
}

}  // namespace kolv
