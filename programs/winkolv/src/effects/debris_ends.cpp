// The ends of landing debris. Each landing routine keeps every register
// (it saves them around its work) and leaves the record free; the exploding
// debris turns into an explosion animation on firm ground.
#include "effects/debris_ends.h"

#include <algorithm>

#include "effects/effect_kinds.h"
#include "effects/effect_records.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
using R = EffectRecord;
using effect_kinds::Landing;
using effect_kinds::MapPoint;

// A burst of small pieces of the height-sized family around the landing
// point, with every register saved.
template <class L>
[[nodiscard]] bool small_piece_burst(CpuState& c, MapPoint at, u32 count, u32 return_address) {
  recomp::push_all_registers(c);
  // The point goes in less 154 and 80, so a landing at 1000, 500 is stored as 846, 420. The
  // parameter variables are shared with other bursts, so each one used here is set afresh before
  // the spawner runs.
  put(c, L::effect_point_x, at.x - 154u);
  put(c, L::effect_point_y, at.y - 80u);
  put(c, L::effect_param_anim_delay, 0);
  put(c, L::effect_param_draw_flags, 0);
  put(c, L::effect_param_flags, 4);
  put(c, L::effect_param_image, L::height_sized_effect_image);
  c.ecx = count;
  // When the guest call does not go on, this leaves with false and the registers still pushed. The
  // caller must then return at once, without a pop or a guest_return of its own.
  GUEST_CALL_OR(c, L::spawn_small_pieces, return_address, false);
  recomp::pop_all_registers(c);
  return true;
}

// Numbers of the call sites inside one routine, from which return_point gives the return address.
// They count up from 1, so a name put in the middle shifts the later ones and changes the
// addresses those calls push.
enum Site : u32 { area_impact = 1, terrain, visible, sound, impact, draw, burst, second_burst };

template <class L>
constexpr u32 at(recomp::Routine self, Site site) {
  return recomp::return_point(self, site);
}

// An on-screen test and, when on screen, an unlatched sound request.
template <class L>
[[nodiscard]] bool sound_if_on_screen(CpuState& c, recomp::Routine self, MapPoint point, u32 number) {
  bool on_screen;
  GUEST_GO_ON_OR(effect_kinds::test_on_screen<L>(c, point, on_screen, at<L>(self, visible)), false);
  if (on_screen) GUEST_GO_ON_OR(effect_kinds::request_sound<L>(c, number, at<L>(self, sound)), false);
  return true;
}

// The two lists run in step: an entry in one has its counterpart at the same index in the other,
// such as 5739 and 5758. Both need the same length, 13, because is_sounded_debris_image binds one
// reference to whichever array the release picks.
constexpr u16 sounded_debris_images_dos[] = {5739, 5687, 1558, 5679, 5818, 1869, 5337,
                                             512,  5317, 1845, 5688, 5696, 5692};
constexpr u16 sounded_debris_images_win[] = {5758, 5706, 1569, 5698, 5837, 1880, 5356,
                                             513,  5336, 1856, 5707, 5715, 5711};

template <class L>
bool is_sounded_debris_image(u16 image) {
  const auto& images = L::is_dos ? sounded_debris_images_dos : sounded_debris_images_win;
  return std::find(std::begin(images), std::end(images), image) != std::end(images);
}

// The start of the two landing ends that test the terrain: an area impact
// of `strength` at the landing point, then the terrain there.
template <class L>
[[nodiscard]] bool area_impact_and_terrain(CpuState& c, recomp::Routine self, MapPoint point, u8 strength,
                                           Landing& landing) {
  // The impact comes before the terrain lookup, and landing is filled in only when both calls go
  // on. Callers must not read landing after a false result.
  GUEST_GO_ON_OR(effect_kinds::saved_effect_impact<L>(c, point, strength, false, at<L>(self, area_impact),
                                                      L::spawn_impacts_around_object),
                 false);
  return effect_kinds::landing_terrain<L>(c, point, landing, at<L>(self, terrain));
}

}  // namespace

template <class L>
void end_debris_area_hit(CpuState& c) {
  constexpr recomp::Routine self = L::end_debris_area_hit;
  recomp::function_entry(c, self);
  // The record's address arrives in EBP. The local copy outlasts the calls below, which are free
  // to change the register.
  const u32 r = c.ebp;
  recomp::push_all_registers(c);
  // The position is copied out while the record still belongs to this piece, since on soft ground
  // it is used again after the record has been freed.
  const MapPoint point = effect_kinds::ending_position<L>(c, r);
  Landing landing;
  if (!area_impact_and_terrain<L>(c, self, point, 10, landing)) return;
  if (landing == Landing::off_map) {
    effect_kinds::free_record<L>(c, r, true);
  } else if (landing == Landing::soft) {
    // Soft ground frees the record before the impact, firm ground only after the burst. The order
    // decides whether this slot is free while those calls run, so changing it could change which
    // records new effects take.
    effect_kinds::free_record<L>(c, r, true);
    if (!effect_kinds::saved_effect_impact<L>(c, point, 0, false, at<L>(self, impact))) return;
  } else {
    GUEST_CALL(c, L::random_next, at<L>(self, draw));
    // The mask and the set bit turn the draw into 4 to 7 pieces: a draw ending in binary 110 keeps
    // 2 and gives 6.
    if (!small_piece_burst<L>(c, point, (c.eax & 3u) | 4u, at<L>(self, burst))) return;
    effect_kinds::free_record<L>(c, r, false);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void end_debris_sounded_impact(CpuState& c) {
  constexpr recomp::Routine self = L::end_debris_sounded_impact;
  recomp::function_entry(c, self);
  const u32 r = c.ebp;
  recomp::push_all_registers(c);
  const MapPoint point = effect_kinds::ending_position<L>(c, r);
  Landing landing;
  // Strength 0 here, against 10 for the area hit. The main impact of this kind follows further
  // down, after the sound.
  if (!area_impact_and_terrain<L>(c, self, point, 0, landing)) return;
  if (landing == Landing::off_map) {
    effect_kinds::free_record<L>(c, r, true);
  } else {
    // Soft and firm ground share the sound and the impact and differ in three ways: sound 8 or 11,
    // the record freed first or last, and a burst of small pieces on firm ground alone.
    const bool soft = landing == Landing::soft;
    if (soft) effect_kinds::free_record<L>(c, r, true);
    if (!sound_if_on_screen<L>(c, self, point, soft ? 8 : 11)) return;
    if (!effect_kinds::saved_effect_impact<L>(c, point, 0, true, at<L>(self, impact))) return;
    if (!soft) {
      const u32 count = effect_kinds::count_by_detail<L>(c, {4, 8, 16, 32});
      if (!small_piece_burst<L>(c, point, count, at<L>(self, burst))) return;
      effect_kinds::free_record<L>(c, r, false);
    }
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// This end makes no terrain test, so its impact of strength 50, its burst and the freeing of the
// record happen wherever the piece comes down. Being off the screen drops just the sound.
template <class L>
void end_debris_heavy_hit(CpuState& c) {
  constexpr recomp::Routine self = L::end_debris_heavy_hit;
  recomp::function_entry(c, self);
  const u32 r = c.ebp;
  recomp::push_all_registers(c);
  const MapPoint point = effect_kinds::ending_position<L>(c, r);
  bool on_screen;
  if (!effect_kinds::test_on_screen<L>(c, point, on_screen, at<L>(self, visible))) return;
  if (on_screen && !effect_kinds::request_latched_sound<L>(c, 1, at<L>(self, sound))) return;
  if (!effect_kinds::saved_effect_impact<L>(c, point, 50, false, at<L>(self, area_impact),
                                            L::spawn_impacts_around_object))
    return;
  const u32 count = effect_kinds::count_by_detail<L>(c, {2, 4, 8, 16});
  if (!small_piece_burst<L>(c, point, count, at<L>(self, burst))) return;
  effect_kinds::free_record<L>(c, r, false);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

void end_debris_discard(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::end_debris_discard);
  const u32 r = c.ebp;
  recomp::push_all_registers(c);
  // The drawn value is not used, but the draw moves the shared random sequence on by one step.
  // Without it, each later draw would come out differently, and linked play and replays depend on
  // that order.
  GUEST_CALL(c, L::random_next, recomp::return_point(L::end_debris_discard, 1));
  effect_kinds::free_record<L>(c, r, false);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Unlike the other landing ends, this one does not save the registers on entry. Each path pushes
// and pops in its own pairs: none off the map, one on soft ground, two on firm ground. A new exit
// has to match the pair it stands in.
template <class L>
void end_exploding_debris(CpuState& c) {
  constexpr recomp::Routine self = L::end_exploding_debris;
  recomp::function_entry(c, self);
  const u32 r = c.ebp;
  const MapPoint point = effect_kinds::ending_position<L>(c, r);
  Landing landing;
  if (!effect_kinds::landing_terrain<L>(c, point, landing, at<L>(self, terrain))) return;
  if (landing == Landing::off_map) {
    effect_kinds::free_record<L>(c, r, true);
    return recomp::guest_return(c);
  }
  recomp::push_all_registers(c);
  if (landing == Landing::soft) {
    effect_kinds::free_record<L>(c, r, true);
    bool on_screen;
    if (!effect_kinds::test_on_screen<L>(c, point, on_screen, at<L>(self, visible))) return;
    // The latch is read but not set here. While it is nonzero the sound is left out, and the
    // impact below still follows.
    if (on_screen && get(c, L::impact_sound_latch) == 0 &&
        !effect_kinds::request_sound<L>(c, 8, at<L>(self, sound)))
      return;
    if (!effect_kinds::effect_impact<L>(c, point, 16, true, at<L>(self, impact))) return;
    recomp::pop_all_registers(c);
    return recomp::guest_return(c);
  }

  // Firm ground: a full-strength hit, with the sound made here for the
  // listed images.
  recomp::set_ax(c, point.x);
  recomp::set_bx(c, point.y);
  recomp::set_dl(c, 127);
  // The image has to be read now, while the record still describes the debris, because
  // become_explosion turns this same record into the explosion further down.
  const bool sounded = is_sounded_debris_image<L>(rd16(c, r + R::image));
  if (sounded) {
    // For a listed image this flag covers the impact call, and sound 11 is requested here in its
    // place if the point is on screen.
    put(c, L::impact_sound_off, 1);
    bool on_screen;
    if (!effect_kinds::test_on_screen<L>(c, point, on_screen, at<L>(self, visible))) return;
    if (on_screen && !effect_kinds::request_sound<L>(c, 11, at<L>(self, sound))) return;
  }
  put(c, L::impact_from_effect, 1);
  // The screen test and the sound request may have changed AX, BX and DL, so the point and the
  // strength are loaded again for the impact.
  recomp::set_ax(c, point.x);
  recomp::set_bx(c, point.y);
  recomp::set_dl(c, 127);
  GUEST_CALL(c, L::apply_impact_at_point, at<L>(self, impact));
  // Both flags are meant for this one impact. Left set, they would also apply to later impacts
  // that have nothing to do with this piece.
  put(c, L::impact_sound_off, 0);
  put(c, L::impact_from_effect, 0);
  recomp::pop_all_registers(c);

  // No free_record on this path: the record lives on as the explosion, so freeing it here would
  // cut the animation off.
  effect_kinds::become_explosion<L>(c, r);

  recomp::push_all_registers(c);
  effect_kinds::explosion_debris_parameters<L>(c, point.x, point.y);
  const u32 count = effect_kinds::count_by_detail<L>(c, {4, 8, 16, 32});
  c.ecx = count;
  GUEST_CALL(c, L::spawn_effects_forced, at<L>(self, burst));
  effect_kinds::explosion_piece_parameters<L>(c);
  // The same count serves both spawners. ECX is loaded again because the first spawner may have
  // used it up, and each spawner gets its own parameters just before its call.
  c.ecx = count;
  GUEST_CALL(c, L::spawn_small_pieces, at<L>(self, second_burst));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

void end_effect_and_reset(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::end_effect_and_reset);
  // The record comes straight from EBP. No terrain, impact, sound or random draw is involved, so
  // this end leaves the random sequence where it was.
  effect_kinds::free_record<L>(c, c.ebp, true);
  recomp::guest_return(c);
}

// The template bodies are in this source file, so both releases must be instantiated here for
// other files to link to them. The two DOS ends are plain functions and need no entry.
KOLV_FOR_BOTH_RELEASES(end_debris_area_hit)
KOLV_FOR_BOTH_RELEASES(end_debris_sounded_impact)
KOLV_FOR_BOTH_RELEASES(end_debris_heavy_hit)
KOLV_FOR_BOTH_RELEASES(end_exploding_debris)

}  // namespace kolv
