// A new member's set-up by its class code: a queued record filled from the
// class descriptor and a kind set-up routine, or descriptor fields copied
// into the object without a queued record.
#include "core_services/object_record.h"
#include "orders/creation.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

// Object bytes the descriptors fill.
constexpr u32 OBJECT_SPEED = 4;
constexpr u32 OBJECT_BYTE_99 = 99;
constexpr u32 OBJECT_BYTE_113 = 113;
constexpr u32 OBJECT_BYTE_117 = 117;
constexpr u32 OBJECT_ATTACK_TARGET = 118;
constexpr u32 OBJECT_BYTE_120 = 120;
constexpr u32 OBJECT_BYTE_138 = 138;

// Drops the low three bits of the word at +2 and keeps the low byte: 400 gives 50, while 2048
// gives 256 and so comes out as 0.
u8 eighth(CpuState& c, u32 descriptor) { return static_cast<u8>(rd16(c, descriptor + 2) >> 3); }

// Both 0 and 0xFFFFFFFF mean that there is no record, so a test against 0 alone isn't enough.
bool is_record(u32 pointer) { return pointer != 0 && pointer != 0xFFFFFFFFu; }

// The record the Windows copy hands to a kind set-up: its stand-in record in
// place of a missing one.
template <class L>
u32 queued_or_default(u32 pointer) {
  // Only the Windows copy substitutes a record; the DOS copy hands the pointer on unchanged, even
  // when it is 0 or -1.
  if constexpr (!L::is_dos)
    if (!is_record(pointer)) return L::default_queued_record;
  return pointer;
}

// The tail both entries of apply_descriptor_fields share: AL into +117, then
// +118 and the parameter record.
template <class L>
void descriptor_fields_tail(CpuState& c, recomp::Routine self) {
  // Either entry must arrive with the object in EBP, the descriptor in ESI and the byte for +117
  // in AL. The self argument keeps the return point of the call below tied to the entry that was
  // used.
  const u32 object = c.ebp;
  wr8(c, object + OBJECT_BYTE_117, recomp::al(c));
  wr8(c, object + OBJECT_ATTACK_TARGET, rd8(c, c.esi + 35));
  GUEST_CALL(c, L::lookup_type_parameter_record, return_point(self, 1));
  // Carry is cleared after the lookup, so callers see success whatever the lookup left in it.
  c.cf = 0;
  recomp::guest_return(c);
}

}  // namespace

// A missing queued record (0 or -1) takes none of the queued writes; the
// object's bytes are set all the same.
template <class L>
void fill_queued_record(CpuState& c) {
  // Expects the descriptor in EBX, the queued record in EDI and the object in EBP, which differs
  // from apply_descriptor_fields, where the descriptor is in ESI.
  recomp::function_entry(c, L::fill_queued_record);
  const u32 d = c.ebx;
  const u32 q = c.edi;
  const u32 o = c.ebp;
  const bool queued = is_record(q);
  const auto to_queue8 = [&](u32 offset, u32 value) {
    if (queued) wr8(c, q + offset, value);
  };
  const auto to_queue16 = [&](u32 offset, u32 value) {
    if (queued) wr16(c, q + offset, value);
  };
  const u8 v = eighth(c, d);
  to_queue8(5, v);
  to_queue8(13, v);
  // The speed is twice the reduced word: a descriptor word of 400 gives 50 in the record and 100
  // here.
  wr8(c, o + OBJECT_SPEED, v * 2u);
  to_queue8(38, rd8(c, d + 36));
  to_queue8(7, rd8(c, d + 4));
  to_queue8(12, rd8(c, d + 4));
  to_queue8(6, rd8(c, d + 32));
  to_queue8(35, rd8(c, d + 37));
  // The product can't overflow 16 bits, since 25 * 255 is 6375. Both words start equal, and
  // apply_member_class derives the byte at +24 from the one at +8.
  const u16 range = static_cast<u16>(25 * rd8(c, d + 5));
  to_queue16(8, range);
  to_queue16(10, range);
  wr8(c, o + OBJECT_BYTE_117, rd8(c, d + 34));
  wr8(c, o + OBJECT_BYTE_120, 0);
  to_queue8(32, rd8(c, d + 34));
  wr8(c, o + OBJECT_ATTACK_TARGET, rd8(c, d + 35));
  to_queue8(33, rd8(c, d + 35));
  to_queue8(36, rd8(c, d + 38));
  to_queue8(37, rd8(c, d + 39));
  recomp::guest_return(c);
}

// Fills the object straight from the descriptor in ESI, for classes that have no queued record. It
// ends in the shared tail, so it also runs the parameter lookup and returns with carry clear.
template <class L>
void apply_descriptor_fields(CpuState& c) {
  constexpr recomp::Routine self = L::apply_descriptor_fields;
  recomp::function_entry(c, self);
  const u32 d = c.esi;
  const u32 o = c.ebp;
  wr8(c, o + OBJECT_BYTE_99, rd8(c, d + 32));
  const u8 v = eighth(c, d);
  wr8(c, o + OBJECT_BYTE_113, v);
  wr8(c, o + OBJECT_SPEED, v * 2u);
  // AL has to be loaded last, because the tail stores it into +117.
  recomp::set_al(c, rd8(c, d + 34));
  descriptor_fields_tail<L>(c, self);
}

// The second entry of the DOS copy, at the store into +117 of AL.
void apply_descriptor_fields_byte(CpuState& c) {
  recomp::function_entry(c, Dos::apply_descriptor_fields_byte);
  descriptor_fields_tail<Dos>(c, Dos::apply_descriptor_fields_byte);
}

// Finds the class descriptor through the first member of the type being created, settles the class
// code, then takes one of three paths: a few copied bytes, apply_descriptor_fields, or a queued
// record with its own set-up routine. Carry is set on return when the search for a queued record
// sets it.
template <class L>
void apply_member_class(CpuState& c) {
  constexpr recomp::Routine self = L::apply_member_class;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  u8 code = rd8(c, L::slot_class_table + creation_slot<L>(c));
  const u32 block = get(c, L::object_data_block);
  const u16 member0 = rd16(c, get(c, L::creation_type_record) + TYPE_MEMBERS_OFFSET);
  // The template offset is cut to 16 bits, so an index of 1490 (65560 bytes) wraps to 24.
  const u32 t = block + static_cast<u16>(member0 * MEMBER_TEMPLATE_SIZE);
  // Byte +34 of the template selects the descriptor: 3 leads to 22000 + 3 * 42 = 22126 from the
  // block's start.
  const u32 d = block + CLASS_DESCRIPTORS_OFFSET + CLASS_DESCRIPTOR_SIZE * rd8(c, t + 34);
  put(c, L::current_class_descriptor, d);
  // apply_descriptor_fields reads the descriptor from ESI, both when called below and when entered
  // from the default case.
  c.esi = d;
  // With the request flag set, the descriptor's own code at +1 replaces the one from the slot
  // table.
  if (get(c, L::creation_request_flag) != 0) code = rd8(c, d + 1);
  wr8(c, object + ObjectRecord::mode, code);
  wr8(c, object + CreatedObject::class_code, code);
  const auto done = [&c] {
    c.cf = 0;
    recomp::guest_return(c);
  };

  // Codes without a queued record.
  if (code == 15) {
    // This path sets neither the speed nor the parameter record, unlike apply_descriptor_fields.
    put(c, L::descriptor_byte_32_copy, rd8(c, d + 32));
    wr8(c, object + OBJECT_BYTE_99, rd8(c, d + 32));
    wr8(c, object + OBJECT_BYTE_113, eighth(c, d));
    wr8(c, object + OBJECT_BYTE_117, rd8(c, d + 34));
    wr8(c, object + OBJECT_ATTACK_TARGET, rd8(c, d + 35));
    return done();
  }
  if (code == 16 || code == 17 || code == 18) {
    GUEST_CALL(c, L::apply_descriptor_fields, return_point(self, 1));
    // Codes 17 and 18 start in mode 0, and only class_code still tells them apart; 16 keeps its
    // code as its mode.
    if (code != 16) wr8(c, object + ObjectRecord::mode, 0);
    return done();
  }
  recomp::Routine setup{};
  switch (code) {
    case 1: setup = L::kind_setup_6; break;
    case 7: setup = L::kind_setup_24; break;
    case 8: setup = L::kind_setup_25; break;
    case 9: setup = L::kind_setup_30; break;
    case 10: setup = L::kind_setup_32; break;
    case 11: setup = L::kind_setup_34; break;
    case 12: setup = L::kind_setup_36; break;
    // Any other code ends here without taking a queued record. Control passes to the routine for
    // good, so its return goes to this routine's caller.
    default: return recomp::enter_guest_function(c, L::apply_descriptor_fields.address);
  }

  // The codes with a queued record.
  recomp::push32(c, d);
  // The descriptor is kept on the stack across the search and comes back in EBX, where
  // fill_queued_record expects it.
  GUEST_CALL(c, L::find_free_queued_record, return_point(self, 2));
  c.ebx = recomp::pop32(c);
  // The caller gets the carry still set. The mode and class code are already written by then, but
  // the object's queued_record is not.
  if (c.cf) return recomp::guest_return(c);
  const u32 r = c.edi;
  wr16(c, r, 0);
  wr32(c, object + ObjectRecord::queued_record, r);
  // Code 7 skips this block and the one after the fill, so none of these bytes is set for it here.
  if (code != 7) {
    wr8(c, r + 4, 0);
    wr8(c, r + 25, 0xFF);
    wr8(c, r + 26, 0);
    wr8(c, r + 34, 0);
  }
  c.ebp = object;
  GUEST_CALL(c, L::fill_queued_record, return_point(self, 3));
  if (code != 7) {
    // Must follow the fill, which writes the word at +8. A descriptor byte of 50 gives 1250 and
    // then 78; a byte of 100 gives 2500 and then 156, which is capped at 127.
    const u16 reach = rd16(c, r + 8) >> 4;
    wr8(c, r + 24, reach > 127 ? 127 : reach);
    wr8(c, object + OBJECT_BYTE_113, rd8(c, r + 5));
    if (code == 11) wr8(c, object + OBJECT_BYTE_99, rd8(c, r + 6));
    if (code == 10) put(c, L::queued_byte_32_copy, rd8(c, r + 32));
    wr8(c, object + 6, rd8(c, object + 7));
  }
  c.edi = queued_or_default<L>(rd32(c, object + ObjectRecord::queued_record));
  c.ebp = object;
  GUEST_CALL(c, setup, return_point(self, 4));
  // These writes come after the set-up routine, so for code 10 they override whatever it left in
  // the same bytes. The OR keeps the other bits of flags135.
  if (code == 10) {
    wr8(c, object + OBJECT_BYTE_99, rd8(c, r + 6));
    wr8(c, object + OBJECT_BYTE_138, 4);
    wr8(c, object + ObjectRecord::announced_mode, 0);
    wr8(c, object + ObjectRecord::flags135, rd8(c, object + ObjectRecord::flags135) | 0x20);
  }
  done();
}

KOLV_FOR_BOTH_RELEASES(fill_queued_record)
KOLV_FOR_BOTH_RELEASES(apply_descriptor_fields)
KOLV_FOR_BOTH_RELEASES(apply_member_class)

}  // namespace kolv
