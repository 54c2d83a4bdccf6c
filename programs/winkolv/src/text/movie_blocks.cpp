// Block-coded movie pictures. The stream is read from the most significant
// bit of each byte down: single bits inline, wider fields through the movie
// player's stream readers. Every block starts with a 2-bit code: 0 leaves
// the block, 1 fills it with one colour, 2 draws two colours (BL for 0 bits,
// BH for 1 bits) after a pattern, 3 splits it into four smaller blocks
// (top-left, top-right, bottom-left, bottom-right), and at 2 x 2 stores four
// raw pixels. The dword set stores four pixels at once where the block is
// 4-aligned, the word set two; both write the same pixels.
#include "text/movie_blocks.h"

namespace kolv {
namespace {

using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;

constexpr u32 row_bytes = 320;

// One bit of the stream: the byte at ESI tested with the mask DL; the mask
// rotates right and ESI steps on when it comes back to 0x80.
bool read_bit(CpuState& c) {
  const bool set = (rd8(c, c.esi) & recomp::dl(c)) != 0;
  const u8 mask = recomp::dl(c);
  const u8 next = static_cast<u8>((mask >> 1) | (mask << 7));
  recomp::set_dl(c, next);
  if (next == 0x80) c.esi += 1;
  return set;
}

// `count` bits, the first the highest, into EAX.
void read_bits(CpuState& c, unsigned count) {
  c.eax = 0;
  for (unsigned i = 0; i < count; ++i) c.eax = (c.eax << 1) | (read_bit(c) ? 1u : 0u);
}

// Two pixels in BL (bit clear) and BH (bit set): bit 1 of `bits` the left
// one, in AX order (the left pixel in the low byte).
u16 two_pixels(CpuState& c, unsigned bits) {
  const u8 left = bits & 2 ? recomp::bh(c) : recomp::bl(c);
  const u8 right = bits & 1 ? recomp::bh(c) : recomp::bl(c);
  return static_cast<u16>(left | right << 8);
}

// The next two pixels of an 8-pixel pattern row: two bits shifted out of
// the top of ECX, as AX.
u16 pattern_pair(CpuState& c) {
  u16 pair = 0;
  for (unsigned i = 0; i < 2; ++i) {
    const bool set = (c.ecx & 0x80000000u) != 0;
    c.ecx <<= 1;
    pair |= static_cast<u16>((set ? recomp::bh(c) : recomp::bl(c)) << (8 * i));
  }
  return pair;
}

// The stores of one colour (AL) over a square block.
void fill_block(CpuState& c, unsigned size, unsigned store_width) {
  const u32 colour = recomp::al(c);
  c.eax = colour * 0x01010101u;
  for (unsigned row = 0; row < size; ++row)
    for (unsigned x = 0; x < size; x += store_width)
      recomp::write_guest_memory(c, c.edi + row * row_bytes + x, store_width, c.eax);
}

// The two block sizes of one store set.
struct BlockSet {
  recomp::Routine decode_8x8, decode_4x4, pattern_8x8, pattern_4x4;
  unsigned store_width;
};

template <class L>
constexpr BlockSet word_set{L::decode_block_8x8_words, L::decode_block_4x4_words, L::draw_pattern_8x8_words,
                            L::draw_pattern_4x4_words, 2};
constexpr BlockSet dword_set{Dos::decode_block_8x8_dwords, Dos::decode_block_4x4_dwords, Dos::draw_pattern_8x8_dwords,
                             Dos::draw_pattern_4x4_dwords, 4};

// Call sites of the block decoders.
enum Site : u32 { fill_colour = 1, colours, pattern_first, pattern_second, quarter_1, quarter_2, quarter_3, quarter_4 };

template <class L>
void decode_8x8(CpuState& c, const BlockSet& set) {
  const recomp::Routine self = set.decode_8x8;
  recomp::function_entry(c, self);
  read_bits(c, 2);
  switch (c.eax) {
    case 0:
      return recomp::guest_return(c);
    case 1:
      GUEST_CALL(c, L::read_stream_byte, return_point(self, fill_colour));
      fill_block(c, 8, set.store_width);
      return recomp::guest_return(c);
    case 2:
      GUEST_CALL(c, L::read_stream_pair, return_point(self, colours));
      c.ebx = c.eax;
      GUEST_CALL(c, L::read_stream_dword, return_point(self, pattern_first));
      c.ebp = c.eax;
      GUEST_CALL(c, L::read_stream_dword, return_point(self, pattern_second));
      c.ecx = c.eax;
      return recomp::enter_guest_function(c, set.pattern_8x8.address);
    default:
      GUEST_CALL(c, set.decode_4x4, return_point(self, quarter_1));
      c.edi += 4;
      GUEST_CALL(c, set.decode_4x4, return_point(self, quarter_2));
      c.edi += 1276;
      GUEST_CALL(c, set.decode_4x4, return_point(self, quarter_3));
      c.edi += 4;
      GUEST_CALL(c, set.decode_4x4, return_point(self, quarter_4));
      c.edi -= 1284;
      return recomp::guest_return(c);
  }
}

template <class L>
void decode_4x4(CpuState& c, const BlockSet& set) {
  const recomp::Routine self = set.decode_4x4;
  recomp::function_entry(c, self);
  read_bits(c, 2);
  switch (c.eax) {
    case 0:
      return recomp::guest_return(c);
    case 1:
      GUEST_CALL(c, L::read_stream_byte, return_point(self, fill_colour));
      fill_block(c, 4, set.store_width);
      return recomp::guest_return(c);
    case 2:
      GUEST_CALL(c, L::read_stream_pair, return_point(self, colours));
      c.ebx = c.eax;
      GUEST_CALL(c, L::read_stream_pair, return_point(self, pattern_first));
      c.ecx = c.eax;
      return recomp::enter_guest_function(c, set.pattern_4x4.address);
    default:
      GUEST_CALL(c, L::decode_block_2x2, return_point(self, quarter_1));
      c.edi += 2;
      GUEST_CALL(c, L::decode_block_2x2, return_point(self, quarter_2));
      c.edi += 638;
      GUEST_CALL(c, L::decode_block_2x2, return_point(self, quarter_3));
      c.edi += 2;
      GUEST_CALL(c, L::decode_block_2x2, return_point(self, quarter_4));
      c.edi -= 642;
      return recomp::guest_return(c);
  }
}

// Eight rows from ECX (rows 0 to 3) and EBP (rows 4 to 7), the top 8 bits
// of the register each time.
void draw_pattern_8x8(CpuState& c, recomp::Routine self, recomp::Routine row_writer) {
  recomp::function_entry(c, self);
  for (u32 row = 0; row < 8; ++row) {
    if (row == 4) c.ecx = c.ebp;
    GUEST_CALL(c, row_writer, return_point(self, row + 1));
    if (row < 7) c.edi += row_bytes;
  }
  c.edi -= 7 * row_bytes;
  recomp::guest_return(c);
}

// Four rows from the nibbles of CX, bits 15-12 first, each through the
// table's writer of that nibble.
void draw_pattern_4x4(CpuState& c, recomp::Routine self, u32 writer_table) {
  recomp::function_entry(c, self);
  for (u32 row = 0; row < 4; ++row) {
    c.eax = (c.ecx >> (12 - 4 * row)) & 0xF;
    GUEST_CALL_INDIRECT(c, rd32(c, writer_table + 4 * c.eax), return_point(self, row + 1));
    if (row < 3) c.edi += row_bytes;
  }
  c.edi -= 3 * row_bytes;
  recomp::guest_return(c);
}

// The frame loop from its block rows: EAX rows of 40 blocks through the
// chosen 8 x 8 decoder, then the registers saved at entry come back.
void decode_block_rows(CpuState& c, recomp::Routine decoder, u32 site) {
  using L = Dos;
  for (; c.eax != 0; --c.eax) {
    for (u32 block = 0; block < 40; ++block) {
      recomp::push32(c, c.eax);
      GUEST_CALL(c, decoder, return_point(L::decode_block_frame, site));
      c.eax = recomp::pop32(c);
      c.edi += 8;
    }
    c.edi += 7 * row_bytes;
    recomp::service_check(c);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

}  // namespace

void decode_block_frame(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::decode_block_frame);
  recomp::push_all_registers(c);
  if (c.ebx != 320 || c.ecx != 200) {
    recomp::pop_all_registers(c);
    return recomp::guest_return(c);
  }
  c.esi = c.eax;
  c.edi = c.edx;
  recomp::set_dl(c, 0x80);
  c.eax = 25;
  if (get(c, L::video_dword_access_flag) == 0) return decode_block_rows(c, L::decode_block_8x8_dwords, 1);
  decode_block_rows(c, L::decode_block_8x8_words, 2);
}

void decode_block_frame_word_loop(CpuState& c) {
  recomp::function_entry(c, Dos::decode_block_frame_word_loop);
  decode_block_rows(c, Dos::decode_block_8x8_words, 2);
}

void decode_block_8x8_dwords(CpuState& c) { decode_8x8<Dos>(c, dword_set); }
void decode_block_4x4_dwords(CpuState& c) { decode_4x4<Dos>(c, dword_set); }

template <class L>
void decode_block_8x8_words(CpuState& c) {
  decode_8x8<L>(c, word_set<L>);
}

template <class L>
void decode_block_4x4_words(CpuState& c) {
  decode_4x4<L>(c, word_set<L>);
}

template <class L>
void decode_block_2x2(CpuState& c) {
  const recomp::Routine self = L::decode_block_2x2;
  recomp::function_entry(c, self);
  read_bits(c, 2);
  switch (c.eax) {
    case 0:
      return recomp::guest_return(c);
    case 1:
      GUEST_CALL(c, L::read_stream_byte, return_point(self, fill_colour));
      recomp::set_ah(c, recomp::al(c));
      wr16(c, c.edi, c.eax);
      wr16(c, c.edi + row_bytes, c.eax);
      return recomp::guest_return(c);
    case 2:
      GUEST_CALL(c, L::read_stream_pair, return_point(self, colours));
      c.ebx = c.eax;
      read_bits(c, 4);
      c.ecx = c.eax;
      return recomp::enter_guest_function(c, L::draw_pattern_2x2.address);
    default:
      GUEST_CALL(c, L::read_stream_pair, return_point(self, pattern_first));
      wr16(c, c.edi, c.eax);
      GUEST_CALL(c, L::read_stream_pair, return_point(self, pattern_second));
      wr16(c, c.edi + row_bytes, c.eax);
      return recomp::guest_return(c);
  }
}

void draw_pattern_8x8_dwords(CpuState& c) {
  draw_pattern_8x8(c, Dos::draw_pattern_8x8_dwords, Dos::write_pattern_row_8_dwords);
}

template <class L>
void draw_pattern_8x8_words(CpuState& c) {
  draw_pattern_8x8(c, L::draw_pattern_8x8_words, L::write_pattern_row_8_words);
}

void draw_pattern_4x4_dwords(CpuState& c) {
  draw_pattern_4x4(c, Dos::draw_pattern_4x4_dwords, Dos::nibble_row_dword_writer_table);
}

template <class L>
void draw_pattern_4x4_words(CpuState& c) {
  draw_pattern_4x4(c, L::draw_pattern_4x4_words, L::nibble_row_word_writer_table);
}

// Jumps to the 2 x 2 writer of the low nibble of ECX, which returns to the
// caller of the block decoder.
template <class L>
void draw_pattern_2x2(CpuState& c) {
  recomp::function_entry(c, L::draw_pattern_2x2);
  c.ecx &= 0xF;
  return recomp::call_guest_address(c, rd32(c, L::nibble_2x2_writer_table + 4 * c.ecx));
}

void write_pattern_row_8_dwords(CpuState& c) {
  recomp::function_entry(c, Dos::write_pattern_row_8_dwords);
  for (u32 half = 0; half < 2; ++half) {
    const u32 low = pattern_pair(c);
    const u32 high = pattern_pair(c);
    c.eax = low | (high << 16);
    wr32(c, c.edi + 4 * half, c.eax);
  }
  recomp::guest_return(c);
}

template <class L>
void write_pattern_row_8_words(CpuState& c) {
  recomp::function_entry(c, L::write_pattern_row_8_words);
  for (u32 pair = 0; pair < 4; ++pair) {
    recomp::set_ax(c, pattern_pair(c));
    wr16(c, c.edi + 2 * pair, c.eax);
  }
  recomp::guest_return(c);
}

template <class L, NibbleFamily F, unsigned K>
void write_nibble(CpuState& c) {
  recomp::function_entry(c, nibble_writer_routines<L>(F)[K]);
  // Pixels 0 and 1 come from bits 3 and 2 of K, pixels 2 and 3 (or the
  // bottom row of a 2 x 2 block) from bits 1 and 0.
  const u16 high_bits = two_pixels(c, K >> 2);
  const u16 low_bits = two_pixels(c, K & 3);
  switch (F) {
    case NibbleFamily::row_dword:
      c.eax = high_bits | u32{low_bits} << 16;
      wr32(c, c.edi, c.eax);
      break;
    case NibbleFamily::row_words:
      recomp::set_ax(c, low_bits);
      wr16(c, c.edi + 2, c.eax);
      recomp::set_ax(c, high_bits);
      wr16(c, c.edi, c.eax);
      break;
    case NibbleFamily::two_by_two:
      recomp::set_ax(c, high_bits);
      wr16(c, c.edi, c.eax);
      recomp::set_ax(c, low_bits);
      wr16(c, c.edi + row_bytes, c.eax);
      break;
  }
  recomp::guest_return(c);
}

void probe_video_dword_access(CpuState& c) {
  using L = Dos;
  constexpr u32 video_window = 0xA0000;
  recomp::function_entry(c, L::probe_video_dword_access);
  recomp::push_all_registers(c);
  put(c, L::video_dword_access_flag, 1);
  wr32(c, video_window, 0x12345678);
  if (rd32(c, video_window) != 0x12345678) put(c, L::video_dword_access_flag, 0);
  wr16(c, video_window, 0);
  wr16(c, video_window + 2, 0);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Whole dwords when 32-bit access works, else whole words: the bytes of the
// count beyond the last whole unit are left alone.
void fill_frame_memory(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::fill_frame_memory);
  recomp::push_all_registers(c);
  c.edi = c.eax;
  recomp::set_dh(c, recomp::dl(c));
  c.eax = recomp::dl(c) * 0x01010101u;
  const bool dwords = get(c, L::video_dword_access_flag) != 0;
  c.ecx = dwords ? c.ebx >> 2 : c.ebx >> 1;
  recomp::store_string(c, dwords ? 4 : 2, 1);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

void copy_frame_memory(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::copy_frame_memory);
  recomp::push_all_registers(c);
  c.edi = c.eax;
  c.esi = c.edx;
  const bool dwords = get(c, L::video_dword_access_flag) != 0;
  c.ecx = dwords ? c.ebx >> 2 : c.ebx >> 1;
  recomp::move_string(c, dwords ? 4 : 2, 1);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(decode_block_8x8_words)
KOLV_FOR_BOTH_RELEASES(decode_block_4x4_words)
KOLV_FOR_BOTH_RELEASES(decode_block_2x2)
KOLV_FOR_BOTH_RELEASES(draw_pattern_8x8_words)
KOLV_FOR_BOTH_RELEASES(draw_pattern_4x4_words)
KOLV_FOR_BOTH_RELEASES(draw_pattern_2x2)
KOLV_FOR_BOTH_RELEASES(write_pattern_row_8_words)

#define KOLV_NIBBLE_WRITERS(L, F)                  \
  template void write_nibble<L, F, 0>(CpuState&);  \
  template void write_nibble<L, F, 1>(CpuState&);  \
  template void write_nibble<L, F, 2>(CpuState&);  \
  template void write_nibble<L, F, 3>(CpuState&);  \
  template void write_nibble<L, F, 4>(CpuState&);  \
  template void write_nibble<L, F, 5>(CpuState&);  \
  template void write_nibble<L, F, 6>(CpuState&);  \
  template void write_nibble<L, F, 7>(CpuState&);  \
  template void write_nibble<L, F, 8>(CpuState&);  \
  template void write_nibble<L, F, 9>(CpuState&);  \
  template void write_nibble<L, F, 10>(CpuState&); \
  template void write_nibble<L, F, 11>(CpuState&); \
  template void write_nibble<L, F, 12>(CpuState&); \
  template void write_nibble<L, F, 13>(CpuState&); \
  template void write_nibble<L, F, 14>(CpuState&); \
  template void write_nibble<L, F, 15>(CpuState&);
KOLV_NIBBLE_WRITERS(Dos, NibbleFamily::two_by_two)
KOLV_NIBBLE_WRITERS(Dos, NibbleFamily::row_dword)
KOLV_NIBBLE_WRITERS(Dos, NibbleFamily::row_words)
KOLV_NIBBLE_WRITERS(Win, NibbleFamily::two_by_two)
KOLV_NIBBLE_WRITERS(Win, NibbleFamily::row_dword)
KOLV_NIBBLE_WRITERS(Win, NibbleFamily::row_words)
#undef KOLV_NIBBLE_WRITERS

}  // namespace kolv
