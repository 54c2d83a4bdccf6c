// The song that the music stream plays. The file is read from disk once,
// whole, into one block; the track windows are filled from that block by
// offset through the seek and read routines, whose argument lists are those
// of SetFilePointer and ReadFile.
#include "sound_win/midi_song.h"

#include <algorithm>

namespace kolv {
namespace {

using L = Win;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::stack_argument;
using recomp::wr32;
using recomp::wr8;
namespace field = song_track_field;

// The file stores its numbers with the high byte first, while the guest's dwords have the low byte
// first, so the value is put together byte by byte: 00 00 13 88 gives 5000.
u32 big_endian_32(CpuState& c, u32 at) {
  return static_cast<u32>(rd8(c, at)) << 24 | static_cast<u32>(rd8(c, at + 1)) << 16 |
         static_cast<u32>(rd8(c, at + 2)) << 8 | rd8(c, at + 3);
}
u32 big_endian_16(CpuState& c, u32 at) { return static_cast<u32>(rd8(c, at)) << 8 | rd8(c, at + 1); }

// The array type of 5 admits only four-character literals; their closing zero is not compared.
bool tag_is(CpuState& c, u32 at, const char (&tag)[5]) {
  for (u32 i = 0; i < 4; ++i)
    if (rd8(c, at + i) != static_cast<u8>(tag[i])) return false;
  return true;
}

// `failed` means an unusable file or a refused allocation and leads to the ordinary error answer.
// `unwound` means that the guest stack went elsewhere, so each caller must return at once without
// touching ESP or EAX.
enum class Outcome { done, failed, unwound };

// `midi_file_seek`(handle, distance, 0, method) for a routine's call site;
// the new position in EAX.
[[nodiscard]] bool seek(CpuState& c, recomp::Routine self, u32 site, u32 distance, u32 method) {
  return recomp::call_guest_cdecl(c, L::midi_file_seek, {get(c, L::midi_file_handle), distance, 0, method},
                                  return_point(self, site));
}

// Fills a track's window from the read position, which stands at the body
// of its chunk, and reads its first delta time; leaves the position at the
// next chunk's header. `got` is a dword of the caller's frame.
[[nodiscard]] Outcome prime_track(CpuState& c, recomp::Routine self, u32 first_site, u32 track, u32 got) {
  const u32 length = rd32(c, track + field::length);
  const u32 buffer = rd32(c, track + field::buffer);
  // A body of 5000 bytes puts 2048 into the window and leaves 2952 in `file_left`; a body of 100
  // bytes fits whole and leaves 0.
  const u32 n = std::min(length, song_track_window_size);
  GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::midi_file_read, {get(c, L::midi_file_handle), buffer, n, got, 0},
                                          return_point(self, first_site)),
                 Outcome::unwound);
  const u32 got_bytes = rd32(c, got);
  // `midi_file_read` answers 1 at the end of the file too, so a chunk cut short shows only in the
  // count.
  if (c.eax == 0 || got_bytes != n) return Outcome::failed;
  wr32(c, track + field::file_left, length - got_bytes);
  wr32(c, track + field::buffered_left, got_bytes);
  // A move by 0 from the current position changes nothing and only answers where the position
  // stands, here just behind the bytes now in the window.
  GUEST_GO_ON_OR(seek(c, self, first_site + 1, 0, 1), Outcome::unwound);
  wr32(c, track + field::file_offset, c.eax);
  wr32(c, track + field::read_ptr, buffer);
  // A rewind primes records that have already been played. Without this reset a finished track
  // would keep its flag and `next_due_track` would go on passing over it.
  wr32(c, track + field::flags, 0);
  wr8(c, track + field::running_status, 0);
  wr32(c, track + field::next_event_tick, 0);
  if (rd32(c, track + field::buffered_left) == 0 && rd32(c, track + field::file_left) == 0) {
    // A chunk of length 0: the position already stands at the next chunk.
    wr32(c, track + field::flags, song_track_finished);
    return Outcome::done;
  }
  // The window fields must be set by now, because the delta time is taken from the track's own
  // bytes and not from the file position.
  GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::read_midi_varlen, {track, track + field::next_event_tick},
                                          return_point(self, first_site + 2)),
                 Outcome::unwound);
  if (c.eax != 0) return Outcome::failed;
  // The target is computed from the start of the body, since the window may hold only part of it.
  // With the body at 22 and a length of 5000, the fill stops at 2070 while the next header is at
  // 5022.
  GUEST_GO_ON_OR(seek(c, self, first_site + 3,
                      rd32(c, track + field::data_offset) + rd32(c, track + field::length), 0),
                 Outcome::unwound);
  return Outcome::done;
}

// Reads `count` bytes into `destination` with `midi_file_read_exact`;
// failed unless all of them came.
[[nodiscard]] Outcome read_exact(CpuState& c, recomp::Routine self, u32 site, u32 destination, u32 count) {
  GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::midi_file_read_exact, {destination, count}, return_point(self, site)),
                 Outcome::unwound);
  return c.eax == 0 ? Outcome::done : Outcome::failed;
}

// The header and the track chunks, with the file already in memory; the
// frame's 8 bytes at `local` take the tags, lengths and header words.
[[nodiscard]] Outcome load_chunks(CpuState& c, recomp::Routine self, u32 local) {
  Outcome o = read_exact(c, self, 2, local, 4);
  if (o != Outcome::done) return o;
  if (!tag_is(c, local, "MThd")) return Outcome::failed;
  o = read_exact(c, self, 3, local, 4);
  if (o != Outcome::done) return o;
  const u32 header_length = big_endian_32(c, local);
  if (header_length < song_header_used_bytes) return Outcome::failed;
  o = read_exact(c, self, 4, local, song_header_used_bytes);
  if (o != Outcome::done) return o;
  // The rest of the header body is skipped, not read; a length that runs
  // past the end of the file fails as a short read would.
  const u32 rest = header_length - song_header_used_bytes;
  const u32 position = get(c, L::midi_file_pos);
  const u32 size = get(c, L::midi_file_size);
  // The first test keeps `size - position` from wrapping, and comparing with the difference avoids
  // a sum that could wrap: position 14 plus a rest of 0xFFFFFFF5 would come out as 3 and pass.
  if (position > size || rest > size - position) return Outcome::failed;
  GUEST_GO_ON_OR(seek(c, self, 5, rest, 1), Outcome::unwound);
  // The track count is the second header word and the division the third. Both must be taken now,
  // as the chunk tags and lengths overwrite `local`.
  const u32 count = big_endian_16(c, local + 2);
  put(c, L::song_track_count, count);
  put(c, L::song_time_division, big_endian_16(c, local + 4));
  GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::global_alloc_and_lock, {count * field::size}, return_point(self, 6)),
                 Outcome::unwound);
  put(c, L::song_tracks, c.eax);
  if (c.eax == 0) return Outcome::failed;
  for (u32 i = 0; i < count; ++i) {
    const u32 track = get(c, L::song_tracks) + i * field::size;
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::global_alloc_and_lock, {song_track_window_size},
                                            return_point(self, 7)),
                   Outcome::unwound);
    // Stored before the test and before the chunk is read, so that `free_midi_song` finds the
    // window if a later step fails.
    wr32(c, track + field::buffer, c.eax);
    if (c.eax == 0) return Outcome::failed;
    o = read_exact(c, self, 8, local, 4);
    if (o != Outcome::done) return o;
    if (!tag_is(c, local, "MTrk")) return Outcome::failed;
    o = read_exact(c, self, 9, local, 4);
    if (o != Outcome::done) return o;
    wr32(c, track + field::length, big_endian_32(c, local));
    GUEST_GO_ON_OR(seek(c, self, 10, 0, 1), Outcome::unwound);
    // `prime_track` needs this offset to find the next chunk, and `rewind_midi_tracks` returns to
    // it for every replay.
    wr32(c, track + field::data_offset, c.eax);
    // `local` can serve as the read count because the chunk's length is already in the record. The
    // call takes the four sites 11 to 14.
    o = prime_track(c, self, 11, track, local);
    if (o != Outcome::done) return o;
    recomp::service_check(c);
  }
  return Outcome::done;
}

}  // namespace

// Only the distance and the method are used. The sum is modulo 2^32, so a distance of 0xFFFFFFFF
// with method 1 steps back by one byte. The position may end up past the end of the file, which
// `midi_file_read` allows for; an unknown method leaves it unchanged.
void midi_file_seek(CpuState& c) {
  recomp::function_entry(c, L::midi_file_seek);
  const u32 distance = stack_argument(c, 2);
  const u32 method = stack_argument(c, 4);
  u32 position = get(c, L::midi_file_pos);
  if (method == 0) {
    position = distance;
  } else if (method == 1) {
    position += distance;
  } else if (method == 2) {
    position = get(c, L::midi_file_size) + distance;
  }
  put(c, L::midi_file_pos, position);
  c.eax = position;
  recomp::guest_return(c);
}

void midi_file_read(CpuState& c) {
  recomp::function_entry(c, L::midi_file_read);
  const u32 destination = stack_argument(c, 2);
  u32 count = stack_argument(c, 3);
  const u32 done = stack_argument(c, 4);
  // Cleared first, so that a request for 0 bytes also reports a count.
  wr32(c, done, 0);
  if (count != 0) {
    const u32 position = get(c, L::midi_file_pos);
    const u32 size = get(c, L::midi_file_size);
    // The 64-bit sum cannot wrap. With a size of 1000 and a position of 900, a request for 200
    // bytes is cut to 100; at or past the end it becomes 0.
    if (static_cast<u64>(position) + count > size) count = position < size ? size - position : 0;
    recomp::move_within_guest(c, destination, get(c, L::midi_file_block) + position, count);
    wr32(c, done, count);
    put(c, L::midi_file_pos, position + count);
  }
  // Reaching the end of the file is no failure, as with ReadFile: the answer stays 1 and the count
  // tells how much came.
  c.eax = 1;
  recomp::guest_return(c);
}

// Answers 0 as the handle on success and `midi_file_closed` on failure. The seek and read routines
// work on the one block in memory and ignore the handle's value.
void midi_file_open(CpuState& c) {
  constexpr recomp::Routine self = L::midi_file_open;
  recomp::function_entry(c, self);
  const u32 path = stack_argument(c, 1);
  if (get(c, L::midi_file_block) != 0) {
    GUEST_CALL_CDECL(c, L::global_unlock_and_free, return_point(self, 1), get(c, L::midi_file_block));
    // Cleared before the new file is tried, so a failed open leaves no pointer to the freed block.
    put(c, L::midi_file_block, 0);
  }
  GUEST_CALL_CDECL(c, L::fopen, return_point(self, 2), path, L::read_mode_text);
  const u32 stream = c.eax;
  if (stream == 0) {
    c.eax = midi_file_closed;
    return recomp::guest_return(c);
  }
  GUEST_CALL_CDECL(c, L::get_data_file_size, return_point(self, 3), stream);
  put(c, L::midi_file_size, c.eax);
  GUEST_CALL_CDECL(c, L::global_alloc_and_lock, return_point(self, 4), get(c, L::midi_file_size));
  put(c, L::midi_file_block, c.eax);
  if (c.eax == 0) {
    GUEST_CALL_CDECL(c, L::fclose, return_point(self, 5), stream);
    c.eax = midi_file_closed;
    return recomp::guest_return(c);
  }
  GUEST_CALL_CDECL(c, L::fread, return_point(self, 6), get(c, L::midi_file_block), 1, get(c, L::midi_file_size),
                   stream);
  // The stream is not needed any longer, since all later reads are served from the block.
  GUEST_CALL_CDECL(c, L::fclose, return_point(self, 7), stream);
  put(c, L::midi_file_pos, 0);
  c.eax = 0;
  recomp::guest_return(c);
}

void midi_file_read_exact(CpuState& c) {
  constexpr recomp::Routine self = L::midi_file_read_exact;
  recomp::function_entry(c, self);
  const u32 destination = stack_argument(c, 1);
  const u32 count = stack_argument(c, 2);
  // The count needs an address in guest memory, because `midi_file_read` writes it through a guest
  // pointer.
  c.esp -= 4;  // the count that came
  const u32 got = c.esp;
  wr32(c, got, 0);
  GUEST_CALL_CDECL(c, L::midi_file_read, return_point(self, 1), get(c, L::midi_file_handle), destination, count, got,
                   0);
  // The sense turns round here: the read answers nonzero for success, this routine 0, and a short
  // read counts as a failure.
  const u32 result = c.eax != 0 && rd32(c, got) == count ? 0 : 1;
  c.esp += 4;
  c.eax = result;
  recomp::guest_return(c);
}

void load_midi_song(CpuState& c) {
  constexpr recomp::Routine self = L::load_midi_song;
  recomp::function_entry(c, self);
  const u32 path = stack_argument(c, 1);
  // Cleared before the open, so the cleanup after an early failure finds no tracks to walk. An
  // earlier song must have been freed already, as its `song_tracks` pointer is overwritten here.
  put(c, L::song_time_division, 0);
  put(c, L::song_track_count, 0);
  put(c, L::song_tracks, 0);
  put(c, L::last_stream_tick, 0);
  c.esp -= 8;  // tags, lengths and the header's words
  const u32 local = c.esp;
  GUEST_CALL_CDECL(c, L::midi_file_open, return_point(self, 1), path);
  put(c, L::midi_file_handle, c.eax);
  Outcome o = Outcome::failed;
  if (c.eax != midi_file_closed) o = load_chunks(c, self, local);
  // The 8 bytes are not given back here, because ESP no longer belongs to this routine's frame.
  if (o == Outcome::unwound) return;
  const u32 result = o == Outcome::done ? 0 : 1;
  // `load_chunks` releases nothing when it fails; this one call covers a failure at any of its
  // stages.
  if (result != 0) GUEST_CALL(c, L::free_midi_song, return_point(self, 20));
  c.esp += 8;
  c.eax = result;
  recomp::guest_return(c);
}

// Starts the song again from the block in memory, reusing the windows allocated by the load.
void rewind_midi_tracks(CpuState& c) {
  constexpr recomp::Routine self = L::rewind_midi_tracks;
  recomp::function_entry(c, self);
  // The normal writer places an event's tick minus this value as its delta. As the tracks' ticks
  // start again from 0, an old value would make the first difference wrap to a huge delta.
  put(c, L::last_stream_tick, 0);
  c.esp -= 4;  // the count that came
  const u32 got = c.esp;
  const u32 count = get(c, L::song_track_count);
  for (u32 i = 0; i < count; ++i) {
    const u32 track = get(c, L::song_tracks) + i * field::size;
    // `prime_track` reads from the current position, so each track's body must be sought first.
    if (!seek(c, self, 1, rd32(c, track + field::data_offset), 0)) return;
    const Outcome o = prime_track(c, self, 2, track, got);
    if (o == Outcome::unwound) return;
    if (o == Outcome::failed) break;
    recomp::service_check(c);
  }
  c.esp += 4;
  recomp::guest_return(c);
}

// Serves both a loaded song and a partly loaded one. The block and the track array are cleared
// once freed, so a second call frees neither again.
void free_midi_song(CpuState& c) {
  constexpr recomp::Routine self = L::free_midi_song;
  recomp::function_entry(c, self);
  if (get(c, L::midi_file_block) != 0) {
    GUEST_CALL_CDECL(c, L::global_unlock_and_free, return_point(self, 1), get(c, L::midi_file_block));
    put(c, L::midi_file_block, 0);
  }
  put(c, L::midi_file_handle, midi_file_closed);
  if (get(c, L::song_tracks) != 0) {
    const u32 count = get(c, L::song_track_count);
    for (u32 i = 0; i < count; ++i) {
      const u32 buffer = rd32(c, get(c, L::song_tracks) + i * field::size + field::buffer);
      // A window whose allocation was refused is stored as 0 and has nothing to free.
      if (buffer != 0) GUEST_CALL_CDECL(c, L::global_unlock_and_free, return_point(self, 2), buffer);
      recomp::service_check(c);
    }
    // The array goes last, because the windows' addresses are read from its records.
    GUEST_CALL_CDECL(c, L::global_unlock_and_free, return_point(self, 3), get(c, L::song_tracks));
    put(c, L::song_tracks, 0);
  }
  recomp::guest_return(c);
}

}  // namespace kolv
