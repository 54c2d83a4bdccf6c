// The stream-event writers: each event of the merged tracks goes into the
// stream buffer being filled as a short message or a tempo event. A buffer is
// finished when it has no room for another event or holds more than 120 ms of
// music at the current tempo (and then one event more). System-exclusive and
// other meta events are dropped and their data released, volume controllers
// ask for a position callback, and the channel-0 controllers 119 and 120
// mark the branch points and the starts of the song's sections.
//
// The chase writer runs while the song is moved to a section's start: it
// places every channel message but the notes with delta 0, so the
// synthesiser is set up as at the section's start, until it meets the
// section's start marker.
//
// Both take stack arguments that the caller removes, answer in EAX and keep
// EBX, ESI, EDI and EBP.
#include "sound_win/midi_events.h"

namespace kolv {
namespace {

using L = Win;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::stack_argument;
using recomp::wr32;
namespace buffer_field = midi_writer_buffer;
namespace event_field = midi_track_event;
namespace result_code = midi_writer_result;

inline constexpr u8 section_channel_controller = 0xB0;
inline constexpr u8 branch_controller = 119;
inline constexpr u8 section_start_controller = 120;
inline constexpr u8 volume_controller = 7;
inline constexpr u8 tempo_meta = 0x51;
inline constexpr u32 span_microseconds = 120000;

// The assertion lines of the two writers.
struct AssertLines {
  u32 status, tempo_length;
};
inline constexpr AssertLines normal_lines{1459, 1474};
inline constexpr AssertLines chase_lines{1690, 1705};

enum Site : u32 {
  branch_take = 1,
  sysex_release,
  status_assert,
  meta_release,
  tempo_assert,
  tempo_release,
  stream_pause,
  stream_restart,
};

struct Writer {
  CpuState& c;
  recomp::Routine self;
  bool chase;
  u32 event, buffer;

  u32 field(u32 offset) { return rd32(c, buffer + offset); }
  void set(u32 offset, u32 value) { wr32(c, buffer + offset, value); }
  u32 free_room() { return field(buffer_field::fill_capacity) - field(buffer_field::bytes_filled); }
  bool room_for_event() { return free_room() >= midi_writer_event::size; }
  u32 tick() { return rd32(c, event + event_field::tick); }
  u8 status() { return rd8(c, event + event_field::status); }
  u8 data1() { return rd8(c, event + event_field::data1); }
  u8 data2() { return rd8(c, event + event_field::data2); }

  void place(u32 p, u32 delta, u32 word) {
    wr32(c, p, delta);
    wr32(c, p + 4, 0);
    wr32(c, p + 8, word);
  }
  void count_placed() { set(buffer_field::bytes_filled, field(buffer_field::bytes_filled) + midi_writer_event::size); }

  // An unsigned 32-bit division through the guest's DIV.
  u32 divide(u32 dividend, u32 divisor) {
    c.edx = 0;
    c.eax = dividend;
    recomp::divide_u32(c, divisor);
    return c.eax;
  }

  [[nodiscard]] bool release_data(Site site) {
    const u32 data = rd32(c, event + event_field::data);
    if (data == 0 || get(c, L::event_data_count) == 0) return true;
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::free_global_block, {data}, return_point(self, site)), false);
    put(c, L::event_data_count, get(c, L::event_data_count) - 1);
    return true;
  }
  [[nodiscard]] bool assertion_report(u32 text, u32 line, Site site) {
    return recomp::call_guest_cdecl(c, L::_assert, {text, L::midi_writer_source_file_text, line}, return_point(self, site));
  }

  // The routine's steps; `result` is its answer. Gives whether the routine
  // goes on.
  [[nodiscard]] bool run(u32& result) {
    const AssertLines lines = chase ? chase_lines : normal_lines;
    result = result_code::buffer_finished;
    if (!chase && get(c, L::section_target) != 0) return true;
    u32 p = field(buffer_field::lp_data) + field(buffer_field::fill_offset) + field(buffer_field::bytes_filled);
    if (field(buffer_field::bytes_filled) == 0) set(buffer_field::first_tick, get(c, L::last_stream_tick));
    if (get(c, L::last_stream_tick) - field(buffer_field::first_tick) > get(c, L::midi_buffer_span_ticks)) {
      if (field(buffer_field::span_mark) == 0) {
        set(buffer_field::span_mark, 1);
      } else {
        set(buffer_field::span_mark, 0);
        return true;
      }
    }
    const u32 delta = chase ? 0 : tick() - get(c, L::last_stream_tick);
    if (get(c, L::midi_tempo_resend) != 0) {
      if (!room_for_event()) return true;
      put(c, L::midi_tempo_resend, 0);
      const u32 tempo = get(c, L::midi_current_tempo);
      if (tempo != 0) {
        place(p, 0, midi_writer_event::tempo_type | divide(tempo * 100, get(c, L::midi_tempo_scale)));
        count_placed();
        p += midi_writer_event::size;
      }
    }
    const u8 s = status();
    if (s < 0xF0) return channel_message(p, delta, result);
    if (s == 0xF0 || s == 0xF7) {
      GUEST_GO_ON_OR(release_data(sysex_release), false);
      result = result_code::done;
      return true;
    }
    if (s != 0xFF) GUEST_GO_ON_OR(assertion_report(L::midi_status_check_text, lines.status, status_assert), false);
    return meta_event(p, delta, lines, result);
  }

  [[nodiscard]] bool channel_message(u32 p, u32 delta, u32& result) {
    const u8 s = status();
    if (chase && ((s >> 4) == 0x8 || (s >> 4) == 0x9)) {
      result = result_code::done;
      return true;
    }
    if (!room_for_event()) return true;
    u32 word = s | static_cast<u32>(data1()) << 8 | static_cast<u32>(data2()) << 16;
    place(p, delta, word);
    if (!chase) put(c, L::last_stream_tick, tick());
    if (s == section_channel_controller && data1() == branch_controller && !chase) {
      GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::take_pending_music_section, {}, return_point(self, branch_take)),
                     false);
      const u32 posted = c.eax;
      const u32 value = data2();
      if (posted != 0) {
        put(c, L::section_target, posted);
      } else if (value == 0 || value != get(c, L::current_section) + 1) {
        // The next section follows by itself.
        put(c, L::section_target, value);
      }
    }
    if (s == section_channel_controller && data1() == section_start_controller) {
      put(c, L::current_section, data2());
      if (chase && get(c, L::current_section) == get(c, L::section_target)) {
        put(c, L::last_stream_tick, tick());
        const u32 stream = get(c, L::midi_stream);
        if (stream != 0 && get(c, L::music_playing) != 0) {
          GUEST_GO_ON_OR(recomp::call_import(c, L::import_midiStreamPause, {stream}, return_point(self, stream_pause)),
                         false);
          GUEST_GO_ON_OR(
              recomp::call_import(c, L::import_midiStreamRestart, {stream}, return_point(self, stream_restart)), false);
        }
        result = result_code::section_reached;
        return true;
      }
    }
    if ((s >> 4) == 0xB && data1() == volume_controller) {
      word |= midi_writer_event::callback_flag;
      wr32(c, p + 8, word);
    }
    count_placed();
    result = result_code::done;
    return true;
  }

  [[nodiscard]] bool meta_event(u32 p, u32 delta, const AssertLines& lines, u32& result) {
    if (data1() != tempo_meta) {
      GUEST_GO_ON_OR(release_data(meta_release), false);
      result = result_code::meta_dropped;
      return true;
    }
    const u32 length = rd32(c, event + event_field::length);
    if (length != 3)
      GUEST_GO_ON_OR(assertion_report(L::midi_tempo_length_check_text, lines.tempo_length, tempo_assert), false);
    if (!room_for_event()) return true;
    // A shorter tempo event gives 0 for the bytes it lacks.
    const u32 data = rd32(c, event + event_field::data);
    u32 tempo = 0;
    for (u32 i = 0; i < 3; ++i) tempo = tempo << 8 | (i < length ? rd8(c, data + i) : 0u);
    place(p, delta, midi_writer_event::tempo_type | tempo);
    put(c, L::midi_current_tempo, tempo);
    // A tempo of 0 keeps the span of the tempo before it.
    if (tempo != 0) put(c, L::midi_buffer_span_ticks, divide(get(c, L::song_time_division) * span_microseconds, tempo));
    GUEST_GO_ON_OR(release_data(tempo_release), false);
    if (!chase) put(c, L::last_stream_tick, tick());
    count_placed();
    result = result_code::done;
    return true;
  }
};

void write_event(CpuState& c, recomp::Routine self, bool chase) {
  recomp::function_entry(c, self);
  Writer w{c, self, chase, stack_argument(c, 1), stack_argument(c, 2)};
  u32 result = 0;
  if (!w.run(result)) return;
  c.eax = result;
  recomp::guest_return(c);
}

}  // namespace

void write_midi_stream_event(CpuState& c) { write_event(c, L::write_midi_stream_event, false); }
void write_midi_chase_event(CpuState& c) { write_event(c, L::write_midi_chase_event, true); }

}  // namespace kolv
