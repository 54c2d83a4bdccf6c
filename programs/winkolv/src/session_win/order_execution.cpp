// Order execution: every order of every side is carried out here, on every
// machine of a linked game at the same point of the order stream. Orders are
// logged while the event log records, codes 32-127 are folded down by 32,
// codes 0xE9-0xFF are special codes and the others are orders for an object.
#include "session_win/order_execution.h"

#include "session_win/session_body.h"

namespace kolv {
namespace {

using L = Win;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// The helpers in this file are separate functions here but number their calls as sites of the one
// routine execute_order. The numbers therefore run on across them: 1-8 in the shared templates,
// 10-16 for the side screens, 20-31 for the alliances, 40-43 for the settings and 50-58 for the
// rest. A new call needs a number of its own.
constexpr recomp::Routine self = L::execute_order;
constexpr u32 at(u32 n) { return return_point(self, n); }

u16 order_word(CpuState& c, u32 k) { return rd16(c, L::order_words + 2 * k); }
// Only the low byte counts as the side, so a word of 0x0102 reads as side 2.
u8 side_of_word(CpuState& c, u32 k) { return static_cast<u8>(order_word(c, k)); }

// One row of four bytes per side: row 2, column 3 is byte 11 of the table. An entry holds 255 for
// no alliance, otherwise the number of the column's own side.
u32 relation(u32 row, u32 column) { return L::side_relations + 4 * row + column; }

}  // namespace

// The order's record in the event log. The DOS release writes wherever the
// pointer stands inside the log's image (its header included); a pointer
// below the image, or one that reads as negative, would write over other
// data and leaves the order unrecorded as a full log does.
template <class R>
void log_order(CpuState& c) {
  // The comparison is signed, so a pointer with its top bit set counts as below the end.
  const u32 entry = get(c, R::event_log_write_pointer);
  if (static_cast<int32_t>(entry) >= static_cast<int32_t>(R::event_log_end)) return;  // full: unrecorded
  if constexpr (R::is_dos) {
    if (static_cast<int32_t>(entry) < static_cast<int32_t>(R::event_log_image)) return;
  }
  // A record takes 25 bytes: the code at 0, the seed word at 1, the three order words at 3, 5 and
  // 7, the subject at 9 and the frame counter at 21. Bytes 13-20 are not written here.
  wr32(c, entry + 21, get(c, R::frame_counter));
  wr8(c, entry + 0, get(c, R::order_code));
  // The subject is kept as an offset from the object table, so the record does not depend on where
  // the table lies. For a subject that is no object address the subtraction just wraps in 32 bits,
  // and adding the base again gives the same value back.
  wr32(c, entry + 9, get(c, R::order_subject) - R::object_table);
  for (u32 k = 0; k < 3; ++k) wr16(c, entry + 3 + 2 * k, rd16(c, R::order_words + 2 * k));
  wr16(c, entry + 1, get(c, R::random_seed));
  put(c, R::event_log_write_pointer, entry + 25);
  // The frame field of the next slot holds 0xFFFFFFFF until an order is logged there, which then
  // writes its own frame counter over it.
  wr32(c, entry + 25 + 21, 0xFFFFFFFFu);
}

// An order for the object in EBP, AL = its code. The DOS release tests AH
// as the action choice left it for codes 8 and 9; nothing in between
// changes it.
template <class R>
void carry_out_object_order(CpuState& c) {
  // Reads memory at every call rather than once, so it sees the order words as they stand after
  // the guest calls in between.
  const auto word = [&c](u32 k) { return rd16(c, R::order_words + 2 * k); };
  const auto site = [](u32 n) { return return_point(R::execute_order, n); };
  const u8 code = recomp::al(c);
  // Codes 1, 2, 3 and 5 go through the group step first. The registers are saved around both
  // calls, so what they return in registers is dropped and only their changes to memory remain;
  // EBP and AL are still the object and the code afterwards.
  if (get(c, R::group_step_disabled) == 0 && (code == 5 || code == 3 || code == 2 || code == 1)) {
    recomp::push_all_registers(c);
    GUEST_CALL(c, R::find_group_detail_record_of_object, site(1));
    recomp::pop_all_registers(c);
    recomp::push_all_registers(c);
    // One 32-bit read saves order words 0 and 1 across the group step; word 2 is not saved. They
    // were pushed after the registers and so must come off the stack before them.
    recomp::push32(c, rd32(c, R::order_words));
    GUEST_CALL(c, R::run_group_order_step, site(2));
    wr32(c, R::order_words, recomp::pop32(c));
    recomp::pop_all_registers(c);
  }
  // The choice takes the order's code in AH and hands back the action in AL; code and action are
  // two different numbers from here on.
  recomp::set_ah(c, code);
  GUEST_CALL(c, R::choose_action_for_mode, site(3));
  const u8 action = recomp::al(c);
  const u32 object = c.ebp;
  wr8(c, object + 90, action);
  wr8(c, object + 152, rd8(c, object + 152) | 0x20);
  if (action != 8 && action != 9 && action != 11 && action != 12) {
    // This tests the global, not the local code, and works for folded orders too because
    // execute_order has written the folded code back: 33 arrives here as 1.
    if (get(c, R::order_code) == 1) GUEST_CALL(c, R::prepare_code_1_order, site(4));
    // With byte 92 set, the object's group takes over the action and the three order words as
    // well. Byte 93 is the group's index into records of 72 bytes, so group 2 starts at offset
    // 144.
    if (rd8(c, object + 92) != 0) {
      const u32 group = R::group_records + 72 * rd8(c, object + 93);
      wr8(c, group + 58, action);
      for (u32 k = 0; k < 3; ++k) wr16(c, group + 44 + 2 * k, word(k));
    }
  }
  const u8 tail_code = R::is_dos ? recomp::ah(c) : code;
  // Codes 8 and 9 end here with only the action and bit 0x20 of byte 152 set; the point, target
  // and flag bytes below keep the values of the earlier order.
  if (tail_code == 8 || tail_code == 9) return recomp::guest_return(c);
  if (tail_code == 5) wr8(c, object + 103, rd8(c, object + 103) & 0x7F);
  wr8(c, object + 173, 255);
  const u8 current = get(c, R::order_code);
  // Code 5 carries its point in words 1 and 2, code 2 in words 0 and 1. Byte 173 becomes 1 when an
  // item lies at that point and stays 255 otherwise, as it does for the other codes.
  if (current == 5 || current == 2) {
    const u32 eax = c.eax, ebx = c.ebx;
    recomp::set_ax(c, word(current == 5 ? 1 : 0));
    recomp::set_bx(c, word(current == 5 ? 2 : 1));
    GUEST_CALL(c, R::find_map_item_at_point, site(5));
    if (c.cf) wr8(c, object + 173, 1);
    c.eax = eax;
    c.ebx = ebx;
  }
  // These three words are what run_saved_point_order later reads: 3456 at offset 80 tells it that
  // offsets 82 and 84 hold a bare point, another value that there is a target to follow.
  for (u32 k = 0; k < 3; ++k) wr16(c, object + 80 + 2 * k, word(k));
  u8 flags = rd8(c, object + 103) & ~0x08;
  // Bit 0x20 survives only an order of code 12, which keeps it as it was but does not set it.
  if (current != 12) flags &= ~0x20;
  wr8(c, object + 103, flags);
  wr8(c, object + 49, rd8(c, object + 49) & ~0x10);
  wr8(c, object + 108, 0);
  recomp::guest_return(c);
}

// A structure's production order: the structure in the order's subject,
// owned by the side in its second word, starts (or with 255 stops) the item
// in its first. The DOS release compares the owner through DL.
template <class R>
void structure_production(CpuState& c) {
  const auto site = [](u32 n) { return return_point(R::execute_order, n); };
  // The subject's low 16 bits are a byte offset into the structure records, not an index.
  const u32 structure = R::structure_records + (get(c, R::order_subject) & 0xFFFF);
  c.ebp = structure;
  const u8 owner = static_cast<u8>(get(c, R::order_args_y));
  if constexpr (R::is_dos) recomp::set_dl(c, owner);
  // The owner is byte 8 of the record that offset 30 points to. An order from another side than
  // the owner is ignored.
  c.ebx = rd32(c, structure + 30);
  if (owner != rd8(c, c.ebx + 8)) return recomp::guest_return(c);
  const u8 item = static_cast<u8>(get(c, R::order_args_x));
  recomp::set_al(c, item);
  if (item == 255) {
    // Stopping remembers the item in byte 64 and leaves in offset 42 the difference of offsets 38
    // and 34, for example 100 - 30 = 70, so that a later start of the same item can take it up.
    wr8(c, structure + 64, rd8(c, structure + 7));
    wr8(c, structure + 7, 255);
    wr32(c, structure + 42, rd32(c, structure + 38) - rd32(c, structure + 34));
    wr32(c, structure + 34, 0);
    wr8(c, structure + 10, 0);
    return recomp::guest_return(c);
  }
  GUEST_CALL(c, R::check_structure_order, site(6));
  // Carry refuses the order, and the structure has not been changed yet at this point.
  if (c.cf) return recomp::guest_return(c);
  wr8(c, structure + 7, item);
  const bool same_item = item == rd8(c, structure + 64);
  const bool side_one_alone = get(c, R::link_game_active) == 0 && rd8(c, rd32(c, structure + 30) + 8) == 1;
  // The value left by a stop stays in place for the timer call if the item is the same one, or if
  // side 1 owns the structure outside a linked game. Otherwise it is cleared first. After the
  // timer call it is cleared in every case, so it counts once.
  if (!same_item && !side_one_alone) wr32(c, structure + 42, 0);
  c.ebp = structure;
  if (rd8(c, structure + 4) == 1) {
    GUEST_CALL(c, R::compute_record_timer_a, site(7));
  } else {
    GUEST_CALL(c, R::compute_record_timer_b, site(8));
  }
  wr32(c, structure + 42, 0);
  recomp::guest_return(c);
}

// The template bodies are in this file only, so the DOS executor needs these instances to link.
// The Windows ones arise from their use in execute_order.
template void log_order<Dos>(CpuState&);
template void carry_out_object_order<Dos>(CpuState&);
template void structure_production<Dos>(CpuState&);

namespace {


// The pause, menu and leave codes: the side that gave the order acts, the
// others answer; nothing while a side event runs.
void side_screen_code(CpuState& c, u8 code) {
  if (get(c, L::side_event_value) != 0) return recomp::guest_return(c);
  const u8 side = side_of_word(c, 0);
  recomp::set_al(c, side);
  if (code != 0xF5) put(c, L::waited_side, side);
  // Every machine carries out the same order and takes its part by this comparison: with side 2 in
  // the word, the machine of side 2 pauses and the others wait for it.
  const bool local = side == get(c, L::local_player_side);
  switch (code) {
    case 0xFA:
      GUEST_CALL(c, local ? L::pause_game : L::wait_for_paused_side, at(10));
      break;
    case 0xF9:
      GUEST_CALL(c, local ? L::show_link_menu : L::wait_for_link_menu_side, at(11));
      break;
    case 0xF6:
    case 0xF4:
      if (local) {
        if (code == 0xF4) put(c, L::link_side_screen_owner, 1);
        put(c, L::link_side_screen_byte, code == 0xF4 ? 1 : 0);
        GUEST_CALL(c, L::show_link_side_screen, at(12));
      } else {
        GUEST_CALL(c, L::wait_for_paused_side, at(13));
      }
      break;
    case 0xEC:
      GUEST_CALL(c, local ? L::order_ec_local_step : L::wait_for_paused_side, at(14));
      break;
    default:  // 0xF5: a side leaves
      GUEST_CALL(c, L::remove_leaving_side, at(15));
      if (local) {
        // The leaving side makes one more link tick while the game still counts as linked, and
        // only then clears the flag. It goes on in the session body by a jump, so this path has no
        // guest_return.
        c.eax = 0;
        GUEST_CALL(c, L::link_session_tick, at(16));
        put(c, L::link_game_active, 0);
        return jump_to_session(c, L::return_to_front_end.address);
      }
      break;
  }
  recomp::guest_return(c);
}

// The sides each allied side is told about, by the side c that joins.
constexpr u8 alliance_partners[4][3] = {{1, 2, 3}, {2, 3, 255}, {0, 1, 3}, {0, 1, 2}};

void form_alliance(CpuState& c) {
  const u8 players = static_cast<u8>(get(c, L::sides_in_play));
  if (players == 1 || players == 2) return recomp::guest_return(c);
  GUEST_CALL(c, L::clear_side_marker_table, at(20));
  // The signed count comes back in DH from the call above. With three sides it must be below 2,
  // otherwise below 3; beyond that the relations stay untouched.
  const int8_t allied = static_cast<int8_t>(recomp::dh(c));
  if (!(players == 3 ? allied < 2 : allied < 3)) return recomp::guest_return(c);
  // The local side's whole row, four bytes, is saved before the loop below can change it.
  wr32(c, L::saved_local_relations, rd32(c, L::side_relations + 4 * get(c, L::local_player_side)));
  const u8 side = side_of_word(c, 0) & 3, mask = side_of_word(c, 1);
  recomp::set_dl(c, mask);
  c.eax = side;
  if (get(c, L::link_game_active) == 0) return recomp::guest_return(c);
  for (u32 joined = 0; joined < 4; ++joined) {
    // Bit n of the mask stands for side n. With side 0 and mask 0b0110, sides 1 and 2 are each
    // paired with side 0 and, through the partner table, with each other. The pair 1-2 is written
    // twice with the same values.
    if (!(mask & (1u << joined))) continue;
    wr8(c, relation(side, joined), joined);
    wr8(c, relation(joined, side), side);
    c.eax = side;
    c.ecx = joined;
    GUEST_CALL(c, L::notify_side_pair, at(21));
    for (u8 other : alliance_partners[joined]) {
      // 255 fills up the shorter row of the partner table. That row, for side 1, leaves out side
      // 0, but the pair is still met from the row of side 0.
      if (other == 255 || !(mask & (1u << other))) continue;
      const u32 eax = c.eax, ecx = c.ecx;
      c.eax = other;
      c.ecx = joined;
      GUEST_CALL(c, L::notify_side_pair, at(22));
      wr8(c, relation(other, joined), joined);
      wr8(c, relation(joined, other), other);
      c.eax = eax;
      c.ecx = ecx;
    }
  }
  recomp::set_al(c, side_of_word(c, 0));
  recomp::set_dl(c, mask);
  GUEST_CALL(c, L::announce_alliance_formed, at(23));
  GUEST_CALL(c, L::set_side_colour_entries, at(24));
  recomp::guest_return(c);
}

void break_alliance(CpuState& c) {
  const u8 mask = side_of_word(c, 1), side = side_of_word(c, 0) & 3;
  recomp::set_dl(c, mask);
  c.eax = side;
  if (get(c, L::link_game_active) == 0) return recomp::guest_return(c);
  // The announcement gets the side as masked to 0-3, in the whole of EAX.
  GUEST_CALL(c, L::announce_alliance_broken, at(25));
  // The relations are cleared only after the announcement, which still finds them as they were.
  // Only pairs with the given side are broken: with side 0 and mask 0b0110, sides 1 and 2 stay
  // allied to each other.
  for (u32 other = 0; other < 4; ++other) {
    if (!(mask & (1u << other))) continue;
    wr8(c, relation(other, side), 255);
    wr8(c, relation(side, other), 255);
    c.eax = side;
    c.ecx = other;
    GUEST_CALL(c, L::process_id_list, at(26));
  }
  GUEST_CALL(c, L::set_side_colour_entries, at(27));
  recomp::guest_return(c);
}

void announce_alliance(CpuState& c) {
  if (get(c, L::link_game_active) == 0) return recomp::guest_return(c);
  const u8 side = side_of_word(c, 0);
  // Only the machine of the side named in the second word shows the message.
  if (side_of_word(c, 1) != get(c, L::local_player_side)) return recomp::guest_return(c);
  const u32 record = rd32(c, L::alliance_message_records + 4 * side);
  // A value other than 0 at the record's start marks it as in use, and a further announcement from
  // the same side is then dropped.
  if (rd32(c, record) != 0) return recomp::guest_return(c);
  wr32(c, record, 340);
  const u32 text = get(c, L::alliance_text);
  // The text's first byte is the offset at which the list of names begins. The 32 bytes there are
  // cleared so that no name of an earlier announcement remains. EDI and BL are set once, and each
  // append_side_name goes on from what the one before left in them.
  c.edi = text + rd8(c, text);
  for (u32 i = 0; i < 32; ++i) wr8(c, c.edi + i, 0);
  recomp::set_bl(c, 0);
  c.edx = side;
  GUEST_CALL(c, L::append_side_name, at(30));
  for (u32 column = 0; column < 4; ++column) {
    const u8 ally = rd8(c, relation(side, column));
    if (ally == 255) continue;
    c.edx = ally;
    GUEST_CALL(c, L::append_side_name, at(31));
  }
  // The text without its zero; it ends within the cleared list part.
  const u32 text_end = text + rd8(c, text) + 32;
  // With a first byte of 20, the fixed text is at 1-19 and the names at 20-51; the copy runs from
  // 1 and stops at the first zero or before 52.
  for (u32 from = text + 1, to = record + 5; from < text_end; ++from, ++to) {
    const u8 b = rd8(c, from);
    if (b == 0) break;
    wr8(c, to, b);
  }
  // The list holds each side once: the search ends at the side itself or at the first free entry,
  // marked 255.
  for (u32 k = 0; k < 4; ++k) {
    const u8 entry = rd8(c, L::alliance_message_sides + k);
    if (entry == side) break;
    if (entry == 255) {
      wr8(c, L::alliance_message_sides + k, side);
      break;
    }
  }
  recomp::guest_return(c);
}

// A setting changed by another side is announced on this machine.
bool announce_setting(CpuState& c, u32 text_pointer, u32 return_address) {
  const u8 side = side_of_word(c, 1);
  // The side that made the change sees no message, and its handler simply goes on.
  if (side == get(c, L::local_player_side)) return true;
  c.esi = rd32(c, text_pointer);
  c.ecx = side;
  recomp::set_ax(c, 64);
  recomp::set_bx(c, 64);
  // On false the handler must return at once, without its guest_return.
  return recomp::call_guest(c, L::add_screen_message, return_address);
}

void effect_level_code(CpuState& c) {
  if (!announce_setting(c, L::effect_level_text, at(40))) return;
  const u8 level = side_of_word(c, 0);
  put(c, L::effect_level, level);
  // A linked game keeps its level apart from the two for playing alone, of which the current
  // resolution picks one.
  if (get(c, L::link_game_active) != 0) {
    put(c, L::effect_level_choice, level);
  } else {
    put(c, get(c, L::high_resolution_flag) != 0 ? L::effect_level_high : L::effect_level_low, level);
  }
  // Level 0 allows 500 records and level 3 allows 2000; the product fits its 16 bits up to level
  // 130.
  put(c, L::effect_record_limit, static_cast<u16>((level + 1) * 500));
  recomp::guest_return(c);
}

void production_rate_code(CpuState& c) {
  if (!announce_setting(c, L::production_rate_text, at(41))) return;
  put(c, get(c, L::link_game_active) != 0 ? L::production_rate_link : L::production_rate_single, side_of_word(c, 0));
  // Both calls come after the store, so they run with the new rate in place.
  GUEST_CALL(c, L::select_mode_value, at(42));
  GUEST_CALL(c, L::retime_structure_production, at(43));
  recomp::guest_return(c);
}

void order_fe(CpuState& c) {
  // The block takes 32 bytes: the subject's low word, the three order words from offset 2 and six
  // dwords from offset 8. It must be filled before the two steps run.
  wr16(c, L::order_fe_block, get(c, L::order_subject));
  for (u32 k = 0; k < 3; ++k) wr16(c, L::order_fe_block + 2 + 2 * k, order_word(c, k));
  for (u32 k = 0; k < 6; ++k) wr32(c, L::order_fe_block + 8 + 4 * k, rd32(c, L::order_dwords + 4 * k));
  GUEST_CALL(c, L::order_fe_first_step, at(50));
  GUEST_CALL(c, L::order_fe_second_step, at(51));
  recomp::guest_return(c);
}

// A code whose handler passes the order on to one routine.
void pass_on(CpuState& c, recomp::Routine routine, u32 call_site) {
  // No register is touched before the call, so what the caller has set in EBP or AL reaches the
  // routine.
  GUEST_CALL(c, routine, at(call_site));
  recomp::guest_return(c);
}

}  // namespace

// Each case ends in a handler that does its own guest return or jump, so nothing may follow the
// switch.
void execute_order(CpuState& c) {
  recomp::function_entry(c, self);
  const u8 given = get(c, L::order_code);
  // Logging comes before the folding, so the record keeps the code as it was given. The pause and
  // link menu codes are left out.
  if (get(c, L::event_log_state) == 1 && given != 0xFA && given != 0xF9) log_order<L>(c);

  put(c, L::order_code_folded, 0);
  c.ebp = get(c, L::order_subject);
  u8 code = given;
  // Code 37 becomes 5 with the folded flag set. The result is written back because later steps
  // read the code from the global. Codes 128 to 0xE8 stay as they are and also end in the default
  // case.
  if (code >= 32 && code < 128) {
    code = static_cast<u8>(code - 32);
    put(c, L::order_code_folded, 1);
    put(c, L::order_code, code);
  }
  recomp::set_al(c, code);
  switch (code) {
    case 0xFF:
      return structure_production<Win>(c);
    case 0xFE:
      return order_fe(c);
    case 0xFD:
      return pass_on(c, static_cast<int16_t>(order_word(c, 1)) < 0 ? L::order_fd_negative_step : L::order_fd_step, 52);
    case 0xFC:
      return pass_on(c, L::order_fc_step, 53);
    case 0xFB:
      recomp::set_al(c, side_of_word(c, 0));
      return pass_on(c, L::order_fb_step, 54);
    case 0xFA:
    case 0xF9:
    case 0xF6:
    case 0xF5:
    case 0xF4:
    case 0xEC:
      return side_screen_code(c, code);
    case 0xF8:
      // Here the subject's low byte is an object's index, unlike the address that ordinary orders
      // carry: 3 gives offset 552.
      c.ebp = L::object_table + 184 * (get(c, L::order_subject) & 0xFF);
      return pass_on(c, L::execute_group_select_order, 55);
    case 0xF7:
      return pass_on(c, L::order_f7_structure_step, 56);
    case 0xF3:
      return pass_on(c, L::order_f3_step, 57);
    case 0xF2:
      put(c, L::two_line_message_state, 2);
      put(c, L::two_line_message_state_b, 2);
      return recomp::guest_return(c);
    case 0xF1:
      // Words 0 and 1 together form the 32-bit time, low word first: 0x0E10 and 0 make 3600.
      put(c, L::play_time_seconds, rd32(c, L::order_words));
      return recomp::guest_return(c);
    case 0xF0:
      return form_alliance(c);
    case 0xEF:
      return break_alliance(c);
    case 0xEE:
      return announce_alliance(c);
    case 0xED:
      return effect_level_code(c);
    case 0xEA:
      return production_rate_code(c);
    case 0xEB:
      return pass_on(c, L::show_side_message_order, 58);
    case 0xE9:
      put(c, L::display_lost_flag, 1);
      return recomp::guest_return(c);
    default:
      return carry_out_object_order<L>(c);
  }
}

}  // namespace kolv
