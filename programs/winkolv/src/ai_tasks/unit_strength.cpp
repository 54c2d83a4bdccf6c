// A unit's strength is the average of weighted bytes of its record, plus the
// average of weighted bytes of its queued record (or, in the resting modes,
// of its own record again) scaled by a final multiplier, plus 25 for every
// point of its group value. The weights come from two descriptors chosen by
// the unit's strength class; a weight of 255 leaves its term out. A group's
// strength is the sum over its members, kept in its computer-player record.
//
// The jitter moves a value up or down by a fraction that grows as the
// reaction rate falls. Its draws are seeded with the value itself and the
// shared seed is put back afterwards, so one value always moves the same way
// and the game's random sequence is left as it was.
#include "ai_tasks/unit_strength.h"

#include "ai_decisions/ai_records.h"
#include "core_services/object_record.h"
#include "cpu/instructions.h"
#include "map/region_record.h"
#include "object_actions/group_record.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;

namespace {

inline constexpr u8 term_left_out = 255;
inline constexpr u8 sharpest_rate = 127;
inline constexpr u32 strength_per_group_value = 25;

// Bytes of the unit's record that the first descriptor weighs, in order.
inline constexpr u32 own_record_bytes[] = {0, 2, 4, 7, 58, 62, 119};

// Bytes of the unit's record and of its queued record that the second
// descriptor weighs, by offset.
namespace OwnByte {
inline constexpr u32 b99 = 99, b113 = 113, b117 = 117, b118 = 118;
}  // namespace OwnByte
namespace QueuedByte {
inline constexpr u32 b5 = 5, b6 = 6, b7 = 7, w8 = 8, b32 = 32, b33 = 33, b35 = 35, b36 = 36, b37 = 37, b38 = 38;
}  // namespace QueuedByte
inline constexpr u32 unit_strength_class = 157;  // u8: index into the descriptor tables
inline constexpr u32 final_multiplier = 10;

// Modes in which the unit's own record stands for its queued record.
bool rests(u8 mode) { return mode == 0 || mode == 3 || mode == 15 || mode == 16; }

// The running sum and term count of one part of the rating.
template <class L>
struct Terms {
  CpuState& c;
  u32 sum = 0;
  u32 count = 0;
  void start() {
    sum = 0;
    count = 0;
    put(c, L::strength_sum, sum);
    put(c, L::strength_term_count, count);
  }
  // weight x value (value already widened and scaled as the term asks).
  void add(u8 weight, u32 value) {
    if (weight == term_left_out) return;
    sum += u32{weight} * value;
    ++count;
    put(c, L::strength_sum, sum);
    put(c, L::strength_term_count, count);
  }
};

}  // namespace

template <class L>
void refresh_unit_record(CpuState& c) {
  constexpr recomp::Routine self = L::refresh_unit_record;
  recomp::function_entry(c, self);
  for (const u32 r : {c.ebx, c.ecx, c.edx, c.esi, c.edi, c.ebp}) recomp::push32(c, r);
  const auto finish = [](CpuState& cpu) {
    cpu.ebp = recomp::pop32(cpu);
    cpu.edi = recomp::pop32(cpu);
    cpu.esi = recomp::pop32(cpu);
    cpu.edx = recomp::pop32(cpu);
    cpu.ecx = recomp::pop32(cpu);
    cpu.ebx = recomp::pop32(cpu);
    recomp::guest_return(cpu);
  };
  const u32 group = c.eax;
  c.esi = group + GroupRecord::first_member;
  recomp::set_cl(c, GROUP_MEMBER_SLOTS);
  c.ebx = 0;
  const u8 leader = rd8(c, c.esi);
  if (leader == empty_member) {
    c.eax = 0;
    return finish(c);
  }
  recomp::push_all_registers(c);
  c.ebp = L::object_table + u32{leader} * OBJECT_RECORD_SIZE;
  GUEST_CALL(c, L::get_ai_unit_record, return_point(self, 1));
  put(c, L::found_record, c.eax);
  recomp::pop_all_registers(c);
  for (u32 slot = 0; slot < GROUP_MEMBER_SLOTS; ++slot) {
    const u8 member = rd8(c, c.esi);
    if (member != empty_member) {
      c.ebp = L::object_table + u32{member} * OBJECT_RECORD_SIZE;
      recomp::push32(c, c.ebx);
      recomp::push32(c, c.esi);
      recomp::push32(c, c.ecx);
      GUEST_CALL(c, L::compute_unit_strength, return_point(self, 2));
      c.ecx = recomp::pop32(c);
      c.esi = recomp::pop32(c);
      c.ebx = recomp::pop32(c);
      c.ebx += c.eax;
    }
    ++c.esi;
    recomp::set_cl(c, recomp::cl(c) - 1u);
    recomp::service_check(c);
  }
  const u32 record = get(c, L::found_record);
  if (record != 0 && record != ai_none) wr32(c, record + AiGroupRecord::strength, c.ebx);
  c.eax = c.ebx;
  finish(c);
}

template <class L>
void compute_unit_strength(CpuState& c) {
  recomp::function_entry(c, L::compute_unit_strength);
  const u32 unit = c.ebp;
  const u32 strength_class = rd8(c, unit + unit_strength_class);
  const u32 first = rd32(c, L::first_strength_descriptors + 4 * strength_class);
  const u32 second = rd32(c, L::second_strength_descriptors + 4 * strength_class);
  Terms<L> terms{c};

  // Part one: the unit's own bytes.
  terms.start();
  for (u32 k = 0; k < std::size(own_record_bytes); ++k)
    terms.add(rd8(c, first + k), rd8(c, unit + own_record_bytes[k]));
  u32 result = 0;
  if (terms.sum != 0) {
    c.eax = terms.sum;
    c.edx = 0;
    recomp::divide_u32(c, terms.count);
    result = c.eax;
  }
  put(c, L::strength_result, result);

  // Part two: the queued record's bytes, or the unit's own in the resting
  // modes, where the other weights only add to the count.
  terms.start();
  const auto w = [&](u32 k) { return rd8(c, second + k); };
  if (rests(rd8(c, unit + ObjectRecord::mode))) {
    terms.add(w(3), rd8(c, unit + OwnByte::b99));
    terms.add(w(4), rd8(c, unit + OwnByte::b117));
    terms.add(w(5), rd8(c, unit + OwnByte::b118));
    for (const u32 k : {1u, 7u, 8u, 9u, 6u, 2u}) terms.add(w(k), 0);
    terms.add(w(0), u32{rd8(c, unit + OwnByte::b113)} * 8);
  } else {
    const u32 queued = rd32(c, unit + ObjectRecord::queued_record);
    c.edi = queued;
    terms.add(w(1), rd8(c, queued + QueuedByte::b7));
    terms.add(w(3), rd8(c, queued + QueuedByte::b6));
    terms.add(w(4), rd8(c, queued + QueuedByte::b32));
    terms.add(w(5), rd8(c, queued + QueuedByte::b33));
    terms.add(w(7), rd8(c, queued + QueuedByte::b35));
    terms.add(w(8), rd8(c, queued + QueuedByte::b36));
    terms.add(w(9), rd8(c, queued + QueuedByte::b37));
    terms.add(w(0), u32{rd8(c, queued + QueuedByte::b5)} * 8);
    terms.add(w(6), u32{rd8(c, queued + QueuedByte::b38)} * 8);
    terms.add(w(2), rd16(c, queued + QueuedByte::w8));
  }
  if (terms.sum != 0) {
    const u64 product = u64{terms.sum} * w(final_multiplier);
    c.eax = static_cast<u32>(product);
    c.edx = static_cast<u32>(product >> 32);
    recomp::divide_u32(c, terms.count);
    result += c.eax;
    put(c, L::strength_result, result);
  }
  result += strength_per_group_value * rd8(c, unit + ObjectRecord::group_value);
  put(c, L::strength_result, result);
  c.ebx = second;
  c.eax = result;
  recomp::guest_return(c);
}

template <class L>
void jitter_by_reaction_rate(CpuState& c) {
  constexpr recomp::Routine self = L::jitter_by_reaction_rate;
  recomp::function_entry(c, self);
  put(c, L::random_side_draw, 1);
  const u8 rate = get(c, L::ai_rate);
  if (rate != sharpest_rate) {
    recomp::push32(c, c.ebx);
    recomp::push32(c, c.ecx);
    recomp::push32(c, c.edx);
    recomp::push32(c, c.eax);
    const u32 value = c.eax;
    // The value's low word seeds the draws; the old seed waits on the stack.
    const u16 old_seed = get(c, L::random_seed);
    put(c, L::random_seed, recomp::ax(c));
    recomp::set_ax(c, old_seed);
    recomp::push32(c, c.eax);
    GUEST_CALL(c, L::random_next, return_point(self, 1));
    recomp::push32(c, c.eax);
    c.ebx = 0;
    c.ecx = u32{rate} ^ sharpest_rate;
    GUEST_CALL(c, L::random_between, return_point(self, 2));
    c.ecx = recomp::pop32(c);
    const u32 saved = recomp::pop32(c);
    put(c, L::random_seed, static_cast<u16>(saved));
    const u64 product = u64{recomp::ax(c)} * value;
    u32 delta = static_cast<u32>(product >> 7);
    if ((c.ecx & 0x100) != 0) delta = 0u - delta;
    c.eax = recomp::pop32(c) + delta;
    c.edx = recomp::pop32(c);
    c.ecx = recomp::pop32(c);
    c.ebx = recomp::pop32(c);
  }
  put(c, L::random_side_draw, 0);
  recomp::guest_return(c);
}

template <class L>
void jitter_outside_exempt_region(CpuState& c) {
  constexpr recomp::Routine self = L::jitter_outside_exempt_region;
  recomp::function_entry(c, self);
  if ((rd8(c, c.esi + Region::mark) & 1) == 0) GUEST_CALL(c, L::jitter_by_reaction_rate, return_point(self, 1));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(refresh_unit_record)
KOLV_FOR_BOTH_RELEASES(compute_unit_strength)
KOLV_FOR_BOTH_RELEASES(jitter_by_reaction_rate)
KOLV_FOR_BOTH_RELEASES(jitter_outside_exempt_region)

}  // namespace kolv
