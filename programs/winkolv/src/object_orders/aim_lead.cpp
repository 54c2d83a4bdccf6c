// The aim lead: moves the aim point at a moving target ahead along the
// target's direction, after the shooter's accuracy roll. The walk form
// follows the target's own list of step lengths; the span form (kinds 22,
// 33 and 34) moves the point in one span of lead time x speed / 8. Both go
// through the step entries that the game's two jump tables name, one per
// direction.
#include "core_services/object_record.h"
#include "object_orders/engage_handlers.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;

namespace {

constexpr u8 span_kinds[] = {22, 33, 34};
constexpr u32 no_object = 0xFFFFFFFF;
constexpr u32 speed_value = 6;        // ObjectRecord: >> 2 = the span form's speed byte
constexpr u32 step_list = 32;         // ObjectRecord: first step record (length, next)
constexpr u32 walk_byte = 136;        // ObjectRecord: the walk form's working byte
constexpr u32 queued_speed = 7;       // queued record: >> 2 = speed byte in mode 1
constexpr u32 queued_moving = 23;     // queued record: bit 0 = moving
constexpr u8 moving_states[] = {2, 7};
constexpr u8 halting_state = 8;       // moving unless the queued record says otherwise
constexpr u8 queued_mode = 1;
constexpr u32 largest_tile_distance = 1023;
constexpr u8 default_lead_divisor = 8;
constexpr u32 lead_steps_mask = 63;
constexpr u32 longest_walk = 63;      // the step lists have no end mark

enum Site : u32 { accuracy_roll = 1 };

bool is_span_kind(u8 kind) {
  for (const u8 k : span_kinds)
    if (k == kind) return true;
  return false;
}

// The step operation of direction `step` (0 = up, clockwise), by `s`
// pixels, on the point CX, DX.
void step_point(CpuState& c, int step, u16 s) {
  static constexpr int dx[] = {0, 1, 1, 1, 0, -1, -1, -1};
  static constexpr int dy[] = {-1, -1, 0, 1, 1, 1, 0, -1};
  if (dx[step] != 0) recomp::set_cx(c, static_cast<u16>(recomp::cx(c) + dx[step] * s));
  if (dy[step] != 0) recomp::set_dx(c, static_cast<u16>(recomp::dx(c) + dy[step] * s));
}

template <class L>
constexpr u32 walk_labels[] = {L::lead_walk_step_0.address, L::lead_walk_step_1.address, L::lead_walk_step_2.address,
                               L::lead_walk_step_3.address, L::lead_walk_step_4.address, L::lead_walk_step_5.address,
                               L::lead_walk_step_6.address, L::lead_walk_step_7.address};
template <class L>
constexpr u32 span_labels[] = {L::lead_span_step_0.address, L::lead_span_step_1.address, L::lead_span_step_2.address,
                               L::lead_span_step_3.address, L::lead_span_step_4.address, L::lead_span_step_5.address,
                               L::lead_span_step_6.address, L::lead_span_step_7.address};

template <class L>
void finish(CpuState& c, bool led) {
  c.ebx = pop32(c);
  c.eax = pop32(c);
  c.cf = led;
  recomp::guest_return(c);
}

// The walk loop, entered at a step entry (`step` 0-7) or at its top (-1):
// EBP counts the steps left, EDI the next step record, EBX the direction.
template <class L>
void walk(CpuState& c, int step) {
  for (u32 turns = 0;; ++turns) {
    if (step < 0) {
      const u32 record = c.edi;
      c.eax = rd32(c, record);
      c.edi = rd32(c, record + 4);
      put(c, L::working_point_z, recomp::ax(c));
      const recomp::SwitchTarget target = recomp::switch_target(c, L::lead_walk_jump_table, c.ebx, walk_labels<L>);
      if (target.label < 0) return recomp::call_guest_address(c, target.address);
      step = target.label;
    }
    step_point(c, step, get(c, L::working_point_z));
    step = -1;
    if (c.ebp == 0 || --c.ebp == 0 || turns + 1 >= longest_walk) break;
    recomp::service_check(c);
  }
  c.ebp = pop32(c);
  c.edi = pop32(c);
  finish<L>(c, true);
}

template <class L>
void span(CpuState& c, int step) {
  step_point(c, step, recomp::ax(c));
  finish<L>(c, true);
}

// The lead time in steps, in AL: 16 x the distance in tiles between the
// shooter's point (DI, BX) and the target point (CX, DX), divided by
// `launch_target_index` (0 there becomes 8). A quotient too wide for AL
// keeps its low bits.
template <class L>
void lead_time(CpuState& c) {
  const auto tiles = [](u32 from, u32 to) {
    return static_cast<i32>(static_cast<i8>(static_cast<u8>(static_cast<u16>(from - to) >> 4)));
  };
  const i32 dy = tiles(recomp::bx(c), recomp::dx(c));
  const i32 dx = tiles(recomp::di(c), recomp::cx(c));
  u32 d = static_cast<u16>(dy * dy + dx * dx);
  if (d > largest_tile_distance) d = largest_tile_distance;
  recomp::set_ax(c, 16u * rd8(c, get(c, L::distance_table_pointer) + d));
  if (get(c, L::launch_target_index) == 0) put(c, L::launch_target_index, default_lead_divisor);
  recomp::divide_u8(c, get(c, L::launch_target_index));
}

}  // namespace

template <class L>
void lead_moving_target(CpuState& c) {
  static constexpr recomp::Routine self = L::lead_moving_target;
  recomp::function_entry(c, self);
  const u32 shooter = c.ebp;
  const u32 target = c.esi;
  const bool span_form = is_span_kind(rd8(c, shooter + ObjectRecord::kind));
  push32(c, c.eax);
  push32(c, c.ebx);
  if (target == no_object) return finish<L>(c, false);
  recomp::set_di(c, recomp::ax(c));
  const u32 speed_or_byte = span_form ? rd8(c, target + speed_value) >> 2 : rd8(c, target + walk_byte);
  put(c, L::working_point_x, static_cast<u16>((get(c, L::working_point_x) & 0xFF00) | speed_or_byte));

  const u8 state = rd8(c, target + ObjectRecord::state);
  recomp::set_al(c, state);
  bool moving = state == moving_states[0] || state == moving_states[1];
  if (!moving && rd8(c, target + ObjectRecord::mode) == queued_mode) {
    u32 queued = rd32(c, target + ObjectRecord::queued_record);
    if constexpr (!L::is_dos) {
      if (queued == 0 || queued == no_object) queued = L::scratch_queued_record;
    }
    if (span_form)
      put(c, L::working_point_x,
          static_cast<u16>((get(c, L::working_point_x) & 0xFF00) | (rd8(c, queued + queued_speed) >> 2)));
    moving = (rd8(c, queued + queued_moving) & 1) != 0;
  } else if (!moving) {
    moving = state == halting_state;
  }
  if (!moving) return finish<L>(c, false);

  GUEST_CALL(c, L::random_pick_with_mask, return_point(self, accuracy_roll));
  if (c.cf) return finish<L>(c, true);
  push32(c, c.ecx);
  lead_time<L>(c);
  c.ecx = pop32(c);
  if (span_form) {
    recomp::set_ax(c, static_cast<u16>((recomp::al(c) * (get(c, L::working_point_x) & 0xFF)) >> 3));
    c.ebx = rd8(c, target + ObjectRecord::direction);
    const recomp::SwitchTarget to = recomp::switch_target(c, L::lead_span_jump_table, c.ebx, span_labels<L>);
    if (to.label < 0) return recomp::call_guest_address(c, to.address);
    return span<L>(c, to.label);
  }
  push32(c, c.edi);
  push32(c, c.ebp);
  put(c, L::lead_walk_flag, 1);
  c.ebp = recomp::al(c) & lead_steps_mask;
  c.edi = rd32(c, target + step_list);
  c.ebx = rd8(c, target + ObjectRecord::direction);
  walk<L>(c, -1);
}

template <class L, int Step>
void lead_walk_step(CpuState& c) {
  recomp::function_entry(c, recomp::Routine{walk_labels<L>[Step]});
  walk<L>(c, Step);
}

template <class L, int Step>
void lead_span_step(CpuState& c) {
  recomp::function_entry(c, recomp::Routine{span_labels<L>[Step]});
  span<L>(c, Step);
}

KOLV_FOR_BOTH_RELEASES(lead_moving_target)

#define KOLV_LEAD_STEPS(L, N) \
  template void lead_walk_step<L, N>(CpuState&); \
  template void lead_span_step<L, N>(CpuState&);
#define KOLV_LEAD_STEPS_OF(L) \
  KOLV_LEAD_STEPS(L, 0) KOLV_LEAD_STEPS(L, 1) KOLV_LEAD_STEPS(L, 2) KOLV_LEAD_STEPS(L, 3) \
  KOLV_LEAD_STEPS(L, 4) KOLV_LEAD_STEPS(L, 5) KOLV_LEAD_STEPS(L, 6) KOLV_LEAD_STEPS(L, 7)
KOLV_LEAD_STEPS_OF(Dos)
KOLV_LEAD_STEPS_OF(Win)

}  // namespace kolv
