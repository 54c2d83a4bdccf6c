// Damage points taken off one object. The damage travels in DH; the result
// is the sign flag (set = destroyed) of the hit points' byte subtraction. A
// record queued on the object absorbs a blast's damage first and degrades
// its values as its points fall past a quarter, a half or three quarters of
// their maximum. Objects flagged immune take nothing, and the object's group
// is kept alert either way. The Windows release halves the damage for side 0
// and applies it twice to the other sides unless a setting turns that off.
#include "impacts/object_damage.h"

#include <span>

#include "core_services/object_record.h"

namespace kolv {

using recomp::get;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

constexpr u32 hit_points = 58;
constexpr u32 recent_hit = 148;
constexpr u32 spared_counter = 142;
constexpr u8 hit_mark = 4;          // +98 bit 2
constexpr u8 immune_mask = 0x14;    // +152
constexpr u8 blast_hit = 2;         // +135 bit 1
constexpr u8 blast_spared_kind = 38;
constexpr u32 no_queued_record = 0xFFFFFFFFu;

// Queued record fields.
constexpr u32 queued_byte7 = 7;
constexpr u32 queued_points = 8;
constexpr u32 queued_maximum = 10;
constexpr u32 queued_byte32 = 32;
// Object bytes scaled with the queued record.
constexpr u32 object_byte2 = 2;
constexpr u32 object_byte6 = 6;

void clear_result(CpuState& c) { c.sf = c.zf = c.cf = c.of = 0; }

// hit points -= DH (8-bit); the subtraction's flags are the result.
void take_hit_points(CpuState& c, u32 object, u8 damage) {
  const u8 points = rd8(c, object + hit_points);
  wr8(c, object + hit_points, static_cast<u8>(points - damage));
  recomp::set_compare_flags(c, points, damage, 1);
}

// The registers the two damage routines save, in the order pushed.
using SavedRegisters = std::span<u32 CpuState::* const>;
constexpr u32 CpuState::*impact_saves[] = {&CpuState::eax, &CpuState::ebx, &CpuState::edx, &CpuState::edi,
                                           &CpuState::esi};
constexpr u32 CpuState::*shot_saves[] = {&CpuState::eax, &CpuState::ebx, &CpuState::edx,
                                         &CpuState::edi, &CpuState::esi, &CpuState::ebp};

void save_registers(CpuState& c, SavedRegisters saved) {
  for (const auto r : saved) recomp::push32(c, c.*r);
}

// The end of both routines: the group timer with the result flags saved
// around it, the saved registers back, the return.
template <class L>
void keep_group_alert_and_return(CpuState& c, recomp::Routine self, SavedRegisters saved) {
  recomp::push32(c, recomp::pack_eflags(c));
  c.esi = c.ebp;
  GUEST_CALL(c, L::set_group_timer_75, return_point(self, 1));
  recomp::unpack_eflags(c, recomp::pop32(c));
  for (auto r = saved.rbegin(); r != saved.rend(); ++r) c.**r = recomp::pop32(c);
  recomp::guest_return(c);
}

// A byte scaled to p percent: 8 x 8-bit product, 16-by-8 division by 100.
u8 scaled(CpuState& c, u8 value, u8 percent) {
  const u32 eax = c.eax;
  const u32 edx = c.edx;
  c.eax = static_cast<u16>(value * percent);
  recomp::divide_u8(c, 100);
  const u8 quotient = recomp::al(c);
  c.eax = eax;
  c.edx = edx;
  return quotient;
}

}  // namespace

template <class L>
void set_object_after_impact(CpuState& c) {
  constexpr recomp::Routine self = L::set_object_after_impact;
  recomp::function_entry(c, self);
  save_registers(c, impact_saves);
  const u32 o = c.ebp;
  const u8 damage = static_cast<u8>(c.edx >> 8);
  wr8(c, o + ObjectRecord::flags98, rd8(c, o + ObjectRecord::flags98) | hit_mark);
  wr8(c, o + recent_hit, 7);
  bool counted = false;
  if ((rd8(c, o + ObjectRecord::flags152) & immune_mask) == 0) {
    wr8(c, o + ObjectRecord::flags135, rd8(c, o + ObjectRecord::flags135) & ~u32{blast_hit});
    bool spared = false;
    if (get(c, L::impact_side_override) != 0) {
      wr8(c, o + ObjectRecord::flags135, rd8(c, o + ObjectRecord::flags135) | blast_hit);
      if (rd8(c, o + ObjectRecord::kind) == blast_spared_kind) {
        wr8(c, o + ObjectRecord::flags98, rd8(c, o + ObjectRecord::flags98) & ~u32{hit_mark});
        wr16(c, o + spared_counter, 2);
        spared = true;
      }
    }
    if (!spared) {
      c.edi = rd32(c, o + ObjectRecord::queued_record);
      bool absorbed = false;
      if (c.edi != no_queued_record) {
        c.eax = damage;
        GUEST_CALL(c, L::degrade_queued_record, return_point(self, 2));
        const u16 left = static_cast<u16>(rd16(c, c.edi + queued_points) - recomp::ax(c));
        wr16(c, c.edi + queued_points, left);
        absorbed = (left & 0x8000) == 0;
        if (!absorbed) wr8(c, o + hit_points, 0);
      }
      if (!absorbed) {
        take_hit_points(c, o, damage);
        counted = true;
      }
    }
  }
  if (!counted) clear_result(c);
  keep_group_alert_and_return<L>(c, self, impact_saves);
}

template <class L>
void damage_object_by_shot(CpuState& c) {
  constexpr recomp::Routine self = L::damage_object_by_shot;
  recomp::function_entry(c, self);
  save_registers(c, shot_saves);
  const u32 o = c.ebp;
  if ((rd8(c, o + ObjectRecord::flags152) & immune_mask) != 0) {
    clear_result(c);
  } else {
    wr8(c, o + ObjectRecord::flags98, rd8(c, o + ObjectRecord::flags98) | hit_mark);
    wr8(c, o + recent_hit, 3);
    take_hit_points(c, o, static_cast<u8>(c.edx >> 8));
  }
  keep_group_alert_and_return<L>(c, self, shot_saves);
}

template <class L>
void degrade_queued_record(CpuState& c) {
  recomp::function_entry(c, L::degrade_queued_record);
  const u16 damage = recomp::ax(c);
  if (damage == 0) return recomp::guest_return(c);
  const u32 q = c.edi;
  const u32 o = c.ebp;
  const u16 half = rd16(c, q + queued_maximum) >> 1;
  const u16 quarter = half >> 1;
  const u16 three_quarters = static_cast<u16>(quarter + half);
  const u16 old = rd16(c, q + queued_points);
  const u16 now = static_cast<u16>(old - damage);
  u8 percent = 0;
  if (now <= quarter) {
    if (old > quarter) percent = 80;
  } else if (now <= half) {
    if (old > half) percent = 85;
  } else if (now <= three_quarters) {
    if (old > three_quarters) percent = 90;
  }
  if (percent != 0) {
    wr8(c, q + queued_byte7, scaled(c, rd8(c, q + queued_byte7), percent));
    const u8 kept = rd8(c, q + queued_byte32);
    wr8(c, q + queued_byte32, scaled(c, kept, percent));
    const u8 kind = rd8(c, o + ObjectRecord::kind);
    if (kind == 34 || kind == 22) wr8(c, q + queued_byte32, kept);
    wr8(c, o + object_byte2, scaled(c, rd8(c, o + object_byte2), percent));
    wr8(c, o + object_byte6, scaled(c, rd8(c, o + object_byte6), percent));
  }
  recomp::guest_return(c);
}

namespace {

// The Windows adjustment in front of `routine`.
void adjust_damage(CpuState& c, recomp::Routine self, recomp::Routine routine) {
  recomp::function_entry(c, self);
  if (get(c, Win::preset_index) == 0) {  // the damage adjustment setting: 0 turns it on
    if ((rd8(c, c.ebp + ObjectRecord::side_flags) & side_mask) != 0) {
      recomp::push_all_registers(c);
      GUEST_CALL(c, routine, return_point(self, 1));
      recomp::pop_all_registers(c);
    } else {
      const u8 halved = static_cast<u8>(c.edx >> 8) >> 1;
      c.edx = (c.edx & 0xFFFF00FFu) | u32{halved == 0 ? u8{1} : halved} << 8;
    }
  }
  recomp::enter_guest_function(c, routine.address);
}

}  // namespace

void damage_object_scaled(CpuState& c) {
  adjust_damage(c, Win::damage_object_scaled, Win::set_object_after_impact);
}

void damage_object_by_shot_scaled(CpuState& c) {
  adjust_damage(c, Win::damage_object_by_shot_scaled, Win::damage_object_by_shot);
}

KOLV_FOR_BOTH_RELEASES(set_object_after_impact)
KOLV_FOR_BOTH_RELEASES(damage_object_by_shot)
KOLV_FOR_BOTH_RELEASES(degrade_queued_record)

}  // namespace kolv
