// Rings of objects: each part's link leads to the next and the last back to
// the first. The walks start at EBP, note their start in the saved object
// pointer and know they are back when a link leads there. A link of 0 (a
// detached part) ends every walk: nothing is written through it.
#include "core_services/object_record.h"
#include "cpu/instructions.h"
#include "state_sequences/object_fields.h"
#include "state_sequences/sequences.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
namespace F = ObjectField;

// The last link of an open chain. The field setters and the state-25 test replace it with a link
// to the walk's start, set_ring_base_frames only stops at it, and check_ring_ready answers it by
// detaching the chain.
constexpr u32 end_marker = 0x87654321u;
constexpr u32 detached = 0;
constexpr u8 not_ready = 0x08;  // ring_flags
constexpr u8 no_ring_visuals = 0x40;  // ring_counter
constexpr u8 last_image = 0x80;       // ring_counter

// The link of the part at `part`, closing an end marker into a ring at the
// walk's start.
template <class L>
u32 follow_closing(CpuState& c, u32 part) {
  u32 next = rd32(c, part + F::ring_link);
  if (next == end_marker) {
    // The start comes from the saved object pointer, so a walk must store it before its first call
    // here. Returning the start also makes the caller's own comparison end the walk at this part.
    next = get(c, L::saved_object_pointer);
    wr32(c, part + F::ring_link, next);
  }
  return next;
}

// The three field setters: the value at EBX in the start and at most five
// further parts.
template <class L>
void set_ring_field(CpuState& c, recomp::Routine self, unsigned width) {
  recomp::function_entry(c, self);
  push32(c, c.ebp);
  push32(c, c.esi);
  push32(c, c.ecx);
  auto write = [&](u32 part) {
    const u32 at = part + c.ebx;
    // EBX is a field offset, not an address. Widths 1 and 2 store only the low part of EAX, so the
    // bytes behind the field stay as they were.
    if (width == 1) wr8(c, at, c.eax);
    else if (width == 2) wr16(c, at, c.eax);
    else wr32(c, at, c.eax);
  };
  c.ecx = 4;
  write(c.ebp);
  put(c, L::saved_object_pointer, c.ebp);
  // The count runs 4, 3, 2, 1, 0 and stops at the wrap to 0xFFFFFFFF, which gives the five further
  // parts. A seventh part would keep its old value, and CF would still be 0.
  while (c.ecx != 0xFFFFFFFFu) {
    c.esi = follow_closing<L>(c, c.ebp);
    if (c.esi == get(c, L::saved_object_pointer) || c.esi == detached) break;
    write(c.esi);
    c.ebp = c.esi;
    c.ecx -= 1;
    recomp::service_check(c);
  }
  c.ecx = pop32(c);
  c.esi = pop32(c);
  c.ebp = pop32(c);
  c.cf = 0;
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void set_ring_byte_field(CpuState& c) {
  set_ring_field<L>(c, L::set_ring_byte_field, 1);
}
template <class L>
void set_ring_word_field(CpuState& c) {
  set_ring_field<L>(c, L::set_ring_word_field, 2);
}
void set_ring_dword_field(CpuState& c) { set_ring_field<Dos>(c, Dos::set_ring_dword_field, 4); }

// CF = 0 only when the start and every part reached are in state 25 and the walk comes back to the
// start or meets a link of 0. A lone object in state 25 therefore passes. ECX is not restored.
template <class L>
void test_ring_in_state_25(CpuState& c) {
  recomp::function_entry(c, L::test_ring_in_state_25);
  push32(c, c.ebp);
  push32(c, c.esi);
  bool carry = true;
  if (rd8(c, c.ebp + F::state) == 25) {
    put(c, L::saved_object_pointer, c.ebp);
    recomp::set_cx(c, 4);
    for (;;) {
      c.esi = follow_closing<L>(c, c.ebp);
      if (c.esi == get(c, L::saved_object_pointer) || c.esi == detached) {
        carry = false;
        break;
      }
      if (rd8(c, c.esi + F::state) != 25) break;
      c.ebp = c.esi;
      c.ecx -= 1;
      // With the upper half of ECX clear, the count reaches 0 after the fourth further part, and
      // CF stays 1. A ring of four parts passes, since its third further part leaves the count at
      // 1 and the next link is the start; a ring of five doesn't, even with all parts in state 25.
      if (c.ecx == 0) break;
      recomp::service_check(c);
    }
  }
  c.esi = pop32(c);
  c.ebp = pop32(c);
  c.cf = carry;
  recomp::guest_return(c);
}

// The caller loads the part's old link into ESI first, because the link is overwritten here and
// ESI decides the result. If it leads to the saved start, CF = 1 and only the link and the state
// have changed; otherwise the other fields are reset too and CF = 0.
template <class L>
void detach_ring_part(CpuState& c) {
  constexpr recomp::Routine self = L::detach_ring_part;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  wr32(c, o + F::ring_link, detached);
  wr8(c, o + F::state, 1);
  if (get(c, L::saved_object_pointer) == c.esi) {
    c.cf = 1;
    return recomp::guest_return(c);
  }
  c.ebx = F::state;
  wr16(c, o + F::frame_counter, 0);
  wr8(c, o + 61, 8);
  wr8(c, o + 60, 2);
  GUEST_CALL(c, L::random_next, return_point(self, 1));
  wr8(c, o + 122, recomp::al(c));
  wr8(c, o + F::direction, 0);
  wr8(c, o + 65, 0);
  wr16(c, o + F::slot_index, 0);
  c.cf = 0;
  recomp::guest_return(c);
}

// CF = 0 when the links lead back to the start or end in 0 and no part reached has the not_ready
// bit. CF = 1 when a part has it, when the count runs out, or when an end marker shows an open
// chain. The links are read directly, not through follow_closing, which would close the chain
// before the marker could be seen.
template <class L>
void check_ring_ready(CpuState& c) {
  constexpr recomp::Routine self = L::check_ring_ready;
  recomp::function_entry(c, self);
  const u32 entry_ebp = c.ebp;
  const u32 entry_esi = c.esi;
  push32(c, c.ebp);
  push32(c, c.esi);
  // Every exit below the two pushes goes through here, or the guest stack would be out of balance
  // at the return.
  auto done = [&](bool carry) {
    c.esi = pop32(c);
    c.ebp = pop32(c);
    c.cf = carry;
    recomp::guest_return(c);
  };
  if (rd8(c, c.ebp + F::ring_flags) & not_ready) return done(true);
  put(c, L::saved_object_pointer, c.ebp);
  recomp::set_cx(c, 4);
  for (;;) {
    c.esi = rd32(c, c.ebp + F::ring_link);
    if (c.esi == end_marker) break;
    if (c.esi == detached || c.esi == get(c, L::saved_object_pointer)) return done(false);
    if (rd8(c, c.esi + F::ring_flags) & not_ready) return done(true);
    c.ebp = c.esi;
    c.ecx -= 1;
    if (c.ecx == 0) return done(true);
    recomp::service_check(c);
  }
  // An open chain: its parts are detached from the start on.
  c.ebp = entry_ebp;
  c.esi = entry_esi;
  c.ecx = 4;
  for (;;) {
    // The link has to be read before the call, which sets it to 0; the walk could not go on from
    // it afterwards.
    c.esi = rd32(c, c.ebp + F::ring_link);
    GUEST_CALL(c, L::detach_ring_part, return_point(self, 1));
    if (c.cf || c.esi == end_marker || c.esi == detached) break;
    c.ebp = c.esi;
    c.ecx -= 1;
    if (c.ecx == 0) break;
    recomp::service_check(c);
  }
  // When the loop ended at the end marker, EBP still names the last part, so this call resets it
  // once more and field 122 gets a new draw.
  GUEST_CALL(c, L::detach_ring_part, return_point(self, 2));
  done(true);
}

// The table holds words indexed by state_param: a value of 3 reads the word at offset 6. Only its
// low byte is stored, so the high byte of the frame counter, which detach_ring_part writes as a
// word, is kept. EAX and EDI are not restored.
template <class L>
void set_ring_base_frames(CpuState& c) {
  recomp::function_entry(c, L::set_ring_base_frames);
  push32(c, c.ebp);
  push32(c, c.esi);
  c.edi = L::ring_base_frames;
  auto load_base_frame = [&](u32 part) {
    c.eax = rd16(c, c.edi + 2 * rd16(c, part + F::state_param));
    wr8(c, part + F::frame_counter, c.eax);
  };
  load_base_frame(c.ebp);
  put(c, L::saved_object_pointer, c.ebp);
  // Every further part until the walk is back at the start. A link that
  // goes nowhere (detached, the end marker) ends it, and no ring holds more
  // parts than there are objects, so a broken one can't hold the walk.
  for (u32 part = 0; part < OBJECT_COUNT; ++part) {
    c.esi = rd32(c, c.ebp + F::ring_link);
    if (c.esi == get(c, L::saved_object_pointer) || c.esi == detached || c.esi == end_marker) break;
    load_base_frame(c.esi);
    c.ebp = c.esi;
    recomp::service_check(c);
  }
  c.esi = pop32(c);
  c.ebp = pop32(c);
  recomp::guest_return(c);
}

// Each step loads the value and the field offset and lets a setter walk the ring, so a drawn value
// is shared by all parts the setter reaches. The setters restore EBP, so the next step starts at
// the same part.
template <class L>
void set_ring_idle(CpuState& c) {
  constexpr recomp::Routine self = L::set_ring_idle;
  recomp::function_entry(c, self);
  push32(c, c.ebp);
  struct Step {
    u32 field;
    bool word;
    int value;  // -1: the low bits of a draw (AND 3), -2: a whole draw's AL
  };
  static constexpr Step steps[] = {
      {F::state, false, 1}, {F::frame_counter, true, 0}, {61, false, 8},          {60, false, -1},
      {122, false, -2},     {F::direction, false, 0},    {65, false, 0},          {91, false, 0},
      {F::slot_index, true, 0},
  };
  // Return points are numbered in call order, and a drawn step uses two: the first three steps
  // take 1 to 3, field 60 takes 4 for the draw and 5 for the setter. Moving or adding a step
  // shifts all numbers behind it.
  u32 site = 1;
  for (const Step& s : steps) {
    if (s.value < 0) {
      GUEST_CALL(c, L::random_next, return_point(self, site++));
      if (s.value == -1) recomp::set_al(c, recomp::al(c) & 3);
    } else if (s.word) {
      c.eax = static_cast<u32>(s.value);
    } else {
      recomp::set_al(c, static_cast<u32>(s.value));
    }
    c.ebx = s.field;
    GUEST_CALL(c, s.word ? L::set_ring_word_field : L::set_ring_byte_field, return_point(self, site++));
  }
  c.ebp = pop32(c);
  c.cf = 0;
  recomp::guest_return(c);
}

// Adds 8 minus the remainder of the counter by 9 to CX: a counter of 13 leaves 4 and adds 4, a
// counter of 9 leaves 0 and adds 8. The whole byte is divided, so both callers come here only with
// bits 0x40 and 0x80 clear. EDX returns the remainder.
template <class L>
void add_ring_frame_offset(CpuState& c) {
  recomp::function_entry(c, L::add_ring_frame_offset);
  push32(c, c.eax);
  push32(c, c.ebx);
  const u8 counter = rd8(c, c.ebp + F::ring_counter);
  recomp::set_ax(c, counter);
  recomp::set_dx(c, 0);
  recomp::set_bx(c, 9);
  recomp::divide_u16(c, 9);
  const u16 r = recomp::dx(c);
  c.edx = r;
  recomp::set_cx(c, recomp::cx(c) + (8 - r));
  if (r == 0) wr8(c, c.ebp + F::ring_counter, counter | last_image);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  recomp::guest_return(c);
}

template <class L>
void add_ring_sprite(CpuState& c) {
  constexpr recomp::Routine self = L::add_ring_sprite;
  recomp::function_entry(c, self);
  for (u32 r : {c.eax, c.ebx, c.ecx, c.edi}) push32(c, r);
  const u32 o = c.ebp;
  if (!(rd8(c, o + F::ring_counter) & no_ring_visuals)) {
    recomp::set_ax(c, rd16(c, o + F::x) - get(c, L::camera_x));
    recomp::set_bx(c, rd16(c, o + F::y) - get(c, L::camera_y));
    c.ecx = rd16(c, o + F::state_param);
    const u32 offsets = L::ring_sprite_offsets + 4 * c.ecx;
    recomp::set_ax(c, recomp::ax(c) + rd16(c, offsets));
    recomp::set_bx(c, recomp::bx(c) + rd16(c, offsets + 2));
    c.ecx = L::ring_image_base;
    // The mark stands for the same 8 that a remainder of 0 adds. Dividing a marked counter would
    // give another image: 0x80 is 128, which leaves 2 and would add 6.
    if (rd8(c, o + F::ring_counter) & last_image) {
      recomp::set_cx(c, recomp::cx(c) + 8);
    } else {
      GUEST_CALL(c, L::add_ring_frame_offset, return_point(self, 1));
    }
    c.edi = get(c, L::sprite_draw_list_end);
    // The flag counts as full by itself and is set at the first refusal, so later sprites are
    // refused too for as long as it stays set.
    const bool full = get(c, L::draw_list_full_flag) != 0 ||
                      static_cast<i32>(c.edi) >= static_cast<i32>(L::sprite_draw_list_limit) ||
                      static_cast<i32>(get(c, L::sprite_part_area_end)) >= static_cast<i32>(L::sprite_part_area_limit);
    if (full) {
      put(c, L::draw_list_full_flag, 1);
    } else {
      // An entry takes 8 bytes: x, y, image and a zero word. The end pointer moves on only when an
      // entry was written.
      wr16(c, c.edi, recomp::ax(c));
      wr16(c, c.edi + 2, recomp::bx(c));
      wr16(c, c.edi + 4, recomp::cx(c));
      wr16(c, c.edi + 6, 0);
      put(c, L::sprite_draw_list_end, c.edi + 8);
    }
  }
  c.edi = pop32(c);
  c.ecx = pop32(c);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  recomp::guest_return(c);
}

// ECX tells the effect how far the images had come: 9 when the last one was already marked,
// otherwise 0 to 8 from add_ring_frame_offset, which may set the mark itself. Registers are saved
// only around the spawn call, so AX, BX and ECX come back changed.
template <class L>
void show_ring_end_effect(CpuState& c) {
  constexpr recomp::Routine self = L::show_ring_end_effect;
  recomp::function_entry(c, self);
  const u8 counter = rd8(c, c.ebp + F::ring_counter);
  if (counter & no_ring_visuals) return recomp::guest_return(c);
  recomp::set_ax(c, rd16(c, c.ebp + F::x));
  recomp::set_bx(c, rd16(c, c.ebp + F::y));
  c.ecx = 9;
  if (!(counter & last_image)) {
    c.ecx = 0;
    GUEST_CALL(c, L::add_ring_frame_offset, return_point(self, 1));
  }
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::spawn_point_effects, return_point(self, 2));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// The header only declares these templates, so other files depend on the instantiations made here.
// The dword setter is a plain function and needs none.
KOLV_FOR_BOTH_RELEASES(set_ring_byte_field)
KOLV_FOR_BOTH_RELEASES(set_ring_word_field)
KOLV_FOR_BOTH_RELEASES(test_ring_in_state_25)
KOLV_FOR_BOTH_RELEASES(check_ring_ready)
KOLV_FOR_BOTH_RELEASES(detach_ring_part)
KOLV_FOR_BOTH_RELEASES(set_ring_base_frames)
KOLV_FOR_BOTH_RELEASES(set_ring_idle)
KOLV_FOR_BOTH_RELEASES(add_ring_frame_offset)
KOLV_FOR_BOTH_RELEASES(add_ring_sprite)
KOLV_FOR_BOTH_RELEASES(show_ring_end_effect)

}  // namespace kolv
