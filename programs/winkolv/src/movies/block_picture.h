// Block-coded movie pictures: the readers of the bit stream (bytes, words
// and double words from any bit position) and the Windows release's picture
// loop over the 1000 blocks of a 320 x 200 picture.
#pragma once

#include "layout/layout.h"

namespace kolv {

// ESI = the current byte, DL = the mask of the next bit (0x80 first).
template <class L>
void read_stream_byte(CpuState& c);
template <class L>
void read_stream_word(CpuState& c);
template <class L>
void read_stream_dword(CpuState& c);

// Windows only.
void decode_block_picture_win(CpuState& c);
void decode_movie_block(CpuState& c);

}  // namespace kolv
