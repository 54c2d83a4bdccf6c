// The salvo of the three-barrel objects: barrel 0 fires from the point its
// tables give, barrels 1 and 2 from barrel 0's points moved by an offset of
// their own; every shot that goes off starts one height class higher.
#include "shots/shot_salvo.h"

#include "core_services/object_record.h"
#include "shots/shot_direction.h"
#include "shots/shot_record.h"

namespace kolv {

namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr8;

// Byte offsets into two different records. The first is read through EBP from the firing object,
// the ones below through EDI from its queued record.
inline constexpr u32 shot_speed = 118;                                          // ObjectRecord
inline constexpr u32 aim_direction = 21, aim_target_x = 14, aim_target_y = 16;  // queued record
inline constexpr u16 salvo_code = 41;
inline constexpr u8 salvo_sound = 32;
inline constexpr u8 no_sound = 255;
inline constexpr u32 barrel_table_stride = 32;
inline constexpr u32 barrels = 3;

// Call numbers within one barrel's turn. They start at 1 and at() adds four per barrel, so barrel
// 2's launch is 2 * 4 + 4 = 12. A fifth site would collide with the next barrel's first.
enum Site : u32 { point = 1, action, direction, launch };

template <class L>
u32 at(u32 barrel, Site site) {
  return recomp::return_point(L::step_salvo_attack, barrel * 4 + site);
}

// Saves the four point registers around the direction call; its result is
// not used.
template <class L>
[[nodiscard]] bool face_target(CpuState& c, u32 barrel) {
  return face_target_point<L>(c, at<L>(barrel, direction));
}

// Fires one barrel's shot from the points in AX-DX; a shot that went off
// starts a height class higher.
template <class L>
[[nodiscard]] bool fire_barrel(CpuState& c, u32 barrel) {
  // The code only stands in this word during a launch; step_salvo_attack zeroes it again after
  // each barrel.
  put(c, L::working_point_x, salvo_code);
  put(c, L::second_launch_sound, barrel == 0 ? salvo_sound : no_sound);
  GUEST_CALL_OR(c, L::launch_direct_shot, at<L>(barrel, launch), false);
  // Carry clear means the shot went off, and EBP then points at its record instead of the firing
  // object. That is why the caller pushes the object pointer before every launch.
  if (!c.cf) wr8(c, c.ebp + Shot::base_height, rd8(c, c.ebp + Shot::base_height) + 1);
  return true;
}

}  // namespace

// Takes the barrel in EDX, the object in EBP and its queued record in EDI. Leaves the launch point
// in AX and BX and the target in CX and DX, and stores the aim direction in working_extra_word,
// where step_salvo_attack picks it up.
template <class L>
void compute_barrel_launch_point(CpuState& c) {
  recomp::function_entry(c, L::compute_barrel_launch_point);
  const u32 o = c.ebp;
  const u8 d = rd8(c, o + ObjectRecord::direction);
  c.eax = rd32(c, L::direction_launch_offsets + 8 * d);
  c.ebx = rd32(c, L::direction_launch_offsets + 8 * d + 4);
  c.edx *= 8;
  const u8 aim = rd8(c, c.edi + aim_direction);
  put(c, L::working_extra_word, aim);
  // Only the low byte is summed, so the row is barrel * 8 + aim: barrel 1 with aim 3 gives row 11,
  // which is 88 bytes into the table.
  c.edx = (c.edx & 0xFFFFFF00u) | static_cast<u8>(c.edx + aim);
  const u32 row = L::barrel_launch_offsets + 8 * (c.edx & 0xFF);
  c.eax += rd32(c, row);
  c.ebx += rd32(c, row + 4) - 8;
  recomp::set_ax(c, c.eax + rd16(c, o + ObjectRecord::x));
  recomp::set_bx(c, c.ebx + rd16(c, o + ObjectRecord::y));
  recomp::set_cx(c, rd16(c, c.edi + aim_target_x));
  recomp::set_dx(c, rd16(c, c.edi + aim_target_y));
  recomp::guest_return(c);
}

// Expects the object in EBP and its queued record in EDI. Carry set by update_object_action ends
// the call at that barrel; a launch that fails does not, and the next barrel still fires.
template <class L>
void step_salvo_attack(CpuState& c) {
  recomp::function_entry(c, L::step_salvo_attack);
  c.edx = 0;
  GUEST_CALL(c, L::compute_barrel_launch_point, at<L>(0, point));
  put(c, L::launch_speed, rd8(c, c.ebp + shot_speed));
  if (get(c, L::attack_action_done) == 0) {
    // AX and BX hold barrel 0's launch point, which must outlast the action update. The later
    // barrels need no such saving, since they rebuild their points from salvo_first_points.
    recomp::push32(c, c.eax);
    recomp::push32(c, c.ebx);
    GUEST_CALL(c, L::update_object_action, at<L>(0, action));
    c.ebx = recomp::pop32(c);
    c.eax = recomp::pop32(c);
    if (c.cf) return recomp::guest_return(c);
  }
  if (!face_target<L>(c, 0)) return;
  recomp::push32(c, c.ebp);
  c.esi = get(c, L::launch_speed);
  const u16 first[] = {static_cast<u16>(c.eax), static_cast<u16>(c.ebx), static_cast<u16>(c.ecx),
                       static_cast<u16>(c.edx)};
  // Stored before the launch, because barrels 1 and 2 take both their launch and target points
  // from these four words.
  for (u32 k = 0; k < 4; ++k) wr16(c, L::salvo_first_points + 2 * k, first[k]);
  if (!fire_barrel<L>(c, 0)) return;
  for (u32 barrel = 1; barrel < barrels; ++barrel) {
    put(c, L::working_point_x, 0);
    c.ebp = recomp::pop32(c);
    c.edx = barrel;
    c.edi = rd32(c, c.ebp + ObjectRecord::queued_record);
    if constexpr (!L::is_dos) {
      if (c.edi == 0 || c.edi == 0xFFFFFFFFu) c.edi = L::default_queued_record;
    }
    GUEST_CALL(c, L::compute_barrel_launch_point, at<L>(barrel, point));
    put(c, L::launch_speed, rd8(c, c.ebp + shot_speed));
    if (get(c, L::attack_action_done) == 0) {
      GUEST_CALL(c, L::update_object_action, at<L>(barrel, action));
      if (c.cf) return recomp::guest_return(c);
    }
    if (!face_target<L>(c, barrel)) return;
    recomp::push32(c, c.ebp);
    c.esi = get(c, L::launch_speed);
    // Each barrel after the first has 32 bytes of the table, eight pairs of 16-bit x and y offsets
    // chosen by aim direction. Barrel 2 with aim 3 reads at 32 + 12 = 44.
    const u32 t = L::salvo_barrel_offsets + (barrel - 1) * barrel_table_stride + 4 * get(c, L::working_extra_word);
    const u16 dx = rd16(c, t), dy = rd16(c, t + 2);
    // Launch and target move by the same offset, so the shot flies parallel to barrel 0's. These
    // points replace the ones compute_barrel_launch_point left in the registers.
    recomp::set_ax(c, rd16(c, L::salvo_first_points) + dx);
    recomp::set_bx(c, rd16(c, L::salvo_first_points + 2) + dy);
    recomp::set_cx(c, rd16(c, L::salvo_first_points + 4) + dx);
    recomp::set_dx(c, rd16(c, L::salvo_first_points + 6) + dy);
    if (!fire_barrel<L>(c, barrel)) return;
  }
  put(c, L::working_point_x, 0);
  c.ebp = recomp::pop32(c);
  c.cf = false;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(compute_barrel_launch_point)
KOLV_FOR_BOTH_RELEASES(step_salvo_attack)

}  // namespace kolv
