// Level start routines: the local player's type, the clear of the DOS
// level byte table, the fade-out before a picture screen and the choice of
// the language block.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u32 LEVEL_BYTE_TABLE_SIZE = 240;

template <class L>
void set_local_player_type(CpuState& c);
void clear_level_byte_table(CpuState& c);  // DOS only
template <class L>
void save_palette_and_fade_out(CpuState& c);
template <class L>
void select_language_block(CpuState& c);

}  // namespace kolv
