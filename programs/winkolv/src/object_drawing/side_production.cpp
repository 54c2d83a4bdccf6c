// A structure on its side's base point takes its pool from the side, makes
// one product after another at its production rate with the time left shown
// beside it, delivers each at its side's exit and holds for 68 frames. The
// computer player's side chooses each product; the other sides start with
// the default product once and make it again until its limit is reached.
#include "object_drawing/side_production.h"

#include "object_drawing/product_delivery.h"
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

// Numbers the calls of run_side_production_structure from 1 to 12 in the order they stand in its
// body; at() turns a number into the return point of that call. A name inserted in the middle
// shifts all later numbers and with them their return points.
enum Site : u32 {
  find_base = 1,
  copy_pool,
  choose_first_product,
  time_first_product,
  held_countdown,
  countdown_label,
  production_rate,
  room_and_limit,
  time_next_product,
  deliver,
  choose_next_product,
  product_limit,
};

// Put into hold_counter at each delivery. This routine sets and tests the counter but does not
// lower it.
constexpr u16 HOLD_FRAMES = 68;
constexpr u16 COUNTDOWN_OFFSET = 74;
constexpr u8 computer_side = 1;

// Spawn and target offsets of the delivered group at the two kinds of base.
constexpr i16 odd_side_exit[] = {71, 104, 112};
constexpr i16 even_side_exit[] = {72, 4, -48};

template <class L>
constexpr u32 at(Site site) {
  return recomp::return_point(L::run_side_production_structure, site);
}

template <class L>
void stage(CpuState& c, u32 n) {
  // Records how far the current run got. The value of the last step stays after the return, and
  // nothing in this file reads it back.
  put(c, L::production_stage, n);
}

template <class L>
void set_exit_offsets(CpuState& c, const i16 (&offsets)[3]) {
  // The three words lie 2 bytes apart. A negative offset keeps its two's complement bits, so -48
  // is stored as 0xFFD0.
  for (u32 i = 0; i < 3; ++i) wr16(c, L::product_exit_offsets + 2 * i, static_cast<u16>(offsets[i]));
}

template <class L>
bool computer_structure(CpuState& c, u32 record) {
  // During link play side 1 counts as an ordinary side and gets the default product like the
  // others.
  return get(c, L::link_play_active) == 0 && structure_side(c, record) == computer_side;
}

// Every end of the routine leaves the overlay list, the pool deficit and the
// pool in EDI, AX and BX, as its sister handlers pass them to the overlays,
// and returns without running the list.
void end(CpuState& c, u32 record) {
  // The calls may have changed EBP, so it is set back to the record first. With 150 of 400 in the
  // pool, AX leaves as 250 and BX as 150.
  c.ebp = record;
  c.edi = rd32(c, record + SR::extra_pointer);
  const u16 current = rd16(c, record + SR::pool_current);
  recomp::set_ax(c, static_cast<u16>(rd16(c, record + SR::pool_full) - current));
  recomp::set_bx(c, current);
  recomp::guest_return(c);
}

// A call with AL = the product and `production_step` kept around it.
template <class L>
[[nodiscard]] bool check_product(CpuState& c, u32 record, recomp::Routine callee, Site site, bool& refused) {
  // Gives two separate answers: the result is false when the call did not come back here, and then
  // the caller must return at once without end(); `refused` is the callee's carry flag, read
  // before the pop so that nothing later can alter it.
  recomp::set_al(c, rd8(c, record + SR::product_type));
  push32(c, get(c, L::production_step));
  c.ebp = record;
  GUEST_CALL_OR(c, callee, at<L>(site), false);
  refused = c.cf;
  put(c, L::production_step, pop32(c));
  return true;
}

}  // namespace

// Runs in a fixed order: the gates (halt flag, pool, owner, base point, side state), the pool
// copy, the choice of a first product, then either the hold display or one step of work, and
// delivery once the work is used up.
template <class L>
void run_side_production_structure(CpuState& c) {
  recomp::function_entry(c, L::run_side_production_structure);
  const u32 record = c.ebp;
  wr8(c, L::working_point_x.address, 0);
  // Cleared before the first gate, so a run that ends early leaves a step of 0 and not the rate of
  // the structure handled before.
  put(c, L::production_step, 0u);
  stage<L>(c, 1);
  if (get(c, L::production_halt_flag) != 0) return end(c, record);
  // Tests the structure's own copy of the pool as it stood before this run; the side's present
  // figures are copied in only after the base has been found.
  if (rd16(c, record + SR::pool_current) == 0) return end(c, record);
  stage<L>(c, 2);
  if (structure_side(c, record) >= no_side) return end(c, record);

  recomp::push_all_registers(c);
  recomp::set_ax(c, rd16(c, record + SR::x));
  recomp::set_bx(c, rd16(c, record + SR::y));
  GUEST_CALL(c, L::find_side_base_at_point, at<L>(find_base));
  // The carry flag and ECX are the results of the search and must be read before the registers are
  // restored, which overwrites ECX.
  const bool no_base = c.cf;
  const u32 base_side = c.ecx;
  recomp::pop_all_registers(c);
  if (no_base) {
    stage<L>(c, 3);
    return end(c, record);
  }
  // Indexed by the side whose base was found, not by the structure's owner. Stage 3 is set with or
  // without a base, so it does not tell the two endings apart.
  const u8 side_state = rd8(c, L::side_state_table + base_side);
  stage<L>(c, 3);
  if (side_state == 0) return end(c, record);

  // The copy routine leaves the full pool in AX, so EAX is kept around it.
  push32(c, c.eax);
  push32(c, c.ebp);
  GUEST_CALL(c, L::copy_side_pool_to_structure, at<L>(copy_pool));
  c.ebp = pop32(c);
  c.eax = pop32(c);

  if (rd16(c, record + SR::hold_counter) != 0) {
    wr16(c, record + SR::cycle_counter, 0);
  } else if (rd8(c, record + SR::product_type) == no_type) {
    if (computer_structure<L>(c, record)) {
      c.ebp = record;
      GUEST_CALL(c, L::choose_ai_production_type_b, at<L>(choose_first_product));
      wr8(c, record + SR::product_type, recomp::al(c));
    } else if ((rd8(c, record + SR::flags) & 1) == 0) {
      // Reached only while bit 0 of the flags is clear. The bit is set just below, so a structure
      // that later loses its product does not get the default again.
      wr8(c, record + SR::product_type, static_cast<u8>(get(c, L::default_product_type)));
      stage<L>(c, 4);
    }
    c.ebp = record;
    GUEST_CALL(c, L::compute_record_timer_b, at<L>(time_first_product));
    wr8(c, record + SR::flags, rd8(c, record + SR::flags) | 1u);
    stage<L>(c, 5);
    // Catches both a chooser that found nothing and a structure whose default is already spent.
    if (rd8(c, record + SR::product_type) == no_type) return end(c, record);
  }

  if (rd16(c, record + SR::hold_counter) != 0) {
    stage<L>(c, 6);
    // Bit 1 of the phase makes the text blink: hidden in phases 0 and 1, shown in 2 and 3.
    if ((get(c, L::blink_phase) & 2) != 0) {
      c.ecx = 0;
      recomp::set_ax(c, COUNTDOWN_OFFSET);
      recomp::set_bx(c, COUNTDOWN_OFFSET);
      stage<L>(c, 7);
      if (get(c, L::activity_hold_word) == 0) {
        c.ebp = record;
        GUEST_CALL(c, L::draw_countdown_text, at<L>(held_countdown));
        stage<L>(c, 8);
      }
    }
    return end(c, record);
  }

  // Also marks a structure that already had a product when it came here, so that it is not given
  // the default later.
  wr8(c, record + SR::flags, rd8(c, record + SR::flags) | 1u);
  recomp::set_ax(c, COUNTDOWN_OFFSET);
  recomp::set_bx(c, COUNTDOWN_OFFSET);
  c.ebp = record;
  if (get(c, L::activity_hold_word) == 0) GUEST_CALL(c, L::draw_structure_countdown_label, at<L>(countdown_label));
  c.ebp = record;
  GUEST_CALL(c, L::percent_of_capacity_alt, at<L>(production_rate));
  const u32 rate = c.eax;
  put(c, L::production_step, rate);
  stage<L>(c, 9);
  // Both divisions behind the rate drop fractions: a pool at 75 percent with factor 26 gives 19,
  // but one at 99 percent with factor 1 gives 0 and no work is done.
  if (rate == 0) return end(c, record);

  // The counter runs down and jumps back up when it reaches rate - 27, so a higher rate means a
  // shorter cycle. At rate 19 it goes from 8 down to -7 and then to 8 again, 16 frames; at rate 26
  // it alternates between 1 and 0.
  c.ebx = rate - 27u;
  const i16 cycle = static_cast<i16>(rd16(c, record + SR::cycle_counter) - 1u);
  wr16(c, record + SR::cycle_counter,
       static_cast<u16>(static_cast<i16>(recomp::bx(c)) >= cycle ? -cycle : cycle));

  bool refused = false;
  if (!check_product<L>(c, record, L::check_room_and_limit, room_and_limit, refused)) return;
  stage<L>(c, 10);
  // A refusal leaves the product and its work_left as they are, so the work stands still until the
  // check passes.
  if (refused) return end(c, record);

  const u32 left = rd32(c, record + SR::work_left) - get(c, L::production_step);
  wr32(c, record + SR::work_left, left);
  stage<L>(c, 11);
  // The product is finished only below 0, not at 0: 38 units at rate 19 go to 19, 0 and -19 and
  // are delivered in the third frame.
  if (static_cast<i32>(left) >= 0) return end(c, record);

  wr32(c, record + SR::work_left, 0);
  c.ebp = record;
  GUEST_CALL(c, L::compute_record_timer_b, at<L>(time_next_product));
  wr16(c, record + SR::hold_counter, HOLD_FRAMES);
  const u8 owner = structure_side(c, record);
  // The delivery takes the product in AL and the owner's side in AH.
  c.eax = rd8(c, record + SR::product_type);
  recomp::set_ah(c, owner);
  recomp::push_all_registers(c);
  set_exit_offsets<L>(c, (owner & 1) != 0 ? odd_side_exit : even_side_exit);
  GUEST_CALL(c, L::deliver_structure_product, at<L>(deliver));
  // The offsets are shared by whatever delivers next, so the default ones are put back as soon as
  // this delivery is done.
  set_exit_offsets<L>(c, default_exit_offsets);
  recomp::pop_all_registers(c);

  if (computer_structure<L>(c, record)) {
    c.ebp = record;
    GUEST_CALL(c, L::choose_ai_production_type_b, at<L>(choose_next_product));
    wr8(c, record + SR::product_type, recomp::al(c));
    stage<L>(c, 12);
    return end(c, record);
  }
  if (rd8(c, record + SR::product_type) != no_type) {
    if (!check_product<L>(c, record, L::check_product_limit, product_limit, refused)) return;
    stage<L>(c, 13);
    // While the limit allows it the same product goes on, with the time that was set before the
    // delivery.
    if (!refused) return end(c, record);
  }
  // Past the limit the structure has no product, and since bit 0 of its flags stays set, it is
  // idle until a product is set from outside this routine.
  wr8(c, record + SR::product_type, no_type);
  wr16(c, record + SR::cycle_counter, 0);
  wr32(c, record + SR::work_left, 0);
  end(c, record);
}

// The header only declares the template, so both instantiations must come from here for the
// registration tables to link.
KOLV_FOR_BOTH_RELEASES(run_side_production_structure)

}  // namespace kolv
