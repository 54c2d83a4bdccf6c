// The orders that change alliances (Windows release): every machine applies
// them in the same frame, so the choices of the local player only ever
// travel as orders.
#include "level_loading/alliance_markers.h"
#include "level_loading/alliances.h"

namespace kolv {

namespace {

using L = Win;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

constexpr u32 alliance_order_columns = 4;
constexpr u8 order_refuse_alliance = 235;
constexpr u8 order_request_alliance = 238;
constexpr u8 order_change_alliances = 239;
constexpr u8 order_accept_alliance = 240;
constexpr u32 alliance_request_time = 340;
constexpr u32 alliance_accepted = 1;

// Bit i of the mask for every column i of a relation row that names an ally.
u8 ally_columns(CpuState& c, u32 row) {
  u8 mask = 0;
  for (u32 i = 0; i < alliance_order_columns; ++i)
    if (rd8(c, row + i) != alliance_slot_none) mask |= static_cast<u8>(1u << i);
  return mask;
}

u32 relation_row(u32 side) { return L::side_relation_table + alliance_order_columns * side; }

// Order word arguments: only their low bytes are written.
void set_order_arguments(CpuState& c, u8 first, u8 second) {
  wr8(c, L::order_word_2.address, second);
  wr8(c, L::order_word_1.address, first);
}

}  // namespace

void submit_alliance_order(CpuState& c) {
  constexpr recomp::Routine self = L::submit_alliance_order;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  recomp::set_dl(c, get(c, L::selected_alliance_slot));
  const AllianceTable table = alliance_table(c, false);
  u8 marker = alliance_no_marker;
  if ((recomp::dl(c) & 0x80) == 0 && table.address != 0) marker = rd8(c, alliance_row(c, table) + (recomp::dl(c) & 3));
  if (marker == alliance_no_marker) {
    recomp::pop_all_registers(c);
    c.cf = 1;
    return recomp::guest_return(c);
  }
  recomp::set_cl(c, marker);
  const u8 side = static_cast<u8>((marker & 0x0F) >> 1);
  if ((marker & alliance_marker_mark) == 0) {
    // An unmarked marker: the local side's allies with that side added.
    put(c, L::order_code, order_change_alliances);
    const u8 local = get(c, L::local_player_side);
    recomp::set_cl(c, rd8(c, L::side_bit_table + side) | ally_columns(c, relation_row(local)));
    recomp::set_al(c, local);
  } else {
    // A marked marker: a request to that side, pending until answered.
    put(c, L::order_code, order_request_alliance);
    c.eax = get(c, L::local_player_side);
    recomp::set_cl(c, side);
    recomp::push_all_registers(c);
    recomp::set_dl(c, get(c, L::selected_alliance_slot));
    recomp::push32(c, c.edx);
    GUEST_CALL(c, L::rebuild_alliance_markers, return_point(self, 1));
    c.edx = recomp::pop32(c);
    put(c, L::selected_alliance_slot, recomp::dl(c) | 0x80);
    put(c, L::alliance_request_timer, alliance_request_time);
    recomp::pop_all_registers(c);
  }
  set_order_arguments(c, recomp::al(c), recomp::cl(c));
  put(c, L::order_submit_flag, 1);
  GUEST_CALL(c, L::submit_order, return_point(self, 2));
  put(c, L::order_submit_flag, 0);
  recomp::pop_all_registers(c);
  c.cf = 0;
  recomp::guest_return(c);
}

void answer_alliance_request(CpuState& c) {
  constexpr recomp::Routine self = L::answer_alliance_request;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 asking = c.eax;
  if (get(c, L::alliance_answer) == alliance_accepted) {
    c.edx = get(c, L::local_player_side) & 3u;
    recomp::set_cl(c, rd8(c, L::side_bit_table + asking));
    for (u32 i = 0; i < alliance_order_columns; ++i) {
      const u8 bit = static_cast<u8>(1u << i);
      if (rd8(c, relation_row(asking) + i) != alliance_slot_none) recomp::set_cl(c, recomp::cl(c) | bit);
      if (rd8(c, relation_row(c.edx) + i) != alliance_slot_none) recomp::set_cl(c, recomp::cl(c) | bit);
    }
    put(c, L::order_code, order_accept_alliance);
    recomp::set_al(c, get(c, L::local_player_side));
    set_order_arguments(c, recomp::al(c), recomp::cl(c));
  } else {
    put(c, L::order_code, order_refuse_alliance);
    const u8 local = get(c, L::local_player_side);
    set_order_arguments(c, static_cast<u8>(asking), local);
    recomp::set_al(c, local);
  }
  put(c, L::order_submit_flag, 1);
  GUEST_CALL(c, L::submit_order, return_point(self, 1));
  put(c, L::order_submit_flag, 0);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

}  // namespace kolv
