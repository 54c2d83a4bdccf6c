// Alliances between the sides of a linked game (Windows release): the local
// side's row of alliance markers, alliance mode of the message line, the
// selection of a marker and the prefix in front of the message line.
#include "level_loading/alliances.h"

#include "level_loading/alliance_markers.h"

namespace kolv {

namespace {

using L = Win;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

constexpr u32 alliance_template_bytes = 27;
constexpr u32 alliance_columns = 4;  // bytes of a side's relation row
constexpr u8 alliance_mode = 0xFF;
constexpr u8 side_in_game_bit = 0x80;  // `side_in_game`: bit 7 = still in the game
constexpr u32 alliance_mode_press_byte = 1;
constexpr u8 prefix_no_mask = 0x8F;

enum class MarkerAction { mark, unmark, remove };

// The prefix pointers in front of the message line, by number.
enum PrefixText : u32 {
  prefix_no_ally = 0,
  prefix_request_pending = 1,
  prefix_marked = 2,
  prefix_allies = 3,
  prefix_unmarked = 4,
};

u32 prefix_text(CpuState& c, PrefixText n) { return recomp::rd32(c, L::message_prefix_texts + 4 * n); }

}  // namespace

// Starts again from the template, drops the selection, a pending request included, then applies
// the relation row column by column. All registers come back unchanged; select_alliance_side
// relies on that for ECX.
void rebuild_alliance_markers(CpuState& c) {
  constexpr recomp::Routine self = L::rebuild_alliance_markers;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  // The copy must come first: a removed marker has lost its side number, so marking alone could
  // not bring it back.
  for (u32 i = 0; i < alliance_template_bytes; ++i)
    wr8(c, L::alliance_marker_tables + i, rd8(c, L::alliance_marker_template + i));
  put(c, L::selected_alliance_slot, alliance_slot_none);
  const u32 row = L::side_relation_table + alliance_columns * get(c, L::local_player_side);
  for (u32 i = 0; i < alliance_columns; ++i) {
    recomp::set_cl(c, rd8(c, row + i));
    recomp::set_ch(c, i);
    recomp::push32(c, c.eax);
    GUEST_CALL(c, L::mark_alliance_markers, return_point(self, 1));
    c.eax = recomp::pop32(c);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Takes a relation byte in CL and its column in CH, settles which side they concern and what to do
// with its marker, then changes the matching markers of the local side's row.
void mark_alliance_markers(CpuState& c) {
  constexpr recomp::Routine self = L::mark_alliance_markers;
  recomp::function_entry(c, self);
  const u16 sides_left = get(c, L::sides_in_game_count);
  const u8 relation = recomp::cl(c);
  const u8 column = recomp::ch(c);
  u8 side = column;
  MarkerAction action = MarkerAction::remove;
  // Called for columns 0 to 3 in turn, this removes the markers of all four sides.
  if (sides_left == 1 || sides_left == 2) {
    action = MarkerAction::remove;
  } else if (relation != alliance_slot_none) {
    // An ally: its marker shows marked while the side is in the game.
    side = relation & 3;
    action = (rd8(c, L::side_in_game + side) & side_in_game_bit) != 0 ? MarkerAction::mark : MarkerAction::remove;
  } else {
    recomp::push_all_registers(c);
    GUEST_CALL(c, L::clear_side_marker_table, return_point(self, 1));
    const i8 distinct = static_cast<i8>(recomp::dh(c));
    recomp::pop_all_registers(c);
    // No more alliances once the relation table names as many sides as
    // the game allows.
    const i8 limit = sides_left == 3 ? 2 : 3;
    // With three sides left a count of 2 already removes the marker, with four it takes 3.
    if (distinct >= limit)
      action = MarkerAction::remove;
    else
      action = (rd8(c, L::side_in_game + side) & side_in_game_bit) != 0 ? MarkerAction::unmark : MarkerAction::remove;
  }

  const u32 row = alliance_row(c, alliance_table(c, true));
  for (u32 k = 0; k < alliance_row_bytes; ++k) {
    const u8 marker = rd8(c, row + k);
    // Bits 1 to 3 hold the side: 4 and 0x84 both give side 2. A removed marker, 8, gives 4 and so
    // matches none of the sides 0 to 3.
    if (((marker >> 1) & 7) != side) continue;
    switch (action) {
      case MarkerAction::mark: wr8(c, row + k, marker | alliance_marker_mark); break;
      case MarkerAction::unmark: wr8(c, row + k, marker & ~alliance_marker_mark); break;
      case MarkerAction::remove: wr8(c, row + k, alliance_no_marker); break;
    }
  }
  recomp::guest_return(c);
}

// Needs a non-zero game_mode_byte, more than two sides left and both panel locks clear. Switching
// on rebuilds the markers and so clears the selection; switching off leaves both alone.
void toggle_alliance_mode(CpuState& c) {
  constexpr recomp::Routine self = L::toggle_alliance_mode;
  recomp::function_entry(c, self);
  if (get(c, L::game_mode_byte) == 0) return recomp::guest_return(c);
  if (static_cast<i16>(get(c, L::sides_in_game_count)) <= 2) return recomp::guest_return(c);
  if (get(c, L::panel_lock_a) != 0 || get(c, L::panel_lock_b) != 0) return recomp::guest_return(c);
  wr8(c, L::panel_state_bytes_after_options + alliance_mode_press_byte, 1);
  if ((get(c, L::message_line_mode) & 0x80) != 0) {
    put(c, L::message_line_mode, 0);
    return recomp::guest_return(c);
  }
  put(c, L::message_line_mode, alliance_mode);
  GUEST_CALL(c, L::rebuild_alliance_markers, return_point(self, 1));
  recomp::guest_return(c);
}

// Selects the marker of side ECX if that side is in the session, and turns alliance mode on even
// when no marker matches. Without a table for three or four players only the rebuild is done.
void select_alliance_side(CpuState& c) {
  constexpr recomp::Routine self = L::select_alliance_side;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  if (rd8(c, L::side_in_session + c.ecx) != 0) {
    // The rebuild clears the selection, so the slot call below chooses the slot and cannot give it
    // up.
    GUEST_CALL(c, L::rebuild_alliance_markers, return_point(self, 1));
    c.ecx &= 7;
    const AllianceTable table = alliance_table(c, false);
    if (table.address != 0) {
      // The whole byte is compared: side 2 looks for 4, so an ally's marked 0x84 is passed over.
      recomp::set_cl(c, recomp::cl(c) * 2);
      const u32 row = alliance_row(c, table);
      for (u32 k = 0; k < alliance_row_bytes; ++k) {
        if (rd8(c, row + k) != recomp::cl(c)) continue;
        recomp::set_dl(c, k);
        GUEST_CALL(c, L::select_alliance_slot, return_point(self, 2));
        break;
      }
      put(c, L::message_line_mode, alliance_mode);
    }
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Chooses slot DL, or gives it up if it is already chosen. With slot 1 chosen, asking for 2 flips
// 1 back and then flips 2; asking for 1 again only flips 1 back.
void select_alliance_slot(CpuState& c) {
  constexpr recomp::Routine self = L::select_alliance_slot;
  recomp::function_entry(c, self);
  // Masked before the registers are saved, so the pop gives the closing flip the new slot after DL
  // held the old one.
  recomp::set_dl(c, recomp::dl(c) & 3);
  recomp::push_all_registers(c);
  const u8 slot = recomp::dl(c);
  // A pending request is dropped as a selection.
  if ((get(c, L::selected_alliance_slot) & 0x80) != 0) put(c, L::selected_alliance_slot, alliance_slot_none);
  // After a pending request this is alliance_slot_none and no old marker is flipped;
  // submit_alliance_order has already rebuilt the markers.
  const u8 old = get(c, L::selected_alliance_slot);
  if (slot == old) {
    put(c, L::selected_alliance_slot, alliance_slot_none);
  } else {
    put(c, L::selected_alliance_slot, slot);
    if (old != alliance_slot_none) {
      recomp::set_dl(c, old);
      GUEST_CALL(c, L::flip_alliance_marker, return_point(self, 1));
    }
  }
  recomp::pop_all_registers(c);
  // The code runs on into the flip of the slot just chosen (or given up).
  flip_alliance_marker(c);
}

void flip_alliance_marker(CpuState& c) {
  recomp::function_entry(c, L::flip_alliance_marker);
  const AllianceTable table = alliance_table(c, false);
  if (table.address == 0) return recomp::guest_return(c);
  const u8 row_start = alliance_row_start(c);
  c.edx = static_cast<u8>((recomp::dl(c) & 3) + row_start);
  c.ebx = row_start;
  c.ebp = table.address;
  recomp::set_al(c, rd8(c, c.ebp + c.edx));
  if (recomp::al(c) == alliance_no_marker) return recomp::guest_return(c);
  // Subtracting 0x80 in a byte flips bit 7 alone: 4 becomes 0x84, and 0x84 becomes 4 again.
  recomp::set_al(c, recomp::al(c) - alliance_marker_mark);
  wr8(c, c.ebp + c.edx, recomp::al(c));
  recomp::guest_return(c);
}

namespace {

// The prefix when no usable marker is selected: the allies of the local
// side, or none.
void choose_allies_prefix(CpuState& c) {
  // push_prefix_registers leaves EAX out, so it is saved here; EBX and EDX come back in
  // leave_prefix.
  recomp::push32(c, c.eax);
  c.eax = c.ecx = c.edx = c.ebx = 0;
  c.eax = get(c, L::local_player_side);
  for (u32 column = 0; column < alliance_columns; ++column) {
    recomp::set_dl(c, rd8(c, L::side_relation_table + alliance_columns * c.eax + column));
    if (recomp::dl(c) != alliance_slot_none) recomp::set_cl(c, recomp::cl(c) | rd8(c, L::side_bit_table + recomp::dl(c)));
  }
  c.eax = recomp::pop32(c);
  if (recomp::cl(c) != 0) {
    c.esi = prefix_text(c, prefix_allies);
    recomp::set_cl(c, recomp::cl(c) | 0x80);
  } else {
    c.esi = prefix_text(c, prefix_no_ally);
    recomp::set_cl(c, prefix_no_mask);
  }
}

// The prefix of the selected slot DL (the saved registers already pushed).
void choose_slot_prefix(CpuState& c) {
  const AllianceTable table = alliance_table(c, false);
  if (table.address == 0) return choose_allies_prefix(c);
  recomp::set_cl(c, rd8(c, alliance_row(c, table) + (recomp::dl(c) & 3)));
  if (recomp::cl(c) == alliance_no_marker) return choose_allies_prefix(c);
  c.esi = prefix_text(c, prefix_marked);
  // Kept for choose_message_prefix, which takes the side of a pending request from here.
  put(c, L::prefix_marker_entry, recomp::cl(c));
  if ((recomp::cl(c) & alliance_marker_mark) != 0) {
    recomp::set_cl(c, rd8(c, L::side_bit_table + ((recomp::cl(c) >> 1) & 7)) | 0x80);
  } else {
    recomp::set_cl(c, prefix_no_mask);
    c.esi = prefix_text(c, prefix_unmarked);
  }
}

void push_prefix_registers(CpuState& c) {
  recomp::push32(c, c.ebp);
  recomp::push32(c, c.ebx);
  recomp::push32(c, c.edx);
}

// Pops in the reverse order of push_prefix_registers, and each entry must pair the two or the
// guest stack is off at the return. ESI and ECX are left alone: they carry the text and the mask.
void leave_prefix(CpuState& c) {
  c.edx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.ebp = recomp::pop32(c);
  c.cf = 0;
  recomp::guest_return(c);
}

}  // namespace

// Returns the prefix text in ESI, its mask in CL and carry clear. The selection decides: 0 to 3 is
// a chosen slot, 0xFF is none, and 0x80 plus a slot is a request waiting for its answer.
void choose_message_prefix(CpuState& c) {
  constexpr recomp::Routine self = L::choose_message_prefix;
  recomp::function_entry(c, self);
  push_prefix_registers(c);
  recomp::set_dl(c, get(c, L::selected_alliance_slot));
  if ((recomp::dl(c) & 0x80) == 0) {
    choose_slot_prefix(c);
  } else if (recomp::dl(c) == alliance_slot_none) {
    choose_allies_prefix(c);
  } else {
    // A request is pending for the slot: the inner entry refreshes the
    // marker it looked at, whose side the prefix names.
    recomp::set_dl(c, recomp::dl(c) & 3);
    // For 0x82 the inner entry looks at slot 2. Its text and mask are replaced below; the call is
    // needed for the marker it stores in prefix_marker_entry.
    GUEST_CALL(c, L::choose_message_prefix_for_slot, return_point(self, 1));
    c.esi = prefix_text(c, prefix_request_pending);
    c.ecx = rd8(c, L::side_bit_table + ((get(c, L::prefix_marker_entry) >> 1) & 7)) | 0x80u;
  }
  leave_prefix(c);
}

void choose_message_prefix_for_slot(CpuState& c) {
  recomp::function_entry(c, L::choose_message_prefix_for_slot);
  push_prefix_registers(c);
  choose_slot_prefix(c);
  leave_prefix(c);
}

}  // namespace kolv
