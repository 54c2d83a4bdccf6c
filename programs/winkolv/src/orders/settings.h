// Default settings, data checksums and the image drawing at a point.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The number of levels of the DOS release's level-value table, and the
// level records the level checksum covers.
inline constexpr u32 LEVEL_VALUE_COUNT = 50;
inline constexpr u32 LEVEL_RECORD_SIZE = 240;
inline constexpr u32 LEVEL_RECORD_COUNT = 51;
// The most entries of the checksum's variable list that are gathered.
inline constexpr u32 CHECKSUM_VARIABLES_MAX = 1024;
inline constexpr u32 OBJECT_DATA_BLOCK_SIZE = 25000;

// The option word that the default settings store whole: its low byte is the
// object pass's idle-actions switch.
template <class L>
inline constexpr recomp::Global<u16> option_word_g{L::idle_actions_enabled.address};

template <class L> void set_default_settings(CpuState& c);
template <class L> void checksum_level_table(CpuState& c);
template <class L> void checksum_variable_list(CpuState& c);
template <class L> void checksum_block_25000(CpuState& c);
template <class L> void draw_image_at(CpuState& c);
template <class L> void add_image_offset(CpuState& c);

}  // namespace kolv
