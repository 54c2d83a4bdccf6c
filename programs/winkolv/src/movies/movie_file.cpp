// Streaming a movie file: the header and the frame index are read once, the
// read-ahead ring is sized by playing the movie through in advance, and from
// then on each frame tops the ring up by at most one read rate and takes its
// chunk out of it, in place, or copied into the chunk buffer when it wraps
// the ring's end. The file is read strictly front to back.
//
// The DOS copies keep every register but EAX, the Windows copies EBX, ESI,
// EDI and EBP.
#include "movies/movie_file.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

namespace kolv {
namespace {

using recomp::i32;
using recomp::i64;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::stack_argument;

struct KeptRegisters {
  u32 ebx, ecx, edx, esi, edi, ebp;
};

KeptRegisters keep_registers(const CpuState& c) { return {c.ebx, c.ecx, c.edx, c.esi, c.edi, c.ebp}; }

void leave_with(CpuState& c, const KeptRegisters& k, u32 result) {
  c.ebx = k.ebx;
  c.ecx = k.ecx;
  c.edx = k.edx;
  c.esi = k.esi;
  c.edi = k.edi;
  c.ebp = k.ebp;
  c.eax = result;
  recomp::guest_return(c);
}

// Argument `number` (1 first) of a streaming routine: EAX, EDX, EBX in the
// DOS release, the stack in the Windows release.
template <class L>
u32 argument(CpuState& c, unsigned number) {
  if constexpr (L::is_dos) {
    return number == 1 ? c.eax : number == 2 ? c.edx : c.ebx;
  } else {
    return stack_argument(c, number);
  }
}

// A call of one of the player's own routines or of the release's allocator:
// the arguments in EAX, EDX, EBX, ECX (DOS) or on the stack, removed after
// the call (Windows).
template <class L>
[[nodiscard]] bool call_with(CpuState& c, recomp::Routine callee, u32 return_address,
                             std::initializer_list<u32> arguments) {
  if constexpr (L::is_dos) {
    u32* const registers[] = {&c.eax, &c.edx, &c.ebx, &c.ecx};
    unsigned i = 0;
    for (u32 a : arguments) *registers[i++] = a;
    return recomp::call_guest(c, callee, return_address);
  } else {
    return recomp::call_guest_cdecl(c, callee, arguments, return_address);
  }
}

template <class L>
constexpr recomp::Routine allocate_block = L::is_dos ? L::allocate_pool_block : L::alloc_global_block;
template <class L>
constexpr recomp::Routine free_block = L::is_dos ? L::free_pool_block : L::free_global_block;

// One interrupt 21h file service of the DOS release: AH = function.
void dos_file_service(CpuState& c, u32 function) {
  recomp::set_ah(c, function);
  recomp::raise_software_interrupt(c, 0x21);
}

u32 ring_end(CpuState& c, auto start, auto size) {
  return static_cast<u32>(get(c, start)) + static_cast<u32>(get(c, size));
}

}  // namespace

template <class L>
void read_movie_bytes(CpuState& c) {
  constexpr recomp::Routine self = L::read_movie_bytes;
  recomp::function_entry(c, self);
  const KeptRegisters kept = keep_registers(c);
  const u32 destination = argument<L>(c, 1);
  const u32 count = argument<L>(c, 2);
  bool whole = false;
  if constexpr (L::is_dos) {
    c.ebx = get(c, L::movie_file);
    c.ecx = count;
    c.edx = destination;
    dos_file_service(c, 0x3F);
    whole = !c.cf && c.eax == count;
  } else {
    GUEST_CALL_CDECL(c, L::fread, return_point(self, 1), destination, 1, count, get(c, L::movie_file));
    whole = c.eax == count;
  }
  leave_with(c, kept, whole ? 1 : 0);
}

template <class L>
void reset_movie_read_buffer(CpuState& c) {
  recomp::function_entry(c, L::reset_movie_read_buffer);
  const u32 start = get(c, L::movie_ring_start);
  put(c, L::movie_ring_read, static_cast<i32>(start));
  put(c, L::movie_ring_write, start);
  put(c, L::movie_ring_fill, 0);
  recomp::guest_return(c);
}

template <class L>
void fill_movie_read_buffer(CpuState& c) {
  constexpr recomp::Routine self = L::fill_movie_read_buffer;
  recomp::function_entry(c, self);
  const KeptRegisters kept = keep_registers(c);
  i32 n = static_cast<i32>(argument<L>(c, 1));
  const i32 remaining = get(c, L::movie_bytes_remaining);
  if (n > remaining) n = remaining;
  // A count below 0 reads nothing, like a count of 0.
  if (n <= 0) return leave_with(c, kept, 1);
  if (static_cast<i64>(get(c, L::movie_ring_fill)) + n > get(c, L::movie_ring_size)) return leave_with(c, kept, 1);
  const u32 write = get(c, L::movie_ring_write);
  const u32 end = ring_end(c, L::movie_ring_start, L::movie_ring_size);
  if (write + static_cast<u32>(n) > end) {
    put(c, L::movie_error, movie_error_code::no_memory);
    return leave_with(c, kept, 0);
  }
  if (!call_with<L>(c, L::read_movie_bytes, return_point(self, 1), {write, static_cast<u32>(n)})) return;
  if (c.eax == 0) {
    put(c, L::movie_error, movie_error_code::short_read);
    return leave_with(c, kept, 0);
  }
  const u32 next = write + static_cast<u32>(n);
  put(c, L::movie_ring_write, next == end ? get(c, L::movie_ring_start) : next);
  put(c, L::movie_ring_fill, get(c, L::movie_ring_fill) + n);
  put(c, L::movie_bytes_remaining, remaining - n);
  leave_with(c, kept, 1);
}

template <class L>
void take_movie_bytes(CpuState& c) {
  constexpr recomp::Routine self = L::take_movie_bytes;
  recomp::function_entry(c, self);
  const KeptRegisters kept = keep_registers(c);
  const u32 count = argument<L>(c, 1);
  const i32 fill = get(c, L::movie_ring_fill);
  // A count with its top bit set is more than any ring holds.
  if (static_cast<i32>(count) > fill || static_cast<i32>(count) < 0) {
    put(c, L::movie_error, movie_error_code::ring_short);
    return leave_with(c, kept, 0);
  }
  const u32 start = get(c, L::movie_ring_start);
  const u32 end = ring_end(c, L::movie_ring_start, L::movie_ring_size);
  const u32 read = static_cast<u32>(get(c, L::movie_ring_read));
  u32 result = read;
  if (read + count <= end) {
    put(c, L::movie_ring_read, static_cast<i32>(read + count));
  } else {
    // The two pieces go into the chunk buffer, which holds no more than the
    // header gave it.
    if (count > rd32(c, L::movie_header_copy + jv_movie::chunk_buffer_size)) {
      put(c, L::movie_error, movie_error_code::ring_short);
      return leave_with(c, kept, 0);
    }
    result = get(c, L::movie_chunk_buffer);
    const u32 first = end - read;
    const u32 rest = count - first;
    recomp::move_within_guest(c, result, read, first);
    recomp::move_within_guest(c, result + first, start, rest);
    put(c, L::movie_ring_read, static_cast<i32>(start + rest));
  }
  put(c, L::movie_ring_fill, fill - static_cast<i32>(count));
  leave_with(c, kept, result);
}

template <class L>
void close_movie_file(CpuState& c) {
  constexpr recomp::Routine self = L::close_movie_file;
  recomp::function_entry(c, self);
  const KeptRegisters kept = keep_registers(c);
  if (get(c, L::movie_sound_base) != 0) {
    if constexpr (L::is_dos) {
      c.eax = get(c, L::movie_sound_base);
      GUEST_CALL(c, L::free_pool_block, return_point(self, 1));
    } else {
      GUEST_CALL_CDECL(c, L::release_sound_buffer_win, return_point(self, 1), get(c, L::movie_sound_buffer_object));
    }
  }
  unsigned site = 2;
  for (recomp::Global<u32> block : {L::movie_chunk_buffer, L::movie_ring_start, L::movie_index}) {
    const u32 address = get(c, block);
    if (address != 0 && !call_with<L>(c, free_block<L>, return_point(self, site), {address})) return;
    ++site;
  }
  if (const u32 file = get(c, L::movie_file); file != 0) {
    if constexpr (L::is_dos) {
      c.ebx = file;
      dos_file_service(c, 0x3E);
    } else {
      GUEST_CALL_CDECL(c, L::fclose, return_point(self, 5), file);
    }
  }
  put(c, L::movie_sound_base, 0);
  put(c, L::movie_chunk_buffer, 0);
  put(c, L::movie_ring_start, 0);
  put(c, L::movie_index, 0);
  put(c, L::movie_file, 0);
  leave_with(c, kept, 1);
}

namespace {

enum class Opening : u8 { ready, refused, unwound };

// The call sites of open_movie_file, in order.
enum Site : u32 {
  header_read = 1,
  index_allocation,
  index_read,
  ring_allocation,
  ring_reset,
  sound_buffer,
  sound_address,
  chunk_allocation,
  priming,
  picture_probe,
  picture_clear,
  file_open,
  closing = 16,  // + the step that fails
};

// Closes what the opening has got so far and keeps the code.
template <class L>
Opening refuse(CpuState& c, u32 step, u32 code) {
  if (!recomp::call_guest(c, L::close_movie_file, return_point(L::open_movie_file, closing + step)))
    return Opening::unwound;
  put(c, L::movie_error, code);
  return Opening::refused;
}

template <class L>
i32 header_i16(CpuState& c, u32 field) {
  return static_cast<recomp::i16>(recomp::rd16(c, L::movie_header_copy + field));
}

// What the file's frame chunks ask of the ring, worked out by playing the
// movie through: the reader fills the ring before the first frame and adds
// one read rate per frame whenever it fits.
struct RingPlan {
  bool fits;
  i32 stream_size;
  i32 ring_size;
};

template <class L>
RingPlan plan_ring(CpuState& c, i32 frames, i32 rate) {
  const u32 index = get(c, L::movie_index);
  const u32 chunk_buffer = rd32(c, L::movie_header_copy + jv_movie::chunk_buffer_size);
  i64 stream = 0, level = 0, ring = 0;
  for (i32 i = 0; i < frames; ++i) {
    const u32 s = rd32(c, index + static_cast<u32>(i) * jv_movie_index_entry::size + jv_movie_index_entry::chunk_size);
    // Every chunk must fit the chunk buffer, the stream the signed stream
    // count and the ring its limit.
    if (s > chunk_buffer || s > movie_ring_limit) return {false, 0, 0};
    stream += s;
    level -= s;
    if (ring > 0 && ring - level > rate) level += rate;
    if (level < 0) {
      const i64 reads = (-level + rate - 1) / rate;
      level += reads * rate;
      ring += reads * rate;
    }
    if (ring > movie_ring_limit || stream > INT32_MAX) return {false, 0, 0};
    recomp::service_check(c);
  }
  ring += 2 * static_cast<i64>(rate);
  if (ring > movie_ring_limit) return {false, 0, 0};
  return {true, static_cast<i32>(stream), static_cast<i32>(ring)};
}

template <class L>
Opening open_steps(CpuState& c, u32 path, i32 rate, u32 target) {
  constexpr recomp::Routine self = L::open_movie_file;
  // 1. The file.
  if constexpr (L::is_dos) {
    recomp::set_al(c, 0);
    c.edx = path;
    dos_file_service(c, 0x3D);
    if (c.cf) {
      put(c, L::movie_error, movie_error_code::no_file);
      return Opening::refused;
    }
    put(c, L::movie_file, c.eax & 0xFFFF);
  } else {
    if (!recomp::call_guest_cdecl(c, L::fopen, {path, L::read_mode_text}, return_point(self, file_open)))
      return Opening::unwound;
    if (c.eax == 0) {
      put(c, L::movie_error, movie_error_code::no_file);
      return Opening::refused;
    }
    put(c, L::movie_file, c.eax);
  }
  // 2. The header. Besides "JV" it must give at least one frame and a
  // picture that fits the 64 KB picture, and the caller a positive rate.
  if (!call_with<L>(c, L::read_movie_bytes, return_point(self, header_read),
                    {L::movie_header_copy, jv_movie::header_size}))
    return Opening::unwound;
  if (c.eax == 0) return refuse<L>(c, 2, movie_error_code::bad_header);
  const i32 frames = header_i16<L>(c, jv_movie::frame_count);
  const i64 picture = static_cast<i64>(header_i16<L>(c, jv_movie::width)) * header_i16<L>(c, jv_movie::height);
  if (rd8(c, L::movie_header_copy + jv_movie::magic) != jv_movie::magic_first ||
      rd8(c, L::movie_header_copy + jv_movie::magic + 1) != jv_movie::magic_second || frames <= 0 || picture < 0 ||
      picture > movie_picture_bytes || rate <= 0)
    return refuse<L>(c, 2, movie_error_code::bad_header);
  // 3. The frame index.
  const u32 index_size = static_cast<u32>(frames) * jv_movie_index_entry::size;
  if (!call_with<L>(c, allocate_block<L>, return_point(self, index_allocation), {index_size}))
    return Opening::unwound;
  put(c, L::movie_index, c.eax);
  if (c.eax == 0) return refuse<L>(c, 3, movie_error_code::no_memory);
  if (!call_with<L>(c, L::read_movie_bytes, return_point(self, index_read), {get(c, L::movie_index), index_size}))
    return Opening::unwound;
  if (c.eax == 0) return refuse<L>(c, 3, movie_error_code::short_read);
  // 4. The ring's size.
  put(c, L::movie_read_rate, rate);
  const RingPlan plan = plan_ring<L>(c, frames, rate);
  if (!plan.fits) return refuse<L>(c, 4, movie_error_code::bad_header);
  put(c, L::movie_bytes_remaining, plan.stream_size);
  put(c, L::movie_ring_size, plan.ring_size);
  // 5. The ring.
  if (!call_with<L>(c, allocate_block<L>, return_point(self, ring_allocation), {static_cast<u32>(plan.ring_size)}))
    return Opening::unwound;
  put(c, L::movie_ring_start, c.eax);
  if (c.eax == 0) return refuse<L>(c, 5, movie_error_code::no_memory);
  if (!recomp::call_guest(c, L::reset_movie_read_buffer, return_point(self, ring_reset))) return Opening::unwound;
  // 6. The sound buffer.
  u32 sound = 0;
  if constexpr (L::is_dos) {
    c.eax = movie_sound_buffer_size;
    if (!recomp::call_guest(c, L::allocate_pool_block, return_point(self, sound_buffer))) return Opening::unwound;
    sound = c.eax;
  } else {
    if (!recomp::call_guest_cdecl(c, L::create_sound_buffer_win, {movie_sound_buffer_size},
                                  return_point(self, sound_buffer)))
      return Opening::unwound;
    put(c, L::movie_sound_buffer_object, c.eax);
    if (c.eax == 0) return refuse<L>(c, 6, movie_error_code::no_memory);
    if (!recomp::call_guest_cdecl(c, L::sound_buffer_address_win, {c.eax}, return_point(self, sound_address)))
      return Opening::unwound;
    sound = c.eax;
  }
  put(c, L::movie_sound_base, sound);
  if (sound == 0) return refuse<L>(c, 6, movie_error_code::no_memory);
  put(c, L::movie_sound_end, sound + movie_sound_buffer_size);
  put(c, L::movie_sound_write, sound);
  put(c, L::movie_sound_position, sound);
  // 7. The chunk buffer.
  if (!call_with<L>(c, allocate_block<L>, return_point(self, chunk_allocation),
                    {rd32(c, L::movie_header_copy + jv_movie::chunk_buffer_size)}))
    return Opening::unwound;
  put(c, L::movie_chunk_buffer, c.eax);
  if (c.eax == 0) return refuse<L>(c, 7, movie_error_code::no_memory);
  // 8. The ring primed.
  const i32 first = std::min(get(c, L::movie_ring_size), get(c, L::movie_bytes_remaining));
  if (!call_with<L>(c, L::fill_movie_read_buffer, return_point(self, priming), {static_cast<u32>(first)}))
    return Opening::unwound;
  if (c.eax == 0) {
    if (!recomp::call_guest(c, L::close_movie_file, return_point(self, closing + 8))) return Opening::unwound;
    return Opening::refused;
  }
  // 9. Frame 0 next.
  put(c, L::movie_frame_number, 0);
  put(c, L::movie_finished, 0);
  put(c, L::movie_target, target);
  // 10. The picture cleared, in whole words.
  if (get(c, L::movie_file) != 0 && target != 0) {
    const u32 bytes = static_cast<u32>(picture);
    if constexpr (L::is_dos) {
      if (!recomp::call_guest(c, L::probe_video_dword_access, return_point(self, picture_probe)))
        return Opening::unwound;
      c.eax = target;
      c.ebx = bytes;
      recomp::set_dl(c, 0);
      if (!recomp::call_guest(c, L::fill_frame_memory, return_point(self, picture_clear))) return Opening::unwound;
    } else {
      if (!recomp::call_guest_cdecl(c, L::fill_bytes, {target, 0, bytes}, return_point(self, picture_clear)))
        return Opening::unwound;
    }
  }
  return Opening::ready;
}

}  // namespace

template <class L>
void open_movie_file(CpuState& c) {
  recomp::function_entry(c, L::open_movie_file);
  const KeptRegisters kept = keep_registers(c);
  const u32 path = argument<L>(c, 1);
  const i32 rate = static_cast<i32>(argument<L>(c, 2));
  const u32 target = argument<L>(c, 3);
  switch (open_steps<L>(c, path, rate, target)) {
    case Opening::ready:
      return leave_with(c, kept, 1);
    case Opening::refused:
      return leave_with(c, kept, 0);
    case Opening::unwound:
      return;
  }
}

KOLV_FOR_BOTH_RELEASES(read_movie_bytes)
KOLV_FOR_BOTH_RELEASES(reset_movie_read_buffer)
KOLV_FOR_BOTH_RELEASES(fill_movie_read_buffer)
KOLV_FOR_BOTH_RELEASES(take_movie_bytes)
KOLV_FOR_BOTH_RELEASES(open_movie_file)
KOLV_FOR_BOTH_RELEASES(close_movie_file)

}  // namespace kolv
