// Block-coded movie pictures: 320 x 200 pixels in 8 x 8 blocks, each coded
// in a bit stream as unchanged, one colour, two colours with a pattern, or
// four smaller blocks, down to 2 x 2 blocks of raw pixels.
#pragma once

#include <array>

#include "layout/layout.h"

namespace kolv {

// The DOS movie player's frame routines.
void decode_block_frame(CpuState& c);
void decode_block_frame_word_loop(CpuState& c);
void probe_video_dword_access(CpuState& c);
void fill_frame_memory(CpuState& c);
void copy_frame_memory(CpuState& c);

// The block decoders: ESI and DL the stream position, EDI the block's
// top-left pixel in a picture of 320-byte rows.
void decode_block_8x8_dwords(CpuState& c);  // DOS only
void decode_block_4x4_dwords(CpuState& c);  // DOS only
template <class L>
void decode_block_8x8_words(CpuState& c);
template <class L>
void decode_block_4x4_words(CpuState& c);
template <class L>
void decode_block_2x2(CpuState& c);

// The pattern routines that the decoders jump to (code 2).
void draw_pattern_8x8_dwords(CpuState& c);  // DOS only
void draw_pattern_4x4_dwords(CpuState& c);  // DOS only
template <class L>
void draw_pattern_8x8_words(CpuState& c);
template <class L>
void draw_pattern_4x4_words(CpuState& c);
template <class L>
void draw_pattern_2x2(CpuState& c);

// The pattern writers: BL = colour of the 0 bits, BH = of the 1 bits.
void write_pattern_row_8_dwords(CpuState& c);  // DOS only
template <class L>
void write_pattern_row_8_words(CpuState& c);

// The three nibble-writer families of 16 members; member k draws nibble k.
enum class NibbleFamily { two_by_two, row_dword, row_words };
template <class L, NibbleFamily F, unsigned K>
void write_nibble(CpuState& c);

template <class L>
constexpr std::array<recomp::Routine, 16> nibble_writer_routines(NibbleFamily family) {
  switch (family) {
    case NibbleFamily::two_by_two:
      return {L::write_nibble_2x2_0,  L::write_nibble_2x2_1,  L::write_nibble_2x2_2,  L::write_nibble_2x2_3,
              L::write_nibble_2x2_4,  L::write_nibble_2x2_5,  L::write_nibble_2x2_6,  L::write_nibble_2x2_7,
              L::write_nibble_2x2_8,  L::write_nibble_2x2_9,  L::write_nibble_2x2_10, L::write_nibble_2x2_11,
              L::write_nibble_2x2_12, L::write_nibble_2x2_13, L::write_nibble_2x2_14, L::write_nibble_2x2_15};
    case NibbleFamily::row_dword:
      return {L::write_nibble_row_dword_0,  L::write_nibble_row_dword_1,  L::write_nibble_row_dword_2,
              L::write_nibble_row_dword_3,  L::write_nibble_row_dword_4,  L::write_nibble_row_dword_5,
              L::write_nibble_row_dword_6,  L::write_nibble_row_dword_7,  L::write_nibble_row_dword_8,
              L::write_nibble_row_dword_9,  L::write_nibble_row_dword_10, L::write_nibble_row_dword_11,
              L::write_nibble_row_dword_12, L::write_nibble_row_dword_13, L::write_nibble_row_dword_14,
              L::write_nibble_row_dword_15};
    case NibbleFamily::row_words:
      return {L::write_nibble_row_words_0,  L::write_nibble_row_words_1,  L::write_nibble_row_words_2,
              L::write_nibble_row_words_3,  L::write_nibble_row_words_4,  L::write_nibble_row_words_5,
              L::write_nibble_row_words_6,  L::write_nibble_row_words_7,  L::write_nibble_row_words_8,
              L::write_nibble_row_words_9,  L::write_nibble_row_words_10, L::write_nibble_row_words_11,
              L::write_nibble_row_words_12, L::write_nibble_row_words_13, L::write_nibble_row_words_14,
              L::write_nibble_row_words_15};
  }
  return {};
}

}  // namespace kolv
