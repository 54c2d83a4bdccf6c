// An object type's rating: for each used slot of its type record, the
// average of weighted bytes of the slot's record plus the average of
// weighted bytes of the slot's class record times the class's multiplier,
// with the weights of the two strength descriptors of the class.
#include "ai_tasks/type_rating.h"

#include "cpu/instructions.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;

namespace {

// One weighted term: the weight's byte in the descriptor, and the term's
// value once the weight takes part.
struct Term {
  u32 weight;
  u32 value;
};

// sum / count through the divide helper when the sum is not 0, else 0.
u32 average(CpuState& c, u32 sum, u32 count) {
  if (sum == 0) return 0;
  c.eax = sum;
  c.edx = 0;
  recomp::divide_u32(c, count);
  return c.eax;
}

// Adds the terms whose weight is not 255 into the scratch sum and count.
template <class L>
void add_terms(CpuState& c, u32 descriptor, const Term* terms, u32 n) {
  for (u32 i = 0; i < n; ++i) {
    const u8 weight = rd8(c, descriptor + terms[i].weight);
    if (weight == strength_weight_unused) continue;
    put(c, L::strength_scratch_sum, get(c, L::strength_scratch_sum) + terms[i].value);
    put(c, L::strength_scratch_count, get(c, L::strength_scratch_count) + 1);
  }
}

template <class L>
void rate_slot(CpuState& c, u32 block, u8 slot) {
  const u32 a = block + u32{slot} * TYPE_SLOT_RECORD_SIZE;
  const u32 b = block + SLOT_CLASS_RECORDS_OFFSET + u32{rd8(c, a + type_slot_class)} * SLOT_CLASS_RECORD_SIZE;
  const u32 strength_class = rd8(c, b + slot_class_strength_class);
  const u32 d1 = rd32(c, L::first_strength_descriptors + 4 * strength_class);
  const u32 d2 = rd32(c, L::second_strength_descriptors + 4 * strength_class);
  const auto w1 = [&](u32 k) { return u32{rd8(c, d1 + k)}; };
  const auto w2 = [&](u32 k) { return u32{rd8(c, d2 + k)}; };
  const auto av = [&](u32 k) { return u32{rd8(c, a + k)}; };
  const auto bv = [&](u32 k) { return u32{rd8(c, b + k)}; };

  put(c, L::strength_scratch_sum, 0);
  put(c, L::strength_scratch_count, 0);
  const Term first_terms[] = {{0, w1(0) * av(28)}, {1, w1(1) * av(29)}, {2, w1(2) * av(30)}, {3, w1(3) * av(31)},
                              {4, w1(4) * av(32)}, {5, w1(5) * av(33)}, {6, w1(6) * av(36)}};
  add_terms<L>(c, d1, first_terms, 7);
  put(c, L::strength_scratch_result,
      average(c, get(c, L::strength_scratch_sum), get(c, L::strength_scratch_count)));

  put(c, L::strength_scratch_sum, 0);
  put(c, L::strength_scratch_count, 0);
  const u32 hits_term = static_cast<u16>(25u * bv(5)) * w2(2);
  const Term second_terms[] = {{1, w2(1) * bv(4)},   {3, w2(3) * bv(32)},         {4, w2(4) * bv(34)},
                               {5, w2(5) * bv(35)},  {7, w2(7) * bv(37)},         {8, w2(8) * bv(38)},
                               {9, w2(9) * bv(39)},  {0, w2(0) * rd16(c, b + 2)}, {6, w2(6) * bv(36) * 8},
                               {2, hits_term}};
  add_terms<L>(c, d2, second_terms, 10);
  const u32 second = average(c, get(c, L::strength_scratch_sum), get(c, L::strength_scratch_count));
  put(c, L::type_rating_total,
      get(c, L::type_rating_total) + second * w2(strength_multiplier) + get(c, L::strength_scratch_result));
}

}  // namespace

template <class L>
void rate_object_type(CpuState& c) {
  recomp::function_entry(c, L::rate_object_type);
  recomp::push32(c, c.ebx);
  recomp::push32(c, c.ecx);
  recomp::push32(c, c.edx);
  recomp::push32(c, c.esi);
  recomp::push32(c, c.edi);
  recomp::push32(c, c.ebp);
  const u32 record = c.eax;
  u32 rating = 0;
  if (rd8(c, record) != 0) {
    put(c, L::type_rating_total, 0);
    const u32 block = get(c, L::object_type_data);
    for (u32 i = 0; i < OBJECT_TYPE_SLOT_COUNT; ++i) {
      const u16 slot = rd16(c, record + object_type_slots + 2 * i);
      if (slot != 0xFFFF) rate_slot<L>(c, block, static_cast<u8>(slot));
    }
    rating = get(c, L::type_rating_total);
  }
  c.ebp = recomp::pop32(c);
  c.edi = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  c.edx = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.eax = rating;
  recomp::guest_return(c);
}

// The DOS copy's entry by type number runs on into the rating.
void rate_object_type_by_index(CpuState& c) {
  recomp::function_entry(c, Dos::rate_object_type_by_index);
  c.eax = c.eax * OBJECT_TYPE_RECORD_SIZE_FOR_RATING + get(c, Dos::object_type_data) + OBJECT_TYPE_RECORDS_OFFSET;
  rate_object_type<Dos>(c);
}

KOLV_FOR_BOTH_RELEASES(rate_object_type)

}  // namespace kolv
