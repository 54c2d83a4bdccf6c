// Level start routines. The player types of the four sides are fixed as
// 0, 1, 2 and 3 and the local side's type picks the routine that serves this
// machine's player. Before a picture screen replaces the game view the
// palette on the display (read back from the DAC in the DOS release) fades
// to black. The language block of the chosen language becomes the working
// block, whose boxes are then moved into place.
#include "pictures/level_start.h"

namespace kolv {

using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

constexpr u32 player_types_0123 = 0x03020100u;
constexpr u32 palette_entries = 256;
constexpr u32 read_dac_block = 0x1017;
constexpr u8 video_interrupt = 0x10;
constexpr u8 fade_steps = 4;
constexpr u32 no_block = 0xFFFFFFFFu;

// The language block of a language byte; none for an unknown language. The
// Windows release has seven languages but five blocks: 4, 6 and 7 share the
// fourth.
template <class L>
u32 language_block_index(u8 language) {
  if constexpr (L::is_dos) {
    if (language >= 1 && language <= 5) return language - 1u;
  } else {
    if (language >= 1 && language <= 3) return language - 1u;
    if (language == 5) return 4;
    if (language == 4 || language == 6 || language == 7) return 3;
  }
  return no_block;
}

}  // namespace

template <class L>
void set_local_player_type(CpuState& c) {
  recomp::function_entry(c, L::set_local_player_type);
  recomp::wr32(c, L::side_player_type_table, player_types_0123);
  c.eax = get(c, L::local_player_side);
  c.eax = rd8(c, L::side_player_type_table + c.eax);
  put(c, L::local_player_type, c.eax);
  put(c, L::local_player_is_first, c.eax == 0 ? 1 : 0);
  recomp::set_logic_flags(c, c.eax, 1);
  recomp::guest_return(c);
}

void clear_level_byte_table(CpuState& c) {
  recomp::function_entry(c, Dos::clear_level_byte_table);
  recomp::fill_guest(c, Dos::level_byte_table, 0, LEVEL_BYTE_TABLE_SIZE);
  c.eax = 0;
  c.ecx = 0;
  c.edi = Dos::level_byte_table + LEVEL_BYTE_TABLE_SIZE;
  recomp::guest_return(c);
}

// The Windows copy calls an empty routine in place of the DAC read and the
// empty copy of the refresh measurement; the buffer keeps the palette the
// game last uploaded.
template <class L>
void save_palette_and_fade_out(CpuState& c) {
  constexpr recomp::Routine self = L::save_palette_and_fade_out;
  recomp::function_entry(c, self);
  c.edx = L::working_palette;
  recomp::set_bx(c, 0);
  recomp::set_cx(c, palette_entries);
  if constexpr (L::is_dos) {
    recomp::set_ax(c, read_dac_block);
    recomp::raise_software_interrupt(c, video_interrupt);
  }
  GUEST_CALL(c, L::measure_display_refresh, return_point(self, 1));
  recomp::set_ah(c, fade_steps);
  GUEST_CALL(c, L::fade_out_to_black, return_point(self, 2));
  recomp::guest_return(c);
}

template <class L>
void select_language_block(CpuState& c) {
  constexpr recomp::Routine self = L::select_language_block;
  recomp::function_entry(c, self);
  const u32 index = language_block_index<L>(get(c, L::language_number));
  if (index != no_block) {
    c.esi = L::language_block_sources + index * L::language_block_size;
    c.ebp = c.esi + L::language_block_size;
    c.edi = L::language_block_work;
    for (; c.esi != c.ebp; ++c.esi, ++c.edi) wr8(c, c.edi, rd8(c, c.esi));
  }
  GUEST_CALL(c, L::place_language_block_boxes, return_point(self, 1));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(set_local_player_type)
KOLV_FOR_BOTH_RELEASES(save_palette_and_fade_out)
KOLV_FOR_BOTH_RELEASES(select_language_block)

}  // namespace kolv
