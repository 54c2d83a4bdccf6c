// The shot table: the free-record search, the clearing at level set-up and
// the set-up of a shot from the object that fires it.
#include "shots/shot_table.h"

#include "core_services/object_record.h"
#include "cpu/instructions.h"
#include "shots/shot_record.h"

namespace kolv {

namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// Object kinds whose shots take their range and damage from the object.
inline constexpr u8 own_weapon_kinds[] = {32, 4};

// CL = range, CH = damage of the shots of the object at `object`.
template <class L>
u16 shot_range_and_damage(CpuState &c, u32 object) {
  const u8 kind = rd8(c, object + ObjectRecord::kind);
  for (const u8 k : own_weapon_kinds) {
    if (kind == k) {
      // For these kinds only the damage depends on the mode: mode 0 takes the common default,
      // other modes the object's own byte. The range comes from the object either way.
      const u8 damage = rd8(c, object + ObjectRecord::mode) == 0 ? get(c, L::default_shot_damage)
                                                                 : rd8(c, object + ShooterField::shot_damage);
      // Range in the low byte and damage in the high one: range 6 with damage 20 packs to 0x1406.
      return static_cast<u16>(rd8(c, object + ShooterField::weapon_range) | damage << 8);
    }
  }
  u32 queued = rd32(c, object + ObjectRecord::queued_record);
  if constexpr (!L::is_dos) {
    // Both zero and all ones count as no queued record here, and the default record then supplies
    // range and damage.
    if (queued == 0 || queued == 0xFFFFFFFFu) queued = L::default_queued_record;
  }
  // The DOS copy reads through a missing record's pointer as it stands.
  return static_cast<u16>(rd8(c, queued + ShotQueuedField::range) | rd8(c, queued + ShotQueuedField::damage) << 8);
}

}  // namespace

// Returns the first free record in EBP with carry clear. With all 50 in use carry is set and EBP
// points just past the table, so it must not be used. ECX is overwritten by the count.
template <class L>
void find_free_shot(CpuState &c) {
  recomp::function_entry(c, L::find_free_shot);
  c.ebp = L::shot_table;
  for (c.ecx = SHOT_COUNT; c.ecx != 0; --c.ecx, c.ebp += SHOT_RECORD_SIZE) {
    if (rd16(c, c.ebp + Shot::x) == free_shot) {
      c.cf = false;
      return recomp::guest_return(c);
    }
  }
  c.cf = true;
  recomp::guest_return(c);
}

// Only the first word of each record is written, which is enough to free it; the other fields keep
// their old contents.
template <class L>
void clear_shot_table(CpuState &c) {
  recomp::function_entry(c, L::clear_shot_table);
  c.eax = (c.eax & 0xFFFF0000u) | free_shot;
  c.edi = L::shot_table;
  for (c.ecx = SHOT_COUNT; c.ecx != 0; --c.ecx, c.edi += SHOT_RECORD_SIZE) wr16(c, c.edi + Shot::x, free_shot);
  recomp::guest_return(c);
}

// Takes the launch point in AX and BX, the target in CX and DX, the speed in the low byte of ESI
// and the firing object in EBP. On success EBP is the new record and carry is clear. Heading,
// flags, base height and flight mode are not set here and hold whatever the record's last shot
// left.
template <class L>
void setup_shot_from_object(CpuState &c) {
  constexpr recomp::Routine self = L::setup_shot_from_object;
  recomp::function_entry(c, self);
  const u16 launch_x = static_cast<u16>(c.eax), launch_y = static_cast<u16>(c.ebx);
  const u16 target_x = static_cast<u16>(c.ecx), target_y = static_cast<u16>(c.edx);
  recomp::push32(c, c.esi);
  c.esi = (c.esi & 0xFFFF0000u) | launch_x;
  const u32 object = c.ebp;
  // Two bits from each source: flags98 bits of 2 and side_flags bits of 1 give 0x21.
  const u8 side_bits = static_cast<u8>((rd8(c, object + ObjectRecord::flags98) & 3) << 4 |
                                       (rd8(c, object + ObjectRecord::side_flags) & 3));
  put(c, L::shot_side_bits_scratch, side_bits);
  const u16 range_and_damage = shot_range_and_damage<L>(c, object);
  c.ecx = (c.ecx & 0xFFFF0000u) | range_and_damage;
  c.edi = (c.edi & 0xFFFF0000u) | launch_y;
  c.edx = recomp::pop32(c);
  const u8 speed = static_cast<u8>(c.edx);
  // find_free_shot counts in ECX, which holds the packed range and damage.
  recomp::push32(c, c.ecx);
  GUEST_CALL(c, L::find_free_shot, recomp::return_point(self, 1));
  c.ecx = recomp::pop32(c);
  // Both pushes are already undone, and no record has been touched.
  if (c.cf) return recomp::guest_return(c);

  const u32 s = c.ebp;
  wr16(c, s + Shot::target_x, target_x);
  wr16(c, s + Shot::target_y, target_y);
  wr8(c, s + Shot::profile_ptr, 0);
  // The steppers cap a call's steps at the ramp's high nibble: speed 20 is 0x14, so the shot
  // starts at one step per call. A speed below 16 has a zero nibble and is not capped.
  wr8(c, s + Shot::speed_ramp, speed);
  wr8(c, s + Shot::speed, speed);
  wr16(c, s + Shot::x, launch_x);
  wr16(c, s + Shot::origin_x, launch_x);
  wr16(c, s + Shot::y, launch_y);
  wr16(c, s + Shot::origin_y, launch_y);
  wr8(c, s + Shot::damage, range_and_damage >> 8);
  wr8(c, s + Shot::range, range_and_damage & 0xFF);
  wr8(c, s + Shot::side_bits, get(c, L::shot_side_bits_scratch));
  // The index comes from the object pass, not from EBP, so the object being passed must be the one
  // that fires.
  wr8(c, s + Shot::shooter_index, get(c, L::object_pass_index));

  const i16 dx = static_cast<i16>(target_x - launch_x);
  const i16 dy = static_cast<i16>(target_y - launch_y);
  // A dx of zero counts as leftwards. This is harmless, as the minor delta is then 0 and x never
  // steps; if dy is zero too, no steps are left and the shot arrives at once.
  const bool rightwards = dx > 0;
  const u16 adx = static_cast<u16>(rightwards ? dx : -dx);
  const u16 ady = static_cast<u16>(dy < 0 ? -dy : dy);
  wr8(c, s + Shot::y_step, dy < 0 ? 0xFF : 1);
  const bool y_major = adx < ady;
  const u16 major = y_major ? ady : adx, minor = y_major ? adx : ady;
  wr16(c, s + Shot::steps_left, major);
  wr16(c, s + Shot::major_delta, major);
  // Starting at half the major delta centres the minor steps. From (100,100) to (110,96) the
  // deltas are 10 and 4 and the error starts at 5; y then moves on steps 2, 4, 7 and 9 and ends
  // exactly on 96.
  wr16(c, s + Shot::step_error, major >> 1);
  wr16(c, s + Shot::minor_delta, minor);
  using namespace ShotStepClass;
  // The direction of x is kept only in this class, while that of y has its own field, so the class
  // must agree with the deltas stored above.
  wr8(c, s + Shot::step_class,
      rightwards ? (y_major ? y_major_right : x_major_right) : (y_major ? y_major_left : x_major_left));
  c.cf = false;
  recomp::guest_return(c);
}

// Allows every launch: it clears carry and looks at nothing.
template <class L>
void check_shot_launch_allowed(CpuState &c) {
  recomp::function_entry(c, L::check_shot_launch_allowed);
  c.cf = false;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(find_free_shot)
KOLV_FOR_BOTH_RELEASES(clear_shot_table)
KOLV_FOR_BOTH_RELEASES(setup_shot_from_object)
KOLV_FOR_BOTH_RELEASES(check_shot_launch_allowed)

}  // namespace kolv
