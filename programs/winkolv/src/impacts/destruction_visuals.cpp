// An object finished by a hit runs its orders step once more with the
// impact flags set (its state handlers test them) and leaves a puff; one of
// mode 1 that no shot finished adds the visuals of its kind: the explosion
// sound (at most one combat sound a frame) and a short run of effects. The
// blasts give destroyed objects a burst of debris and the wreck of their
// kind instead.
#include "impacts/destruction_visuals.h"

#include "core_services/object_record.h"
#include "effects/effect_kinds.h"
#include "impacts/impact_mark_pass.h"

namespace kolv {

using recomp::ax;
using recomp::bx;
using recomp::get;
using recomp::pop32;
using recomp::push32;
using recomp::put;
using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

constexpr u32 explosion_sound = 6;
constexpr u8 small_puff_image = 58;  // both releases
// 244 is 256 - 12, which is -12 when the byte is read as signed.
constexpr u8 puff_lift = 244;        // into the puff's +12: it rises 12 pixels

template <class L>
constexpr u16 image(u16 dos, u16 win) {
  // The shift between the two releases' image numbers varies (533 to 534, 1558 to 1569, 5739 to
  // 5758), so every image needs its own pair and no fixed offset can replace them.
  return L::is_dos ? dos : win;
}

// The wreck of a destroyed object by its kind (0 for kinds without one).
template <class L>
u16 wreck_image(u8 kind) {
  // The kinds differ from those in kind_visuals: 34 has visuals but gets 0 here, while 38 has no
  // visuals but shares the wreck of kind 6.
  switch (kind) {
    case 30: return image<L>(5739, 5758);
    case 32: return image<L>(5679, 5698);
    case 24: return image<L>(1869, 1880);
    case 25: return image<L>(5337, 5356);
    case 36: return image<L>(5818, 5837);
    case 6:
    case 38: return image<L>(1558, 1569);
    default: return 0;
  }
}

// The effects of the kind visuals, in order: image, frame byte, count.
struct KindSpawn {
  u16 dos, win;
  u8 last_frame;
  u8 count;
};
struct KindVisuals {
  u8 kind;
  KindSpawn spawns[4];
  // Says how many of the four slots are in use; the rest are zero and must not be spawned. Kind 6
  // fills all four, so a fifth effect needs a larger array.
  u32 spawn_count;
};
// In the order mark_impact_target tests the kinds; kind 38 has none.
constexpr KindVisuals kind_visuals[] = {
    {34, {{5697, 5716, 3, 4}, {5687, 5706, 0, 1}}, 2},
    {30, {{5739, 5758, 7, 1}, {5747, 5766, 0, 1}, {533, 534, 7, 1}}, 3},
    {6, {{1558, 1569, 7, 1}, {512, 513, 0, 1}, {521, 522, 7, 1}, {533, 534, 7, 1}}, 4},
    {24, {{1869, 1880, 7, 1}, {1845, 1856, 0, 1}}, 2},
    {25, {{5337, 5356, 7, 1}, {5317, 5336, 0, 1}, {533, 534, 7, 1}}, 3},
    {32, {{5679, 5698, 7, 1}, {5688, 5707, 0, 1}}, 2},
    {36, {{5818, 5837, 7, 1}, {5696, 5715, 0, 1}}, 2},
    {38, {}, 0},
};

// A null result means the kind is not listed, which differs from kind 38, found with no spawns;
// mark_impact_target treats the two cases differently.
constexpr const KindVisuals* visuals_of(u8 kind) {
  for (const KindVisuals& v : kind_visuals)
    if (v.kind == kind) return &v;
  return nullptr;
}

// Serves both as the call target in mark_impact_target and as the identity of each
// destruction_visuals_of_kind, so a kind added to the table with spawns needs its case here too.
template <class L>
constexpr recomp::Routine kind_routine(u8 kind) {
  switch (kind) {
    case 34: return L::destruction_visuals_kind_34;
    case 30: return L::destruction_visuals_kind_30;
    case 6: return L::destruction_visuals_kind_6;
    case 24: return L::destruction_visuals_kind_24;
    case 25: return L::destruction_visuals_kind_25;
    case 32: return L::destruction_visuals_kind_32;
    case 36: return L::destruction_visuals_kind_36;
    default: return L::no_destruction_visuals;
  }
}

// The effect position and the settings every visual of an object shares.
template <class L>
void aim_effects_at(CpuState& c, u16 x, u16 y) {
  // An object at (400, 300) gives the effect point (248, 216). Image and last frame are not set
  // here; callers must write them before spawning.
  put(c, L::effect_point_x, x - 152u);
  put(c, L::effect_point_y, y - 84u);
  put(c, L::effect_param_anim_delay, 0);
  put(c, L::effect_param_flags, 12);
  // Read through EBP, which must still hold the object even though the position comes in as
  // arguments.
  put(c, L::effect_param_draw_flags, rd8(c, c.ebp + ObjectRecord::flags98) & 3);
}

// The orders step with the impact flags set, then the puff; `outside` also
// sets the flag that keeps the state handler from doing the same itself.
template <class L>
void step_and_puff(CpuState& c, recomp::Routine self, bool outside) {
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  if (outside) put(c, L::pointer_orders_flag, 1);
  put(c, L::state_order_step_flag, 1);
  GUEST_CALL(c, L::step_object_orders_saving_registers, return_point(self, 1));
  put(c, L::state_order_step_flag, 0);
  if (outside) put(c, L::pointer_orders_flag, 0);
  // The position is read only after the orders step, so the puff appears where that step left the
  // object.
  aim_effects_at<L>(c, rd16(c, c.ebp + ObjectRecord::x), rd16(c, c.ebp + ObjectRecord::y));
  put(c, L::effect_param_image, L::impact_puff_image);
  put(c, L::effect_param_last_frame, 7);
  c.ecx = 1;
  GUEST_CALL(c, L::spawn_small_pieces, return_point(self, 2));
  // Must come before the registers are restored, because the pop puts the object back in EBP and
  // the result of the spawn would be lost.
  put(c, L::found_record, c.ebp);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

}  // namespace

template <class L>
bool destruction_sound(CpuState& c, recomp::Routine self, u32 first_site, bool suppressible) {
  push32(c, c.eax);
  push32(c, c.ebx);
  // Carry clear means on screen. The call is made even when a sound has already played, and the
  // function takes up three return sites, first_site to first_site + 2, so callers number their
  // own next site from first_site + 3.
  GUEST_CALL_OR(c, L::is_on_screen, return_point(self, first_site), false);
  if (!c.cf && get(c, L::combat_sound_played) == 0 && !(suppressible && get(c, L::suppress_destruction_sound) != 0)) {
    GUEST_GO_ON_OR(effect_kinds::request_sound<L>(c, explosion_sound, return_point(self, first_site + 1)), false);
    recomp::set_al(c, get(c, L::last_sound_channel));
    GUEST_CALL_OR(c, L::set_channel_sound_level, return_point(self, first_site + 2), false);
    put(c, L::combat_sound_played, 1);
  }
  c.ebx = pop32(c);
  c.eax = pop32(c);
  return true;
}

template <class L>
bool debris_and_wreck(CpuState& c, recomp::Routine self, u32 first_site, u16 x, u16 y, u8 kind) {
  aim_effects_at<L>(c, x, y);
  put(c, L::effect_param_image, L::destruction_debris_image);
  put(c, L::effect_param_last_frame, 5);
  recomp::set_cx(c, count_by_detail<L>(c, 2));
  GUEST_CALL_OR(c, L::spawn_effects_forced, return_point(self, first_site), false);
  put(c, L::effect_param_image, image<L>(1558, 1569));
  // For a kind without a wreck these are the last values written here. The frame byte outlives the
  // call: hit_particles does not set it and would run with 7, not the burst's 5.
  put(c, L::effect_param_last_frame, 7);
  const u16 wreck = wreck_image<L>(kind);
  if (wreck == 0) return true;
  put(c, L::effect_param_image, wreck);
  put(c, L::effect_param_last_frame, 7);
  c.ecx = 1;
  // Overrides the 0 from aim_effects_at, which applied to the debris burst only.
  put(c, L::effect_param_anim_delay, 1);
  GUEST_CALL_OR(c, L::spawn_exploding_debris, return_point(self, first_site + 1), false);
  return true;
}

template <class L>
bool hit_particles(CpuState& c, u16 image, u32 count, recomp::Routine spawner, u32 return_address) {
  recomp::push_all_registers(c);
  put(c, L::effect_point_x, rd16(c, c.ebp + ObjectRecord::x) - 146u);
  put(c, L::effect_point_y, rd16(c, c.ebp + ObjectRecord::y) - 82u);
  put(c, L::effect_param_anim_delay, 0);
  put(c, L::effect_param_flags, 4);
  put(c, L::effect_param_draw_flags, 0);
  put(c, L::effect_param_image, image);
  // Only CX is set, so the upper half of ECX keeps the caller's value; the kind visuals write the
  // whole register instead.
  recomp::set_cx(c, count);
  GUEST_CALL_OR(c, spawner, return_address, false);
  recomp::pop_all_registers(c);
  return true;
}

template <class L>
void spawn_destruction_effects(CpuState& c) {
  constexpr recomp::Routine self = L::spawn_destruction_effects;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u16 x = rd16(c, c.ebp + ObjectRecord::x), y = rd16(c, c.ebp + ObjectRecord::y);
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  // On failure the guest stack is not where this routine left it, so it leaves at once without
  // popping the saved registers or making a guest return.
  if (!destruction_sound<L>(c, self, 1, true)) return;
  const u8 kind = rd8(c, c.ebp + ObjectRecord::kind);
  put(c, L::destroyed_object_kind, kind);
  if (!debris_and_wreck<L>(c, self, 4, x, y, kind)) return;
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void impact_step_and_puff(CpuState& c) {
  step_and_puff<L>(c, L::impact_step_and_puff, true);
}

template <class L>
void impact_step_and_puff_in_state(CpuState& c) {
  step_and_puff<L>(c, L::impact_step_and_puff_in_state, false);
}

template <class L>
void mark_impact_target(CpuState& c) {
  constexpr recomp::Routine self = L::mark_impact_target;
  recomp::function_entry(c, self);
  // These cases hand over to the plain step and puff instead of calling it, so nothing below runs:
  // no lift, no kind visuals.
  if (rd8(c, c.ebp + ObjectRecord::mode) != 1 || get(c, L::impact_marking_active) != 0)
    return recomp::enter_guest_function(c, L::impact_step_and_puff.address);
  GUEST_CALL(c, L::impact_step_and_puff, return_point(self, 1));
  c.eax = get(c, L::found_record);
  // Without a puff the pointer is the object itself, whose +12 is no place
  // for the puff's lift.
  if (c.eax != c.ebp) wr8(c, c.eax + 12, puff_lift);
  // The switch stays at 0 after this routine returns; unlike the debris of a pool-slot object, the
  // old value is not saved.
  put(c, L::effects_off, 0);
  const KindVisuals* visuals = visuals_of(rd8(c, c.ebp + ObjectRecord::kind));
  // An unlisted kind, say 10, gets the orders step and puff a second time, and only the first puff
  // is lifted. Kind 38 is listed, so it goes on to no_destruction_visuals instead.
  if (visuals == nullptr) return recomp::enter_guest_function(c, L::impact_step_and_puff.address);
  GUEST_CALL(c, kind_routine<L>(visuals->kind), return_point(self, 2));
  recomp::guest_return(c);
}

template <class L, u8 kind>
void destruction_visuals_of_kind(CpuState& c) {
  constexpr recomp::Routine self = kind_routine<L>(kind);
  constexpr const KindVisuals* visuals = visuals_of(kind);
  // Rejects kind 38 and unlisted kinds at compile time, which is why 38 is missing from the
  // instantiations at the end.
  static_assert(visuals != nullptr && visuals->spawn_count != 0);
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u16 x = rd16(c, c.ebp + ObjectRecord::x), y = rd16(c, c.ebp + ObjectRecord::y);
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  // Passing false makes this sound ignore suppress_destruction_sound, unlike the one in
  // spawn_destruction_effects.
  if (!destruction_sound<L>(c, self, 1, false)) return;
  aim_effects_at<L>(c, x, y);
  for (u32 i = 0; i < visuals->spawn_count; ++i) {
    // Each later spawn starts from the registers as they were on entry. AX and BX were loaded
    // after the save, so only the first spawn sees the object's point in them; the position for
    // the others comes from the effect point set before the loop.
    if (i != 0) {
      recomp::pop_all_registers(c);
      recomp::push_all_registers(c);
    }
    const KindSpawn& s = visuals->spawns[i];
    put(c, L::effect_param_image, image<L>(s.dos, s.win));
    put(c, L::effect_param_last_frame, s.last_frame);
    c.ecx = s.count;
    put(c, L::effect_param_anim_delay, 1);
    // Sites 1 to 3 belong to the sound, so kind 6 with its four spawns uses 4 to 7. Reordering the
    // table entries changes which site goes with which effect.
    GUEST_CALL(c, L::spawn_exploding_debris, return_point(self, 4 + i));
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void spawn_small_puff_at_point(CpuState& c) {
  constexpr recomp::Routine self = L::spawn_small_puff_at_point;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  // The point comes from AX and BX, not from the object, so the puff can stand away from it; EBP
  // supplies the draw flags alone.
  put(c, L::effect_point_x, ax(c) - 152u);
  put(c, L::effect_point_y, bx(c) - 84u);
  put(c, L::effect_param_flags, 12);
  put(c, L::effect_param_draw_flags, rd8(c, c.ebp + ObjectRecord::flags98) & 3);
  put(c, L::effect_param_image, small_puff_image);
  put(c, L::effect_param_last_frame, 7);
  put(c, L::effect_param_anim_delay, 1);
  c.ecx = 1;
  GUEST_CALL(c, L::spawn_exploding_debris, return_point(self, 1));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// The template bodies live in this source, so each one used elsewhere must be instantiated here
// for both releases or the link fails.
KOLV_FOR_BOTH_RELEASES(spawn_destruction_effects)
KOLV_FOR_BOTH_RELEASES(impact_step_and_puff)
KOLV_FOR_BOTH_RELEASES(impact_step_and_puff_in_state)
KOLV_FOR_BOTH_RELEASES(mark_impact_target)
KOLV_FOR_BOTH_RELEASES(spawn_small_puff_at_point)
#define KOLV_KIND_VISUALS(kind)                                    \
  template void destruction_visuals_of_kind<Dos, kind>(CpuState&); \
  template void destruction_visuals_of_kind<Win, kind>(CpuState&);
KOLV_KIND_VISUALS(34)
KOLV_KIND_VISUALS(30)
KOLV_KIND_VISUALS(6)
KOLV_KIND_VISUALS(24)
KOLV_KIND_VISUALS(25)
KOLV_KIND_VISUALS(32)
KOLV_KIND_VISUALS(36)
#undef KOLV_KIND_VISUALS
template bool destruction_sound<Dos>(CpuState&, recomp::Routine, u32, bool);
template bool destruction_sound<Win>(CpuState&, recomp::Routine, u32, bool);
template bool hit_particles<Dos>(CpuState&, u16, u32, recomp::Routine, u32);
template bool hit_particles<Win>(CpuState&, u16, u32, recomp::Routine, u32);
template bool debris_and_wreck<Dos>(CpuState&, recomp::Routine, u32, u16, u16, u8);
template bool debris_and_wreck<Win>(CpuState&, recomp::Routine, u32, u16, u16, u8);

}  // namespace kolv
