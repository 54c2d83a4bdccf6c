// The music's track events. Each track of the song in memory is read through
// a window of 2048 bytes, refilled from the song by one seek and one read
// when a byte is wanted and the window is empty. An event (a channel message,
// with running status, a system-exclusive message or a meta event) comes out
// stamped with the track's tick; the following delta time is read with it.
//
// All four routines take stack arguments that the caller removes, answer 0
// for success and 1 for failure in EAX and keep EBX, ESI, EDI and EBP.
#include "sound_win/midi_events.h"

namespace kolv {
namespace {

using L = Win;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::stack_argument;
using recomp::wr32;
using recomp::wr8;
namespace track = midi_reader_track;
namespace event_field = midi_track_event;

inline constexpr u32 success = 0;
inline constexpr u32 failure = 1;

void leave_with(CpuState& c, u32 result) {
  c.eax = result;
  recomp::guest_return(c);
}

bool finished(CpuState& c, u32 t) { return (rd32(c, t + track::flags) & track::finished) != 0; }
void mark_finished(CpuState& c, u32 t) { wr32(c, t + track::flags, rd32(c, t + track::flags) | track::finished); }
bool nothing_left(CpuState& c, u32 t) {
  return rd32(c, t + track::buffered_left) == 0 && rd32(c, t + track::file_left) == 0;
}
// The bytes left in the window plus those not yet buffered, in 32 bits.
u32 bytes_left(CpuState& c, u32 t) { return rd32(c, t + track::buffered_left) + rd32(c, t + track::file_left); }

// Runs `body` with `bytes` of locals reserved below the stack pointer, then
// returns its result; the locals stay when the guest stack went elsewhere.
template <class Body>
void with_locals(CpuState& c, u32 bytes, Body body) {
  c.esp -= bytes;
  const u32 locals = c.esp;
  u32 result = failure;
  if (!body(locals, result)) return;
  c.esp += bytes;
  leave_with(c, result);
}

// The reader's calls of its own routines: (track, out); `ok` tells whether
// the callee answered 0.
[[nodiscard]] bool read_byte(CpuState& c, u32 t, u32 out, u32 return_address, bool& ok) {
  GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::read_midi_track_byte, {t, out}, return_address), false);
  ok = c.eax == 0;
  return true;
}
[[nodiscard]] bool read_varlen(CpuState& c, u32 t, u32 out, u32 return_address, bool& ok) {
  GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::read_midi_varlen, {t, out}, return_address), false);
  ok = c.eax == 0;
  return true;
}

// The call sites of the event reader.
enum EventSite : u32 {
  first_byte = 1,
  running_data2,
  channel_data1,
  channel_data2,
  sysex_length,
  sysex_block,
  sysex_bytes,
  meta_type,
  meta_length,
  meta_block,
  meta_bytes,
  next_delta,
};

// A system-exclusive or meta event's data: the room test, the block and its
// bytes, one at a time. Gives whether the routine goes on; `ok` whether the
// data was read and counted.
[[nodiscard]] bool read_event_data(CpuState& c, u32 t, u32 e, EventSite block_site, EventSite bytes_site, bool& ok) {
  constexpr recomp::Routine self = L::read_midi_track_event;
  ok = false;
  const u32 length = rd32(c, e + event_field::length);
  if (bytes_left(c, t) < length) {
    mark_finished(c, t);
    return true;
  }
  GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::alloc_global_block, {length}, return_point(self, block_site)), false);
  const u32 block = c.eax;
  wr32(c, e + event_field::data, block);
  if (block == 0) return true;
  for (u32 i = 0; i < length; ++i) {
    bool read = false;
    GUEST_GO_ON_OR(read_byte(c, t, block + i, return_point(self, bytes_site), read), false);
    if (!read) return true;
    recomp::service_check(c);
  }
  put(c, L::event_data_count, get(c, L::event_data_count) + 1);
  ok = true;
  return true;
}

bool one_data_byte(u8 status) { return (status >> 4) == 0xC || (status >> 4) == 0xD; }

}  // namespace

void read_midi_track_byte(CpuState& c) {
  constexpr recomp::Routine self = L::read_midi_track_byte;
  recomp::function_entry(c, self);
  const u32 t = stack_argument(c, 1);
  const u32 out = stack_argument(c, 2);
  if (rd32(c, t + track::buffered_left) == 0) {
    GUEST_CALL_CDECL(c, L::refill_midi_track_buffer, return_point(self, 1), t);
    if (c.eax != 0) return leave_with(c, failure);
  }
  const u32 p = rd32(c, t + track::read_ptr);
  wr8(c, out, rd8(c, p));
  wr32(c, t + track::read_ptr, p + 1);
  wr32(c, t + track::buffered_left, rd32(c, t + track::buffered_left) - 1);
  leave_with(c, success);
}

void refill_midi_track_buffer(CpuState& c) {
  constexpr recomp::Routine self = L::refill_midi_track_buffer;
  recomp::function_entry(c, self);
  const u32 t = stack_argument(c, 1);
  with_locals(c, 4, [&](u32 got_address, u32& result) {
    const u32 left = rd32(c, t + track::file_left);
    if (left == 0) return true;
    const u32 buffer = rd32(c, t + track::buffer);
    wr32(c, t + track::read_ptr, buffer);
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::midi_file_seek,
                                            {get(c, L::midi_file_handle), rd32(c, t + track::file_offset), 0, 0},
                                            return_point(self, 1)),
                   false);
    const u32 pos = c.eax;
    if (pos == 0xFFFFFFFFu) return true;
    const u32 n = left < track::window_size ? left : track::window_size;
    wr32(c, t + track::buffered_left, n);
    wr32(c, got_address, 0);
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::midi_file_read, {get(c, L::midi_file_handle), buffer, n, got_address, 0},
                                            return_point(self, 2)),
                   false);
    const u32 read_ok = c.eax;
    const u32 got = rd32(c, got_address);
    wr32(c, t + track::file_left, rd32(c, t + track::file_left) - got);
    wr32(c, t + track::file_offset, pos + got);
    wr32(c, t + track::buffered_left, got);
    result = read_ok == 0 || got == 0 ? failure : success;
    return true;
  });
}

void read_midi_varlen(CpuState& c) {
  constexpr recomp::Routine self = L::read_midi_varlen;
  recomp::function_entry(c, self);
  const u32 t = stack_argument(c, 1);
  const u32 out = stack_argument(c, 2);
  with_locals(c, 4, [&](u32 byte_address, u32& result) {
    u32 value = 0;
    if (finished(c, t)) return true;
    // Every byte taken consumes the track, so the loop ends with its bytes.
    for (;;) {
      if (nothing_left(c, t)) {
        mark_finished(c, t);
        return true;
      }
      bool ok = false;
      GUEST_GO_ON_OR(read_byte(c, t, byte_address, return_point(self, 1), ok), false);
      if (!ok) return true;
      const u8 b = rd8(c, byte_address);
      value = (value << 7) | (b & 0x7Fu);
      if ((b & 0x80) == 0) break;
      recomp::service_check(c);
    }
    wr32(c, out, value);
    result = success;
    return true;
  });
}

void read_midi_track_event(CpuState& c) {
  constexpr recomp::Routine self = L::read_midi_track_event;
  recomp::function_entry(c, self);
  const u32 t = stack_argument(c, 1);
  const u32 e = stack_argument(c, 2);
  with_locals(c, 8, [&](u32 locals, u32& result) {
    const u32 byte_address = locals;
    const u32 delta_address = locals + 4;
    recomp::fill_guest(c, e, 0, event_field::size);
    if (finished(c, t) || nothing_left(c, t)) return true;
    bool ok = false;
    GUEST_GO_ON_OR(read_byte(c, t, byte_address, return_point(self, first_byte), ok), false);
    if (!ok) return true;
    const u8 b = rd8(c, byte_address);
    if (b < 0x80) {
      // A data byte under the running status.
      const u8 s = rd8(c, t + track::running_status);
      if (s == 0) return true;
      wr8(c, e + event_field::status, s);
      wr8(c, e + event_field::data1, b);
      wr32(c, e + event_field::length, 2);
      if (!one_data_byte(s)) {
        if (nothing_left(c, t)) {
          mark_finished(c, t);
          return true;
        }
        GUEST_GO_ON_OR(read_byte(c, t, e + event_field::data2, return_point(self, running_data2), ok), false);
        if (!ok) return true;
        wr32(c, e + event_field::length, 3);
      }
    } else if (b < 0xF0) {
      wr8(c, e + event_field::status, b);
      wr8(c, t + track::running_status, b);
      const u32 n = one_data_byte(b) ? 1 : 2;
      wr32(c, e + event_field::length, n + 1);
      if (bytes_left(c, t) < n) {
        mark_finished(c, t);
        return true;
      }
      GUEST_GO_ON_OR(read_byte(c, t, e + event_field::data1, return_point(self, channel_data1), ok), false);
      if (!ok) return true;
      if (n == 2) {
        GUEST_GO_ON_OR(read_byte(c, t, e + event_field::data2, return_point(self, channel_data2), ok), false);
        if (!ok) return true;
      }
    } else if (b == 0xF0 || b == 0xF7) {
      wr8(c, e + event_field::status, b);
      GUEST_GO_ON_OR(read_varlen(c, t, e + event_field::length, return_point(self, sysex_length), ok), false);
      if (!ok) return true;
      GUEST_GO_ON_OR(read_event_data(c, t, e, sysex_block, sysex_bytes, ok), false);
      if (!ok) return true;
    } else if (b == 0xFF) {
      wr8(c, e + event_field::status, b);
      if (nothing_left(c, t)) {
        mark_finished(c, t);
        return true;
      }
      GUEST_GO_ON_OR(read_byte(c, t, e + event_field::data1, return_point(self, meta_type), ok), false);
      if (!ok) return true;
      GUEST_GO_ON_OR(read_varlen(c, t, e + event_field::length, return_point(self, meta_length), ok), false);
      if (!ok) return true;
      if (rd32(c, e + event_field::length) != 0) {
        GUEST_GO_ON_OR(read_event_data(c, t, e, meta_block, meta_bytes, ok), false);
        if (!ok) return true;
      }
      if (rd8(c, e + event_field::data1) == 0x2F) mark_finished(c, t);
    } else {
      // 0xF1-0xF6 and 0xF8-0xFE have no place in a track.
      return true;
    }
    wr32(c, e + event_field::tick, rd32(c, t + track::next_event_tick));
    if (finished(c, t)) {
      result = success;
      return true;
    }
    GUEST_GO_ON_OR(read_varlen(c, t, delta_address, return_point(self, next_delta), ok), false);
    if (!ok) return true;
    wr32(c, t + track::next_event_tick, rd32(c, t + track::next_event_tick) + rd32(c, delta_address));
    result = success;
    return true;
  });
}

}  // namespace kolv
