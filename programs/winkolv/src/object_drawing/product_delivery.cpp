// A unit product is created as a group at the structure's exit point; its
// members stand in a column, each list place 4 pixels higher than the one
// before, and are each sent 8 pixels right of the spawn point. A stacked
// product goes to the computer player for its side, or is announced to the
// local player and pushed onto the structure's four-entry stack.
#include "object_drawing/product_delivery.h"

#include "core_services/object_record.h"
#include "object_actions/group_record.h"
#include "object_drawing/structure_fields.h"
#include "object_types/type_records.h"

namespace kolv {

using recomp::get;
using recomp::pop32;
using recomp::push32;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

namespace SR = StructureRecord;

constexpr u8 no_member = 255;
constexpr u8 side_playing = 255;
constexpr u8 computer_side = 1;
constexpr u8 move_order = 1;
constexpr u16 order_third_word = 4;
constexpr u8 delivered_unit = 0x10;
// Subtracted from four times the places left, the present one included, to give a member's
// vertical shift: a count of 5 gives 20 - 84 = -64 and a count of 4 gives -68, 4 pixels higher.
constexpr u16 COLUMN_TOP = 84;
constexpr u32 MESSAGE_TICKS = 221;
// A new message may replace the current one once the timer is at or below this, so after a message
// sets 221 the timer must drop by at least 86 first.
constexpr i32 MESSAGE_BUSY_TICKS = 135;
constexpr u8 product_ready_cue = 3;

template <class L>
constexpr u16 delivered_image() {
  return L::is_dos ? 2747 : 2758;
}

template <class L>
i16 exit_offset(CpuState& c, u32 i) {
  // The table holds signed words: 0 and 1 lead from the structure's corner to the spawn point, 2
  // from the spawn point's y to the target's. With 32, 50 and 48, a corner at (100, 200) spawns at
  // (132, 250).
  return static_cast<i16>(rd16(c, L::product_exit_offsets + 2 * i));
}

// The unit delivery's end without a group: ECX = -1 and the carry set.
void refuse(CpuState& c) {
  c.ecx = 0xFFFFFFFF;
  c.cf = true;
  recomp::guest_return(c);
}

}  // namespace

// Takes the record in EBP, the product type in AL and its side in AH. Carry set means a unit group
// was refused; carry clear with ECX = -1 means the delivery was held, or a stacked product was
// dealt with without a handover. A handover is reported through product_handover_flag, which
// finish_product reads.
template <class L>
void deliver_structure_product(CpuState& c) {
  constexpr recomp::Routine self = L::deliver_structure_product;
  recomp::function_entry(c, self);
  const u32 record = c.ebp;
  if (get(c, L::activity_hold_word) != 0) {
    c.ecx = 0xFFFFFFFF;
    c.cf = false;
    return recomp::guest_return(c);
  }
  put(c, L::product_handover_flag, 0);
  c.ebx = type_record_address<L>(c, recomp::al(c));
  const u8 category = type_record_class<L>(c, c.ebx);
  recomp::set_cl(c, category);
  if (rd8(c, L::product_category_flags + category) != 0) {
    GUEST_CALL(c, L::note_finished_product, recomp::return_point(self, 1));
    if (c.cf) {
      put(c, L::product_handover_flag, 1);
    } else {
      c.ecx = 0xFFFFFFFF;
    }
    // The carry has been turned into the flag by now, and must not reach the caller as a refusal.
    c.cf = false;
    return recomp::guest_return(c);
  }

  put(c, L::saved_structure, record);
  const u8 side = recomp::ah(c);
  c.ecx = side;
  if (rd8(c, L::side_state_table + side) != side_playing) return refuse(c);
  recomp::set_cl(c, get(c, L::local_player_side));
  put(c, L::product_spawn_point, static_cast<u16>(rd16(c, record + SR::x) + exit_offset<L>(c, 0)));
  wr16(c, L::product_spawn_point.address + 2, static_cast<u16>(rd16(c, record + SR::y) + exit_offset<L>(c, 1)));
  put(c, L::spawn_side, side);
  put(c, L::spawn_side_slot_base, static_cast<u8>(side * 120u));
  put(c, L::spawn_from_structure_flag, 1);
  push32(c, c.ebp);
  GUEST_CALL(c, L::describe_object_name, recomp::return_point(self, 2));
  c.ebp = pop32(c);
  put(c, L::spawn_from_structure_flag, 0);
  if (c.cf) return refuse(c);

  const u8 owner = structure_side(c, record);
  // The DOS release compares only the owner's low two bits: an owner byte of 5 would match side 1
  // there but not in the other release.
  const bool local = L::is_dos ? (owner & 3u) == get(c, L::local_player_side) : owner == get(c, L::local_player_side);
  put(c, L::delivery_not_local_flag, local ? 0 : 1);

  recomp::push_all_registers(c);
  const u32 group = get(c, L::member_group_record);
  for (u32 place = 0; place < GROUP_MEMBER_SLOTS; ++place) {
    const u32 count = GROUP_MEMBER_SLOTS - place;
    recomp::set_cl(c, count);
    const u8 member = rd8(c, group + GroupRecord::first_member + place);
    if (member == no_member) continue;
    const u32 unit = L::object_table + OBJECT_RECORD_SIZE * member;
    c.ebp = unit;
    if (get(c, L::delivery_not_local_flag) == 0) {
      c.eax = get(c, L::saved_structure);
      GUEST_CALL(c, L::start_delivery_message, recomp::return_point(self, 3));
      // Raised after the first member, so one group starts one message however many units it has.
      put(c, L::delivery_not_local_flag, 1);
    }
    const u16 lift = static_cast<u16>(4u * count - COLUMN_TOP);
    wr16(c, unit + ObjectRecord::y, static_cast<u16>(rd16(c, unit + ObjectRecord::y) + lift));
    recomp::set_ax(c, get(c, L::product_spawn_point) + 8u);
    recomp::set_bx(c, rd16(c, L::product_spawn_point.address + 2) + exit_offset<L>(c, 2) + lift);
    put(c, L::direct_order_flag, 1);
    put(c, L::order_code, move_order);
    put(c, L::order_object, unit);
    // The target must be stored before set_group_sprite is called, as AX is next loaded with the
    // image number.
    wr16(c, L::order_point, recomp::ax(c));
    wr16(c, L::order_point + 2, recomp::bx(c));
    wr16(c, L::order_point + 4, order_third_word);
    recomp::set_ax(c, delivered_image<L>());
    GUEST_CALL(c, L::set_group_sprite, recomp::return_point(self, 4));
    push32(c, c.ebp);
    GUEST_CALL(c, L::submit_order, recomp::return_point(self, 5));
    c.ebp = pop32(c);
    put(c, L::direct_order_flag, 0);
    wr8(c, unit + ObjectRecord::flags152, rd8(c, unit + ObjectRecord::flags152) | delivered_unit);
    recomp::service_check(c);
  }
  recomp::pop_all_registers(c);
  c.cf = false;
  recomp::guest_return(c);
}

// Works on the product type in AL. On the computer path the carry is whatever place_ai_product
// leaves, and deliver_structure_product turns it into the handover flag; the other path clears it.
template <class L>
void note_finished_product(CpuState& c) {
  constexpr recomp::Routine self = L::note_finished_product;
  recomp::function_entry(c, self);
  const u32 record = c.ebp;
  const u32 region = rd32(c, record + SR::region);
  c.esi = region;
  const u8 owner = structure_side(c, record);
  if (get(c, L::link_play_active) == 0 && owner == computer_side) {
    const u8 previous = rd8(c, L::ai_product_type);
    wr8(c, L::ai_product_type, recomp::al(c));
    const u32 eax = c.eax;
    // Both globals are put back after the call, so they read as they did before this product was
    // placed; the word waits on the guest stack, the type in a local.
    push32(c, rd32(c, L::ai_placement_word));
    GUEST_CALL(c, L::place_ai_product, recomp::return_point(self, 1));
    wr32(c, L::ai_placement_word, pop32(c));
    wr8(c, L::ai_product_type, previous);
    c.eax = (eax & 0xFFFFFF00u) | previous;
    c.esi = region;
    c.ebp = record;
    return recomp::guest_return(c);
  }
  if ((owner & 3u) == get(c, L::local_player_side) &&
      static_cast<i32>(get(c, L::screen_message_timer)) <= MESSAGE_BUSY_TICKS) {
    put(c, L::message_group, 0u);
    put(c, L::screen_message_timer, MESSAGE_TICKS);
    put(c, L::screen_message_text, L::unit_ready_alert);
    put(c, L::screen_message_value, record);
    if (get(c, L::activity_hold_word) == 0) {
      // The cue routine takes the cue number in the whole of EAX (AH holds
      // the owner side here).
      push32(c, c.eax);
      c.eax = product_ready_cue;
      GUEST_CALL(c, L::start_player_sound_cue, recomp::return_point(self, 2));
      // push_product_history stores AL, so the product type has to come back before that call.
      c.eax = pop32(c);
    }
  }
  c.ebp = record;
  c.esi = region;
  GUEST_CALL(c, L::push_product_history, recomp::return_point(self, 3));
  c.cf = false;
  recomp::guest_return(c);
}

template <class L>
void push_product_history(CpuState& c) {
  recomp::function_entry(c, L::push_product_history);
  const u32 stack = c.ebp + StructureRecord::product_history;
  // Copies from the far end so that each byte is read before it is overwritten: pushing 9 onto 5,
  // 6, 7, 8 leaves 9, 5, 6, 7, and the oldest drops out.
  for (u32 i = 3; i > 0; --i) wr8(c, stack + i, rd8(c, stack + i - 1));
  wr8(c, stack, recomp::al(c));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(deliver_structure_product)
KOLV_FOR_BOTH_RELEASES(note_finished_product)
KOLV_FOR_BOTH_RELEASES(push_product_history)

}  // namespace kolv
