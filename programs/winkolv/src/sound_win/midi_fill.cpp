// The filling of the music stream's buffers. Both the normal fill and the
// chase run one merge pass, each with its own state word, event record and
// writer: the track whose next event is due first gives the next event,
// which the writer places into the buffer, until the writer finishes the
// buffer or no track has events left.
#include "sound_win/midi_fill.h"

#include "sound_win/midi_song.h"

namespace kolv {
namespace {

using L = Win;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::stack_argument;
using recomp::wr32;
namespace event = merge_event_field;

struct Merge {
  recomp::Routine self;
  recomp::Global<u32> state;
  u32 event;
  recomp::Routine writer;
};

constexpr Merge normal_merge{L::fill_midi_stream_buffer, L::fill_state, L::fill_event, L::write_midi_stream_event};
constexpr Merge chase_merge{L::chase_music_section, L::chase_state, L::chase_event, L::write_midi_chase_event};

// Call sites of the pass, after those of the routine's own calls.
enum Site : u32 { rewind = 10, read_event, free_end_of_track, write, free_refused };

void set_state_bits(CpuState& c, const Merge& m, u32 bits) { put(c, m.state, get(c, m.state) | bits); }

// Releases the data block that the merge's event holds.
[[nodiscard]] bool release_event_data(CpuState& c, const Merge& m, u32 site) {
  const u32 data = rd32(c, m.event + event::data);
  if (data == 0) return true;
  GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::free_global_block, {data}, return_point(m.self, site)), false);
  put(c, L::event_data_count, get(c, L::event_data_count) - 1);
  return true;
}

// The unfinished track whose next event is due first, the earliest in the
// array among equals; 0 when every track is finished.
u32 next_due_track(CpuState& c) {
  const u32 tracks = get(c, L::song_tracks);
  const u32 count = get(c, L::song_track_count);
  u32 best = 0;
  u32 best_tick = 0xFFFFFFFFu;
  for (u32 i = 0; i < count; ++i) {
    const u32 track = tracks + i * song_track_field::size;
    if ((rd32(c, track + song_track_field::flags) & song_track_finished) != 0) continue;
    const u32 tick = rd32(c, track + song_track_field::next_event_tick);
    if (tick < best_tick) {
      best_tick = tick;
      best = track;
    }
  }
  return best;
}

enum class Offer { next, finish, unwound };

// Steps 5d and 5e: an end-of-track event is dropped; any other goes to the
// writer. `result` is the pass's result when it finishes.
[[nodiscard]] Offer offer_event(CpuState& c, const Merge& m, u32 buffer, u32& result) {
  if (rd8(c, m.event + event::status) == midi_meta_status && rd8(c, m.event + event::data1) == midi_end_of_track) {
    if (!release_event_data(c, m, Site::free_end_of_track)) return Offer::unwound;
    return Offer::next;
  }
  GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, m.writer, {m.event, buffer}, return_point(m.self, Site::write)),
                 Offer::unwound);
  const u32 written = c.eax;
  if (written == music_result::done || written == music_result::meta_consumed) return Offer::next;
  if (written == music_result::buffer_finished) {
    set_state_bits(c, m, merge_state::pending);
    result = music_result::done;
  } else if (written == music_result::section_reached) {
    put(c, m.state, 0);
    result = music_result::done;
  } else {
    if (!release_event_data(c, m, Site::free_refused)) return Offer::unwound;
    result = music_result::writer_failed;
  }
  return Offer::finish;
}

// One merge pass into `buffer`; false when the guest stack went elsewhere.
[[nodiscard]] bool merge_pass(CpuState& c, const Merge& m, u32 flags, u32 buffer, u32& result) {
  wr32(c, buffer + stream_buffer_bytes_filled, 0);
  if ((flags & fill_flag_restart) != 0) {
    put(c, L::stream_bytes_played, 0);
    put(c, m.state, 0);
    recomp::fill_guest(c, m.event, 0, event::size);
  }
  const u32 state = get(c, m.state);
  if ((state & merge_state::ended) != 0) {
    if (get(c, L::music_loop) == 0) {
      result = music_result::song_ended;
      return true;
    }
    GUEST_CALL_OR(c, L::rewind_midi_tracks, return_point(m.self, Site::rewind), false);
    put(c, L::stream_bytes_played, 0);
    put(c, m.state, 0);
  } else if ((state & merge_state::broken) != 0) {
    result = music_result::merge_broken;
    return true;
  } else if ((state & merge_state::pending) != 0) {
    put(c, m.state, state & ~merge_state::pending);
    const Offer o = offer_event(c, m, buffer, result);
    if (o == Offer::unwound) return false;
    if (o == Offer::finish) return true;
  }
  for (;;) {
    const u32 track = next_due_track(c);
    if (track == 0) {
      set_state_bits(c, m, merge_state::ended);
      result = music_result::done;
      return true;
    }
    GUEST_GO_ON_OR(
        recomp::call_guest_cdecl(c, L::read_midi_track_event, {track, m.event}, return_point(m.self, Site::read_event)),
        false);
    if (c.eax != 0) {
      set_state_bits(c, m, merge_state::broken);
      result = music_result::track_unreadable;
      return true;
    }
    const Offer o = offer_event(c, m, buffer, result);
    if (o == Offer::unwound) return false;
    if (o == Offer::finish) return true;
    recomp::service_check(c);
  }
}

}  // namespace

void fill_midi_stream_buffer(CpuState& c) {
  constexpr recomp::Routine self = L::fill_midi_stream_buffer;
  recomp::function_entry(c, self);
  const u32 flags = stack_argument(c, 1);
  const u32 buffer = stack_argument(c, 2);
  if (get(c, L::section_target) != 0) {
    if (get(c, L::section_chase_started) == 0) {
      GUEST_CALL(c, L::rewind_midi_tracks, return_point(self, 1));
      put(c, L::stream_bytes_played, 0);
      put(c, L::fill_state, 0);
      put(c, L::section_chase_started, 1);
    }
    GUEST_CALL_CDECL(c, L::chase_music_section, return_point(self, 2), 0, buffer);
    if (c.eax == music_result::done && get(c, L::chase_state) == 0) {
      put(c, L::section_target, 0);
      put(c, L::section_chase_started, 0);
    }
    if (get(c, L::section_target) != 0) {
      c.eax = music_result::done;
      return recomp::guest_return(c);
    }
  }
  u32 result = music_result::done;
  if (!merge_pass(c, normal_merge, flags, buffer, result)) return;
  c.eax = result;
  recomp::guest_return(c);
}

void chase_music_section(CpuState& c) {
  recomp::function_entry(c, L::chase_music_section);
  const u32 flags = stack_argument(c, 1);
  const u32 buffer = stack_argument(c, 2);
  u32 result = music_result::done;
  if (!merge_pass(c, chase_merge, flags, buffer, result)) return;
  c.eax = result;
  recomp::guest_return(c);
}

}  // namespace kolv
