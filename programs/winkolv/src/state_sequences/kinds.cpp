// A fresh queued record for an object, the mode-2 start, and the conversion
// of an object to its final kind.
#include "core_services/object_record.h"
#include "state_sequences/object_fields.h"
#include "state_sequences/sequences.h"

namespace kolv {
namespace {

using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
namespace F = ObjectField;

constexpr u32 mode_byte_4 = 4;  // twice the record's byte +5
constexpr u32 action_sequence = 90;
constexpr u32 byte_113 = 113;
constexpr u32 byte_117 = 117;
constexpr u32 attack_target = 118;
constexpr u32 class_code = 157;
constexpr u32 structure_ptr = 40;
constexpr u8 moving_flag = 0x10;  // side_flags

// The reset that the mode-2 start and the conversions share.
void reset_for_new_state(CpuState& c, u32 o, u32 record, u8 state, u8 direction) {
  wr8(c, o + F::state, state);
  // The 16-bit write also clears the byte after the frame counter.
  wr16(c, o + F::frame_counter, 0);
  wr8(c, o + F::direction, direction);
  wr8(c, o + F::side_flags, rd8(c, o + F::side_flags) & ~moving_flag);
  wr8(c, record + 18, 255);
  wr8(c, o + ObjectRecord::step_counter, 15);
}

// The values a conversion writes, and the variant that selects which of the extra record and
// object fields are touched.
struct Conversion {
  u8 kind, state, class_code;
  enum Variant : u8 { plain, kind_24, kind_32, kind_36 } variant;
};

// Expects the object in EBP and its freshly attached record in EDI, as attach_new_queued_record
// leaves them.
template <class L>
void convert_to(CpuState& c, recomp::Routine self, Conversion k) {
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  const u32 q = c.edi;
  if (k.variant == Conversion::kind_32) {
    // The old mode has to be copied before the mode is set to 1 further down.
    wr8(c, o + F::announced_mode, rd8(c, o + F::mode));
    // attach_new_queued_record has already overwritten the object's byte 117, so the earlier value
    // comes from the copy convert_object_kind saved. A saved 0 is replaced by 80, and the result
    // goes to both object and record.
    u8 v = get(c, L::saved_byte_117);
    if (v == 0) v = 80;
    wr8(c, o + byte_117, v);
    wr8(c, q + 32, v);
  }
  reset_for_new_state(c, o, q, k.state, 0);
  wr8(c, q + 21, 0);
  wr8(c, q + 23, 0);
  wr8(c, o + 61, 0);
  wr8(c, o + 95, 2);
  // Kind 24 keeps what the record already holds in these three bytes.
  if (k.variant != Conversion::kind_24) {
    wr8(c, q + 4, 0);
    wr8(c, q + 25, 255);
    wr8(c, q + 26, 0);
  }
  if (k.variant == Conversion::kind_36) wr8(c, o + 131, 255);
  wr8(c, o + F::kind, k.kind);
  if (k.variant == Conversion::kind_36) wr32(c, o + structure_ptr, 0x2084);
  // The copy runs in opposite directions: kind 32 carries the object's byte 113 into the record
  // and stores its double in the object, so 7 gives 14, while the plain and kind 36 variants take
  // byte 113 from the record. Kind 24 copies neither way.
  if (k.variant == Conversion::kind_32) {
    const u8 b = rd8(c, o + byte_113);
    wr8(c, q + 39, b);
    wr8(c, q + 5, b);
    wr8(c, o + mode_byte_4, 2 * b);
  } else if (k.variant != Conversion::kind_24) {
    wr8(c, o + byte_113, rd8(c, q + 5));
  }
  wr8(c, o + F::mode, 1);
  recomp::set_al(c, k.class_code);
  wr8(c, o + class_code, k.class_code);
  GUEST_CALL(c, L::select_terrain_tables, return_point(self, 1));
  recomp::guest_return(c);
}

}  // namespace

// Takes the object in EBP and the source data in ESI. On success CF is 0 and EDI still holds the
// new record, which the callers go on to use.
template <class L>
void attach_new_queued_record(CpuState& c) {
  constexpr recomp::Routine self = L::attach_new_queued_record;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  const u32 s = c.esi;
  GUEST_CALL(c, L::find_free_queued_record, return_point(self, 1));
  if (c.cf) {
    // With no free record the link is set to all ones and CF = 1 tells the caller to stop; the
    // object's other fields are not changed here.
    wr32(c, o + F::queued_record, 0xFFFFFFFFu);
    c.cf = 1;
    return recomp::guest_return(c);
  }
  const u32 q = c.edi;
  wr32(c, o + F::queued_record, q);
  wr16(c, q, 0);
  wr8(c, q + 32, rd8(c, s + 24));
  // The record receives the object's old byte 117 and attack target, so both copies must come
  // before the lines below that replace them with the source's bytes.
  wr8(c, q + 41, rd8(c, o + byte_117));
  wr8(c, q + 42, rd8(c, o + attack_target));
  wr8(c, o + byte_117, rd8(c, s + 24));
  wr8(c, o + 120, 0);
  wr8(c, q + 33, rd8(c, s + 25));
  wr8(c, o + attack_target, rd8(c, s + 25));
  const u8 b14 = rd8(c, s + 14);
  wr8(c, q + 5, b14);
  wr8(c, q + 13, b14);
  // Only the low byte of the doubled value is stored: 7 gives 14, and 200 would give 144.
  wr8(c, o + mode_byte_4, 2 * b14);
  wr8(c, q + 6, rd8(c, s + 17));
  wr8(c, q + 7, rd8(c, s + 16));
  wr8(c, q + 12, rd8(c, s + 16));
  wr8(c, q + 36, rd8(c, s + 28));
  wr8(c, q + 35, rd8(c, s + 27));
  wr8(c, q + 37, rd8(c, s + 29));
  wr8(c, q + 38, rd8(c, s + 30));
  // A source byte of 4 becomes 100. The largest product, 25 * 255 = 6375, fits the 16-bit field.
  wr16(c, q + 8, 25 * rd8(c, s + 15));
  c.eax = 25 * rd8(c, s + 39);
  wr16(c, q + 10, c.eax);
  c.cf = 0;
  recomp::guest_return(c);
}

template <class L>
void attach_record_and_enter_mode_2(CpuState& c) {
  constexpr recomp::Routine self = L::attach_record_and_enter_mode_2;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  GUEST_CALL(c, L::attach_new_queued_record, return_point(self, 1));
  // Without a record the object keeps its state, mode and kind, and the caller sees CF = 1.
  if (c.cf) return recomp::guest_return(c);
  // State 4 is provisional: the choice by kind below writes the state again. Direction 6 stays.
  reset_for_new_state(c, o, c.edi, 4, 6);
  wr16(c, o + 129, 0xFFFF);
  wr8(c, o + 61, 0);
  wr8(c, o + 95, 2);
  // Saves the previous mode before mode 2 replaces it at the end.
  wr8(c, o + F::announced_mode, rd8(c, o + F::mode));
  wr8(c, o + action_sequence, 0);
  struct ByKind {
    u8 kind, state, class_code;
  };
  static constexpr ByKind by_kind[] = {{5, 4, 2}, {22, 51, 5}, {23, 52, 6}};
  // Kinds not in the table get state 50 and class code 4. The kind of 0 here is a filler and is
  // not written to the object.
  ByKind chosen{0, 50, 4};
  for (const ByKind& k : by_kind) {
    if (rd8(c, o + F::kind) == k.kind) {
      chosen = k;
      break;
    }
  }
  wr8(c, o + F::state, chosen.state);
  wr8(c, o + class_code, chosen.class_code);
  wr8(c, o + F::mode, 2);
  recomp::guest_return(c);
}

template <class L>
void convert_object_kind(CpuState& c) {
  constexpr recomp::Routine self = L::convert_object_kind;
  recomp::function_entry(c, self);
  // Must precede the attach call, which replaces byte 117; the conversion to kind 32 reads this
  // copy.
  put(c, L::saved_byte_117, rd8(c, c.ebp + byte_117));
  GUEST_CALL(c, L::attach_new_queued_record, return_point(self, 1));
  if (c.cf) return recomp::guest_return(c);
  // Kind 24 is converted to itself and kind 26 to 25, the odd kinds 29 to 35 listed here go to the
  // next number, and the rest become kind 6.
  switch (rd8(c, c.ebp + F::kind)) {
    case 24:
      GUEST_CALL(c, L::convert_to_kind_24, return_point(self, 2));
      GUEST_CALL(c, L::release_object_paths, return_point(self, 3));
      return recomp::guest_return(c);
    case 26:
      // This is a jump, not a call: no return point is set, so the conversion's own return goes
      // straight to this routine's caller. The path release that follows the kind 24 and kind 6
      // conversions is therefore not run for these cases.
      return recomp::enter_guest_function(c, L::convert_to_kind_25.address);
    case 29:
      return recomp::enter_guest_function(c, L::convert_to_kind_30.address);
    case 31:
      return recomp::enter_guest_function(c, L::convert_to_kind_32.address);
    case 33:
      return recomp::enter_guest_function(c, L::convert_to_kind_34.address);
    case 35:
      return recomp::enter_guest_function(c, L::convert_to_kind_36.address);
    default:
      GUEST_CALL(c, L::convert_to_kind_6, return_point(self, 4));
      GUEST_CALL(c, L::release_object_paths, return_point(self, 5));
      return recomp::guest_return(c);
  }
}

template <class L>
void convert_to_kind_6(CpuState& c) {
  // Each conversion passes its own routine, because convert_to derives its entry and the return
  // point of the terrain call from it.
  convert_to<L>(c, L::convert_to_kind_6, {6, 9, 1, Conversion::plain});
}
template <class L>
void convert_to_kind_25(CpuState& c) {
  convert_to<L>(c, L::convert_to_kind_25, {25, 54, 8, Conversion::plain});
}
template <class L>
void convert_to_kind_30(CpuState& c) {
  convert_to<L>(c, L::convert_to_kind_30, {30, 55, 9, Conversion::plain});
}
template <class L>
void convert_to_kind_32(CpuState& c) {
  convert_to<L>(c, L::convert_to_kind_32, {32, 56, 10, Conversion::kind_32});
}
template <class L>
void convert_to_kind_24(CpuState& c) {
  convert_to<L>(c, L::convert_to_kind_24, {24, 53, 7, Conversion::kind_24});
}
template <class L>
void convert_to_kind_34(CpuState& c) {
  convert_to<L>(c, L::convert_to_kind_34, {34, 58, 11, Conversion::plain});
}
template <class L>
void convert_to_kind_36(CpuState& c) {
  convert_to<L>(c, L::convert_to_kind_36, {36, 59, 12, Conversion::kind_36});
}

KOLV_FOR_BOTH_RELEASES(attach_new_queued_record)
KOLV_FOR_BOTH_RELEASES(attach_record_and_enter_mode_2)
KOLV_FOR_BOTH_RELEASES(convert_object_kind)
KOLV_FOR_BOTH_RELEASES(convert_to_kind_6)
KOLV_FOR_BOTH_RELEASES(convert_to_kind_25)
KOLV_FOR_BOTH_RELEASES(convert_to_kind_30)
KOLV_FOR_BOTH_RELEASES(convert_to_kind_32)
KOLV_FOR_BOTH_RELEASES(convert_to_kind_24)
KOLV_FOR_BOTH_RELEASES(convert_to_kind_34)
KOLV_FOR_BOTH_RELEASES(convert_to_kind_36)

}  // namespace kolv
