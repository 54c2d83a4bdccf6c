// Block-coded movie pictures. The stream is a bit string read from bit 7 of
// each byte down; a byte at any bit position is the high byte of the 16-bit
// pair (current byte, next byte) shifted left by the bit offset, so the
// byte after the current one is always fetched. Words and double words are
// bytes in a row, the lowest first.
#include "movies/block_picture.h"

#include <bit>

namespace kolv {
namespace {

using recomp::rd8;
using recomp::return_point;

constexpr u32 picture_width = 320;
constexpr u32 picture_height = 200;
constexpr u32 blocks_per_row = 40;
constexpr u32 block_rows = 25;
constexpr u32 block_size = 8;
constexpr u8 first_bit_mask = 0x80;

// The byte `n` bytes on from ESI, read at the bit offset of the mask in DL.
u8 stream_byte_at(CpuState& c, u32 n, u32 offset) {
  const u32 pair = (u32{rd8(c, c.esi + n)} << 8) | rd8(c, c.esi + n + 1);
  return static_cast<u8>((pair << offset) >> 8);
}

// The bit offset of the mask: 0 for 0x80 up to 7 for 0x01.
u32 bit_offset(CpuState& c) { return static_cast<u32>(std::countl_zero(recomp::dl(c))); }

// `count` bytes of the stream into EAX, the first the lowest; ESI steps
// past them, DL stays and DH holds the bit offset.
u32 read_stream_bytes(CpuState& c, u32 count) {
  const u32 offset = bit_offset(c);
  u32 value = 0;
  for (u32 i = 0; i < count; ++i) value |= u32{stream_byte_at(c, i, offset)} << (8 * i);
  c.esi += count;
  recomp::set_dh(c, static_cast<u8>(offset));
  return value;
}

}  // namespace

template <class L>
void read_stream_byte(CpuState& c) {
  recomp::function_entry(c, L::read_stream_byte);
  const u32 value = read_stream_bytes(c, 1);
  recomp::set_ax(c, static_cast<u16>(value | value << 8));
  recomp::guest_return(c);
}

template <class L>
void read_stream_word(CpuState& c) {
  recomp::function_entry(c, L::read_stream_word);
  c.eax = read_stream_bytes(c, 2);
  recomp::guest_return(c);
}

template <class L>
void read_stream_dword(CpuState& c) {
  recomp::function_entry(c, L::read_stream_dword);
  c.eax = read_stream_bytes(c, 4);
  recomp::guest_return(c);
}

// Stack (stream, picture, width, height). The stream and the picture go to
// the globals first, whatever the size; then 25 rows of 40 blocks, each
// through `decode_movie_block`.
void decode_block_picture_win(CpuState& c) {
  using L = Win;
  constexpr recomp::Routine self = L::decode_block_picture_win;
  recomp::function_entry(c, self);
  put(c, L::movie_block_stream, recomp::stack_argument(c, 1));
  put(c, L::movie_block_picture, recomp::stack_argument(c, 2));
  if (recomp::stack_argument(c, 3) != picture_width || recomp::stack_argument(c, 4) != picture_height)
    return recomp::guest_return(c);
  put(c, L::movie_block_mask, first_bit_mask);
  for (u32 row = 0; row < block_rows; ++row) {
    for (u32 block = 0; block < blocks_per_row; ++block) {
      GUEST_CALL(c, L::decode_movie_block, return_point(self, 1));
      put(c, L::movie_block_picture, get(c, L::movie_block_picture) + block_size);
    }
    put(c, L::movie_block_picture, get(c, L::movie_block_picture) + (block_size - 1) * picture_width);
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// One 8 x 8 block at the picture address of the globals, from their stream
// position; the position moves on in the globals. Keeps every register.
void decode_movie_block(CpuState& c) {
  using L = Win;
  constexpr recomp::Routine self = L::decode_movie_block;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  c.esi = get(c, L::movie_block_stream);
  recomp::set_dl(c, get(c, L::movie_block_mask));
  c.edi = get(c, L::movie_block_picture);
  GUEST_CALL(c, L::decode_block_8x8, return_point(self, 1));
  put(c, L::movie_block_stream, c.esi);
  put(c, L::movie_block_mask, recomp::dl(c));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(read_stream_byte)
KOLV_FOR_BOTH_RELEASES(read_stream_word)
KOLV_FOR_BOTH_RELEASES(read_stream_dword)

}  // namespace kolv
