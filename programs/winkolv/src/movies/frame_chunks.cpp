// A frame's chunk holds, in this order, its sound bytes (left in place for
// the frame loop), a 768-byte palette and the picture data. The picture
// codings: 1 block-coded onto the previous picture, 2 one colour, 0 raw; a
// frame whose sound is marked skipped or whose coding is unknown only gets
// the bad-frame bit. A target of 0 draws nothing but still sets the bits.
#include "movies/frame_chunks.h"

namespace kolv {
namespace {

using recomp::rd32;
using recomp::rd8;
using recomp::return_point;

enum Site : u32 { palette_copy = 1, block_picture, one_colour, raw_copy, raw_blocks };

enum Coding : i32 { raw = 0, block_coded = 1, one_colour_coding = 2 };

template <class L>
void add_flags(CpuState& c, u32 bits) {
  put(c, L::movie_frame_flags, get(c, L::movie_frame_flags) | bits);
}

template <class L>
constexpr u32 bad_frame = L::is_dos ? movie_frame_flag::bad_dos : movie_frame_flag::bad_win;

// The block decoder over the whole target.
template <class L>
[[nodiscard]] bool decode_blocks(CpuState& c, recomp::Routine self, u32 site, u32 data, u32 target) {
  if constexpr (L::is_dos) {
    c.eax = data;
    c.edx = target;
    c.ebx = get(c, L::movie_target_width);
    c.ecx = get(c, L::movie_target_height);
    GUEST_CALL_OR(c, L::decode_block_picture, return_point(self, site), false);
    return true;
  } else {
    return recomp::call_guest_cdecl(
        c, L::decode_block_picture_win,
        {data, target, get(c, L::movie_target_width), get(c, L::movie_target_height)}, return_point(self, site));
  }
}

// The steps after the entry; returns whether the routine goes on.
template <class L>
[[nodiscard]] bool split_chunk(CpuState& c, recomp::Routine self, u32 d) {
  namespace e = jv_movie_index_entry;
  put(c, L::movie_frame_flags, 0);
  const u32 entry = get(c, L::movie_index) + e::size * get(c, L::movie_frame_number);

  const i32 sound_size = static_cast<i32>(rd32(c, entry + e::sound_size));
  if (sound_size > 0) {
    if (rd8(c, entry + e::sound_skip) == 0) {
      put(c, L::movie_sound_chunk, d);
      put(c, L::movie_sound_chunk_size, sound_size);
      d += static_cast<u32>(sound_size);
      add_flags<L>(c, movie_frame_flag::sound);
    } else if constexpr (L::is_dos) {
      add_flags<L>(c, movie_frame_flag::bad_dos);
    } else {
      put(c, L::movie_frame_flags, movie_frame_flag::bad_win);
    }
  }

  if (rd8(c, entry + e::palette_flag) != 0) {
    if constexpr (L::is_dos) {
      c.eax = L::movie_pending_palette;
      c.edx = d;
      c.ebx = movie_palette_bytes;
      GUEST_CALL_OR(c, L::copy_memory_dos, return_point(self, palette_copy), false);
    } else {
      for (u32 i = 0; i < movie_palette_bytes; i += 4) recomp::wr32(c, L::movie_pending_palette + i, rd32(c, d + i));
    }
    d += movie_palette_bytes;
    add_flags<L>(c, movie_frame_flag::palette);
  }

  const i32 picture_size = static_cast<i32>(rd32(c, entry + e::picture_size));
  if (picture_size <= 0) return true;
  const u32 target = get(c, L::movie_target);
  const u32 area = get(c, L::movie_target_width) * get(c, L::movie_target_height);
  switch (static_cast<i32>(static_cast<i8>(rd8(c, entry + e::picture_coding)))) {
    case block_coded:
      if (target != 0 && !decode_blocks<L>(c, self, block_picture, d, target)) return false;
      add_flags<L>(c, movie_frame_flag::picture);
      return true;
    case one_colour_coding:
      if (target != 0) {
        if constexpr (L::is_dos) {
          c.eax = target;
          c.ebx = area;
          recomp::set_dl(c, rd8(c, d));
          GUEST_CALL_OR(c, L::fill_screen_bytes, return_point(self, one_colour), false);
        } else {
          GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::fill_bytes, {target, rd8(c, d), area},
                                                  return_point(self, one_colour)),
                         false);
        }
      }
      add_flags<L>(c, movie_frame_flag::picture);
      return true;
    case raw:
      // The DOS release copies the raw picture and then block-decodes the
      // picture data that follows it; the Windows release draws nothing.
      if constexpr (L::is_dos) {
        if (target != 0) {
          c.eax = target;
          c.edx = d;
          c.ebx = area;
          GUEST_CALL_OR(c, L::copy_screen_bytes, return_point(self, raw_copy), false);
        }
        d += area;
        if (target != 0 && !decode_blocks<L>(c, self, raw_blocks, d, target)) return false;
        add_flags<L>(c, movie_frame_flag::picture);
      }
      return true;
    default:
      add_flags<L>(c, bad_frame<L>);
      return true;
  }
}

}  // namespace

template <class L>
void decode_movie_frame_chunks(CpuState& c) {
  constexpr recomp::Routine self = L::decode_movie_frame_chunks;
  recomp::function_entry(c, self);
  if constexpr (L::is_dos) {
    recomp::push_all_registers(c);
    if (!split_chunk<L>(c, self, c.eax)) return;
    recomp::pop_all_registers(c);
  } else {
    if (!split_chunk<L>(c, self, recomp::stack_argument(c, 1))) return;
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(decode_movie_frame_chunks)

}  // namespace kolv
