// Loading a level's map file.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void load_level_map(CpuState& c);
template <class L>
void load_map_extra_tables(CpuState& c);
template <class L>
void load_map_block_6656(CpuState& c);
template <class L>
void copy_map_layers(CpuState& c);
template <class L>
void load_level_extra(CpuState& c);
void skip_map_block_560(CpuState& c);  // DOS only

}  // namespace kolv
