// Small pieces. Both init routines draw four values: the frame, a spread
// base, the spread and the lift.
#include "effects/small_pieces.h"

#include "effects/effect_kinds.h"
#include "effects/effect_records.h"

namespace kolv {
namespace {

using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
using R = EffectRecord;

// One init routine; the lift draw is the fourth.
template <class L>
void init_piece(CpuState& c, recomp::Routine self, u8 base_lift, u8 lift_mask) {
  recomp::function_entry(c, self);
  const u32 r = c.ebp;
  // A false result means the run must not go on here, so the routine leaves without guest_return
  // and without filling the rest of the record.
  if (!effect_kinds::draw_frame_and_spread<L>(c, r, self)) return;
  GUEST_CALL(c, L::random_next, recomp::return_point(self, 4));
  // The masked random byte is taken from the base and stored as a signed byte: base -4, mask 7 and
  // a draw of 5 give -9, stored as 0xF7.
  wr8(c, r + R::vz, base_lift - (recomp::al(c) & lift_mask));
  const bool marks = get(c, L::effect_param_image) == L::mark_piece_image;
  // Only pieces of the mark image get the landing routine; for the others the end just frees the
  // record.
  wr32(c, r + R::end_routine, marks ? L::end_small_piece.address : L::free_effect_record.address);
  wr16(c, r + R::lifetime, 200);
  wr8(c, r + R::period, 2);
  wr8(c, r + R::period_count, 1);
  recomp::guest_return(c);
}

// The numbers are return point indexes, one for each guest call in end_small_piece, so they must
// stay distinct.
enum Site : u32 { cell = 1, visible, sound, impact, map_sprite };

// The ground mark a piece leaves on firm ground, in a free map sprite.
template <class L>
void write_ground_mark(CpuState& c, u32 sprite, effect_kinds::MapPoint at, u8 draw_flags) {
  const u16 image = recomp::rd16(c, L::level_effect_images);
  wr16(c, sprite + 0, at.x);
  wr16(c, sprite + 2, at.y);
  wr16(c, sprite + 20, image);
  // The two image words lie 24 apart: a level image of 100 is stored as 100 and 124.
  wr16(c, sprite + 22, image + 24u);
  wr8(c, sprite + 31, 0);
  wr8(c, sprite + 32, 2);
  wr8(c, sprite + 33, 0);
  wr8(c, sprite + 34, 2);
  wr8(c, sprite + 38, 0);
  wr8(c, sprite + 39, draw_flags & 3u);
  wr8(c, sprite + 41, 0);
}

}  // namespace

template <class L>
void spawn_small_pieces(CpuState& c) {
  effect_kinds::spawn_through<L>(c, L::spawn_small_pieces, L::init_small_piece);
}

template <class L>
void init_small_piece(CpuState& c) {
  // With base -4 and mask 7 the lift lies between -4 and -11.
  init_piece<L>(c, L::init_small_piece, static_cast<u8>(-4), 7);
}

template <class L>
void spawn_low_small_pieces(CpuState& c) {
  effect_kinds::spawn_through<L>(c, L::spawn_low_small_pieces, L::init_low_small_piece);
}

template <class L>
void init_low_small_piece(CpuState& c) {
  // With base -1 and mask 3 the lift lies between -1 and -4, so the two kinds meet only at -4.
  init_piece<L>(c, L::init_low_small_piece, static_cast<u8>(-1), 3);
}

// Off the map the piece just vanishes; on soft ground it makes an impact, with a sound if on
// screen; elsewhere it tries to leave a mark. The record is freed in all three cases.
template <class L>
void end_small_piece(CpuState& c) {
  constexpr recomp::Routine self = L::end_small_piece;
  recomp::function_entry(c, self);
  const u32 r = c.ebp;
  const auto at = [self](Site site) { return recomp::return_point(self, site); };
  const effect_kinds::MapPoint point = effect_kinds::ending_position<L>(c, r);
  effect_kinds::Landing landing;
  if (!effect_kinds::landing_terrain<L>(c, point, landing, at(cell))) return;
  // This exit comes before the registers are pushed, so it has nothing to pop.
  if (landing == effect_kinds::Landing::off_map) {
    effect_kinds::free_record<L>(c, r, true);
    return recomp::guest_return(c);
  }
  recomp::push_all_registers(c);
  if (landing == effect_kinds::Landing::soft) {
    effect_kinds::free_record<L>(c, r, true);
    // This second push belongs to the screen test and the sound, the first to the impact, so each
    // needs its own pop. The position was read before the record was freed and stays usable.
    recomp::push_all_registers(c);
    bool on_screen;
    if (!effect_kinds::test_on_screen<L>(c, point, on_screen, at(visible))) return;
    if (on_screen && !effect_kinds::request_sound<L>(c, 9, at(sound))) return;
    recomp::pop_all_registers(c);
    if (!effect_kinds::effect_impact<L>(c, point, 0, true, at(impact))) return;
    recomp::pop_all_registers(c);
    return recomp::guest_return(c);
  }
  recomp::set_ax(c, point.x);
  recomp::set_bx(c, point.y);
  GUEST_CALL(c, L::find_free_map_sprite, at(map_sprite));
  // Carry set means no map sprite is free; the mark is then left out but the piece still ends. The
  // draw flags are read before the record is freed.
  if (!c.cf) write_ground_mark<L>(c, c.edi, point, rd8(c, r + R::draw_flags));
  recomp::pop_all_registers(c);
  effect_kinds::free_record<L>(c, r, false);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(spawn_small_pieces)
KOLV_FOR_BOTH_RELEASES(init_small_piece)
KOLV_FOR_BOTH_RELEASES(spawn_low_small_pieces)
KOLV_FOR_BOTH_RELEASES(init_low_small_piece)
KOLV_FOR_BOTH_RELEASES(end_small_piece)

}  // namespace kolv
