// The per-frame effect pass and its perspective projection.
#include "effects/effect_update.h"

#include "effects/effect_records.h"
#include "object_drawing/object_draw_list.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
using R = EffectRecord;

// Runs one pass over the table of effect records in guest memory. update_effects sets the eye and
// view angle first, because project_effect_point reads them for each record. A live record then
// loses one pass of its lifetime, is projected through the effect_project_in and
// effect_project_out cells, drawn as a dot or an image, and moved. Expiry or landing leads to the
// record's own end routine, which may leave the record live and have it processed again at once. A
// guest call that does not go on is reported upward, and the pass returns at that point.
constexpr i16 s(u16 v) { return static_cast<i16>(v); }

// Return points of the guest calls the pass makes, counted from 1. The helpers below share the
// numbering because at() ties each one to update_effects, so reordering the names changes the
// return addresses.
enum Site : u32 {
  begin_drawing = 1,
  project,
  dot_draw,
  colour_routine,
  shaded_draw,
  image_draw,
  height_sized_draw,
  end_routine,
};

template <class L>
constexpr u32 at(Site site) {
  return recomp::return_point(L::update_effects, site);
}

// What process() asks of the pass: next goes to the following record, end_of_life runs the end
// routine, and unwound returns at once because a guest call did not go on.
enum class Outcome { next, end_of_life, unwound };

// One record's place for this pass.
struct Place {
  // Map position and the same position less the camera. The subtraction wraps in 16 bits, so
  // readers turn the values signed with s() before comparing them.
  u16 mx, my, sx, sy;
  u8 height;  // above the ground, 0-255
};

// A driver slot called with EBP kept on the guest stack around it.
template <class L>
[[nodiscard]] bool call_slot(CpuState& c, u32 offset, Site site) {
  // When the slot call does not go on, EBP is not popped and false goes up, so callers must return
  // without further work.
  recomp::push32(c, c.ebp);
  GUEST_GO_ON_OR(recomp::call_guest_indirect(c, rd32(c, L::render_driver_table + offset), at<L>(site)), false);
  c.ebp = recomp::pop32(c);
  return true;
}

template <class L>
bool alt_held(CpuState& c) {
  // Only the DOS layout has a key to read. The other one answers false, so its images are not held
  // back.
  if constexpr (L::is_dos) {
    return rd8(c, L::keyboard_alt_key + get(c, L::keyboard_block_offset)) != 0;
  } else {
    return false;
  }
}

template <class L>
[[nodiscard]] bool draw_dot(CpuState& c, u32 r, const Place& p) {
  const u8 flags = rd8(c, r + R::flags);
  // Strict at the left and top: a dot lying on the clip edge itself is skipped. Returning true
  // here means the pass goes on, not that something was drawn.
  if (s(p.sx) <= s(get(c, L::view_clip_left)) || s(p.sy) <= s(get(c, L::clip_top))) return true;
  const i16 right = s(get(c, L::view_width));
  const i16 bottom = s(get(c, L::view_height));
  u32 slot = effect_slot::dot;
  i16 margin = 0;
  // dot_slot_15 wins when both slot flags are set. These two slots stop one pixel earlier: in a
  // view 320 wide the last x drawn is 318 instead of 319.
  if ((flags & effect_flags::dot_slot_15) != 0) {
    slot = effect_slot::dot_15;
    margin = 1;
  } else if ((flags & effect_flags::dot_slot_38) != 0) {
    slot = effect_slot::dot_38;
    margin = 1;
  }
  if (s(p.sx) >= right - margin || s(p.sy) >= bottom - margin) return true;
  recomp::set_ax(c, p.sx);
  recomp::set_bx(c, p.sy);
  recomp::set_dl(c, rd8(c, r + R::colour));
  return call_slot<L>(c, slot, dot_draw);
}

// The record writes its place into the object draw list it was spawned with.
// A piece that outlives its list's rows writes nothing past the list's end
// and goes on counting its frames.
template <class L>
void record_pass(CpuState& c, u32 r, const Place& p) {
  const u32 entry = rd32(c, r + R::list_entry);
  if (object_draw_list_holds(rd32(c, r + R::list_header), entry)) {
    wr16(c, entry + 0, p.mx);
    wr16(c, entry + 2, p.my);
    wr16(c, entry + 4, rd8(c, r + R::frame) + rd16(c, r + R::image));
    // The phase as it will be after this pass's step, cut to a byte. draw_image advances the
    // stored phase only after this call.
    wr8(c, entry + 6, rd16(c, r + R::phase) + rd16(c, r + R::phase_step));
    wr8(c, entry + 7, p.height >> 3);
    wr8(c, entry + 8, rd8(c, r + R::list_frames));
  }
  wr8(c, r + R::list_frames, rd8(c, r + R::list_frames) + 1);
  // The row pointer moves on even when nothing was written: 3 parts advance it by 30 bytes.
  wr32(c, r + R::list_entry, entry + rd8(c, r + R::list_parts) * object_draw_list_entry_size);
}

template <class L>
[[nodiscard]] bool draw_image(CpuState& c, u32 r, const Place& p) {
  const u8 draw_flags = rd8(c, r + R::draw_flags);
  // Done before the visibility test, so an effect outside the view still fills its list. Flipping
  // record_this_pass makes it record on every second pass.
  if ((draw_flags & effect_draw_flags::records) != 0) {
    if ((draw_flags & effect_draw_flags::record_this_pass) != 0) record_pass<L>(c, r, p);
    wr8(c, r + R::draw_flags, draw_flags ^ effect_draw_flags::record_this_pass);
  }
  const i16 sx = s(p.sx);
  const i16 sy = s(p.sy);
  // Margins let a partly visible image through: with a clip edge of 0 and a width of 320, x from
  // -199 to 389 passes. Outside them the function leaves early, so phase and frame stand still
  // too.
  if (!(s(static_cast<u16>(sx + 200)) > s(get(c, L::view_clip_left)) &&
        s(static_cast<u16>(sx - 70)) < s(get(c, L::view_width)) &&
        s(static_cast<u16>(sy + 200)) > s(get(c, L::clip_top)) &&
        s(static_cast<u16>(sy - 70)) < s(get(c, L::view_height))))
    return true;

  // The two low bits pick one of four table entries of 4 bytes, giving offsets 0 to 12.
  const u32 index = (draw_flags & effect_draw_flags::colour_routine) * 4u;
  c.edi = index;
  recomp::set_dx(c, index);
  recomp::set_ax(c, p.sx);
  recomp::set_bx(c, p.sy);
  c.ebp = r;
  // EAX carries the screen x for the draw slot, so it is kept across the colour routine. BX is
  // loaded again below.
  const u32 eax = c.eax;
  GUEST_GO_ON_OR(recomp::call_guest_indirect(c, rd32(c, L::player_routine_table + index), at<L>(colour_routine)),
                 false);
  c.eax = eax;
  recomp::set_cx(c, rd8(c, r + R::frame) + rd16(c, r + R::image));
  recomp::set_bx(c, p.sy);
  // A held key suppresses only the draw call. Phase and frame still advance, so the animation does
  // not fall behind.
  const bool hidden = alt_held<L>(c);
  const u8 detail = get(c, L::effects_detail_level);
  // A shaded effect at a detail level below 2 takes the plain draw in the else branch.
  if ((rd8(c, r + R::flags) & effect_flags::shaded) != 0 && detail >= 2) {
    put(c, L::image_shade_level, p.height >> 3);
    put(c, L::image_blend_level, 0);
    if (detail >= 3) {
      // The phase wraps within a byte: 250 plus a step of 10 gives 4. It advances only from detail
      // level 3 on.
      const u16 phase = (rd16(c, r + R::phase) + rd16(c, r + R::phase_step)) & 0xFFu;
      wr16(c, r + R::phase, phase);
      put(c, L::image_blend_level, phase);
    }
    if (!hidden) GUEST_GO_ON_OR(call_slot<L>(c, effect_slot::draw_image_shaded, shaded_draw), false);
    // Cleared again so that the blend does not carry over into later image draws.
    put(c, L::image_blend_level, 0);
  } else if (!hidden) {
    GUEST_GO_ON_OR(call_slot<L>(c, effect_slot::draw_image, image_draw), false);
  }
  // The frame steps only on the pass where the animation count stands at 0, just before process()
  // reloads it. With last_frame 7, frame 7 is followed by 0.
  if (rd8(c, r + R::anim_count) == 0) {
    const u8 frame = rd8(c, r + R::frame) + 1;
    wr8(c, r + R::frame, static_cast<i8>(frame) > static_cast<i8>(rd8(c, r + R::last_frame)) ? 0 : frame);
  }
  return true;
}

template <class L>
[[nodiscard]] bool draw_height_sized(CpuState& c, u32 r, const Place& p) {
  if (!(s(get(c, L::view_clip_left)) < s(p.sx) && s(p.sx) < s(get(c, L::view_width)) &&
        s(get(c, L::clip_top)) < s(p.sy) && s(p.sy) < s(get(c, L::view_height))))
    return true;
  // Five sizes of four frames each, the higher the larger the index. Height 100 gives size 3, so
  // frame 2 draws image 14 past the base; heights from 128 up share size 4.
  const u32 size = p.height >> 5 > 4 ? 4u : p.height >> 5;
  const u8 frame = rd8(c, r + R::frame);
  recomp::set_ax(c, p.sx);
  recomp::set_bx(c, p.sy);
  recomp::set_cx(c, frame + 4 * size + L::height_sized_effect_image);
  if (!alt_held<L>(c)) GUEST_GO_ON_OR(call_slot<L>(c, effect_slot::draw_image, height_sized_draw), false);
  // Cycles 0 to 3 on each pass inside the view, without regard to the animation count.
  wr8(c, r + R::frame, (frame + 1) & 3u);
  return true;
}

// One step of a velocity toward 0.
u8 toward_zero(u8 v) {
  // Velocities are signed bytes: 0xFE, which is -2, becomes 0xFF, 2 becomes 1, and 0 stays.
  const i8 signed_v = static_cast<i8>(v);
  return signed_v < 0 ? v + 1 : signed_v > 0 ? v - 1 : v;
}

// Projects, draws and moves one live record.
template <class L>
Outcome process(CpuState& c, u32 r) {
  wr16(c, L::effect_project_in + 0, rd16(c, r + R::x));
  wr16(c, L::effect_project_in + 2, rd16(c, r + R::y));
  wr16(c, L::effect_project_in + 4, rd16(c, r + R::z));
  // The projection leaves its sine address in EBP, so the record pointer has to be saved around
  // it.
  recomp::push32(c, c.ebp);
  if (!recomp::call_guest(c, L::project_effect_point, at<L>(project))) return Outcome::unwound;
  c.ebp = recomp::pop32(c);
  Place p;
  p.mx = rd16(c, L::effect_project_out) + rd16(c, r + R::origin_x);
  p.my = rd16(c, L::effect_project_out + 2) + rd16(c, r + R::origin_y);
  p.sx = p.mx - get(c, L::camera_x);
  p.sy = p.my - get(c, L::camera_y);
  // z is negative above the ground, so its negation is the height: z of -40 gives 40.
  p.height = static_cast<u8>(-rd8(c, r + R::z));

  const u8 flags = rd8(c, r + R::flags);
  bool goes_on;
  if ((flags & effect_flags::image) == 0) {
    goes_on = draw_dot<L>(c, r, p);
  } else if (rd16(c, r + R::image) != L::height_sized_effect_image) {
    goes_on = draw_image<L>(c, r, p);
  } else {
    goes_on = draw_height_sized<L>(c, r, p);
  }
  if (!goes_on) return Outcome::unwound;
  c.ebp = r;

  wr16(c, r + R::x, rd16(c, r + R::x) + static_cast<i8>(rd8(c, r + R::vx)));
  wr16(c, r + R::y, rd16(c, r + R::y) + static_cast<i8>(rd8(c, r + R::vy)));
  const auto off_map = [](u16 m, u16 size) {
    const i16 shifted = s(static_cast<u16>(m + 32));
    return shifted < 0 || shifted >= s(size);
  };
  // Judges the position projected before this pass's move; an x of -32 is still kept and -33 is
  // not. The record is freed directly, without its end routine, and the marker must come after the
  // move because both write x.
  if (off_map(p.mx, get(c, L::map_pixel_width)) || off_map(p.my, get(c, L::map_pixel_height))) {
    wr16(c, r + R::x, effect_free);
    return Outcome::next;
  }
  const u16 z = rd16(c, r + R::z) + static_cast<i8>(rd8(c, r + R::vz));
  wr16(c, r + R::z, z);
  // A positive z is below the ground, so it is set back to 0. A bouncing record turns its speed
  // around and loses one unit: 5 becomes -4, and 1 becomes 0, which ends it.
  if (s(z) > 0) {
    wr16(c, r + R::z, 0);
    if ((flags & effect_flags::bounce) == 0) return Outcome::end_of_life;
    const u8 vz = static_cast<u8>(-rd8(c, r + R::vz) + 1);
    wr8(c, r + R::vz, vz);
    if (vz == 0) return Outcome::end_of_life;
  }
  const u8 period_count = rd8(c, r + R::period_count) - 1;
  wr8(c, r + R::period_count, period_count);
  // The count runs through 0 before it reloads, so a period of 4 gives one friction and gravity
  // step every 5 passes. Gravity adds to vz because down is positive.
  if (static_cast<i8>(period_count) < 0) {
    wr8(c, r + R::period_count, rd8(c, r + R::period));
    if ((flags & effect_flags::no_x_friction) == 0) wr8(c, r + R::vx, toward_zero(rd8(c, r + R::vx)));
    if ((flags & effect_flags::no_y_friction) == 0) wr8(c, r + R::vy, toward_zero(rd8(c, r + R::vy)));
    if ((flags & effect_flags::no_gravity) == 0) wr8(c, r + R::vz, rd8(c, r + R::vz) + 1);
  }
  const u8 anim_count = rd8(c, r + R::anim_count) - 1;
  wr8(c, r + R::anim_count, anim_count);
  if (static_cast<i8>(anim_count) < 0) {
    wr8(c, r + R::anim_count, rd8(c, r + R::anim_delay));
    // A colour counting down from above stops at 64: 66, 65, 64, 64. The animation count that
    // times this also times the image frames.
    const u8 colour = rd8(c, r + R::colour) - 1;
    wr8(c, r + R::colour, colour == 63 ? 64 : colour);
  }
  return Outcome::next;
}

// The end of a record's life; returns whether the pass goes on, and in
// `again` whether the record is processed once more in this pass.
template <class L>
[[nodiscard]] bool end_of_life(CpuState& c, u32 r, bool& again) {
  // A recording effect leaves its number of recorded frames in two bytes of the list header before
  // the end routine can reuse the record.
  if ((rd8(c, r + R::draw_flags) & effect_draw_flags::records) != 0) {
    const u32 header = rd32(c, r + R::list_header);
    const u8 frames = rd8(c, r + R::list_frames);
    wr8(c, header + 10, frames);
    wr8(c, header + 11, frames);
  }
  c.ebp = r;
  GUEST_GO_ON_OR(recomp::call_guest_indirect(c, rd32(c, r + R::end_routine), at<L>(end_routine)), false);
  // A record that was freed or is above the ground waits for the next pass. One left live at
  // ground level is processed again now.
  again = !(s(rd16(c, r + R::z)) < 0 || rd16(c, r + R::x) == effect_free);
  return true;
}

}  // namespace

template <class L>
void project_effect_point(CpuState& c) {
  recomp::function_entry(c, L::project_effect_point);
  // The difference wraps in 16 bits and is then widened with its sign.
  const auto difference = [&](u32 k) {
    return static_cast<i32>(s(static_cast<u16>(rd16(c, L::effect_project_in + 2 * k) - rd16(c, L::effect_eye + 2 * k))));
  };
  const i32 dx = difference(0);
  const i32 dy = difference(1);
  const i32 dz = difference(2);
  wr32(c, L::effect_project_work + 0, static_cast<u32>(dx));
  wr32(c, L::effect_project_work + 4, static_cast<u32>(dy));
  wr32(c, L::effect_project_work + 8, static_cast<u32>(dz));
  // The angle is a byte offset into a table of words. The cosine is read 256 bytes, or 128
  // entries, further on, and the products are scaled back by 1024.
  const u32 sine = get(c, L::sine_table_ptr) + get(c, L::effect_view_angle);
  const i32 sin = s(rd16(c, sine));
  const i32 cos = s(rd16(c, sine + 256));
  const i32 z2 = ((dz * cos) >> 10) + ((dy * sin) >> 10);
  const i32 y2 = ((dy * cos) >> 10) - ((dz * sin) >> 10);
  wr32(c, L::effect_project_work + 4, static_cast<u32>(y2));
  wr32(c, L::effect_project_work + 8, static_cast<u32>(z2));
  // Depth is taken from the low 16 bits, and 0 becomes 1 so that the divisions below are defined.
  i32 divisor = s(static_cast<u16>(z2));
  if (divisor == 0) divisor = 1;
  // |dx| and |y2| * 256 stay far below 2^31: the divisions cannot overflow.
  const i32 x = static_cast<i32>(static_cast<u32>(dx) * 256u) / divisor;
  const i32 y = static_cast<i32>(static_cast<u32>(y2) * 256u) / divisor;
  // Offsets are scaled by 256 over depth and centred on 160, 100: dx 50 at depth 128 gives 100, so
  // x is 260.
  wr16(c, L::effect_project_out + 0, static_cast<u16>(x + 160));
  wr16(c, L::effect_project_out + 2, static_cast<u16>(y + 100));
  c.eax = static_cast<u32>(y + 100);
  c.edx = static_cast<u32>(static_cast<i32>(static_cast<u32>(y2) * 256u) % divisor);
  c.ebx = static_cast<u32>(divisor);
  recomp::set_cx(c, 256);
  c.esi = L::effect_project_in + 6;
  c.edi = L::effect_project_out + 4;
  c.ebp = sine;
  c.cf = 0;
  recomp::guest_return(c);
}

template <class L>
void update_effects(CpuState& c) {
  recomp::function_entry(c, L::update_effects);
  GUEST_CALL_INDIRECT(c, rd32(c, L::render_driver_table + effect_slot::begin_direct_drawing), at<L>(begin_drawing));
  wr16(c, L::effect_eye + 0, 1);
  wr16(c, L::effect_eye + 2, 471);
  wr16(c, L::effect_eye + 4, static_cast<u16>(-256));
  put(c, L::effect_view_angle, 850);
  // The count never walks past the table's 2000 records.
  u32 count = get(c, L::effect_update_count);
  if (count > effect_table_records) count = effect_table_records;
  for (u32 n = 0; n < count; ++n) {
    const u32 r = L::effect_table + n * R::size;
    c.ebp = r;
    if (rd16(c, r + R::x) != effect_free) {
      // The record ends when the lifetime drops below 0, not at 0: a lifetime of 28 allows 28
      // processed passes and ends on the 29th, before drawing.
      const u16 lifetime = rd16(c, r + R::lifetime) - 1;
      wr16(c, r + R::lifetime, lifetime);
      bool again = true;
      if (s(lifetime) < 0 && !end_of_life<L>(c, r, again)) return;
      // Repeats while records come to their end at ground level and their end routine leaves them
      // live there.
      while (again) {
        const Outcome outcome = process<L>(c, r);
        if (outcome == Outcome::unwound) return;
        if (outcome == Outcome::next) break;
        if (!end_of_life<L>(c, r, again)) return;
        recomp::service_check(c);
      }
    }
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(update_effects)
KOLV_FOR_BOTH_RELEASES(project_effect_point)

}  // namespace kolv
