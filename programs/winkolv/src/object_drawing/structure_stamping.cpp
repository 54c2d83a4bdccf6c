// Structures change the ground they stand on: at set-up, when a door opens
// and when they are demolished, a block of terrain codes is written into the
// second layer of the tile map under the footprint. Each cell keeps its flag
// bit 7 and takes the block's byte (whose own bit 7 sets the flag). Three
// blocks are stamped at the point given; every other block two cell rows
// higher.
#include "object_drawing/structure_stamping.h"

#include "map/map_area.h"
#include "object_drawing/structure_fields.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;

namespace {

namespace SR = StructureRecord;
namespace TR = StructureTypeRecord;

constexpr u8 terrain_flag = 0x80;
constexpr u32 raised_block_rows = 32;  // pixels: two cell rows
constexpr u8 bay_door_state = 8;
constexpr u8 door_closed_waiting = 5;
constexpr u32 bay_overlay_divisor = 5;

template <class L>
constexpr bool stamped_in_place(u32 block) {
  return block == L::door_open_block || block == L::exempt_terrain_block || block == L::door_closed_block;
}

// One cell: the block's next byte with the cell's flag kept, through AH and
// AL; ESI and EDI step on. A cell outside the layer (a block reaching past
// the map's last row, or a point above the map) is not written.
template <class L>
void stamp_cell(CpuState& c) {
  constexpr u32 layer = terrain_layer<L>();
  const u8 flag = rd8(c, c.edi) & terrain_flag;
  const u8 value = rd8(c, c.esi) | flag;
  recomp::set_ah(c, flag);
  recomp::set_al(c, value);
  if (c.edi - layer < MAP_LAYER_SIZE) wr8(c, c.edi, value);
  ++c.esi;
  ++c.edi;
}

}  // namespace

template <class L>
void stamp_terrain_block(CpuState& c) {
  constexpr recomp::Routine self = L::stamp_terrain_block;
  recomp::function_entry(c, self);
  push32(c, c.esi);
  if (!stamped_in_place<L>(c.esi)) recomp::set_bx(c, recomp::bx(c) - raised_block_rows);
  GUEST_CALL(c, L::tile_cell_address, recomp::return_point(self, 1));
  c.edi = c.esi + MAP_LAYER_SIZE;
  c.esi = pop32(c);
  // Rows run on into the next rows of the layer as the game lays them out.
  const u32 width = c.ecx;  // a width of 0 writes nothing
  u8 rows = recomp::dl(c);
  do {
    c.ebx = c.edi;
    for (u32 n = width; n != 0; --n) stamp_cell<L>(c);
    c.edi = c.ebx + MAP_COLUMNS;
    recomp::set_dl(c, --rows);
    recomp::service_check(c);
  } while (rows != 0);
  c.zf = 1;
  recomp::guest_return(c);
}

template <class L>
void stamp_open_door_block(CpuState& c) {
  constexpr recomp::Routine self = L::stamp_open_door_block;
  recomp::function_entry(c, self);
  push32(c, c.eax);
  push32(c, c.ebx);
  constexpr u32 type_0 = L::structure_type_table;
  c.ecx = rd8(c, type_0 + TR::width);
  c.edx = rd8(c, type_0 + TR::height);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  c.esi = L::door_open_block;
  GUEST_CALL(c, L::stamp_terrain_block, recomp::return_point(self, 1));
  recomp::guest_return(c);
}

template <class L>
void set_up_bay_door_structure(CpuState& c) {
  constexpr recomp::Routine self = L::set_up_bay_door_structure;
  recomp::function_entry(c, self);
  const u32 record = c.ebp;
  const u32 type_record = c.esi;
  wr8(c, record + SR::state, bay_door_state);
  wr8(c, record + SR::door_state, door_closed_waiting);
  wr32(c, record + SR::work_left, 0);
  recomp::set_ax(c, rd16(c, record + SR::x));
  recomp::set_bx(c, rd16(c, record + SR::y));
  c.ecx = rd8(c, type_record + TR::width);
  recomp::set_dl(c, rd8(c, type_record + TR::height));
  c.esi = L::door_closed_block;
  GUEST_CALL(c, L::stamp_terrain_block, recomp::return_point(self, 1));
  GUEST_CALL(c, L::random_next, recomp::return_point(self, 2));
  // Two smoke countdowns, each 8 plus a random 0-3.
  recomp::set_ax(c, (recomp::ax(c) & 0x33u) | 0x88u);
  wr8(c, record + SR::smoke_countdowns, recomp::al(c));
  c.eax = rd16(c, record + SR::pool_full);
  c.edx = 0;
  recomp::set_bx(c, bay_overlay_divisor);
  recomp::divide_u16(c, bay_overlay_divisor);
  recomp::set_cx(c, recomp::ax(c));
  recomp::set_ax(c, rd16(c, record + SR::x));
  recomp::set_bx(c, rd16(c, record + SR::y));
  c.esi = L::door_bay_overlay_template;
  c.edi = rd32(c, record + SR::extra_pointer);
  GUEST_CALL(c, L::build_structure_overlays, recomp::return_point(self, 3));
  recomp::guest_return(c);
}

// Entered at the masking step of a row, with the registers of the loop:
// ESI and EDI at the byte and the cell, ECX the cells left in the row (this
// one among them), EBX the row's first cell, DL the rows left. The width
// that the row saved lies above the return address; the rows after this
// one take it, and the way out removes it with the return.
void stamp_terrain_block_inside_loop(CpuState& c) {
  using L = Win;
  recomp::function_entry(c, L::stamp_terrain_block_inside_loop);
  const u32 width = rd32(c, c.esp + 4);
  do stamp_cell<L>(c);
  while (--c.ecx != 0);
  u8 rows = recomp::dl(c);
  for (;;) {
    c.ecx = width;
    c.edi = c.ebx + MAP_COLUMNS;
    recomp::set_dl(c, --rows);
    recomp::service_check(c);
    if (rows == 0) break;
    c.ebx = c.edi;
    for (u32 n = width; n != 0; --n) stamp_cell<L>(c);
  }
  c.zf = 1;
  recomp::guest_return(c, 4);
}

KOLV_FOR_BOTH_RELEASES(stamp_terrain_block)
KOLV_FOR_BOTH_RELEASES(stamp_open_door_block)
KOLV_FOR_BOTH_RELEASES(set_up_bay_door_structure)

}  // namespace kolv
