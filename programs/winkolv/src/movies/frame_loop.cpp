// The movie frame loop. Each pass takes one frame from the frame step,
// appends its sound to the sound buffer (starting the sound stream in the
// first pass), takes a new palette through the brightness table into a fade
// (the first one fades in from the start colour), arms the closing fade for
// the last frames, looks for the Escape key and waits for the frame's
// deadline. The deadline grows by one frame period per frame, so a late
// frame is followed by frames without waiting until the clock has caught
// up. Escape turns the end into a 7-step fade to black after the frame.
#include "movies/frame_loop.h"

#include <algorithm>

#include "movies/frame_chunks.h"

namespace kolv {
namespace {

using recomp::return_point;

constexpr u32 stop_when_late = 1;            // option bit 0
constexpr u32 no_wait_after_palette = 4;     // option bit 2
constexpr u32 late_result = 9;
constexpr u32 white_colour = 'W';
constexpr u8 white_level = 0x3F;
constexpr u32 black_colour = '0';
constexpr u32 stop_fade_frames = 7;
constexpr u32 escape_key = 27;
constexpr u32 escape_scan_code = 1;          // in the Windows key state table
constexpr u32 sound_buffer_bytes = 0x40000;
constexpr u32 ticks_waited_dos = 20;
constexpr u32 timer_period_ms_win = 14;
constexpr u32 ms_per_second = 1000;

enum Site : u32 {
  sound_present = 1,
  sound_rate,
  start_volume,
  start_fill,
  start_fade,
  prepare_sound,
  first_step,
  first_frame,
  first_error,
  step,
  frame,
  stop_sound_after_error,
  frame_error,
  frame_flags,
  sound_copy,
  sound_copy_rest,
  start_sound,
  brightness,
  palette_fade,
  frame_count,
  frame_number,
  closing_fill,
  closing_fade,
  fade_volume,
  key,
  late_clock,
  wait_clock,
  ended,
  end_fill,
  end_fade,
  end_step,
  end_volume,
  end_late_clock,
  end_wait_clock,
  stop_sound,
  black_palette,
  wait_ticks,
  close_file,
};

// One pass of the loop as it stands between its calls.
struct Loop {
  CpuState& c;
  u32 options;
  i32 deadline;
  bool first_frame = true;
  bool first_palette = true;
  bool stop = false;
};

template <class L>
constexpr recomp::Routine self = L::run_movie_frames;

// A call with one argument: EAX in the DOS release, the stack in the
// Windows release.
template <class L>
[[nodiscard]] bool call_with(CpuState& c, recomp::Routine callee, u32 argument, u32 site) {
  if constexpr (L::is_dos) {
    c.eax = argument;
    return recomp::call_guest(c, callee, return_point(self<L>, site));
  } else {
    return recomp::call_guest_cdecl(c, callee, {argument}, return_point(self<L>, site));
  }
}

// The pending palette in one level, white for 'W', else black.
template <class L>
[[nodiscard]] bool fill_pending_palette(CpuState& c, u32 colour, u32 site) {
  const u8 level = colour == white_colour ? white_level : 0;
  if constexpr (L::is_dos) {
    c.eax = L::movie_pending_palette;
    c.edx = level;
    c.ebx = movie_palette_bytes;
    GUEST_CALL_OR(c, L::fill_memory_dos, return_point(self<L>, site), false);
  } else {
    for (u32 i = 0; i < movie_palette_bytes; i += 4) recomp::wr32(c, L::movie_pending_palette + i, level * 0x01010101u);
  }
  return true;
}

template <class L>
[[nodiscard]] bool set_volume(CpuState& c, u32 volume, u32 site) {
  c.eax = volume;
  GUEST_CALL_OR(c, L::set_sound_effects_volume_dos, return_point(self<L>, site), false);
  return true;
}

// movie_volume x part / whole, signed and truncating.
template <class L>
u32 volume_share(CpuState& c, i32 part, i32 whole) {
  c.eax = get(c, L::movie_volume) * static_cast<u32>(part);
  c.edx = static_cast<i32>(c.eax) < 0 ? 0xFFFFFFFFu : 0;
  recomp::divide_i32(c, static_cast<u32>(whole));
  return c.eax;
}

template <class L>
[[nodiscard]] bool read_clock(CpuState& c, u32 site, i32& now) {
  GUEST_CALL_OR(c, L::movie_clock, return_point(self<L>, site), false);
  now = static_cast<i32>(c.eax);
  return true;
}

// Waits until the clock reaches the deadline, then moves the deadline on by
// one frame period.
template <class L>
[[nodiscard]] bool wait_for_deadline(Loop& loop, u32 site) {
  for (;;) {
    i32 now = 0;
    GUEST_GO_ON_OR(read_clock<L>(loop.c, site, now), false);
    if (now >= loop.deadline) break;
    recomp::service_check(loop.c);
  }
  loop.deadline += static_cast<i32>(get(loop.c, L::movie_frame_period));
  return true;
}

// The frame's sound bytes appended to the sound buffer, split where they
// cross its end. A chunk is cut to its frame's chunk and to the buffer.
template <class L>
[[nodiscard]] bool append_sound(CpuState& c) {
  const u32 chunk = get(c, L::movie_sound_chunk);
  u32 size = get(c, L::movie_sound_chunk_size);
  const u32 number = get(c, L::movie_frame_number);
  if (number != 0) {
    const u32 entry = get(c, L::movie_index) + jv_movie_index_entry::size * (number - 1);
    size = std::min(size, recomp::rd32(c, entry + jv_movie_index_entry::chunk_size));
  }
  size = std::min(size, sound_buffer_bytes);
  const u32 write = get(c, L::movie_sound_write);
  const u32 base = get(c, L::movie_sound_base);
  const u32 end = get(c, L::movie_sound_end);
  const auto copy = [&](u32 to, u32 from, u32 count, u32 site) {
    if constexpr (L::is_dos) {
      c.eax = to;
      c.edx = from;
      c.ebx = count;
      return recomp::call_guest(c, L::copy_memory_dos, return_point(self<L>, site));
    } else {
      u32 i = 0;
      for (; i + 4 <= count; i += 4) {
        recomp::wr32(c, to + i, recomp::rd32(c, from + i));
        recomp::service_check(c);
      }
      for (; i < count; ++i) {
        recomp::wr8(c, to + i, recomp::rd8(c, from + i));
        recomp::service_check(c);
      }
      return true;
    }
  };
  if (write + size > end) {
    const u32 first = end - write;
    const u32 rest = size - first;
    GUEST_GO_ON_OR(copy(write, chunk, first, sound_copy), false);
    GUEST_GO_ON_OR(copy(base, chunk + first, rest, sound_copy_rest), false);
    put(c, L::movie_sound_write, base + rest);
  } else {
    GUEST_GO_ON_OR(copy(write, chunk, size, sound_copy), false);
    put(c, L::movie_sound_write, write + size == end ? base : write + size);
  }
  return true;
}

enum class Next { pass, end, unwound, returned };

// Steps 1 to 8 of a pass after the frame step; `Next::returned` when the
// loop returns with EAX set (late).
template <class L>
Next run_pass(Loop& loop) {
  CpuState& c = loop.c;
  GUEST_CALL_OR(c, L::take_movie_frame_flags, return_point(self<L>, frame_flags), Next::unwound);
  const u32 flags = c.eax;

  if ((flags & movie_frame_flag::sound) != 0) {
    GUEST_GO_ON_OR(append_sound<L>(c), Next::unwound);
    if (loop.first_frame) {
      if constexpr (L::is_dos) {
        c.eax = get(c, L::movie_sound_base);
        c.edx = get(c, L::movie_sound_end);
        GUEST_CALL_OR(c, L::start_movie_sound_dos, return_point(self<L>, start_sound), Next::unwound);
      } else {
        GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::play_sound_buffer_looped_win,
                                                {get(c, L::movie_sound_buffer_object)},
                                                return_point(self<L>, start_sound)),
                       Next::unwound);
      }
    }
  } else if constexpr (L::is_dos) {
    // The sound stream never starts when the first frame has none: the
    // clock then follows the ticks, or it would never reach a deadline.
    if (loop.first_frame) put(c, L::movie_sound_clock_on, 0);
  }

  if ((flags & movie_frame_flag::palette) != 0) {
    if constexpr (L::is_dos) {
      c.eax = L::movie_pending_palette;
      c.edx = L::movie_pending_palette;
      c.ebx = 256;
      GUEST_CALL_OR(c, L::apply_brightness_table, return_point(self<L>, brightness), Next::unwound);
    } else {
      GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::apply_brightness_table,
                                              {L::movie_pending_palette, L::movie_pending_palette, 256},
                                              return_point(self<L>, brightness)),
                     Next::unwound);
    }
    const u32 steps = loop.first_palette ? get(c, L::movie_fade_in_steps) : 0;
    loop.first_palette = false;
    GUEST_GO_ON_OR(call_with<L>(c, L::start_movie_palette_fade, steps, palette_fade), Next::unwound);
  }

  const u32 closing = get(c, L::movie_end_fade_frames);
  if (get(c, L::movie_fade_after_end) == 0 && closing != 0) {
    GUEST_CALL_OR(c, L::get_movie_frame_count, return_point(self<L>, frame_count), Next::unwound);
    const u32 count = c.eax;
    GUEST_CALL_OR(c, L::get_movie_frame_number, return_point(self<L>, frame_number), Next::unwound);
    const i32 remaining = static_cast<i32>(count - c.eax);
    if (remaining == static_cast<i32>(closing)) {
      GUEST_GO_ON_OR(fill_pending_palette<L>(c, get(c, L::movie_end_colour), closing_fill), Next::unwound);
      GUEST_GO_ON_OR(call_with<L>(c, L::start_movie_palette_fade, closing, closing_fade), Next::unwound);
    }
    if constexpr (L::is_dos) {
      if (get(c, L::movie_volume_fade_enable) != 0 && remaining < static_cast<i32>(closing))
        GUEST_GO_ON_OR(set_volume<L>(c, volume_share<L>(c, remaining, static_cast<i32>(closing)), fade_volume),
                       Next::unwound);
    }
  }

  bool stop_request = false;
  if constexpr (L::is_dos) {
    GUEST_CALL_OR(c, L::take_key_dos, return_point(self<L>, key), Next::unwound);
    stop_request = recomp::al(c) == escape_key;
  } else {
    stop_request = recomp::rd8(c, L::key_state_table + escape_scan_code) != 0 || get(c, L::game_stop_flag_win) != 0;
  }
  if (stop_request) {
    put(c, L::movie_fade_in_steps, stop_fade_frames);
    put(c, L::movie_end_fade_frames, stop_fade_frames);
    put(c, L::movie_fade_after_end, 1);
    put(c, L::movie_volume_fade_enable, 1);
    put(c, L::movie_end_colour, black_colour);
    put(c, L::movie_start_colour, black_colour);
    loop.stop = true;
  }

  if ((loop.options & stop_when_late) != 0) {
    i32 now = 0;
    GUEST_GO_ON_OR(read_clock<L>(c, late_clock, now), Next::unwound);
    if (now >= loop.deadline) {
      c.eax = late_result;
      return Next::returned;
    }
  }
  if ((flags & movie_frame_flag::palette) == 0 || (loop.options & no_wait_after_palette) == 0)
    GUEST_GO_ON_OR(wait_for_deadline<L>(loop, wait_clock), Next::unwound);
  loop.first_frame = false;

  GUEST_CALL_OR(c, L::movie_has_ended, return_point(self<L>, ended), Next::unwound);
  if (c.eax != 0 || loop.stop) return Next::end;
  return Next::pass;
}

// The fade step and the frame step; `Next::returned` with EAX = the error
// when the step failed.
template <class L>
Next step_frame(Loop& loop, u32 step_site, u32 frame_site, u32 error_site) {
  CpuState& c = loop.c;
  GUEST_CALL_OR(c, L::step_movie_palette_fade, return_point(self<L>, step_site), Next::unwound);
  GUEST_CALL_OR(c, L::next_movie_frame, return_point(self<L>, frame_site), Next::unwound);
  if (c.eax != 0) return Next::pass;
  if constexpr (L::is_dos)
    GUEST_CALL_OR(c, L::stop_movie_sound_dos, return_point(self<L>, stop_sound_after_error), Next::unwound);
  GUEST_CALL_OR(c, L::take_movie_error, return_point(self<L>, error_site), Next::unwound);
  return Next::returned;
}

// The end after the last pass: the closing fade when it runs after the
// movie, then the clean-up; EAX = 0, or 9 when late.
template <class L>
Next finish(Loop& loop) {
  CpuState& c = loop.c;
  const i32 closing = static_cast<i32>(get(c, L::movie_end_fade_frames));
  if (closing == 0) {
    GUEST_GO_ON_OR(fill_pending_palette<L>(c, get(c, L::movie_end_colour), end_fill), Next::unwound);
    GUEST_GO_ON_OR(call_with<L>(c, L::start_movie_palette_fade, 0, end_fade), Next::unwound);
  } else if (get(c, L::movie_fade_after_end) != 0) {
    GUEST_GO_ON_OR(fill_pending_palette<L>(c, get(c, L::movie_end_colour), end_fill), Next::unwound);
    GUEST_GO_ON_OR(call_with<L>(c, L::start_movie_palette_fade, static_cast<u32>(closing), end_fade), Next::unwound);
    for (i32 i = closing - 1; i >= 0; --i) {
      GUEST_CALL_OR(c, L::step_movie_palette_fade, return_point(self<L>, end_step), Next::unwound);
      if constexpr (L::is_dos) {
        if (get(c, L::movie_volume_fade_enable) != 0)
          GUEST_GO_ON_OR(set_volume<L>(c, volume_share<L>(c, i, closing), end_volume), Next::unwound);
      }
      if ((loop.options & stop_when_late) != 0) {
        i32 now = 0;
        GUEST_GO_ON_OR(read_clock<L>(c, end_late_clock, now), Next::unwound);
        if (now >= loop.deadline) {
          c.eax = late_result;
          return Next::returned;
        }
      }
      GUEST_GO_ON_OR(wait_for_deadline<L>(loop, end_wait_clock), Next::unwound);
      recomp::service_check(c);
    }
  }
  if constexpr (L::is_dos) {
    GUEST_CALL_OR(c, L::stop_movie_sound_dos, return_point(self<L>, stop_sound), Next::unwound);
    GUEST_CALL_OR(c, L::set_black_palette, return_point(self<L>, black_palette), Next::unwound);
    GUEST_CALL_OR(c, L::wait_20_ticks_dos, return_point(self<L>, wait_ticks), Next::unwound);
  }
  GUEST_CALL_OR(c, L::close_movie_file, return_point(self<L>, close_file), Next::unwound);
  c.eax = 0;
  return Next::returned;
}

// The start and the passes; EAX is the result when it returns
// `Next::returned`.
template <class L>
Next play(CpuState& c, u32 options, u32 time_scale) {
  put(c, L::movie_time_scale, time_scale);
  if constexpr (L::is_dos) {
    GUEST_CALL_OR(c, L::digital_sound_present_dos, return_point(self<L>, sound_present), Next::unwound);
    bool sound_clock = false;
    if (c.eax != 0) {
      GUEST_CALL_OR(c, L::get_movie_sound_rate, return_point(self<L>, sound_rate), Next::unwound);
      sound_clock = c.eax != 0;
    }
    put(c, L::movie_sound_clock_on, sound_clock ? 1 : 0);
    GUEST_GO_ON_OR(set_volume<L>(c, get(c, L::movie_volume), start_volume), Next::unwound);
  } else {
    put(c, L::game_stop_flag_win, 0);
  }
  GUEST_GO_ON_OR(fill_pending_palette<L>(c, get(c, L::movie_start_colour), start_fill), Next::unwound);
  GUEST_GO_ON_OR(call_with<L>(c, L::start_movie_palette_fade, 0, start_fade), Next::unwound);
  if constexpr (L::is_dos) {
    c.eax = get(c, L::movie_sound_rate);
    c.edx = get(c, L::movie_sound_flag);
    GUEST_CALL_OR(c, L::prepare_movie_sound_dos, return_point(self<L>, prepare_sound), Next::unwound);
    put(c, L::movie_start_tick, get(c, L::timer_tick_count));
  } else {
    put(c, L::movie_start_tick, get(c, L::timer_tick_count_win));
  }
  Loop loop{c, options, static_cast<i32>(get(c, L::movie_frame_period))};

  if constexpr (!L::is_dos) {
    const Next first = step_frame<L>(loop, first_step, first_frame, first_error);
    if (first != Next::pass) return first;
  }
  for (;;) {
    if constexpr (L::is_dos) {
      const Next stepped = step_frame<L>(loop, step, frame, frame_error);
      if (stepped != Next::pass) return stepped;
    }
    const Next next = run_pass<L>(loop);
    if (next == Next::end) break;
    if (next != Next::pass) return next;
    if constexpr (!L::is_dos) {
      const Next stepped = step_frame<L>(loop, step, frame, frame_error);
      if (stepped != Next::pass) return stepped;
    }
    recomp::service_check(c);
  }
  return finish<L>(loop);
}

}  // namespace

template <class L>
void run_movie_frames(CpuState& c) {
  recomp::function_entry(c, self<L>);
  if constexpr (L::is_dos) {
    // Every register but EAX and EDX comes back.
    const u32 scale = c.edx;
    recomp::push_all_registers(c);
    if (play<L>(c, c.eax, scale) == Next::unwound) return;
    const u32 result = c.eax;
    recomp::pop_all_registers(c);
    c.eax = result;
  } else {
    if (play<L>(c, recomp::stack_argument(c, 1), recomp::stack_argument(c, 2)) == Next::unwound) return;
  }
  recomp::guest_return(c);
}

void movie_clock_win(CpuState& c) {
  using L = Win;
  recomp::function_entry(c, L::movie_clock);
  c.eax = (get(c, L::timer_tick_count_win) - get(c, L::movie_start_tick)) * get(c, L::movie_time_scale) *
          timer_period_ms_win;
  c.edx = static_cast<i32>(c.eax) < 0 ? 0xFFFFFFFFu : 0;
  recomp::divide_i32(c, ms_per_second);
  recomp::guest_return(c);
}

void wait_20_ticks_dos(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::wait_20_ticks_dos);
  for (u32 i = 0; i < ticks_waited_dos; ++i) {
    c.eax = get(c, L::timer_tick_count);
    while (get(c, L::timer_tick_count) == c.eax) recomp::service_check(c);
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(run_movie_frames)

}  // namespace kolv
