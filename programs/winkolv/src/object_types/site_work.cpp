// The work state of a kind-36 worker: each frame it animates its site,
// turns its variant pattern, runs its update as state 9, adds its work to the
// site's counter and, when the site's target is reached, walks out to an exit
// point, where the site is completed.
#include "object_types/site_work.h"

#include "core_services/object_record.h"
#include "object_geometry/structure_record.h"
#include "object_types/site_completion.h"
#include "object_types/worker_record.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr8;

namespace {

enum Site : u32 {
  draw_animation = 1,
  variant_random,
  variant_step_random,
  variant_five_random,
  update,
  area_exit_node,
  area_path,
  impact_mark_first,
  impact_mark_second,
  structure_exit_node,
  structure_path,
  walk_out,
};
static_assert(walk_out < completion_call_sites);

constexpr u8 own_state = 59;
constexpr u8 update_state = 9;
constexpr u8 animation_off = 255;
constexpr u8 animation_finished = 254;
constexpr u8 running_back = 0x40;
constexpr u8 frame_bits = 63;
constexpr u8 phase_leaving = 254;
constexpr u8 phase_not_started = 255;
constexpr u8 phase_back = 0x40;
constexpr u8 phase_last = 7;
constexpr u8 leaves_area = 2;
constexpr u16 exit_margin = 48;
constexpr u16 exit_step = 16;
constexpr u16 exit_offset = 8;

template <class L>
constexpr u32 at(Site site) {
  return recomp::return_point(L::object_state_59_step, site);
}

// A: the site animation, one frame forward (until the end frame shows) or,
// running back, one frame every second game frame.
template <class L>
[[nodiscard]] bool step_site_animation(CpuState& c, u32 worker) {
  recomp::push_all_registers(c);
  const u8 counter = rd8(c, worker + SiteWorker::animation);
  if (counter != animation_off && counter != animation_finished) {
    put(c, L::site_animation_frame_copy, counter);
    recomp::set_ax(c, rd16(c, worker + SiteWorker::animation_x));
    recomp::set_bx(c, rd16(c, worker + SiteWorker::animation_y));
    c.ecx = counter & frame_bits;
    recomp::set_dl(c, rd8(c, worker + SiteWorker::variant));
    c.cf = (rd8(c, worker + SiteWorker::site_flags) & site_is_area) != 0;
    GUEST_CALL_OR(c, L::draw_site_animation, at<L>(draw_animation), false);
    if ((counter & running_back) == 0) {
      if (!c.cf) wr8(c, worker + SiteWorker::animation, counter + 1u);
    } else if (get(c, L::frame_parity_toggle) == 0) {
      const u8 n = counter & frame_bits;
      wr8(c, worker + SiteWorker::animation, n == 0 ? animation_finished : ((n - 1u) | running_back));
    }
  }
  recomp::pop_all_registers(c);
  return true;
}

// B, from the toggle of H on: `toggle` is the random value's verdict.
template <class L>
[[nodiscard]] bool step_variant_pattern(CpuState& c, u32 worker, bool toggle) {
  const u8 pattern = rd8(c, worker + SiteWorker::variant);
  u8 low = pattern & 15;
  u8 high = pattern >> 4;
  if (toggle) high = 1 - (high & 1);
  if (get(c, L::sprite_phase_counter) == 0) {
    if (low >= 4) {
      low = 0;
    } else {
      low = (low + 1) & 7;
      if (low == 3) {
        GUEST_CALL_OR(c, L::random_second_stream, at<L>(variant_step_random), false);
        if ((c.eax & 7) != 0) low = 1;
      } else if (low == 4) {
        GUEST_CALL_OR(c, L::random_second_stream, at<L>(variant_five_random), false);
        if ((c.eax & 1) != 0) low = 5;
      }
    }
  }
  wr8(c, worker + SiteWorker::variant, low + 16u * high);
  return true;
}

// G: out of the site along the path just started.
template <class L>
void leave_site(CpuState& c, u32 worker) {
  const QueuedRecordAccess queued = queued_record_access<L>(c, worker);
  queued.write8(c, QueuedRecord::flags, (queued.read8(c, QueuedRecord::flags) | 1u) & ~2u);
  wr8(c, worker + SiteWorker::work_phase, phase_leaving);
}

// The path out of `site` to (x, y): the site stored for the path code, a
// node claimed and the path started; on failure the end step. Returns
// whether the routine goes on.
template <class L>
[[nodiscard]] bool head_for_exit(CpuState& c, u32 worker, u32 site, u16 x, u16 y, Site node_site, Site path_site,
                                 bool area) {
  constexpr recomp::Routine self = L::object_state_59_step;
  put(c, L::origin_object_record, site);
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  GUEST_CALL_OR(c, L::claim_cell_entry_for_object_path, at<L>(node_site), false);
  if (c.cf) return end_site_work<L>(c, self, worker);
  if (area) wr8(c, worker + SiteWorker::leave_flags, rd8(c, worker + SiteWorker::leave_flags) | leaves_area);
  GUEST_CALL_OR(c, L::start_object_path, at<L>(path_site), false);
  if (c.cf) return end_site_work<L>(c, self, worker);
  leave_site<L>(c, worker);
  return true;
}

// E: the worker's work added to its site's counter; at the target the
// worker heads for its exit.
template <class L>
[[nodiscard]] bool do_site_work(CpuState& c, u32 worker) {
  const u32 site = rd32(c, worker + SiteWorker::site);
  if (site == 0) return true;
  const u8 rate = queued_record_access<L>(c, worker).read8(c, QueuedRecord::work_rate) >> 4;
  const u16 wx = rd16(c, worker + ObjectRecord::x);
  const u16 wy = rd16(c, worker + ObjectRecord::y);
  if ((rd8(c, worker + SiteWorker::site_flags) & site_is_area) != 0) {
    const u16 done = static_cast<u16>(rd16(c, site + MapAreaRecord::work_counter) + rate);
    wr16(c, site + MapAreaRecord::work_counter, done);
    if (done < rd16(c, site + MapAreaRecord::work_target)) return true;
    const u16 ax = rd16(c, site + MapAreaRecord::x);
    const u16 ay = rd16(c, site + MapAreaRecord::y);
    u16 x = static_cast<u16>(wx + exit_offset);
    u16 y = static_cast<u16>(wy + exit_offset);
    switch (rd8(c, worker + SiteWorker::exit_side)) {
      case 2:
        y = static_cast<u16>(ay - exit_margin);
        break;
      case 0:
        y = static_cast<u16>(ay + rd16(c, site + MapAreaRecord::height) + exit_step);
        break;
      case 3:
        x = static_cast<u16>(ax + rd16(c, site + MapAreaRecord::width) + exit_margin);
        break;
      default:
        x = static_cast<u16>(ax - exit_margin);
        break;
    }
    return head_for_exit<L>(c, worker, site, x, y, area_exit_node, area_path, true);
  }
  wr16(c, site + StructureRecord::work_counter, rd16(c, site + StructureRecord::work_counter) + rate);
  const u8 countdown = rd8(c, worker + SiteWorker::mark_countdown) - 1u;
  wr8(c, worker + SiteWorker::mark_countdown, countdown);
  if (countdown == 0) {
    wr8(c, worker + SiteWorker::mark_countdown, rd8(c, worker + SiteWorker::mark_reload));
    recomp::push_all_registers(c);
    c.ebp = site;
    c.edi = rd32(c, site + StructureRecord::impact_marks);
    GUEST_CALL_OR(c, L::mark_waiting_impact_mark, at<L>(impact_mark_first), false);
    GUEST_CALL_OR(c, L::mark_waiting_impact_mark, at<L>(impact_mark_second), false);
    recomp::pop_all_registers(c);
  }
  if (rd16(c, site + StructureRecord::work_counter) < rd16(c, site + StructureRecord::full_condition)) return true;
  const u8 height = rd8(c, structure_type_record<L>(rd8(c, site + StructureRecord::type_index)) +
                               StructureTypeRecord::height);
  const u16 y = static_cast<u16>(rd16(c, site + StructureRecord::y) + exit_step * height + exit_step);
  return head_for_exit<L>(c, worker, site, static_cast<u16>(wx + exit_offset), y, structure_exit_node,
                          structure_path, false);
}

// B (from the toggle of H) to the end of the step.
template <class L>
void finish_state_59_step(CpuState& c, u32 worker, bool toggle) {
  constexpr recomp::Routine self = L::object_state_59_step;
  if (!step_variant_pattern<L>(c, worker, toggle)) return;
  // C: the update as state 9, facing away from the worker's own direction.
  wr8(c, worker + ObjectRecord::state, update_state);
  GUEST_CALL(c, L::step_object_update_mode, at<L>(update));
  queued_record_access<L>(c, worker)
      .write8(c, QueuedRecord::direction, (rd8(c, worker + ObjectRecord::direction) & 7u) ^ 4u);
  wr8(c, worker + ObjectRecord::state, own_state);
  // D: the work phase.
  const u8 phase = rd8(c, worker + SiteWorker::work_phase);
  if (phase == phase_leaving) {
    GUEST_CALL(c, L::advance_path_waypoint, at<L>(walk_out));
    if (recomp::al(c) == 0 && !complete_site_work<L>(c, self, worker)) return;
    return recomp::guest_return(c);
  }
  if (phase == phase_not_started || phase == 0) return recomp::guest_return(c);
  u8 next;
  if ((phase & phase_back) == 0) {
    next = phase + 1u;
    if (next == phase_last) next |= phase_back;
  } else {
    const u8 n = (phase & 63u) - 1u;
    next = n == 0 ? 1 : (n | phase_back);
  }
  wr8(c, worker + SiteWorker::work_phase, next);
  // A phase that counted down from 0x40 (set from outside) ends at 255: not
  // started, so this tick does no work either.
  if (next == phase_not_started || next == 0) return recomp::guest_return(c);
  if (!do_site_work<L>(c, worker)) return;
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void object_state_59_step(CpuState& c) {
  recomp::function_entry(c, L::object_state_59_step);
  const u32 worker = c.ebp;
  put(c, L::site_worker_object, worker);
  if (!step_site_animation<L>(c, worker)) return;
  GUEST_CALL(c, L::random_second_stream, at<L>(variant_random));
  finish_state_59_step<L>(c, worker, (recomp::ax(c) & 63u) >= 4);
}

// Enters the step at its comparison of the random value, one byte into it,
// so that all of EAX is compared with 4; the pattern is then read as at the
// step's start.
void object_state_59_variant_entry(CpuState& c) {
  recomp::function_entry(c, Win::object_state_59_variant_entry);
  finish_state_59_step<Win>(c, c.ebp, c.eax >= 4);
}

KOLV_FOR_BOTH_RELEASES(object_state_59_step)

}  // namespace kolv
