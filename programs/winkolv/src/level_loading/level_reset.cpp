// The start of a level: every per-level table back to its empty state, the
// map border marked, the computer player's group records unbound, and the
// level's state globals at their start values. The small fills of this
// module serve the reset and the session code.
#include <algorithm>

#include "ai_decisions/ai_records.h"
#include "core_services/object_record.h"
#include "level_loading/level_map.h"

namespace kolv {

using recomp::guest_return;
using recomp::wr16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

namespace {

// Adding 128 to a layer pointer moves one row down in the same column. Here it is both the step of
// the vertical border lines and the factor that turns a row number into an offset.
constexpr u32 map_row = 128;
constexpr u32 map_side_cells = 128;
// 19 fits in the low seven bits, so OR-ing it in can't disturb graphic_high_bit.
constexpr u8 border_code = 19;
constexpr u8 graphic_high_bit = 0x80;

// The tables of the impact marks of the four start slots: 50 records of 18
// bytes each, one after the other.
constexpr u32 start_mark_table_size = 50 * 18;

// The dword the reset rescales: value * 221 / the scaled divisor.
constexpr u32 rescale_factor = 221;

// Stores `count` units of `width` bytes of EAX upward from `destination`;
// `value` goes into EAX whole or, with `part`, into its low `part` bytes.
void fill(CpuState& c, u32 destination, unsigned width, u32 count, u32 value, unsigned part = 4) {
  // EDI, ECX and EAX are loaded as a string store expects them, so what they held before is lost
  // to the caller. `count` is in units of `width`, not bytes: width 2 with count 150 covers 300
  // bytes.
  c.edi = destination;
  c.ecx = count;
  // A `part` of 4 needs its own case because shifting a 32-bit 1 by 32 is undefined. For 2 the
  // mask is 0xFFFF: EAX 0x12345678 with value 0 becomes 0x12340000, so the upper half survives the
  // fill. `part` should be no smaller than `width`, or old EAX bytes would be stored too.
  const u32 mask = part == 4 ? 0xFFFFFFFFu : (1u << (8 * part)) - 1;
  c.eax = (c.eax & ~mask) | (value & mask);
  recomp::store_string(c, width, 1);
}

// The calls of the reset, in order; the Windows release's second entry
// runs them from `clear_object_table` on.
enum class From { start, object_table };

// Runs last in the reset and sets plain globals, with no guest calls. Most get constants, but two
// steps read earlier state: the DOS option byte and the rescaled credit total. Those sources must
// be valid before the reset starts.
template <class L>
void store_start_globals(CpuState& c) {
  constexpr u32 none = 0xFFFFFFFFu;
  wr16(c, L::product_exit_offsets + 4, 48);
  wr16(c, L::product_exit_offsets, 32);
  wr16(c, L::product_exit_offsets + 2, 50);
  if constexpr (L::is_dos) {
    // Only the low byte of the word is kept, so 0x0102 would store 2.
    put(c, L::option_byte_1125281, static_cast<u8>(get(c, L::level_start_copy_word)));
  } else {
    wr32(c, L::alliance_message_sides, none);
    for (u32 k = 0; k < 4; ++k) wr32(c, L::view_bookmarks + 4 * k, none);
    for (u32 k = 0; k < 4; ++k) wr32(c, L::alliance_table + 4 * k, none);
  }
  put(c, L::clock_order_due, 5100);
  if constexpr (L::is_dos) {
    put(c, L::alarm_end_countdown, 0);
  } else {
    put(c, L::internal_order_flag, 0);
    put(c, L::map_pointer_mode, 0);
    put(c, L::alarm_end_countdown, 0);
  }
  put(c, L::local_side_defeated, 0);
  put(c, L::two_line_message_state, 0);
  put(c, L::two_line_message_state_b, 0);
  put(c, L::anim_phase_6, 0);
  put(c, L::anim_phase_8, 0);
  put(c, L::anim_phase_16, 0);
  put(c, L::anim_phase_32, 0);
  put(c, L::panel_subject_code, 0);
  put(c, L::selected_group_record, none);
  put(c, L::frame_parity, 0);
  put(c, L::anim_phase_4, 0);
  put(c, L::anim_countdown_23, 0);
  put(c, L::start_pass_byte_a, 0);
  put(c, L::start_pass_byte_b, 0);
  put(c, L::link_phase, 0);
  if constexpr (L::is_dos) {
    put(c, L::level_reset_byte_10ef20b, 0);
  } else {
    put(c, L::session_byte_4e1e48, 0);
  }
  put(c, L::remark_made_flag, 0);
  put(c, L::link_desync_count, 0);
  put(c, L::level_dword_4d6a60, none);
  // The pointer starts one record before the table, so advancing it by one record size lands on
  // the first object. It must not be read through before that step.
  put(c, L::level_dword_4d6a34, L::object_table - OBJECT_RECORD_SIZE);
  put(c, L::tracked_object_id, 0);
  put(c, L::current_object_id, 0);
  put(c, L::last_selected_object_id, 0);
  put(c, L::largest_side_total, 0);
  put(c, L::select_any_side, 0);
  put(c, L::level_reset_dword_10e41c0, 0);
  put(c, L::level_reset_byte_11eb12c, 0);
  put(c, L::idle_remark_countdown, 0);
  put(c, L::followed_structure, 0);
  put(c, L::second_button_highlight, 0);
  put(c, L::main_button_highlight, 0);
  put(c, L::event_jump_timer, 0);
  // One dword store sets four neighbouring bytes to 0xFF.
  wr32(c, L::side_reference_bytes, none);
  // Only the bytes at offsets 0 and 2 are set; the one between them keeps its value.
  wr8(c, L::panel_no_subject_icons, 0xFF);
  wr8(c, L::panel_no_subject_icons + 2, 0xFF);
  // The cursors go back to the first record of their tables, so no position from the previous
  // level carries over.
  put(c, L::group_table_cursor_a, L::group_table);
  put(c, L::group_table_cursor_b, L::group_table);
  put(c, L::structure_table_cursor, L::structure_records);
  if constexpr (!L::is_dos) wr32(c, L::side_out_flags, 0);
  // value * 221 as EDX:EAX, divided by the scaled divisor.
  const u64 product = u64{get(c, L::production_credit_total)} * rescale_factor;
  // The product needs 64 bits because totals from 19434242 up exceed 32 bits once multiplied by
  // 221. A total of 1000 with a divisor of 442 gives 221000 / 442 = 500. The divisor must already
  // be set and not 0, and the quotient has to fit in EAX.
  c.eax = static_cast<u32>(product);
  c.edx = static_cast<u32>(product >> 32);
  recomp::divide_u32(c, get(c, L::scaled_divisor));
  // The total is rescaled in place rather than cleared, so running the reset twice applies the
  // factor twice.
  put(c, L::production_credit_total, c.eax);
  if constexpr (!L::is_dos) put(c, L::loop_byte_58c553, 0xFF);
}

// Both entries share this body, and `from` only decides whether the first group of calls is
// skipped. Each site number selects the return point handed to its call, so the numbers belong to
// the calls and must not be renumbered when lines move. Site 1 is used only on Windows and site 9
// only on DOS.
template <class L>
void reset_body(CpuState& c, From from) {
  static constexpr recomp::Routine self = L::reset_level_tables;
  const auto at = [](u32 site) { return return_point(self, site); };
  if (from == From::start) {
    if constexpr (!L::is_dos) {
      c.eax = 0xFFFFFFFFu;
      GUEST_CALL(c, L::set_mode_flag_bytes, at(1));
    }
    GUEST_CALL(c, L::clear_removal_marks, at(2));
    GUEST_CALL(c, L::clear_point_list, at(3));
    GUEST_CALL(c, L::clear_shot_table, at(4));
    GUEST_CALL(c, L::clear_shot_trail_table, at(5));
    GUEST_CALL(c, L::reset_impact_marks, at(6));
    GUEST_CALL(c, L::clear_ground_marks, at(7));
    GUEST_CALL(c, L::clear_map_items, at(8));
    // Windows: the call returns to the release's second entry.
    if constexpr (L::is_dos) {
      GUEST_CALL(c, L::clear_queued_records, at(9));
    } else {
      GUEST_CALL(c, L::clear_queued_records, L::reset_level_tables_from_object_table.address);
    }
  }
  GUEST_CALL(c, L::clear_object_table, at(10));
  GUEST_CALL(c, L::clear_screen_messages, at(11));
  GUEST_CALL(c, L::clear_group_records, at(12));
  GUEST_CALL(c, L::zero_dword_table_12, at(13));
  GUEST_CALL(c, L::clear_effect_table, at(14));
  GUEST_CALL(c, L::zero_word_table_150, at(15));
  GUEST_CALL(c, L::zero_pointed_block_400, at(16));
  GUEST_CALL(c, L::clear_map_marks, at(17));
  GUEST_CALL(c, L::fill_word_table_1500, at(18));
  GUEST_CALL(c, L::clear_line_shots, at(19));
  GUEST_CALL(c, L::clear_map_sprites, at(20));
  GUEST_CALL(c, L::clear_mover_pool, at(21));
  GUEST_CALL(c, L::clear_mover_spots, at(22));
  GUEST_CALL(c, L::clear_roamer_table, at(23));
  GUEST_CALL(c, L::clear_group_detail_table, at(24));
  GUEST_CALL(c, L::clear_deferred_orders, at(25));
  GUEST_CALL(c, L::clear_elimination_queue, at(26));
  GUEST_CALL(c, L::clear_group_cooldowns, at(27));
  GUEST_CALL(c, L::reset_sequence_steps, at(28));
  // The callee is given its table in EDI, so EDI is set afresh for each slot. Slot 2 starts 2 *
  // 900 = 1800 bytes in. The four passes use sites 29 to 32, which is why the next call is 33.
  for (u32 slot = 0; slot < 4; ++slot) {
    c.edi = L::base_damage_marks + slot * start_mark_table_size;
    GUEST_CALL(c, L::clear_impact_marks, at(29 + slot));
  }
  GUEST_CALL(c, L::set_up_base_damage_marks, at(33));
  GUEST_CALL(c, L::reset_ai_group_records, at(34));
  // This changes the loaded map itself, so layer 2 and the map's size in cells must already belong
  // to the new level.
  GUEST_CALL(c, L::mark_map_border, at(35));
  GUEST_CALL(c, L::clear_panel_hotspots, at(36));
  store_start_globals<L>(c);
  guest_return(c);
}

}  // namespace

template <class L>
void reset_level_tables(CpuState& c) {
  recomp::function_entry(c, L::reset_level_tables);
  reset_body<L>(c, From::start);
}

// Enters where clear_queued_records returns to. That call's return address is already off the
// stack by then, so the final guest_return goes back to the caller of the whole reset.
void reset_level_tables_from_object_table(CpuState& c) {
  recomp::function_entry(c, Win::reset_level_tables_from_object_table);
  reset_body<Win>(c, From::object_table);
}

// Draws the top, left, bottom and right lines in that order. Corners are written twice, which does
// no harm because marking a marked cell gives the same byte. The registers are reloaded before
// each line, since mark_border_line moves ESI and leaves ECX at 0.
template <class L>
void mark_map_border(CpuState& c) {
  constexpr recomp::Routine self = L::mark_map_border;
  recomp::function_entry(c, self);
  // A size of 0 marks nothing (the line's count would wrap); a size past
  // the layer's side is taken as the whole side.
  const u32 w = std::min<u32>(get(c, L::map_width_cells), map_side_cells);
  const u32 h = std::min<u32>(get(c, L::map_height_cells), map_side_cells);
  if (w == 0 || h == 0) return guest_return(c);
  c.esi = L::tile_map_layer_2, c.ecx = w, c.edx = 1;
  GUEST_CALL(c, L::mark_border_line, return_point(self, 1));
  c.esi = L::tile_map_layer_2, c.ecx = h, c.edx = map_row;
  GUEST_CALL(c, L::mark_border_line, return_point(self, 2));
  // The clamp above keeps h at 128 or less, so the byte mask loses nothing. With h = 64 the last
  // row starts at 64 * 128 - 128 = 8064.
  c.eax = map_row * (h & 0xFF);
  c.esi = L::tile_map_layer_2 + c.eax - map_row, c.ecx = w, c.edx = 1;
  GUEST_CALL(c, L::mark_border_line, return_point(self, 3));
  // The right column starts at w - 1 in the top row, so a map narrower than 128 gets its border at
  // its own edge and not at the layer's.
  c.esi = L::tile_map_layer_2 + w - 1, c.ecx = h, c.edx = map_row;
  GUEST_CALL(c, L::mark_border_line, return_point(self, 4));
  guest_return(c);
}

// Takes the first cell in ESI, the step in EDX (1 along a row, 128 down a column) and the count in
// ECX. On return ESI is one step past the last cell written.
template <class L>
void mark_border_line(CpuState& c) {
  recomp::function_entry(c, L::mark_border_line);
  // The count is at most a side of the layer; 0 writes nothing.
  for (u32 n = std::min<u32>(c.ecx, map_side_cells); n > 0; --n) {
    // Bit 7 belongs to the tile graphic and is kept, while the terrain code below it is replaced:
    // 0x95 becomes 0x93 and 0x15 becomes 0x13. The start marker test reads only that bit of layer
    // 2, so border marking can't hide a marker cell.
    const u8 v = static_cast<u8>((rd8(c, c.esi) & graphic_high_bit) | border_code);
    wr8(c, c.esi, v);
    c.eax = (c.eax & 0xFFFFFF00u) | v;
    c.esi += c.edx;
  }
  c.ecx = 0;
  guest_return(c);
}

// Only the region and the flags are written; the other fields of each record keep their old
// contents.
template <class L>
void reset_ai_group_records(CpuState& c) {
  recomp::function_entry(c, L::reset_ai_group_records);
  c.esi = L::ai_group_records;
  for (u32 n = 0; n < AI_GROUP_COUNT; ++n) {
    wr32(c, c.esi + AiGroupRecord::region, 0xFFFFFFFFu);
    wr8(c, c.esi + AiGroupRecord::flags, 0);
    c.esi += AI_GROUP_RECORD_SIZE;
  }
  // CL ends at 0 as after a counted loop, and the upper 24 bits of ECX stay as they were on entry.
  c.ecx &= 0xFFFFFF00u;
  guest_return(c);
}

// Sets 2800 bytes to 0xFF. EAX is loaded whole, so the caller gets all ones back, unlike the fills
// that replace only AX or AL.
template <class L>
void clear_structure_records(CpuState& c) {
  recomp::function_entry(c, L::clear_structure_records);
  fill(c, L::structure_records, 2, 1400, 0xFFFFFFFFu);
  guest_return(c);
}

template <class L>
void fill_word_table_1500(CpuState& c) {
  recomp::function_entry(c, L::fill_word_table_1500);
  fill(c, L::particle_table, 2, 1500, 0xFFFF, 2);
  guest_return(c);
}

template <class L>
void clear_map_marks(CpuState& c) {
  recomp::function_entry(c, L::clear_map_marks);
  fill(c, L::map_marks, 1, 120, 0xFF, 1);
  guest_return(c);
}

template <class L>
void zero_word_table_150(CpuState& c) {
  recomp::function_entry(c, L::zero_word_table_150);
  fill(c, L::crush_mark_table, 2, 150, 0, 2);
  guest_return(c);
}

template <class L>
void clear_tile_animation_records(CpuState& c) {
  recomp::function_entry(c, L::clear_tile_animation_records);
  fill(c, L::tile_animation_records, 2, 340, 0xFFFFFFFFu);
  guest_return(c);
}

void fill_word_table_100(CpuState& c) {
  recomp::function_entry(c, Dos::fill_word_table_100);
  fill(c, Dos::word_table_100, 2, 100, 0xFFFFFFFFu);
  guest_return(c);
}

// The destination is the pointer held in work_buffer_8, not the variable itself. It must point to
// at least 1600 writable bytes before the reset runs.
template <class L>
void zero_pointed_block_400(CpuState& c) {
  recomp::function_entry(c, L::zero_pointed_block_400);
  fill(c, get(c, L::work_buffer_8), 4, 400, 0);
  guest_return(c);
}

template <class L>
void zero_dword_table_12(CpuState& c) {
  recomp::function_entry(c, L::zero_dword_table_12);
  fill(c, L::dword_table_12, 4, 12, 0);
  guest_return(c);
}

// The count is in dwords, so this clears 44160 bytes. It has to change along with the table's
// size.
template <class L>
void clear_object_table(CpuState& c) {
  recomp::function_entry(c, L::clear_object_table);
  fill(c, L::object_table, 4, 11040, 0);
  guest_return(c);
}

void fill_path_node_table(CpuState& c) {
  recomp::function_entry(c, Dos::fill_path_node_table);
  fill(c, Dos::path_nodes, 4, 14400, 0xFFFFFFFFu);
  guest_return(c);
}

// The header only declares these templates, so they must be instantiated here for other source
// files to link. The plain functions for a single release need no entry.
KOLV_FOR_BOTH_RELEASES(reset_level_tables)
KOLV_FOR_BOTH_RELEASES(mark_map_border)
KOLV_FOR_BOTH_RELEASES(mark_border_line)
KOLV_FOR_BOTH_RELEASES(reset_ai_group_records)
KOLV_FOR_BOTH_RELEASES(clear_structure_records)
KOLV_FOR_BOTH_RELEASES(fill_word_table_1500)
KOLV_FOR_BOTH_RELEASES(clear_map_marks)
KOLV_FOR_BOTH_RELEASES(zero_word_table_150)
KOLV_FOR_BOTH_RELEASES(clear_tile_animation_records)
KOLV_FOR_BOTH_RELEASES(zero_pointed_block_400)
KOLV_FOR_BOTH_RELEASES(zero_dword_table_12)
KOLV_FOR_BOTH_RELEASES(clear_object_table)

}  // namespace kolv
