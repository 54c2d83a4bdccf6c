// The DOS order executor: every order of every side is carried out here, on
// both machines of a linked game at the same point of the order stream.
// Orders are logged while the event log records; codes 241-255 concern the
// game as a whole, the others are orders for the object in
// `order_object_pointer`.
#include "session_dos/order_executor.h"

#include "session_win/order_execution.h"

namespace kolv {
namespace {

using L = Dos;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

constexpr recomp::Routine self = L::execute_order;
constexpr u32 at(u32 n) { return return_point(self, n); }

u16 order_word(CpuState& c, u32 k) { return rd16(c, L::order_words + 2 * k); }
u8 side_of_order(CpuState& c) { return static_cast<u8>(get(c, L::order_word_1)); }

void selection_mask(CpuState& c) {
  const u32 block = L::selection_mask_block;
  wr16(c, block, static_cast<u16>(get(c, L::order_object_pointer)));
  for (u32 k = 0; k < 3; ++k) wr16(c, block + 2 + 2 * k, order_word(c, k));
  for (u32 k = 0; k < 6; ++k) wr32(c, block + 8 + 4 * k, rd32(c, L::order_dwords + 4 * k));
  GUEST_CALL(c, L::load_selection_mask, at(9));
  GUEST_CALL(c, L::select_objects_from_mask, at(10));
  recomp::guest_return(c);
}

// The pause and menu requests: the side that asked acts, the other machine
// waits for it; nothing at all while the input mode word is set.
void menu_request(CpuState& c, u8 code) {
  if (get(c, L::input_mode_word) != 0) return recomp::guest_return(c);
  const u8 side = side_of_order(c);
  put(c, L::paused_side, side);
  const bool local = side == get(c, L::local_player_side);
  switch (code) {
    case 250:
      GUEST_CALL(c, local ? L::pause_screen_dos : L::wait_for_peer_menu, at(11));
      break;
    case 249:
      GUEST_CALL(c, local ? L::in_game_menu_dos : L::wait_for_peer_menu_watch, at(12));
      break;
    default:  // 246, 244
      if (local) {
        if (code == 244) put(c, L::pending_leave_notice, 1);
        put(c, L::menu_order_kind, code == 244 ? 1 : 0);
        GUEST_CALL(c, L::apply_menu_order, at(13));
      } else {
        GUEST_CALL(c, L::wait_for_peer_menu, at(14));
      }
      break;
  }
  recomp::guest_return(c);
}

// A player leaves; when it is this machine's player the session ends at the
// restart point with the exit code it already had.
void player_leaves(CpuState& c) {
  if (get(c, L::input_mode_word) != 0) return recomp::guest_return(c);
  const bool local = side_of_order(c) == get(c, L::local_player_side);
  GUEST_CALL(c, L::remove_link_player, at(15));
  if (!local) return recomp::guest_return(c);
  GUEST_CALL(c, L::close_serial_port, at(16));
  put(c, L::link_play_flag, 0);
  return recomp::enter_guest_function(c, L::session_link_exit.address);
}

// A code whose handler passes the order on to one routine.
void pass_on(CpuState& c, recomp::Routine routine, u32 call_site) {
  GUEST_CALL(c, routine, at(call_site));
  recomp::guest_return(c);
}

}  // namespace

void execute_order_dos(CpuState& c) {
  recomp::function_entry(c, self);
  const u8 given = get(c, L::order_code);
  if (get(c, L::event_log_state) == 1 && given != 250 && given != 249) log_order<L>(c);

  c.ebp = get(c, L::order_object_pointer);
  recomp::set_al(c, given);
  switch (given) {
    case 255:
      return structure_production<Dos>(c);
    case 254:
      return selection_mask(c);
    case 253:
      return pass_on(c, static_cast<int16_t>(get(c, L::order_word_2)) < 0 ? L::apply_side_state_order
                                                                          : L::object_pass_for_order_253,
                     17);
    case 252:
      return pass_on(c, L::apply_order_252, 18);
    case 251:
      recomp::set_al(c, side_of_order(c));
      return pass_on(c, L::apply_group_detail_order, 19);
    case 250:
    case 249:
    case 246:
    case 244:
      return menu_request(c, given);
    case 248:
      c.ebp = L::object_table + 184 * (get(c, L::order_object_pointer) & 0xFF);
      return pass_on(c, L::apply_object_order_248, 20);
    case 247:
      return pass_on(c, L::apply_order_247, 21);
    case 245:
      return player_leaves(c);
    case 243:
      return pass_on(c, L::apply_order_243, 22);
    case 242:
      put(c, L::link_end_message_state, 2);
      put(c, L::link_end_message_kind, 2);
      return recomp::guest_return(c);
    case 241:
      put(c, L::level_time, rd32(c, L::order_words));
      return recomp::guest_return(c);
    default:
      return carry_out_object_order<L>(c);
  }
}

}  // namespace kolv
