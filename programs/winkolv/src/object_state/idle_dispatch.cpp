// What an object does once its action is over: a group member follows its
// group or retargets it; an object tied to another heads for it; one that
// stands for its group backs off from the group's target; an idle object
// turns, counts down, looks for map items, movers and enemies around it,
// steps ahead, or in the end follows its path.
#include "core_services/object_record.h"
#include "object_state/object_state.h"

namespace kolv {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

inline constexpr u32 SEARCH_RANGE = 4;
inline constexpr u32 LOOKED_AROUND = 52;
inline constexpr u32 IDLE_COUNTDOWN = 61;
inline constexpr u32 RETARGET_FLAG = 63;
inline constexpr u32 TURN_TARGET = 64;
inline constexpr u32 TURN_STEP = 65;
inline constexpr u32 SAVED_POINT = 80;  // u16 byte offset in the object table
inline constexpr u32 MOVE_CODE = 95;
inline constexpr u32 MOVER_RECORD_SIZE = 64;
namespace Group {
inline constexpr u32 flags = 9;
inline constexpr u32 target = 59;
inline constexpr u32 follow_path = 61;
inline constexpr u32 keep_target = 62;
}  // namespace Group
inline constexpr u8 holds_map_item = 0x08;    // `side_flags`
inline constexpr u8 retarget_by_chance = 0x10;  // `flags98`
inline constexpr u8 tied_to_object = 0x20;     // `flags98`
inline constexpr u8 countdown_flag = 0x80;     // `flags103`
inline constexpr u8 group_busy = 0x01;         // the group's byte +9
inline constexpr u8 stands_for_group = 255;
inline constexpr u8 none = 255;
inline constexpr u8 attacking_kind = 4;
inline constexpr u8 turning_code = 4;
inline constexpr u8 trigger_setting = 3;
inline constexpr u32 point_centre = 8;

// Each stage names the next one to run. `done` and `unwound` both stop the loop, but only `done`
// makes the dispatcher perform the guest return.
enum class Stage { group_member, other_object, retarget, turning, countdown, look_around, after_turn, fallback, done, unwound };
enum class Look { taken, failed, unwound };

// Call sites are numbered 1 to 37 across the whole dispatcher, helpers included. A helper used
// from two places takes its first number as a parameter: the map item search covers 11-13 or
// 20-22, the move 28-30 or 33-35. A new call must not reuse a number.
template <class L>
u32 site(u32 n) {
  return return_point(L::dispatch_object_state, n);
}

// Whether DH, DL name a find near enough to use.
bool in_range(CpuState& c) {
  // DH is the index found, 255 for none, and DL is doubled before the comparison. With a search
  // range of 10, DL 5 gives 10 and passes, while DL 6 gives 12 and fails. The cast keeps the
  // doubling in eight bits.
  return recomp::dh(c) != none && static_cast<u8>(recomp::dl(c) * 2) <= rd8(c, c.ebp + SEARCH_RANGE);
}

// A map item in the sector at `offset` from the facing, taken when it is
// in range and both checks let it be; EAX is kept around each call.
template <class L>
Look look_for_map_item(CpuState& c, u8 offset, u32 first_site) {
  // AL is about to carry the sector offset, yet the caller still needs its old value: `after_turn`
  // uses AL as the facing to step in, and `look_around` goes on to the enemy search with it. Hence
  // each call is wrapped in its own push and pop.
  recomp::push32(c, c.eax);
  recomp::set_al(c, offset);
  GUEST_CALL_OR(c, L::find_map_item_in_sector, site<L>(first_site), Look::unwound);
  c.eax = recomp::pop32(c);
  if (!in_range(c)) return Look::failed;
  recomp::push32(c, c.eax);
  GUEST_CALL_OR(c, L::accept_found_map_item, site<L>(first_site + 1), Look::unwound);
  c.eax = recomp::pop32(c);
  // Carry still holds the answer of the call, because restoring EAX does not touch it. Carry set
  // means refusal in both checks.
  if (c.cf) return Look::failed;
  recomp::push32(c, c.eax);
  GUEST_CALL_OR(c, L::classify_object_map_item, site<L>(first_site + 2), Look::unwound);
  c.eax = recomp::pop32(c);
  return c.cf ? Look::failed : Look::taken;
}

// Turns a search result into a stage: a taken item ends the dispatch, an unwound call is passed
// on, and a failed search continues with `otherwise`.
Stage after_look(Look look, Stage otherwise) {
  switch (look) {
    case Look::taken:
      return Stage::done;
    case Look::unwound:
      return Stage::unwound;
    case Look::failed:
      break;
  }
  return otherwise;
}

// Drops the object's map-item claim, then sets move mode 2 and a straight
// move to AX, BX.
template <class L>
[[nodiscard]] bool move_to_point(CpuState& c, u32 first_site) {
  // EDI is borrowed to hand the object to the release and then restored. AX and BX are not saved
  // here, so the destination has to come through the first two calls unchanged to reach
  // `start_move_to_point`.
  recomp::push32(c, c.edi);
  c.edi = c.ebp;
  GUEST_CALL_OR(c, L::release_object_map_item_claim, site<L>(first_site), false);
  c.edi = recomp::pop32(c);
  GUEST_CALL_OR(c, L::set_object_substate_2, site<L>(first_site + 1), false);
  GUEST_CALL_OR(c, L::start_move_to_point, site<L>(first_site + 2), false);
  return true;
}

// Runs one stage and returns the next. Registers are live between stages: `look_around` expects a
// sector offset in AL and `after_turn` expects the facing there, so a stage that leads to either
// must leave AL set accordingly.
template <class L>
Stage run_stage(CpuState& c, Stage stage) {
  const u32 o = c.ebp;
  switch (stage) {
    case Stage::group_member:
      c.ebx = get(c, L::current_group_record);
      // Following the group's path comes before any retargeting; the group's target is looked at
      // only when this byte is zero.
      if (rd8(c, c.ebx + Group::follow_path) != 0) {
        GUEST_CALL_OR(c, L::follow_path_step, site<L>(1), Stage::unwound);
        return Stage::done;
      }
      if (rd8(c, c.ebx + Group::target) == none) return Stage::turning;
      // Either the object's own retarget byte or the by-chance flag opens the way to a retarget.
      // The random call then decides: carry clear retargets, carry set falls back to turning.
      if (rd8(c, o + RETARGET_FLAG) == 0 && (rd8(c, o + ObjectRecord::flags98) & retarget_by_chance) == 0)
        return Stage::turning;
      GUEST_CALL_OR(c, L::random_byte_for_record, site<L>(2), Stage::unwound);
      return c.cf ? Stage::turning : Stage::retarget;

    case Stage::other_object:
      if ((rd8(c, o + ObjectRecord::flags98) & tied_to_object) != 0) {
        if ((rd8(c, o + ObjectRecord::side_flags) & holds_map_item) != 0) return Stage::turning;
        c.esi = rd16(c, o + SAVED_POINT);
        // The saved value is already a byte offset, so it is added to the table without scaling.
        // The destination is the other object's position plus 8 on both axes: x 100 gives 108.
        recomp::set_ax(c, rd16(c, L::object_table + c.esi + ObjectRecord::x) + point_centre);
        recomp::set_bx(c, rd16(c, L::object_table + c.esi + ObjectRecord::y) + point_centre);
        GUEST_CALL_OR(c, L::replace_object_path_with_point, site<L>(3), Stage::unwound);
        GUEST_CALL_OR(c, L::set_object_substate_4, site<L>(4), Stage::unwound);
        GUEST_CALL_OR(c, L::start_object_path, site<L>(5), Stage::unwound);
        return Stage::done;
      }
      GUEST_CALL_OR(c, L::start_new_action, site<L>(6), Stage::unwound);
      // EBX is loaded after `start_new_action`, so the tests below read the group record that is
      // current once that call has returned.
      c.ebx = get(c, L::current_group_record);
      if ((rd8(c, o + ObjectRecord::flags98) & retarget_by_chance) != 0) {
        // Two things block a chance retarget here: a group without a target, and a nonzero
        // keep-target byte. The member stage above tests only the first.
        if (rd8(c, c.ebx + Group::target) == none || rd8(c, c.ebx + Group::keep_target) != 0) return Stage::turning;
        GUEST_CALL_OR(c, L::random_byte_for_record, site<L>(7), Stage::unwound);
        return c.cf ? Stage::turning : Stage::retarget;
      }
      if (rd8(c, c.ebx + Group::target) == none) return Stage::turning;
      recomp::set_dh(c, rd8(c, c.ebx + Group::target));
      GUEST_CALL_OR(c, L::back_off_from_target, site<L>(8), Stage::unwound);
      return Stage::done;

    case Stage::retarget:
      // The flag is 1 only around the pick, so that call can tell a random retarget from its other
      // uses; it is put back to 0 before the stage ends.
      put(c, L::random_retarget_flag, 1);
      c.ebx = get(c, L::current_group_record);
      GUEST_CALL_OR(c, L::pick_random_group_member, site<L>(9), Stage::unwound);
      put(c, L::random_retarget_flag, 0);
      return Stage::done;

    case Stage::turning:
      wr8(c, o + MOVE_CODE, turning_code);
      recomp::set_al(c, rd8(c, o + ObjectRecord::direction));
      if (recomp::al(c) == rd8(c, o + TURN_TARGET)) return Stage::countdown;
      if (get(c, L::idle_turning_enabled) == 0) return Stage::done;
      // The step is 1 or 255 once the countdown has drawn one, and the mask wraps the sum to 0-7.
      // Facing 7 with step 1 gives 8 and so 0; facing 0 with step 255 gives 255 and so 7.
      recomp::set_al(c, (recomp::al(c) + rd8(c, o + TURN_STEP)) & 7);
      wr8(c, o + ObjectRecord::direction, c.eax);
      GUEST_CALL_OR(c, L::get_object_direction_byte, site<L>(10), Stage::unwound);
      wr8(c, o + ObjectRecord::frame_counter, 0);
      // While the turn is still under way the object looks around with offset 0, straight along
      // its facing. Once it has arrived, it searches for a map item ahead and then goes to
      // `after_turn`.
      if (recomp::al(c) != rd8(c, o + TURN_TARGET)) {
        recomp::set_al(c, 0);
        return Stage::look_around;
      }
      {
        // Modes 1 and 2 skip the map item search, here as in `look_around`.
        const u8 mode = rd8(c, o + ObjectRecord::mode);
        if (mode == 1 || mode == 2) return Stage::after_turn;
      }
      return after_look(look_for_map_item<L>(c, 0, 11), Stage::after_turn);

    case Stage::countdown:
      wr8(c, o + LOOKED_AROUND, 0xFF);
      wr8(c, o + ObjectRecord::step_counter, rd8(c, o + ObjectRecord::step_counter) - 1);
      // The counter has run out at 0 or once bit 7 is set, which covers a start at 0 that wraps to
      // 255. From 3, two passes end here and the third goes on.
      if (rd8(c, o + ObjectRecord::step_counter) != 0 && (rd8(c, o + ObjectRecord::step_counter) & 0x80) == 0) return Stage::done;
      wr8(c, o + ObjectRecord::step_counter, 7);
      // This second counter drops once per expiry of the first and runs out only below zero.
      // Starting from 8 with a step counter of 3, the ninth expiry comes on countdown pass 3 + 8 x
      // 7 = 59, if nothing else changes the counters.
      wr8(c, o + IDLE_COUNTDOWN, rd8(c, o + IDLE_COUNTDOWN) - 1);
      if ((rd8(c, o + IDLE_COUNTDOWN) & 0x80) != 0) {
        wr8(c, o + IDLE_COUNTDOWN, 7);
        wr8(c, o + ObjectRecord::flags103, rd8(c, o + ObjectRecord::flags103) & ~countdown_flag);
        GUEST_CALL_OR(c, L::random_below_turn_chance, site<L>(14), Stage::unwound);
        if (!c.cf) {
          // A new turn target: 225 degrees on, or any direction.
          GUEST_CALL_OR(c, L::random_byte_for_record, site<L>(15), Stage::unwound);
          // Carry clear from the first draw turns the object back at once. Otherwise bit 0 of a
          // second draw chooses between turning back and a third draw of 0 to 7, which may equal
          // the present facing and so cause no turn.
          bool turn_back = !c.cf;
          if (!turn_back) {
            GUEST_CALL_OR(c, L::random_next, site<L>(16), Stage::unwound);
            turn_back = (recomp::al(c) & 1) == 0;
            if (!turn_back) {
              GUEST_CALL_OR(c, L::random_next, site<L>(17), Stage::unwound);
              recomp::set_al(c, recomp::al(c) & 7);
            }
          }
          // Five steps of 45 degrees, wrapped: facing 6 gives 11 and so 3.
          if (turn_back) recomp::set_al(c, (rd8(c, o + ObjectRecord::direction) + 5) & 7);
          wr8(c, o + TURN_TARGET, c.eax);
          GUEST_CALL_OR(c, L::random_next, site<L>(18), Stage::unwound);
          // Bit 1 of the draw picks the turning direction: 2 - 1 stores 1, and 0 - 1 stores 255,
          // which acts as -1 under the mask in the turning stage.
          recomp::set_al(c, (recomp::al(c) & 2) - 1);
          wr8(c, o + TURN_STEP, c.eax);
        }
      }
      GUEST_CALL_OR(c, L::random_next, site<L>(19), Stage::unwound);
      // Keeps bit 0 of AL and of AH and adds them, giving 0, 1 or 2. The sum is stored as the
      // frame and also stays in AL, where `look_around` takes it as the sector offset, so the two
      // always match at this point.
      recomp::set_ax(c, recomp::ax(c) & 0x0101);
      recomp::set_al(c, recomp::al(c) + recomp::ah(c));
      wr8(c, o + ObjectRecord::frame_counter, c.eax);
      return Stage::look_around;

    case Stage::look_around: {
      const u8 mode = rd8(c, o + ObjectRecord::mode);
      if (mode == 2) wr8(c, o + ObjectRecord::frame_counter, 0);
      if (mode != 1 && mode != 2) {
        const Look look = look_for_map_item<L>(c, recomp::al(c), 20);
        if (look != Look::failed) return after_look(look, Stage::done);
      }
      // In any other game mode, EBX goes into the enemy search with whatever it held before.
      if (get(c, L::game_mode_byte) == 0) c.ebx = get(c, L::current_group_record);
      GUEST_CALL_OR(c, L::find_enemy_in_sector, site<L>(23), Stage::unwound);
      if (!in_range(c)) return Stage::fallback;
      GUEST_CALL_OR(c, L::compare_object_sides, site<L>(24), Stage::unwound);
      if (c.cf) return Stage::fallback;
      GUEST_CALL_OR(c, L::unit_region_flag_test, site<L>(25), Stage::unwound);
      if (c.cf) return Stage::fallback;
      if (rd8(c, o + ObjectRecord::kind) == attacking_kind) {
        GUEST_CALL_OR(c, L::run_object_order, site<L>(26), Stage::unwound);
        return Stage::done;
      }
      GUEST_CALL_OR(c, L::add_unit_to_id_list, site<L>(27), Stage::unwound);
      // DH still has to be the index from the enemy search, so the three calls since the range
      // check must leave it alone.
      const u32 enemy = L::object_table + recomp::dh(c) * OBJECT_RECORD_SIZE;
      recomp::set_ax(c, rd16(c, enemy + ObjectRecord::x));
      recomp::set_bx(c, rd16(c, enemy + ObjectRecord::y));
      // The enemy's position and the DH, DL result are put back after the move, so the
      // dispatcher's caller gets them in EAX, EBX and EDX. The pops must stay in reverse order.
      recomp::push32(c, c.eax);
      recomp::push32(c, c.ebx);
      recomp::push32(c, c.edx);
      if (!move_to_point<L>(c, 28)) return Stage::unwound;
      c.edx = recomp::pop32(c);
      c.ebx = recomp::pop32(c);
      c.eax = recomp::pop32(c);
      return Stage::done;
    }

    case Stage::after_turn:
      // EAX holds the facing just reached. It is saved because AL becomes the sector offset of the
      // mover search.
      recomp::push32(c, c.eax);
      recomp::set_al(c, 0);
      GUEST_CALL_OR(c, L::find_mover_in_sector, site<L>(31), Stage::unwound);
      if (in_range(c)) {
        recomp::push32(c, c.esi);
        c.esi = L::mover_pool + recomp::dh(c) * MOVER_RECORD_SIZE;
        GUEST_CALL_OR(c, L::submit_order_at_mover, site<L>(32), Stage::unwound);
        c.esi = recomp::pop32(c);
        // The pushed facing: the DOS release drops it, the Windows release
        // pops it into EAX.
        if constexpr (L::is_dos) {
          // Both branches remove the same four bytes from the stack; they differ only in what EAX
          // holds on return.
          c.esp += 4;
        } else {
          c.eax = recomp::pop32(c);
        }
        return Stage::done;
      }
      c.eax = recomp::pop32(c);
      // One step ahead in the facing.
      c.esi = L::direction_steps + recomp::al(c) * 4u;
      recomp::set_ax(c, rd16(c, c.esi) + rd16(c, o + ObjectRecord::x));
      recomp::set_bx(c, rd16(c, c.esi + 2) + rd16(c, o + ObjectRecord::y));
      if (!move_to_point<L>(c, 33)) return Stage::unwound;
      // Only a link of exactly 255 frees the group here, and only after the move has been set up.
      if (rd8(c, o + ObjectRecord::group_link) == stands_for_group) {
        c.ebx = get(c, L::current_group_record);
        wr8(c, c.ebx + Group::flags, rd8(c, c.ebx + Group::flags) & ~group_busy);
      }
      return Stage::done;

    case Stage::fallback:
      if (get(c, L::game_setting) == trigger_setting)
        GUEST_CALL_OR(c, L::check_trigger_records, site<L>(36), Stage::unwound);
      GUEST_CALL_OR(c, L::follow_path_step, site<L>(37), Stage::unwound);
      return Stage::done;

    case Stage::done:
    case Stage::unwound:
      break;
  }
  return Stage::unwound;
}

}  // namespace

template <class L>
void dispatch_object_state(CpuState& c) {
  recomp::function_entry(c, L::dispatch_object_state);
  // Read as a signed byte, so 1 to 127 mean group member, while 0 and 128 to 255 take the other
  // route; 255 counts as -1.
  const i8 link = static_cast<i8>(rd8(c, c.ebp + ObjectRecord::group_link));
  // No stage leads back to one that has already run, so the loop below always comes to an end.
  Stage stage = link >= 1 ? Stage::group_member : Stage::other_object;
  while (stage != Stage::done && stage != Stage::unwound) stage = run_stage<L>(c, stage);
  if (stage == Stage::done) recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(dispatch_object_state)

}  // namespace kolv
