// The screen messages of linked play: five message slots and the input
// line, 73-byte records: +0 x (0xFFFF = free), +2 y, +4 the text's address
// (a slot's own +12), +8 the sender, +12 up to 59 characters and a zero.
#include "data_files/messages.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// Record 5, directly behind these slots, is the input line; loops that are to include it run to 6.
constexpr u32 slots = 5;

template <class L>
u32 record(u32 index) {
  return L::screen_message_table + index * message_record_size;
}

template <class L>
bool in_use(CpuState& c, u32 index) {
  return rd16(c, record<L>(index)) != 0xFFFF;
}

// Counts the message slots only, so an input line in use does not make the result non-zero.
template <class L>
u32 count_in_use(CpuState& c) {
  u32 n = 0;
  for (u32 k = 0; k < slots; ++k) {
    n += in_use<L>(c, k) ? 1 : 0;
    recomp::service_check(c);
  }
  return n;
}

// show_previous_message and show_next_message: step the current message
// backwards or forwards over the six records, skipping free ones.
template <class L>
void step_messages(CpuState& c, recomp::Routine self, int direction) {
  // While no message is shown, the first call only brings the current one back and does not step.
  if (get(c, L::message_display_timer) == 0) {
    put(c, L::message_display_timer, message_display_calls);
    return recomp::guest_return(c);
  }
  GUEST_CALL(c, L::count_screen_messages, recomp::return_point(self, 1));
  if (c.eax == 0) return recomp::guest_return(c);
  // A single message is shown again without moving the index. With two or more in use the loop is
  // sure to find a record, so it ends.
  if (c.eax != 1) {
    for (;;) {
      // The index stays among the six records, also when it came in outside.
      recomp::i32 index = static_cast<recomp::i32>(get(c, L::current_message_index)) + direction;
      // Stepping back from 0 gives -1 and so 5; stepping on from 5 gives 6 and so 0. Record 5, the
      // input line, can be chosen too when it is in use.
      if (index < 0 || index > 6) index = direction < 0 ? 5 : 0;
      if (index == 6) index = 0;
      put(c, L::current_message_index, static_cast<u32>(index));
      if (in_use<L>(c, static_cast<u32>(index))) break;
      recomp::service_check(c);
    }
  }
  put(c, L::message_display_timer, message_display_calls);
  recomp::guest_return(c);
}

}  // namespace

// Freeing a record means only writing 0xFFFF to its first word; the texts stay in memory. The
// sixth pass frees the input line as well.
template <class L>
void clear_screen_messages(CpuState& c) {
  recomp::function_entry(c, L::clear_screen_messages);
  c.edi = record<L>(0);
  for (c.ecx = 6; c.ecx != 0; --c.ecx) {
    wr16(c, c.edi, 0xFFFF);
    c.edi += message_record_size;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// On success carry is clear, EDI holds the slot's address and EDX 16 times its index. With all
// five in use carry is set and EDI points past the last slot.
template <class L>
void find_free_message_slot(CpuState& c) {
  recomp::function_entry(c, L::find_free_message_slot);
  c.edi = record<L>(0);
  c.edx = 0;
  for (u32 left = slots; left != 0; --left) {
    if (rd16(c, c.edi) == 0xFFFF) {
      c.cf = 0;
      return recomp::guest_return(c);
    }
    c.edx += 16;
    c.edi += message_record_size;
    recomp::service_check(c);
  }
  c.cf = 1;
  recomp::guest_return(c);
}

// Drops the oldest message by moving slots 1 to 4 down one place, then frees slot 4.
template <class L>
void scroll_screen_messages(CpuState& c) {
  recomp::function_entry(c, L::scroll_screen_messages);
  u32 source = record<L>(1), destination = record<L>(0);
  for (u32 pass = 0; pass < 4; ++pass) {
    // Position and text address are corrected before the copy: a message in slot 1 at y 80 moves
    // to 64, and its text address drops by 73 to point into slot 0.
    wr16(c, source + 2, rd16(c, source + 2) - 16);
    wr32(c, source + 4, rd32(c, source + 4) - message_record_size);
    for (u32 i = 0; i < message_record_size; ++i) wr8(c, destination + i, rd8(c, source + i));
    source += message_record_size, destination += message_record_size;
    recomp::service_check(c);
  }
  // After four passes this is the address of slot 4, handed over in memory because
  // add_screen_message restores its registers after the call.
  put(c, L::shared_scratch_dword, destination);
  wr16(c, destination, 0xFFFF);
  recomp::guest_return(c);
}

// Takes x in AX, the base y in BX, the sender in CL and the text in ESI. x must not be 0xFFFF,
// which would leave the slot marked free.
template <class L>
void add_screen_message(CpuState& c) {
  recomp::function_entry(c, L::add_screen_message);
  recomp::push_all_registers(c);
  const u16 x = recomp::ax(c), base_y = recomp::bx(c);
  const u8 sender = recomp::cl(c);
  const u32 text = c.esi;
  GUEST_CALL(c, L::find_free_message_slot, recomp::return_point(L::add_screen_message, 1));
  if (c.cf) {
    recomp::push_all_registers(c);
    GUEST_CALL(c, L::scroll_screen_messages, recomp::return_point(L::add_screen_message, 2));
    recomp::pop_all_registers(c);
    c.edi = get(c, L::shared_scratch_dword);
  }
  const u32 slot = c.edi;
  // Turns the slot's address back into its index: offset 146 divided by 73 leaves 2 in AL. The
  // largest offset, 292, gives 4.
  recomp::set_ax(c, slot - L::screen_message_table);
  recomp::divide_u8(c, message_record_size);
  const u32 index = recomp::al(c);
  wr16(c, slot, x);
  // Slots lie 16 lines apart, so index 4 is placed 64 below the base.
  wr16(c, slot + 2, static_cast<u16>(base_y + 16 * index));
  wr8(c, slot + 8, sender);
  wr32(c, slot + 4, slot + 12);
  put(c, L::message_display_timer, message_display_calls);
  put(c, L::current_message_index, index);
  for (u32 i = 0;; ++i) {
    // Longer text is cut after 59 characters, with the zero at +71, still inside the 73-byte
    // record.
    if (i == message_text_limit) {
      wr8(c, slot + 12 + i, 0);
      break;
    }
    const u8 byte = rd8(c, text + i);
    wr8(c, slot + 12 + i, byte);
    if (byte == 0) break;
    recomp::service_check(c);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void count_screen_messages(CpuState& c) {
  recomp::function_entry(c, L::count_screen_messages);
  c.eax = count_in_use<L>(c);
  // EDI ends just past the five slots and ECX at zero, so callers must not expect either to
  // survive.
  c.edi = record<L>(slots);
  c.ecx = 0;
  recomp::guest_return(c);
}

template <class L>
void show_previous_message(CpuState& c) {
  recomp::function_entry(c, L::show_previous_message);
  step_messages<L>(c, L::show_previous_message, -1);
}

template <class L>
void show_next_message(CpuState& c) {
  recomp::function_entry(c, L::show_next_message);
  step_messages<L>(c, L::show_next_message, +1);
}

template void clear_screen_messages<Dos>(CpuState&);
template void clear_screen_messages<Win>(CpuState&);
template void find_free_message_slot<Dos>(CpuState&);
template void find_free_message_slot<Win>(CpuState&);
template void scroll_screen_messages<Dos>(CpuState&);
template void scroll_screen_messages<Win>(CpuState&);
template void add_screen_message<Dos>(CpuState&);
template void add_screen_message<Win>(CpuState&);
template void count_screen_messages<Dos>(CpuState&);
template void count_screen_messages<Win>(CpuState&);
template void show_previous_message<Dos>(CpuState&);
template void show_previous_message<Win>(CpuState&);
template void show_next_message<Dos>(CpuState&);
template void show_next_message<Win>(CpuState&);

}  // namespace kolv
