// The launch of a bullet: the request is checked, the shooter engages an
// enemy standing at the aimed point, a bullet record is set up and its
// flight level is taken from the terrain under the shooter.
#include "shots/bullet_launch.h"

#include "cpu/instructions.h"
#include "shots/bullet_record.h"
#include "shots/object_fields.h"

namespace kolv {

template <class L>
void engage_object_at_target_point(CpuState& c) {
  constexpr recomp::Routine self = L::engage_object_at_target_point;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  recomp::push32(c, c.ebp);
  c.eax = c.ecx;
  c.ebx = c.edx;
  c.ebp = L::object_table;
  put(c, L::hit_box_table_ptr, L::impact_box_table);
  if constexpr (!L::is_dos) put(c, L::object_probe_flag, 0);
  GUEST_CALL(c, L::find_object_at_point, recomp::return_point(self, 1));
  // The shooter comes back into ESI; EBP is the object found at the point,
  // which engages the shooter.
  c.esi = recomp::pop32(c);
  const u8 side_mask_bits = side_mask;
  if (!c.cf && (recomp::rd8(c, c.ebp + ObjectRecord::side_flags) & side_mask_bits) !=
                   (recomp::rd8(c, c.esi + ObjectRecord::side_flags) & side_mask_bits)) {
    recomp::set_ax(c, c.ebp - L::object_table);
    recomp::divide_u8(c, OBJECT_RECORD_SIZE);
    put(c, L::object_pass_index, c.eax & 0xFF);
    GUEST_CALL(c, L::engage_enemy_object, recomp::return_point(self, 2));
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void launch_bullet(CpuState& c) {
  constexpr recomp::Routine self = L::launch_bullet;
  recomp::function_entry(c, self);
  if constexpr (!L::is_dos) GUEST_CALL(c, L::scale_shot_speed_by_setting, recomp::return_point(self, 1));
  if ((c.eax == c.ecx && c.ebx == c.edx) || c.esi == 0) {
    c.cf = true;
    return recomp::guest_return(c);
  }
  const u32 points[] = {c.eax, c.ebx, c.ecx, c.edx};
  for (u32 i = 0; i < 4; ++i) recomp::wr32(c, L::bullet_launch_points + 4 * i, points[i]);
  GUEST_CALL(c, L::engage_object_at_target_point, recomp::return_point(self, 2));
  c.edi = recomp::rd32(c, c.ebp + Weapon::terrain_cell);
  put(c, L::shared_scratch_dword, c.edi);
  for (const u32 r : {c.eax, c.ebx, c.ecx, c.edx, c.esi}) recomp::push32(c, r);
  GUEST_CALL(c, L::setup_bullet, recomp::return_point(self, 3));
  c.esi = recomp::pop32(c);
  c.edx = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  if (c.cf) return recomp::guest_return(c);
  c.edi = get(c, L::shared_scratch_dword);
  recomp::set_al(c, recomp::rd8(c, c.edi) & 0x7F);
  c.ebx = L::terrain_height_table;
  recomp::set_al(c, recomp::rd8(c, c.ebx + (c.eax & 0xFF)) + 1);
  recomp::wr8(c, c.ebp + Bullet::flight_level, c.eax);
  c.cf = false;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(engage_object_at_target_point)
KOLV_FOR_BOTH_RELEASES(launch_bullet)

}  // namespace kolv
