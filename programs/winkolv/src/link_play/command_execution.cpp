// Every tick, on every copy, each player's command for that tick is turned
// back into the order globals and run through the order dispatcher, players
// in the order 0 to 3, so that all copies change their games alike. Two of
// the dispatcher's order routines and the reset of the two player tables
// live here too.
#include "core_services/object_record.h"
#include "cpu/instructions.h"
#include "link_play/link_messages.h"
#include "object_actions/group_record.h"
#include "object_geometry/structure_record.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

constexpr u8 order_code_with_extra = 254;
constexpr u8 operand_subject = 0x80;
constexpr u32 order_words = 3;
constexpr u32 order_extras = 6;
constexpr u32 slot_block_bytes = link_tick_count * LinkCommandRecord::size;
// The DOS copy also clears the two slots behind the current tick.
constexpr u32 dos_slots_cleared_behind = 2;

// The queued bytes of a structure (255 = none) and the side byte of a region.
constexpr u32 structure_queue = 75;
constexpr u32 structure_queue_bytes = 4;
constexpr u8 empty_queue_byte = 255;
constexpr u32 region_owner = 8;
constexpr u32 object_described_word = 129;
constexpr u8 side_choice_taken = 255;

constexpr u32 player_table_entries = 4;

}  // namespace

template <class L>
void execute_due_link_command(CpuState& c) {
  constexpr recomp::Routine self = L::execute_due_link_command;
  recomp::function_entry(c, self);
  const u8 tick = get(c, L::link_tick);
  // A tick off the cycle has no slot (the game starts the cycle at 129).
  if (tick < link_first_tick || tick > link_last_tick) return recomp::guest_return(c);
  const u32 player = c.edi;
  c.esi = rd32(c, c.esi + 4 * static_cast<u8>(tick + 127));
  const u32 record = c.esi;
  const u8 due = rd8(c, record + LinkCommandRecord::tick);
  if (due != 0 && due == tick) {
    if (player == get(c, L::local_player_side)) put(c, L::link_order_pending, link_send_free);
    wr8(c, record + LinkCommandRecord::tick, 0);
    const u8 code = rd8(c, record + LinkCommandRecord::order_code);
    put(c, L::order_code, code);
    bool runs = true;
    if ((code & operand_subject) != 0) {
      put(c, L::order_subject, rd16(c, record + LinkCommandRecord::subject));
    } else {
      // A group number from a peer past the group table is an empty group.
      const u8 group = rd8(c, record + LinkCommandRecord::subject);
      const u32 g = L::group_table + group * GROUP_RECORD_SIZE;
      const u8 first = rd8(c, g + GroupRecord::first_member);
      runs = group < GROUP_COUNT && rd8(c, g + GroupRecord::member_count) != 0 && first != no_group;
      if (runs) put(c, L::order_subject, object_record<L>(first));
    }
    if (runs) {
      for (u32 k = 0; k < order_words; ++k)
        wr16(c, L::order_point + 2 * k, rd16(c, record + LinkCommandRecord::parameter_words + 2 * k));
      if (code == order_code_with_extra)
        for (u32 k = 0; k < order_extras; ++k)
          wr32(c, L::order_extra + 4 * k, rd32(c, record + LinkCommandRecord::extra_parameters + 4 * k));
      GUEST_CALL(c, L::execute_order, return_point(self, 1));
    }
  }
  wr8(c, record + LinkCommandRecord::tick, 0);
  if constexpr (L::is_dos) {
    // The records lie 34 bytes apart in tick order; the one before tick
    // 129's is tick 187's at the end of the block.
    u32 behind = record;
    u8 t = tick;
    for (u32 k = 0; k < dos_slots_cleared_behind; ++k) {
      behind = t == link_first_tick ? behind + slot_block_bytes - LinkCommandRecord::size
                                    : behind - LinkCommandRecord::size;
      t = t == link_first_tick ? link_last_tick : static_cast<u8>(t - 1);
      wr8(c, behind + LinkCommandRecord::tick, 0);
    }
  }
  recomp::guest_return(c);
}

template <class L>
void set_order_point_and_describe_object(CpuState& c) {
  constexpr recomp::Routine self = L::set_order_point_and_describe_object;
  recomp::function_entry(c, self);
  put(c, L::creation_point_x, get(c, L::order_args_x));
  put(c, L::creation_point_y, get(c, L::order_args_y));
  const u16 third = get(c, L::order_args_z);
  put(c, L::creation_side, static_cast<u8>(third));
  const u8 type = static_cast<u8>(get(c, L::order_subject));
  wr8(c, L::slot_class_table + type, static_cast<u8>(third >> 8));
  put(c, L::creation_request_flag, 1);
  put(c, L::creation_special_flag, 1);
  put(c, L::creation_block_start, 0);
  c.esi = 0;
  c.eax = type;
  GUEST_CALL(c, L::describe_object_name, return_point(self, 1));
  const u32 object = get(c, L::last_created_object);
  wr16(c, object + object_described_word, 0);
  put(c, L::creation_request_flag, 0);
  put(c, L::creation_special_flag, 0);
  const u8 side = object_side(c, object);
  wr8(c, L::side_reference_bytes + side, side_choice_taken);
  if (side == get(c, L::local_player_side)) put(c, L::placement_refusal_signal, 0);
  recomp::guest_return(c);
}

template <class L>
void take_structure_queue_entry(CpuState& c) {
  recomp::function_entry(c, L::take_structure_queue_entry);
  const u8 side = get(c, L::order_args_x) & side_mask;
  const u32 offset = get(c, L::order_subject);
  // A peer's offset past the structure table takes nothing.
  if (offset > (STRUCTURE_COUNT - 1) * STRUCTURE_RECORD_SIZE) return recomp::guest_return(c);
  const u32 structure = L::structure_records + offset;
  const u32 region = rd32(c, structure + StructureRecord::region);
  if (rd8(c, region + region_owner) != side) return recomp::guest_return(c);
  const u8 taken = rd8(c, structure + structure_queue);
  for (u32 k = 0; k + 1 < structure_queue_bytes; ++k)
    wr8(c, structure + structure_queue + k, rd8(c, structure + structure_queue + k + 1));
  wr8(c, structure + structure_queue + structure_queue_bytes - 1, empty_queue_byte);
  wr8(c, L::side_reference_bytes + side, taken);
  wr32(c, L::side_taken_structure + 4 * side, structure);
  wr32(c, L::side_taken_region + 4 * side, region);
  recomp::guest_return(c);
}

template <class L>
void reset_link_player_tables(CpuState& c) {
  recomp::function_entry(c, L::reset_link_player_tables);
  for (u32 k = 0; k < player_table_entries; ++k) {
    wr8(c, L::local_player_type.address + k, k);
    wr8(c, L::side_colour_table + k, k);
  }
  put(c, L::local_player_side, 0);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(execute_due_link_command)
KOLV_FOR_BOTH_RELEASES(set_order_point_and_describe_object)
KOLV_FOR_BOTH_RELEASES(take_structure_queue_entry)
KOLV_FOR_BOTH_RELEASES(reset_link_player_tables)

}  // namespace kolv
