// The DOS release's join of a network game. Each pass shows the screen,
// sends this machine's present status once the driver knows every machine
// (and a hello every fourth pass), takes the packets that arrived, asks the
// driver how many machines it knows, and reads the cancel hot spot and the
// keys. The join ends when every slot is present, or is cancelled by a
// time-out, Esc, the hot spot or a cancel from another machine.
#include "session_dos/network_join.h"

#include "cpu/instructions.h"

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

using L = Dos;
constexpr recomp::Routine self = L::join_network_session_dos;

// The render driver's slot that shows the screen.
constexpr u32 join_show_screen_slot = 23;
constexpr u32 join_send_mode = 17;
constexpr u8 join_key_leave = '0';
constexpr u8 join_key_escape = 27;

// The call sites, in source order.
enum Site : u32 {
  // Each value is the number that at() hands to return_point, so inserting or reordering a name
  // renumbers the sites after it.
  local_address = 1,
  show_pass_screen,
  send_present,
  send_hello,
  receive,
  copy_body,
  add_node,
  sort_nodes,
  compose_joined,
  show_joined,
  packet_service,
  idle_service,
  local_node,
  node_count,
  peer_reply,
  hotspots,
  show_hotspot_screen,
  cancel_peer_reply,
  show_cancel_screen,
  key_poll,
  send_cancel,
  show_failure,
  tick_wait,
  compose_side,
  show_side,
  reset_messages,
};

constexpr u32 at(Site site) { return return_point(self, site); }

// Records lie 6 bytes apart, so node 3's starts 18 bytes in: five name characters and one more
// byte.
u32 player_record(u32 node) { return L::session_player_records + join_player_record_size * node; }

// How a pass ends.
enum class Pass { next, start, cancel, fail, unwound };

// The driver is called through its table, slot 23 lying 92 bytes in. The caller loads the mode
// into AL or EAX first; false means the call did not come back normally and the pass must unwind.
[[nodiscard]] bool show_screen(CpuState& c, Site site) {
  return recomp::call_guest_indirect(c, rd32(c, L::render_driver_table + 4 * join_show_screen_slot), at(site));
}

// How a received packet ends.
enum class Packet { taken, cancel, unwound };

// One received packet.
Packet take_packet(CpuState& c) {
  // Packets of another game, or of a game with another player count, are dropped before their kind
  // is looked at.
  const u32 header = L::session_header_in;
  if (rd16(c, header + join_packet::game_number) != get(c, L::network_game_number)) return Packet::taken;
  if (rd16(c, header + join_packet::player_count) != get(c, L::player_count)) return Packet::taken;
  switch (rd16(c, header + join_packet::kind)) {
    case join_packet::present: {
      // Present packets count only once the driver knows every machine, the same condition
      // run_pass sets for sending its own.
      if (get(c, L::session_all_nodes_known) == 0) return Packet::taken;
      // The sender's node indexes the slot mask and the player records: a
      // present packet from a node past them marks nothing.
      const u32 node = rd16(c, header + join_packet::node);
      if (node >= join_node_slots) return Packet::taken;
      // The side choice is taken as it came; the start step files only the
      // sides that lie in its table.
      const u32 permutation = rd32(c, header + join_packet::side_permutation);
      wr8(c, L::session_slot_mask + node, 0xFF);
      const u32 body = get(c, L::session_body_pointer);
      for (u32 i = 0; i < join_packet::name_length; ++i) wr8(c, player_record(node) + i, rd8(c, body + i));
      // Each machine starts with a side choice picked from its own timer, so node 0's replaces the
      // local one. run_pass then sends the adopted choice on in its own present packets.
      if (node == 0) wr32(c, L::session_side_permutation, permutation);
      return Packet::taken;
    }
    // This ends the join through fail, not cancel, so a cancel from another machine is not
    // answered with a further cancel packet.
    case join_packet::cancel:
      return Packet::cancel;
    case join_packet::hello: {
      GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::net_copy_packet_body,
                                              {get(c, L::session_body_pointer), L::session_body_in, join_packet::size},
                                              at(copy_body)),
                     Packet::unwound);
      const u32 address = L::session_body_in + join_packet::address;
      // The 16 address bytes tell this machine's own hello from a peer's; one differing byte is
      // enough to go on and add the node.
      bool own = true;
      for (u32 i = 0; i < join_packet::address_size; ++i)
        if (rd8(c, address + i) != rd8(c, L::session_body_out + join_packet::address + i)) own = false;
      if (own) return Packet::taken;
      GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::net_add_node, {address}, at(add_node)), Packet::unwound);
      // Only a zero result from net_add_node leads to the sort and the joined message; after any
      // other result the hello has no further effect here.
      if (c.eax != 0) return Packet::taken;
      GUEST_CALL_OR(c, L::net_sort_nodes, at(sort_nodes), Packet::unwound);
      c.esi = L::session_body_in;
      GUEST_CALL_OR(c, L::compose_joined_message, at(compose_joined), Packet::unwound);
      put(c, L::message_text, 0);
      c.esi = L::station_status_buffer;
      GUEST_CALL_OR(c, L::show_message_line, at(show_joined), Packet::unwound);
      return Packet::taken;
    }
    // Start packets and unknown kinds end here and change nothing.
    default:
      return Packet::taken;
  }
}

// One pass, from the screen to the pass counter.
Pass run_pass(CpuState& c) {
  // Two register sets are pushed. The upper one is popped right after the screen call; the lower
  // one stays for the whole pass and is popped at its end, or by restore_and_return when the join
  // finishes inside the pass.
  recomp::push_all_registers(c);
  recomp::push_all_registers(c);
  recomp::set_al(c, 0);
  if (!show_screen(c, show_pass_screen)) return Pass::unwound;
  recomp::pop_all_registers(c);

  if (get(c, L::session_all_nodes_known) != 0) {
    // The four slot bytes are tested as one word: a single slot that is not 0xFF keeps the join
    // waiting.
    if (rd32(c, L::session_slot_mask) == 0xFFFFFFFF) return Pass::start;
    wr32(c, L::session_header_out + join_packet::side_permutation, rd32(c, L::session_side_permutation));
    recomp::set_ax(c, join_packet::present);
    GUEST_CALL_OR(c, L::send_session_packet, at(send_present), Pass::unwound);
  }
  // The counter runs down from 10000, a multiple of four, so the very first pass sends a hello,
  // then those at 9996, 9992 and so on.
  if ((get(c, L::join_pass_counter) & 3) == 0) {
    recomp::set_ax(c, join_packet::hello);
    GUEST_CALL_OR(c, L::send_session_packet, at(send_hello), Pass::unwound);
  }

  // This empties the receive queue: AL = 0 means no packet is left. The network is serviced after
  // each packet taken and once more after the last.
  for (;; recomp::service_check(c)) {
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::net_receive_packet,
                                            {L::session_header_in, join_packet::size, L::session_body_pointer.address},
                                            at(receive)),
                   Pass::unwound);
    if (recomp::al(c) == 0) break;
    const Packet packet = take_packet(c);
    if (packet == Packet::cancel) return Pass::fail;
    if (packet == Packet::unwound) return Pass::unwound;
    GUEST_CALL_OR(c, L::net_service, at(packet_service), Pass::unwound);
  }
  GUEST_CALL_OR(c, L::net_service, at(idle_service), Pass::unwound);
  GUEST_CALL_OR(c, L::net_local_node, at(local_node), Pass::unwound);
  put(c, L::network_node_index, c.eax);
  GUEST_CALL_OR(c, L::net_node_count, at(node_count), Pass::unwound);
  put(c, L::network_node_count, c.eax);
  // Only the low 16 bits of the driver's count are compared. The flag stays set for the rest of
  // the join and first takes effect in the next pass, when present packets go out.
  if (get(c, L::player_count) == (get(c, L::network_node_count) & 0xFFFF)) put(c, L::session_all_nodes_known, 0xFF);

  // A click sets the countdown to 2. The next pass lowers it to 1 and goes on, and the one after
  // finds 1 and cancels, so the changed button stays up for a while. Meanwhile neither hot spots
  // nor keys are read.
  if (const u32 countdown = get(c, L::join_cancel_countdown); countdown != 0) {
    put(c, L::join_cancel_countdown, countdown - 1);
    if (countdown == 1) return Pass::cancel;
  } else {
    if (get(c, L::link_setup_screen_active) != 0) {
      recomp::push_all_registers(c);
      GUEST_CALL_OR(c, L::wait_for_peer_reply, at(peer_reply), Pass::unwound);
      recomp::pop_all_registers(c);
      GUEST_CALL_OR(c, L::poll_hotspots, at(hotspots), Pass::unwound);
      c.eax = 1;
      if (!show_screen(c, show_hotspot_screen)) return Pass::unwound;
      if (get(c, L::link_cancel_clicked) != 0) {
        put(c, L::reply_button_state, 2);
        put(c, L::join_cancel_countdown, 2);
        recomp::push_all_registers(c);
        GUEST_CALL_OR(c, L::wait_for_peer_reply, at(cancel_peer_reply), Pass::unwound);
        recomp::pop_all_registers(c);
        c.eax = 32;
        if (!show_screen(c, show_cancel_screen)) return Pass::unwound;
      }
    }
    GUEST_CALL_OR(c, L::read_waiting_key, at(key_poll), Pass::unwound);
    if (c.cf) {
      // This key does not return to the caller: control passes to session_link_exit, and Unwound
      // makes the join leave without popping its saved registers.
      if (recomp::al(c) == join_key_leave) {
        put(c, L::link_quit_flag, 1);
        recomp::enter_guest_function(c, L::session_link_exit.address);
        return Pass::unwound;
      }
      if (recomp::al(c) == join_key_escape) return Pass::cancel;
    }
  }

  const u32 passes = get(c, L::join_pass_counter) - 1;
  put(c, L::join_pass_counter, passes);
  // The 10000th pass ends as a time-out. The pass's registers are still pushed at this point, as
  // restore_and_return expects.
  if (passes == 0) return Pass::cancel;
  recomp::pop_all_registers(c);
  return Pass::next;
}

// The set-up before the first pass.
[[nodiscard]] bool set_up(CpuState& c) {
  // Only the first byte of each record is marked; the name from that node's present packet later
  // overwrites it.
  for (u32 node = 0; node < join_node_slots; ++node) wr8(c, player_record(node), 0xFF);
  put(c, L::join_pass_counter, join_pass_limit);
  put(c, L::join_cancel_countdown, 0);

  const u32 header = L::session_header_out;
  const u32 players = get(c, L::player_count);
  wr16(c, header + join_packet::game_number, get(c, L::network_game_number));
  wr16(c, header + join_packet::kind, join_packet::hello);
  wr16(c, header + join_packet::body_length, join_packet::size);
  wr16(c, header + join_packet::player_count, players);

  u32 n = 0;
  // At most five characters are copied and a 0 always follows: "ABCDEFG" is sent as "ABCDE" with
  // the 0 at offset 5, just before the address at offset 6.
  for (; n < join_packet::name_length; ++n) {
    const u8 ch = rd8(c, L::link_text_edit + n);
    if (ch == 0) break;
    wr8(c, L::session_body_out + n, ch);
  }
  wr8(c, L::session_body_out + n, 0);

  GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::net_get_local_address, {L::local_net_address}, at(local_address)),
                 false);
  for (u32 i = 0; i < join_packet::address_size; i += 4)
    wr32(c, L::session_body_out + join_packet::address + i, rd32(c, L::local_net_address + i));

  // The starting mask depends on the player count; the slots it does not hold at 0xFF are those
  // the join waits for.
  wr32(c, L::session_slot_mask, rd32(c, L::session_slot_masks + 4 * players));
  put(c, L::session_all_nodes_known, 0);

  // The table has 32 four-byte choices per player count, beginning with two players, so the count
  // must be at least 2. With 3 players and 37 ticks elapsed, index is 5 and the offset 128 + 20 =
  // 148.
  const u32 index = (get(c, L::timer_tick_count) - get(c, L::setup_start_tick)) & 31;
  wr32(c, L::session_side_permutation, rd32(c, L::side_permutation_table + 128 * (players - 2) + 4 * index));
  return true;
}

// Leaving from inside a pass: the pass's saved registers, then the entry's.
void restore_and_return(CpuState& c, bool failed) {
  // The order matters: the pass's set lies above the entry's, so the caller gets back the
  // registers it came with. Carry is then the join's only result in the registers and flags.
  recomp::pop_all_registers(c);
  recomp::pop_all_registers(c);
  c.cf = failed;
  recomp::guest_return(c);
}

void fail(CpuState& c) {
  c.esi = get(c, L::join_failed_text);
  GUEST_CALL(c, L::show_message_line, at(show_failure));
  restore_and_return(c, true);
}

void cancel(CpuState& c) {
  const u32 header = L::session_header_out;
  wr16(c, header + join_packet::node, get(c, L::network_node_index));
  wr16(c, header + join_packet::kind, join_packet::cancel);
  GUEST_CALL_CDECL(c, L::net_send_packet, at(send_cancel), header, join_packet::size, L::session_body_out,
                   join_packet::size, join_send_mode);
  // After telling the other machines, a cancel ends like any failure, with the message and carry
  // set.
  fail(c);
}

void start(CpuState& c) {
  const u32 header = L::session_start_header;
  const u32 players = get(c, L::player_count);
  const u32 own = get(c, L::network_node_index);
  wr16(c, header + join_packet::kind, join_packet::start);
  wr16(c, header + join_packet::player_count, players);
  wr16(c, header + join_packet::node, own);
  wr16(c, header + join_packet::game_number, get(c, L::network_game_number));
  // The own node indexes the slot mask and the side choice like a peer's.
  if (own >= players || own >= join_node_slots) return cancel(c);

  wr32(c, L::session_slot_mask, rd32(c, L::session_slot_masks + 4 * players));
  wr8(c, L::session_slot_mask + own, 0xFF);
  // The choice holds one side per node, counted from 0, while the side number counts from 1: a
  // byte of 2 gives side number 3.
  put(c, L::network_side_number, static_cast<u8>(rd8(c, L::session_side_permutation + own) + 1));
  // This turns the choice round, from side by node to player record by side. If node 1's byte is
  // 2, entry 2 gets the address of the record 6 bytes in. A byte outside 0 to 3 writes no entry.
  for (u32 node = 0; node < join_node_slots; ++node) {
    const u32 side = rd8(c, L::session_side_permutation + node);
    if (side == 0xFF || side >= join_node_slots) continue;
    wr32(c, L::side_player_record + 4 * side, player_record(node));
  }

  c.eax = 17;
  GUEST_CALL(c, L::wait_timer_ticks, at(tick_wait));
  put(c, L::link_session_players, static_cast<u8>(players));
  GUEST_CALL(c, L::compose_side_message, at(compose_side));
  c.esi = L::player_status_buffer;
  GUEST_CALL(c, L::show_message_line, at(show_side));
  GUEST_CALL(c, L::reset_network_messages, at(reset_messages));
  restore_and_return(c, false);
}

}  // namespace

void join_network_session_dos(CpuState& c) {
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  // The entry's registers are already pushed here. A false result means a call inside set_up
  // unwound, so nothing is popped and no carry result is set.
  if (!set_up(c)) return;
  for (;; recomp::service_check(c)) {
    switch (run_pass(c)) {
      case Pass::next:
        continue;
      case Pass::start:
        return start(c);
      case Pass::cancel:
        return cancel(c);
      case Pass::fail:
        return fail(c);
      case Pass::unwound:
        return;
    }
  }
}

}  // namespace kolv
