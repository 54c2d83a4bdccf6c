// The discharge of an object's weapon by its kind: one aimed shot, a line
// effect, or two barrels each with its own muzzle and aim offsets. Every
// register is kept, so the caller's launch point, aim point and attack value
// stay intact.
#include "core_services/object_record.h"
#include "object_actions/weapon_discharge.h"
#include "session_win/queued_record.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

constexpr u32 shots_fired = 31;
constexpr u32 flags33 = 33;
constexpr u32 shot_setting = 99;
constexpr u32 shot_reach = 113;
constexpr u32 half_range = 5;      // of the queued record
constexpr u32 shot_setting_source = 6;  // of the queued record
constexpr u8 after_line_shot = 0x80;  // flags33

constexpr u8 aimed_kind = 5;
constexpr u8 line_kind = 22;
constexpr u8 marked_aimed_kind = 23;

constexpr u8 aimed_sound = 25;
constexpr u8 setting_during_launch = 100;
constexpr u8 setting_after_launch = 255;
constexpr u16 two_barrel_point_tag = 42;
constexpr u8 two_barrel_kind = 32;
constexpr u8 onscreen_line_shot = 2;

void count_shot(CpuState& c, u32 object) { wr8(c, object + shots_fired, rd8(c, object + shots_fired) + 1u); }

// One barrel: the aim point moved by the aim offset, the launch point the
// object's point moved by the muzzle offset (the upper halves are the
// offset dwords').
template <class L>
[[nodiscard]] bool fire_barrel(CpuState& c, u32 muzzle, u32 aim, u8 direction, u32 return_address) {
  const u32 object = c.ebp;
  recomp::set_cx(c, recomp::cx(c) + rd16(c, aim + 4u * direction));
  recomp::set_dx(c, recomp::dx(c) + rd16(c, aim + 4u * direction + 2));
  c.eax = rd32(c, muzzle + 8u * direction);
  c.ebx = rd32(c, muzzle + 8u * direction + 4);
  recomp::set_ax(c, recomp::ax(c) + rd16(c, object + ObjectRecord::x));
  recomp::set_bx(c, recomp::bx(c) + rd16(c, object + ObjectRecord::y));
  put(c, L::working_point_x, two_barrel_point_tag);
  put(c, L::launch_kind, two_barrel_kind);
  put(c, L::launch_setting_a, setting_during_launch);
  GUEST_CALL_OR(c, L::launch_shot_with_second_sound, return_address, false);
  put(c, L::launch_setting_a, setting_after_launch);
  put(c, L::working_point_x, u16{0});
  if (!c.cf) count_shot(c, object);
  return true;
}

}  // namespace

template <class L>
void launch_object_shot(CpuState& c) {
  static constexpr recomp::Routine self = L::launch_object_shot;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 object = c.ebp;
  const u8 kind = rd8(c, object + ObjectRecord::kind);
  if (kind == aimed_kind) {
    put(c, L::launch_setting_b, aimed_sound);
    put(c, L::launch_setting_c, setting_during_launch);
    GUEST_CALL(c, L::launch_aimed_shot, return_point(self, 1));
    put(c, L::launch_setting_c, setting_after_launch);
    if (!c.cf) count_shot(c, object);
  } else if (kind == line_kind) {
    const u32 eax = c.eax, ebx = c.ebx;
    const u32 record = object_queued_record<L>(c, object);
    wr8(c, object + shot_reach, rd8(c, record + half_range));
    wr8(c, object + shot_setting, rd8(c, record + shot_setting_source));
    c.eax = eax;
    c.ebx = ebx;
    recomp::push_all_registers(c);
    recomp::set_ax(c, rd16(c, object + ObjectRecord::x));
    recomp::set_bx(c, rd16(c, object + ObjectRecord::y));
    GUEST_CALL(c, L::is_on_screen, return_point(self, 2));
    if (!c.cf) {
      put(c, L::onscreen_event_kind, onscreen_line_shot);
      put(c, L::onscreen_event_value, static_cast<u16>(get(c, L::onscreen_event_source)));
    }
    recomp::pop_all_registers(c);
    put(c, L::launch_option_flag2, u8{1});
    GUEST_CALL(c, L::launch_effect_from_table, return_point(self, 3));
    put(c, L::launch_option_flag2, u8{0});
  } else if (kind == marked_aimed_kind) {
    put(c, L::launch_setting_b, aimed_sound);
    GUEST_CALL(c, L::launch_aimed_shot, return_point(self, 4));
    if (!c.cf) {
      count_shot(c, object);
      wr8(c, object + flags33, rd8(c, object + flags33) | after_line_shot);
    }
  } else {
    const u8 direction = rd8(c, object + ObjectRecord::direction);
    c.eax = direction;
    const u32 eax = c.eax, ecx = c.ecx, edx = c.edx, esi = c.esi;
    if (!fire_barrel<L>(c, L::muzzle_offsets_a, L::aim_offsets_a, direction, return_point(self, 5))) return;
    c.ebp = object;
    c.esi = esi;
    c.edx = edx;
    c.ecx = ecx;
    c.eax = eax;
    if (!fire_barrel<L>(c, L::muzzle_offsets_b, L::aim_offsets_b, direction, return_point(self, 6))) return;
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(launch_object_shot)

}  // namespace kolv
