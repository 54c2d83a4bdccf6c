// The effect records. spawn_effects takes the lowest free records, fills the
// fields common to every kind from the parameter globals and hands each to
// the kind's init routine; the values pass through AX, AL and EDI as the
// init routines expect to find them.
#include "effects/effect_records.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// The records a search may look at: the search count, bounded by the table
// (a count of 0 would run the game's loop past its end).
template <class L>
u32 searched_records(CpuState& c) {
  const u32 count = get(c, L::effect_search_count);
  return count == 0 || count > effect_table_records ? effect_table_records : count;
}

}  // namespace

template <class L>
void spawn_effects(CpuState& c) {
  constexpr recomp::Routine self = L::spawn_effects;
  recomp::function_entry(c, self);
  if (get(c, L::effects_off) != 0) {
    c.cf = 0;
    return recomp::guest_return(c);
  }
  recomp::set_ax(c, 0);
  recomp::set_bx(c, 0);
  c.ecx &= 0xFFFFu;
  for (;;) {
    GUEST_CALL(c, L::find_free_effect_record, recomp::return_point(self, 1));
    if (c.cf) return recomp::guest_return(c);
    const u32 r = c.edi;
    c.ebp = r;
    recomp::set_ax(c, 0);
    wr16(c, r + EffectRecord::x, 0);
    wr16(c, r + EffectRecord::y, 0);
    wr16(c, r + EffectRecord::z, 0);
    recomp::set_ax(c, get(c, L::effect_point_x));
    wr16(c, r + EffectRecord::origin_x, recomp::ax(c));
    recomp::set_ax(c, get(c, L::effect_point_y));
    wr16(c, r + EffectRecord::origin_y, recomp::ax(c));
    recomp::set_al(c, get(c, L::effect_param_flags));
    wr8(c, r + EffectRecord::flags, recomp::al(c));
    recomp::set_al(c, get(c, L::effect_param_draw_flags));
    wr8(c, r + EffectRecord::draw_flags, recomp::al(c));
    recomp::set_ax(c, get(c, L::effect_param_image));
    wr16(c, r + EffectRecord::image, recomp::ax(c));
    recomp::set_al(c, get(c, L::effect_param_last_frame));
    wr8(c, r + EffectRecord::last_frame, recomp::al(c));
    recomp::set_al(c, get(c, L::effect_param_colour));
    wr8(c, r + EffectRecord::colour, recomp::al(c));
    c.edi = get(c, L::object_draw_list_entry);
    wr32(c, r + EffectRecord::list_entry, c.edi);
    c.edi = get(c, L::object_draw_list_header);
    wr32(c, r + EffectRecord::list_header, c.edi);
    recomp::set_al(c, get(c, L::object_draw_list_parts));
    wr8(c, r + EffectRecord::list_parts, recomp::al(c));
    recomp::set_al(c, 0);
    wr8(c, r + EffectRecord::list_frames, 0);
    recomp::set_al(c, get(c, L::effect_param_anim_delay));
    wr8(c, r + EffectRecord::anim_count, recomp::al(c));
    wr8(c, r + EffectRecord::anim_delay, recomp::al(c));
    wr16(c, r + EffectRecord::phase_step, 0);
    wr16(c, r + EffectRecord::phase, 0);
    GUEST_CALL_INDIRECT(c, get(c, L::effect_init_routine), recomp::return_point(self, 2));
    if (--c.ecx == 0) return recomp::guest_return(c);
    recomp::service_check(c);
  }
}

template <class L>
void find_free_effect_record(CpuState& c) {
  recomp::function_entry(c, L::find_free_effect_record);
  const u32 count = searched_records<L>(c);
  u32 r = L::effect_table;
  for (u32 n = 0; n < count; ++n, r += EffectRecord::size) {
    if (rd16(c, r + EffectRecord::x) == effect_free) {
      c.edi = r;
      c.cf = 0;
      return recomp::guest_return(c);
    }
    recomp::service_check(c);
  }
  c.edi = r;
  c.cf = 1;
  recomp::guest_return(c);
}

template <class L>
void clear_effect_table(CpuState& c) {
  recomp::function_entry(c, L::clear_effect_table);
  u32 r = L::effect_table;
  for (u32 n = 0; n < effect_table_records; ++n, r += EffectRecord::size) {
    wr16(c, r + EffectRecord::x, effect_free);
    recomp::service_check(c);
  }
  c.edi = r;
  c.cf = 1;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(spawn_effects)
KOLV_FOR_BOTH_RELEASES(find_free_effect_record)
KOLV_FOR_BOTH_RELEASES(clear_effect_table)

}  // namespace kolv
