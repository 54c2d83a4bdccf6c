// A product's production time is its type's cost times 221 over the
// production-time divisor; the work left starts at the distance between that
// time and the work already credited, never at 0.
#include "object_drawing/production_timers.h"

#include "object_drawing/structure_fields.h"
#include "object_types/type_records.h"

namespace kolv {

using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;

namespace {

namespace SR = StructureRecord;

constexpr u32 no_product_cost = 0x11111111;
constexpr u32 TIME_SCALE = 221;
constexpr u32 COUNT_SCALE = 880;

// The body of both timer routines, which hold the same code.
template <class L>
void compute_record_timer(CpuState& c, recomp::Routine self) {
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 record = c.ebp;
  const u8 product = rd8(c, record + SR::product_type);
  if (product == no_type) {
    c.eax = no_product_cost;
  } else {
    c.eax = type_record_address<L>(c, product);
    recomp::push32(c, c.ebp);
    GUEST_CALL(c, L::scan_record28_table, recomp::return_point(self, 1));
    c.ebp = recomp::pop32(c);
  }
  c.eax *= TIME_SCALE;
  c.edx = 0;
  recomp::divide_u32(c, recomp::get(c, L::build_time_divisor));
  wr32(c, record + SR::product_time, c.eax);
  const i32 difference = static_cast<i32>(c.eax - rd32(c, record + SR::work_credit));
  const u32 distance = difference < 0 ? 0u - static_cast<u32>(difference) : static_cast<u32>(difference);
  wr32(c, record + SR::work_left, distance == 0 ? 1 : distance);
  wr16(c, record + SR::cycle_counter, 0);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void compute_record_timer_a(CpuState& c) {
  compute_record_timer<L>(c, L::compute_record_timer_a);
}

template <class L>
void compute_record_timer_b(CpuState& c) {
  compute_record_timer<L>(c, L::compute_record_timer_b);
}

template <class L>
void set_record_timer_from_count(CpuState& c) {
  recomp::function_entry(c, L::set_record_timer_from_count);
  const u32 count = c.eax;
  c.eax = (count + 1) * COUNT_SCALE;
  c.edx = 0;
  recomp::divide_u32(c, recomp::get(c, L::build_time_divisor));
  wr32(c, c.ebp + SR::work_left, c.eax);
  wr16(c, c.ebp + SR::cycle_counter, 0);
  c.eax = count;
  recomp::guest_return(c);
}

// After a change of the divisor every producing structure is timed anew,
// keeping the share of work already done: its credit is the time done so
// far while its timer routine runs.
void rescale_production_work(CpuState& c) {
  using L = Win;
  constexpr recomp::Routine self = L::rescale_production_work;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  c.ebp = L::structure_records;
  for (c.ecx = STRUCTURE_COUNT; c.ecx != 0; --c.ecx, c.ebp += STRUCTURE_RECORD_SIZE) {
    recomp::push_all_registers(c);
    const u32 record = c.ebp;
    const u8 type = rd8(c, record + SR::type_index);
    if (type != 0 && type != 3 && type != 8 && rd8(c, record + SR::product_type) != no_type) {
      wr32(c, record + SR::work_credit, rd32(c, record + SR::product_time) - rd32(c, record + SR::work_left));
      wr32(c, record + SR::work_left, 0);
      GUEST_CALL(c, type == 1 ? L::compute_record_timer_a : L::compute_record_timer_b,
                 recomp::return_point(self, type == 1 ? 1 : 2));
      wr32(c, record + SR::work_credit, 0);
    }
    recomp::pop_all_registers(c);
    recomp::service_check(c);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(compute_record_timer_a)
KOLV_FOR_BOTH_RELEASES(compute_record_timer_b)
KOLV_FOR_BOTH_RELEASES(set_record_timer_from_count)

}  // namespace kolv
