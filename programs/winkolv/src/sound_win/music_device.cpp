// The MIDI stream device: one winmm stream with two event buffers that the
// callback refills as the device hands them back, and a stop handshake
// through the callback's status word and an auto-reset event.
#include "sound_win/music_device.h"

namespace kolv {
namespace {

using L = Win;
using recomp::get;
using recomp::i32;
using recomp::put;
using recomp::rd32;
using recomp::return_point;
using recomp::stack_argument;
using recomp::wr32;
namespace buffer = midi_stream_buffer;

// The records lie back to back, so index 1 is 84 bytes after index 0. The index is not checked;
// callers keep it below buffer::count.
constexpr u32 stream_buffer(u32 index) { return L::midi_stream_buffers + index * buffer::size; }

// The fields the filling starts every fill from.
void clear_fill_fields(CpuState& c, u32 b) {
  // bytes_filled is not cleared here: reset_stream_buffers zeroes it before the priming, and the
  // callback zeroes it itself before each refill.
  wr32(c, b + buffer::fill_offset, 0);
  wr32(c, b + buffer::fill_capacity, buffer::block_size);
  wr32(c, b + buffer::first_tick, 0);
  wr32(c, b + buffer::span_mark, 0);
}

// midiStreamOpen(&midi_stream, &midi_device_id, 1, callback, 0, CALLBACK_FUNCTION).
[[nodiscard]] bool open_stream(CpuState& c, u32 return_address) {
  // A false return means the caller must return at once without guest_return. midiStreamOpen's own
  // result is in c.eax, 0 for success.
  return recomp::call_import(c, L::import_midiStreamOpen,
                             {L::midi_stream.address, L::midi_device_id.address, 1, L::midi_stream_callback.address,
                              0, midi_callback_function},
                             return_address);
}

}  // namespace

void open_midi_device(CpuState& c) {
  constexpr recomp::Routine self = L::open_midi_device;
  recomp::function_entry(c, self);
  put(c, L::midi_device_opened, 0);
  put(c, L::midi_available, 0);
  // The event handle also marks the device as set up: when it is non-zero, neither the event nor
  // the stream is opened again. A failed open returns 1 with both flags still 0.
  if (get(c, L::midi_done_event) == 0) {
    // The second zero makes the event auto-reset and the third leaves it unsignalled, so a
    // successful wait in stop_midi_playback uses up the signal and the next stop starts fresh.
    GUEST_CALL_IMPORT(c, L::import_CreateEventA, return_point(self, 1), 0, 0, 0, L::midi_event_name);
    put(c, L::midi_done_event, c.eax);
    if (!open_stream(c, return_point(self, 2))) return;
    if (c.eax != 0) {
      c.eax = 1;
      return recomp::guest_return(c);
    }
  }
  put(c, L::midi_device_opened, 1);
  put(c, L::midi_available, 1);
  // The capability record is carved out of the guest stack; its support dword at 48 is the last of
  // the 52 bytes and is read before the space is given back.
  c.esp -= midi_caps_size;
  const u32 caps = c.esp;
  GUEST_CALL_IMPORT(c, L::import_midiOutGetDevCapsA, return_point(self, 3), get(c, L::midi_device_id), caps,
                    midi_caps_size);
  const u32 support = rd32(c, caps + midi_caps_support);
  c.esp += midi_caps_size;
  put(c, L::midi_volume_supported, (support & midi_caps_volume) != 0 ? 1u : 0u);
  // The flag has to be stored first, because set_midi_volume tests it and does nothing while it is
  // 0.
  if (get(c, L::midi_volume_supported) != 0) GUEST_CALL_CDECL(c, L::set_midi_volume, return_point(self, 4), 0xFFFF);
  // This call comes last, so its eax is also this routine's result: 0, or 1 when a block could not
  // be allocated.
  GUEST_CALL(c, L::alloc_stream_buffers, return_point(self, 5));
  recomp::guest_return(c);
}

void alloc_stream_buffers(CpuState& c) {
  constexpr recomp::Routine self = L::alloc_stream_buffers;
  recomp::function_entry(c, self);
  for (u32 i = 0; i < buffer::count; ++i) {
    const u32 b = stream_buffer(i);
    wr32(c, b + buffer::buffer_length, buffer::block_size);
    GUEST_CALL_CDECL(c, L::global_alloc_and_lock, return_point(self, 1 + i), buffer::block_size);
    wr32(c, b + buffer::data, c.eax);
    // The zero is already in the record, where the reset, the priming and the freeing test for it.
    // A block allocated earlier in the loop stays until free_stream_buffers.
    if (c.eax == 0) {
      c.eax = 1;
      return recomp::guest_return(c);
    }
  }
  c.eax = 0;
  recomp::guest_return(c);
}

// A missing block (its allocation failed) is not cleared: there is nothing
// at its address to clear.
void reset_stream_buffers(CpuState& c) {
  constexpr recomp::Routine self = L::reset_stream_buffers;
  recomp::function_entry(c, self);
  for (u32 i = 0; i < buffer::count; ++i) {
    const u32 b = stream_buffer(i);
    // One flag covers both headers, so it is cleared only after the loop; clearing it inside would
    // leave the second header prepared.
    if (get(c, L::stream_headers_prepared) != 0)
      GUEST_CALL_IMPORT(c, L::import_midiOutUnprepareHeader, return_point(self, 1 + i), get(c, L::midi_stream), b,
                        buffer::header_size);
    wr32(c, b + buffer::buffer_length, buffer::block_size);
    if (const u32 data = rd32(c, b + buffer::data); data != 0)
      for (u32 offset = 0; offset < buffer::block_size; offset += 4) wr32(c, data + offset, 0);
    wr32(c, b + buffer::bytes_filled, 0);
  }
  put(c, L::stream_headers_prepared, 0);
  recomp::guest_return(c);
}

void free_stream_buffers(CpuState& c) {
  constexpr recomp::Routine self = L::free_stream_buffers;
  recomp::function_entry(c, self);
  // The headers are unprepared before their blocks are freed, since a prepared header still refers
  // to its block.
  if (get(c, L::stream_headers_prepared) != 0) {
    for (u32 i = 0; i < buffer::count; ++i)
      GUEST_CALL_IMPORT(c, L::import_midiOutUnprepareHeader, return_point(self, 1 + i), get(c, L::midi_stream),
                        stream_buffer(i), buffer::header_size);
    put(c, L::stream_headers_prepared, 0);
  }
  for (u32 i = 0; i < buffer::count; ++i) {
    const u32 b = stream_buffer(i);
    if (const u32 data = rd32(c, b + buffer::data); data != 0) {
      // Return points 3 and 4, as the unprepare calls above use 1 and 2.
      GUEST_CALL_CDECL(c, L::global_unlock_and_free, return_point(self, 3 + i), data);
      // The zero keeps a second call from freeing the block again and makes a later priming fail
      // instead of writing to freed memory.
      wr32(c, b + buffer::data, 0);
    }
  }
  recomp::guest_return(c);
}

void play_midi_file(CpuState& c) {
  constexpr recomp::Routine self = L::play_midi_file;
  recomp::function_entry(c, self);
  const u32 path = stack_argument(c, 1), loop = stack_argument(c, 2);
  // The stop comes before the unload because the callback may still be filling from the old song.
  // If music was playing, the stop also closes the stream, and the priming opens a new one.
  GUEST_CALL(c, L::stop_midi_playback, return_point(self, 1));
  GUEST_CALL(c, L::unload_midi_file, return_point(self, 2));
  put(c, L::music_loop, loop);
  GUEST_CALL_CDECL(c, L::load_and_prime_midi_stream, return_point(self, 3), path);
  if (c.eax != 0) return recomp::guest_return(c);
  put(c, L::midi_file_loaded, 1);
  // Set before the restart, because buffers can come back as soon as the stream runs, and with the
  // finished status of an earlier stop the callback would ignore them.
  put(c, L::stream_callback_status, midi_status_playing);
  GUEST_CALL_IMPORT(c, L::import_midiStreamRestart, return_point(self, 4), get(c, L::midi_stream));
  // midi_file_loaded stays 1 here, so the next unload_midi_file still frees the song.
  if (c.eax != 0) {
    c.eax = music_restart_failed;
    return recomp::guest_return(c);
  }
  put(c, L::music_playing, 1);
  c.eax = 0;
  recomp::guest_return(c);
}

void load_and_prime_midi_stream(CpuState& c) {
  constexpr recomp::Routine self = L::load_and_prime_midi_stream;
  // Each call place needs its own return point number, hence four separate sites for
  // free_midi_song.
  enum Site : u32 {
    open = 1, load, property, property_freed, reset, missing_block_freed, fill, fill_freed, prepare, prepare_freed, out
  };
  recomp::function_entry(c, self);
  const u32 path = stack_argument(c, 1);
  // Results: 0 primed, 1 stream not opened, 2 song not loaded, 3 time division refused, 4 a block
  // missing or its fill failed, 5 header not prepared. play_midi_file passes them on in eax.
  const auto leave = [&](u32 result) {
    c.eax = result;
    recomp::guest_return(c);
  };
  // The song freed after a failure of the set-up; false when that call
  // unwound.
  const auto free_song = [&](Site site) { return recomp::call_guest(c, L::free_midi_song, return_point(self, site)); };

  if (get(c, L::midi_stream) == 0) {
    if (!open_stream(c, return_point(self, open))) return;
    if (c.eax != 0) return leave(1);
  }
  GUEST_CALL_CDECL(c, L::load_midi_song, return_point(self, load), path);
  if (c.eax != 0) return leave(2);
  for (u32 channel = 0; channel < midi_channel_count; ++channel)
    wr32(c, L::channel_volume_cache + 4 * channel, midi_default_channel_volume);

  // MIDIPROPTIMEDIV {cbStruct 8, dwTimeDiv} on the stack.
  c.esp -= 8;
  const u32 property_data = c.esp;
  wr32(c, property_data, 8);
  wr32(c, property_data + 4, get(c, L::song_time_division));
  const bool went_on = recomp::call_import(c, L::import_midiStreamProperty,
                                           {get(c, L::midi_stream), property_data, midi_set_time_division},
                                           return_point(self, property));
  if (!went_on) return;
  c.esp += 8;
  if (c.eax != 0) {
    if (!free_song(property_freed)) return;
    return leave(3);
  }

  GUEST_CALL(c, L::reset_stream_buffers, return_point(self, reset));
  put(c, L::empty_stream_buffers, 0);
  put(c, L::current_stream_buffer, 0);
  u32 first_fill = 1;
  bool song_ended = false;
  do {
    const u32 b = stream_buffer(get(c, L::current_stream_buffer));
    clear_fill_fields(c, b);
    // A block whose allocation failed can't be filled: as a failed fill.
    if (rd32(c, b + buffer::data) == 0) {
      if (!free_song(missing_block_freed)) return;
      return leave(4);
    }
    // first_fill is 1 only for the first buffer of a song; the second one and the callback's
    // refills pass 0.
    GUEST_CALL_CDECL(c, L::fill_midi_stream_buffer, return_point(self, fill), first_fill, b);
    // The end of the song is not a failure: this last buffer is still queued below, and then the
    // loop stops. A song that fits one block uses buffer 0 alone.
    if (c.eax == music_song_ended) {
      song_ended = true;
    } else if (c.eax != 0) {
      if (!free_song(fill_freed)) return;
      return leave(4);
    }
    wr32(c, b + buffer::bytes_recorded, rd32(c, b + buffer::bytes_filled));
    // The flag is 0 throughout the loop, as the reset cleared it and it is set only afterwards, so
    // each buffer is prepared before it is queued. The callback's refills reuse the prepared
    // headers.
    if (get(c, L::stream_headers_prepared) == 0) {
      GUEST_CALL_IMPORT(c, L::import_midiOutPrepareHeader, return_point(self, prepare), get(c, L::midi_stream), b,
                        buffer::header_size);
      if (c.eax != 0) {
        if (!free_song(prepare_freed)) return;
        return leave(5);
      }
    }
    GUEST_CALL_IMPORT(c, L::import_midiStreamOut, return_point(self, out), get(c, L::midi_stream), b,
                      buffer::header_size);
    if (c.eax != 0) break;  // the song plays as far as the buffers queued so far
    first_fill = 0;
    if (song_ended) break;
    put(c, L::current_stream_buffer, get(c, L::current_stream_buffer) + 1);
  } while (get(c, L::current_stream_buffer) < buffer::count);
  put(c, L::stream_headers_prepared, 1);
  // Buffer 0 was queued first and comes back first, so the callback starts from it.
  put(c, L::current_stream_buffer, 0);
  leave(0);
}

// winmm's stream callback (stdcall, five arguments): refills and queues each
// buffer the device hands back in normal play, answers a stop or the song's
// end once both buffers are back, and keeps the channel volumes played.
void midi_stream_callback(CpuState& c) {
  constexpr recomp::Routine self = L::midi_stream_callback;
  recomp::function_entry(c, self);
  const u32 message = stack_argument(c, 2), header = stack_argument(c, 4);
  // Five dword arguments make the 20 bytes a stdcall routine takes off the stack.
  const auto leave = [&] { recomp::guest_return(c, 20); };

  if (message == midi_callback_position) {
    const u32 event = rd32(c, header + buffer::data) + rd32(c, header + buffer::event_offset);
    const u32 w = rd32(c, event + midi_stream_event_word);
    // Control change 7 is the channel volume. For w = 0x006407B3 the low byte B3 is a control
    // change on channel 3, the next byte is 7, and 0x64 stores 100 in the fourth cache entry.
    if ((w & 0xF0) == 0xB0 && ((w >> 8) & 0xFF) == 7)
      wr32(c, L::channel_volume_cache + 4 * (w & 0x0F), (w >> 16) & 0x7F);
    return leave();
  }
  if (message != midi_callback_done) return leave();

  const u32 status = get(c, L::stream_callback_status);
  if (status == midi_status_finished) return leave();
  const u32 returned = get(c, L::empty_stream_buffers) + 1;
  put(c, L::empty_stream_buffers, returned);
  if (status == midi_status_song_ended || status == midi_status_stop_requested) {
    // The event is set only when the second buffer is back; the first one is just counted.
    if (static_cast<i32>(returned) < 2) return leave();
    put(c, L::stream_callback_status, midi_status_finished);
    GUEST_CALL_IMPORT(c, L::import_SetEvent, return_point(self, 1), get(c, L::midi_done_event));
    return leave();
  }
  // The device returns the buffers in the order they were queued.
  const u32 b = stream_buffer(get(c, L::current_stream_buffer));
  // Added before the refill, which replaces bytes_recorded with the new length.
  put(c, L::stream_bytes_played, get(c, L::stream_bytes_played) + rd32(c, b + buffer::bytes_recorded));
  if (get(c, L::music_playing) == 0 || returned == 0) return leave();
  clear_fill_fields(c, b);
  wr32(c, b + buffer::bytes_filled, 0);
  GUEST_CALL_CDECL(c, L::fill_midi_stream_buffer, return_point(self, 2), 0, b);
  if (c.eax == music_song_ended) {
    // The count is not taken back here: this buffer stays counted as 1, so the return of the other
    // one makes 2 and sets the event.
    put(c, L::music_ended, 1);
    put(c, L::stream_callback_status, midi_status_song_ended);
    return leave();
  }
  if (c.eax != 0) {
    GUEST_CALL(c, L::free_midi_song, return_point(self, 3));
    return leave();
  }
  wr32(c, b + buffer::bytes_recorded, rd32(c, b + buffer::bytes_filled));
  GUEST_CALL_IMPORT(c, L::import_midiStreamOut, return_point(self, 4), get(c, L::midi_stream), b, buffer::header_size);
  if (c.eax != 0) {
    GUEST_CALL(c, L::free_midi_song, return_point(self, 5));
    return leave();
  }
  // The index alternates 0, 1, 0, following the queue order. The buffer is with the device again,
  // so the count drops back as well.
  put(c, L::current_stream_buffer, (get(c, L::current_stream_buffer) + 1) % buffer::count);
  put(c, L::empty_stream_buffers, get(c, L::empty_stream_buffers) - 1);
  leave();
}

void stop_midi_playback(CpuState& c) {
  constexpr recomp::Routine self = L::stop_midi_playback;
  recomp::function_entry(c, self);
  if (get(c, L::music_playing) == 0) return recomp::guest_return(c);
  // Set before the stream is stopped, because stopping hands the queued buffers back through the
  // callback, which would refill and queue them again under the playing status.
  put(c, L::stream_callback_status, midi_status_stop_requested);
  if (get(c, L::midi_stream) != 0) {
    GUEST_CALL_IMPORT(c, L::import_midiStreamStop, return_point(self, 1), get(c, L::midi_stream));
    if (get(c, L::midi_stream) != 0)
      GUEST_CALL_IMPORT(c, L::import_midiOutReset, return_point(self, 2), get(c, L::midi_stream));
  }
  if (get(c, L::midi_done_event) != 0) {
    // If the song had already ended and both buffers were back, the event is still signalled and
    // the wait returns at once.
    GUEST_CALL_IMPORT(c, L::import_WaitForSingleObject, return_point(self, 3), get(c, L::midi_done_event),
                      midi_stop_wait_ms);
    if (c.eax == midi_wait_timeout) {
      GUEST_CALL_CDECL(c, L::empty_hook, return_point(self, 4), L::midi_stop_timeout_text);
      // After a timeout this makes the callback ignore late buffers, which could otherwise signal
      // the event and cut short the wait of a later stop.
      put(c, L::stream_callback_status, midi_status_finished);
    }
  }
  if (get(c, L::midi_stream) != 0) {
    GUEST_CALL_IMPORT(c, L::import_midiStreamClose, return_point(self, 5), get(c, L::midi_stream));
    put(c, L::midi_stream, 0);
  }
  put(c, L::music_paused, 0);
  put(c, L::music_playing, 0);
  recomp::guest_return(c);
}

void unload_midi_file(CpuState& c) {
  constexpr recomp::Routine self = L::unload_midi_file;
  recomp::function_entry(c, self);
  // The flag lets this be called at any time: without a loaded file nothing is freed, and a second
  // call does nothing.
  if (get(c, L::midi_file_loaded) != 0) {
    GUEST_CALL(c, L::free_midi_song, return_point(self, 1));
    put(c, L::midi_file_loaded, 0);
  }
  recomp::guest_return(c);
}

void pause_music(CpuState& c) {
  constexpr recomp::Routine self = L::pause_music;
  recomp::function_entry(c, self);
  // A second pause, or one with nothing playing, changes nothing, and music_playing stays 1 so
  // that a stop still does its full work.
  if (get(c, L::music_playing) != 0 && get(c, L::music_paused) == 0) {
    if (get(c, L::midi_stream) != 0)
      GUEST_CALL_IMPORT(c, L::import_midiStreamPause, return_point(self, 1), get(c, L::midi_stream));
    put(c, L::music_paused, 1);
  }
  recomp::guest_return(c);
}

void resume_music(CpuState& c) {
  constexpr recomp::Routine self = L::resume_music;
  recomp::function_entry(c, self);
  if (get(c, L::music_paused) != 0 && get(c, L::music_playing) != 0) {
    if (get(c, L::midi_stream) != 0)
      GUEST_CALL_IMPORT(c, L::import_midiStreamRestart, return_point(self, 1), get(c, L::midi_stream));
    put(c, L::music_paused, 0);
  }
  recomp::guest_return(c);
}

// The same volume for the left (low word) and the right channel.
void set_midi_volume(CpuState& c) {
  constexpr recomp::Routine self = L::set_midi_volume;
  recomp::function_entry(c, self);
  // The factor 0x10001 copies the low word into the high one: 0x0FFF becomes 0x0FFF0FFF. The
  // volume must fit 16 bits, or its upper bits would disturb the right channel.
  const u32 volume = stack_argument(c, 1);
  if (get(c, L::midi_volume_supported) != 0) {
    if (get(c, L::midi_stream) != 0)
      GUEST_CALL_IMPORT(c, L::import_midiOutSetVolume, return_point(self, 1), get(c, L::midi_stream),
                        volume * 0x10001u);
    GUEST_CALL_CDECL(c, L::empty_hook, return_point(self, 2), L::midi_volume_trace_text, volume);
  }
  recomp::guest_return(c);
}

void close_midi_device(CpuState& c) {
  constexpr recomp::Routine self = L::close_midi_device;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::stop_midi_playback, return_point(self, 1));
  GUEST_CALL(c, L::unload_midi_file, return_point(self, 2));
  GUEST_CALL(c, L::free_stream_buffers, return_point(self, 3));
  // The stream is still open here when no music was playing, since stop_midi_playback then returns
  // before its own close.
  if (get(c, L::midi_stream) != 0) {
    GUEST_CALL_IMPORT(c, L::import_midiStreamClose, return_point(self, 4), get(c, L::midi_stream));
    put(c, L::midi_stream, 0);
  }
  if (get(c, L::midi_done_event) != 0)
    GUEST_CALL_IMPORT(c, L::import_CloseHandle, return_point(self, 5), get(c, L::midi_done_event));
  // With the handle zero, the next open_midi_device creates the event and opens the stream anew.
  put(c, L::midi_done_event, 0);
  recomp::guest_return(c);
}

}  // namespace kolv
