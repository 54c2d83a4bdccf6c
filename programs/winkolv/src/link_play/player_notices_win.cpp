// Notices that tell the local player about the orders of the other players
// of a linked game, the queue of alliance pop-ups, and the order that
// carries a changed value to every machine (Windows).
#include "cpu/instructions.h"
#include "front_end_menus/message_boxes.h"
#include "link_play/link_windows.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

namespace {

using L = Win;

// A screen message at the notice place with the text whose address the
// pointer cell holds; every register kept.
[[nodiscard]] bool add_notice(CpuState& c, u32 text_pointer, u8 player, recomp::Routine self) {
  // The message routine takes its arguments in AX, BX, ESI and CL, so the caller's registers are
  // saved first. A call that does not complete returns false before the matching pop, and callers
  // then leave at once without their own guest return.
  recomp::push_all_registers(c);
  recomp::set_ax(c, link_notice_x);
  recomp::set_bx(c, link_notice_y);
  c.esi = rd32(c, text_pointer);
  recomp::set_cl(c, player);
  // The return point belongs to the routine passed as self, since this helper has no routine
  // number of its own.
  GUEST_CALL_OR(c, L::add_screen_message, return_point(self, 1), false);
  recomp::pop_all_registers(c);
  return true;
}

}  // namespace

// Only the low bytes of the two order arguments count: x is compared with the local side, and y is
// the player the notice names.
void notify_if_local_target(CpuState& c) {
  constexpr recomp::Routine self = L::notify_if_local_target;
  recomp::function_entry(c, self);
  if (static_cast<u8>(get(c, L::order_args_x)) == get(c, L::local_player_side)) {
    if (!add_notice(c, L::side_message_text, static_cast<u8>(get(c, L::order_args_y)), self)) return;
  }
  recomp::guest_return(c);
}

// BL counts the names already written and EDI is the write position; both move on, so successive
// calls build one comma-separated list. With BL 0 no comma is written, with BL 1 one comes first.
// A name ends at its zero byte or at the character limit, and no terminator is written, so that is
// left to the caller.
void append_short_name(CpuState& c) {
  recomp::function_entry(c, L::append_short_name);
  if (recomp::bl(c) != 0) wr8(c, c.edi++, ',');
  const u32 name = rd32(c, L::player_label_table + 4 * c.edx);
  for (u32 i = 0; i < short_name_characters; ++i) {
    const u8 ch = rd8(c, name + i);
    if (ch == 0) break;
    wr8(c, c.edi++, ch);
  }
  recomp::set_bl(c, recomp::bl(c) + 1);
  recomp::guest_return(c);
}

// Each run takes one from the head record's countdown. The loop goes round again only after an
// expiry, so a fresh pop-up behind an expired one opens in the same run.
void run_notice_popup_queue(CpuState& c) {
  constexpr recomp::Routine self = L::run_notice_popup_queue;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  for (;;) {
    const u8 head = rd8(c, L::NoticeQueue);
    if (head == notice_queue_empty) break;
    const u32 record = rd32(c, L::alliance_message_records + 4u * head);
    const u32 counter = rd32(c, record);
    wr32(c, record, counter - 1);
    // The value before the decrement is tested, so a full countdown marks a pop-up not yet shown,
    // and its box opens once.
    if (counter == notice_popup_life) {
      c.ebp = record + 4;
      c.esi = rd32(c, L::notice_popup_second_text);
      c.edi = rd32(c, L::notice_popup_first_text);
      c.eax = notice_popup_x;
      c.ebx = notice_popup_y;
      GUEST_CALL(c, L::open_message_box_b, return_point(self, 1));
      break;
    }
    if (counter - 1 != 0) break;
    // Expired: its request goes unanswered, the box shuts and the next
    // pop-up moves to the head.
    put(c, L::alliance_answer, 0u);
    recomp::push_all_registers(c);
    c.eax = head;
    GUEST_CALL(c, L::answer_alliance_request, return_point(self, 2));
    recomp::pop_all_registers(c);
    wr32(c, L::message_box_b + message_box::dragging, 0);
    wr32(c, L::message_box_b + message_box::open, 0);
    // The queue moves up one place, stopping before the last so that nothing past the end is read;
    // the last place is then marked empty. Places 2, 5, empty become 5, empty, empty.
    for (u32 i = 0; i + 1 < notice_queue_places; ++i) wr8(c, L::NoticeQueue + i, rd8(c, L::NoticeQueue + i + 1));
    wr8(c, L::NoticeQueue + notice_queue_places - 1, notice_queue_empty);
    recomp::service_check(c);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// AL is the acting side, and its own machine shows nothing. The local side's four-byte row is
// compared with the saved copy, which stays unchanged here; the first new entry that is another
// player gives the single notice.
void notify_changed_entry(CpuState& c) {
  constexpr recomp::Routine self = L::notify_changed_entry;
  recomp::function_entry(c, self);
  const u8 local = get(c, L::local_player_side);
  if (recomp::al(c) != local) {
    for (u32 i = 0; i < 4; ++i) {
      const u8 entry = rd8(c, L::alliance_table + 4u * local + i);
      if (entry == rd8(c, L::saved_local_relations + i) || entry == no_player_entry || entry == local) continue;
      if (!add_notice(c, L::alliance_formed_text, entry, self)) return;
      break;
    }
  }
  recomp::guest_return(c);
}

void notify_if_in_player_mask(CpuState& c) {
  constexpr recomp::Routine self = L::notify_if_in_player_mask;
  recomp::function_entry(c, self);
  const u8 local = get(c, L::local_player_side);
  const u8 acting = recomp::al(c);
  // Bit n of DL stands for side n, so DL 5 names sides 0 and 2. A local side of 8 or more counts
  // as outside the mask.
  const bool in_mask = local < 8 && ((recomp::dl(c) >> local) & 1u) != 0;
  if (acting != local && in_mask) {
    if (!add_notice(c, L::alliance_broken_text, acting, self)) return;
  }
  recomp::guest_return(c);
}

void submit_value_order(CpuState& c) {
  constexpr recomp::Routine self = L::submit_value_order;
  recomp::function_entry(c, self);
  const u8 current = get(c, get(c, L::link_play_active) != 0 ? L::production_rate_link : L::rate_setting_single);
  // An unchanged value sends no order. The comparison sees only AL, while the order carries all of
  // AX.
  if (recomp::al(c) == current) return recomp::guest_return(c);
  recomp::push_all_registers(c);
  put(c, L::order_args_x, static_cast<u16>(c.eax));
  wr8(c, L::order_args_y.address, get(c, L::local_player_side));
  put(c, L::order_code, value_order_code);
  // The flag is raised only around the submit call and must drop again before the registers come
  // back.
  put(c, L::internal_order_flag, 1);
  GUEST_CALL(c, L::submit_order, return_point(self, 1));
  put(c, L::internal_order_flag, 0);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

}  // namespace kolv
