// The IFF picture decoder, and the picture and palette files of a level.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void decode_ilbm_picture(CpuState& c);
template <class L> void decode_picture_row(CpuState& c);
template <class L> void find_chunk_id(CpuState& c);

}  // namespace kolv
