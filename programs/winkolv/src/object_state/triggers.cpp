// The trigger records: an object inside a record's box is disturbed (an
// idle object goes to state 70, a sound pair plays once while nothing has
// cleared its latch), and one within 6 pixels of the record's point marks
// the record and bursts 16 particles there.
#include "core_services/object_record.h"
#include "effects/effect_kinds.h"
#include "object_state/object_state.h"

namespace kolv {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

inline constexpr u32 TRIGGER_COUNT = 32;
inline constexpr u32 TRIGGER_SIZE = 60;
namespace Trigger {
inline constexpr u32 x = 0;  // 0xFFFF = free
inline constexpr u32 y = 2;
inline constexpr u32 burst_parameter = 30;  // s16, passed negated
inline constexpr u32 box_drop = 49;         // u8 added to y for the box
inline constexpr u32 flags = 51;
}  // namespace Trigger
// Includes the `reached` bit, so a record marked once is passed over on later calls and bursts no
// second time while the mark stands.
inline constexpr u8 skipped = 0xB8;
inline constexpr u8 reached = 0x80;
inline constexpr u32 object_height = 24;
inline constexpr u32 box_half = 8;
inline constexpr i16 close_distance = 6;
inline constexpr u32 burst_particles = 16;
inline constexpr u32 first_sound = 27;
inline constexpr u32 second_sound = 121;

// The 16-bit absolute value (0x8000 stays 0x8000).
u16 magnitude(u16 v) { return static_cast<i16>(v) < 0 ? static_cast<u16>(0u - v) : v; }

}  // namespace

// Takes the object in EBP and goes through all the records, even after a hit. The answer is in the
// flags: carry clear, and zero set when no box held the object.
template <class L>
void check_trigger_records(CpuState& c) {
  constexpr recomp::Routine self = L::check_trigger_records;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  const auto finish = [&c] {
    c.cf = false;
    c.zf = get(c, L::trigger_touched) == 0;
    recomp::guest_return(c);
  };
  // This way out leaves `trigger_touched` as the last full pass set it; only the zero flag tells
  // the caller that nothing was touched.
  if (get(c, L::trigger_records_enabled) == 0 || get(c, L::trigger_effect_word) == 0xFFFF) {
    c.cf = false;
    c.zf = true;
    return recomp::guest_return(c);
  }
  c.esi = L::trigger_records;
  c.ecx = TRIGGER_COUNT;
  put(c, L::trigger_touched, 0);
  do {
    // EAX to EDX hold the box and the call arguments within a round, ECX among them, so the loop
    // count has to be saved here.
    recomp::push32(c, c.eax);
    recomp::push32(c, c.ebx);
    recomp::push32(c, c.ecx);
    recomp::push32(c, c.edx);
    const u32 r = c.esi;
    const u16 x = rd16(c, r + Trigger::x);
    if (x != 0xFFFF && (rd8(c, r + Trigger::flags) & skipped) == 0) {
      c.eax = x - box_half;
      c.ecx = x + box_half;
      // The box is centred on the point lowered by its drop: x = 100, y = 50 and a drop of 20 give
      // 92-108 by 62-78. The object is tested 24 pixels above its own y.
      c.ebx = u32{static_cast<u16>(rd16(c, r + Trigger::y) + rd8(c, r + Trigger::box_drop))} - box_half;
      c.edx = c.ebx + 2 * box_half;
      recomp::push32(c, c.esi);
      recomp::push32(c, c.edi);
      c.esi = rd16(c, o + ObjectRecord::x);
      c.edi = rd16(c, o + ObjectRecord::y) - object_height;
      GUEST_CALL(c, L::point_in_rectangle, return_point(self, 1));
      c.edi = recomp::pop32(c);
      c.esi = recomp::pop32(c);
      if (c.cf) {
        const u16 off_x = rd16(c, o + ObjectRecord::x) - rd16(c, r + Trigger::x);
        // Measured from the record's point without the drop. With a drop of 20 the box starts 12
        // below that point, so an object inside it is never within 6 and the record is not marked.
        const u16 off_y = rd16(c, o + ObjectRecord::y) - object_height - rd16(c, r + Trigger::y);
        recomp::set_ax(c, magnitude(off_x));
        recomp::set_bx(c, magnitude(off_y));
        if (static_cast<i16>(recomp::ax(c)) <= close_distance && static_cast<i16>(recomp::bx(c)) <= close_distance) {
          wr8(c, r + Trigger::flags, rd8(c, r + Trigger::flags) | reached);
          recomp::push_all_registers(c);
          recomp::set_ax(c, rd16(c, r + Trigger::x));
          recomp::set_bx(c, rd16(c, r + Trigger::y));
          recomp::set_cx(c, burst_particles);
          recomp::set_dx(c, 0u - rd16(c, r + Trigger::burst_parameter));
          GUEST_CALL(c, L::spawn_trigger_particles, return_point(self, 2));
          recomp::pop_all_registers(c);
        }
        GUEST_CALL(c, L::enter_state_70_if_idle, return_point(self, 3));
        recomp::set_ax(c, rd16(c, o + ObjectRecord::x));
        recomp::set_bx(c, rd16(c, o + ObjectRecord::y));
        GUEST_CALL(c, L::is_on_screen, return_point(self, 4));
        // Carry from the screen test, or a latch already set, skips both sounds; the record still
        // counts as touched.
        if (!c.cf && get(c, L::trigger_sound_played) == 0) {
          // A false result ends the routine at once, without popping the saved registers or making
          // the guest's return.
          if (!effect_kinds::request_sound<L>(c, first_sound, return_point(self, 5))) return;
          put(c, L::trigger_sound_played, 1);
          recomp::set_al(c, get(c, L::last_sound_channel));
          GUEST_CALL(c, L::set_channel_sound_level, return_point(self, 6));
          if (!effect_kinds::request_sound<L>(c, second_sound, return_point(self, 7))) return;
          // Read again because the level is to go to the channel of the second sound.
          recomp::set_al(c, get(c, L::last_sound_channel));
          GUEST_CALL(c, L::set_channel_sound_level, return_point(self, 8));
        }
        put(c, L::trigger_touched, 1);
      }
    }
    c.edx = recomp::pop32(c);
    // ECX held the right edge of the box, so the count must be restored before it is lowered. ESI
    // is not among these four and steps on directly.
    c.ecx = recomp::pop32(c);
    c.ebx = recomp::pop32(c);
    c.eax = recomp::pop32(c);
    c.esi += TRIGGER_SIZE;
    c.ecx -= 1;
    recomp::service_check(c);
  } while (c.ecx != 0);
  finish();
}

KOLV_FOR_BOTH_RELEASES(check_trigger_records)

}  // namespace kolv
