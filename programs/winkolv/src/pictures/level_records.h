// The level records: the best score, its time and rating per level, kept in
// one block that the level records file mirrors byte for byte.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void load_level_records(CpuState& c);
template <class L>
void write_level_records_file(CpuState& c);
template <class L>
void clear_level_records(CpuState& c);
template <class L>
void store_level_result(CpuState& c);
void read_level_records_file(CpuState& c);  // DOS only

}  // namespace kolv
