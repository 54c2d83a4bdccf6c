// The keyboard interrupt routine: every byte from the keyboard controller
// updates the modifier bytes, the held bytes of the scan-code table and the
// key word in the keyboard block's low-memory copy.
#include "dos_startup/devices.h"

namespace kolv {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

inline constexpr u16 keyboard_data_port = 0x60;
inline constexpr u16 keyboard_control_port = 0x61;
inline constexpr u16 interrupt_controller_port = 0x20;
inline constexpr u8 end_of_interrupt = 0x20;
inline constexpr u8 extended_key_prefix = 0xE0;
inline constexpr u8 last_table_scan_code = 0x58;
inline constexpr u8 escape_character = 0x1B;

// Bit 7 of port 61h pulsed, then the end of interrupt.
void acknowledge(CpuState& c) {
  recomp::set_al(c, recomp::read_io_port(c, keyboard_control_port, 1) | 0x80);
  recomp::write_io_port(c, keyboard_control_port, 1, recomp::al(c));
  recomp::set_al(c, recomp::al(c) & 0x7F);
  recomp::set_logic_flags(c, recomp::al(c), 1);
  recomp::write_io_port(c, keyboard_control_port, 1, recomp::al(c));
  recomp::set_al(c, end_of_interrupt);
  recomp::write_io_port(c, interrupt_controller_port, 1, end_of_interrupt);
}

struct ModifierCode {
  u8 scan_code;
  u32 byte;
  u8 value;
};

inline constexpr ModifierCode modifier_codes[] = {
    {0x1D, Dos::keyboard_ctrl_key, 1},        {0x9D, Dos::keyboard_ctrl_key, 0},
    {0x38, Dos::keyboard_alt_key, 1},         {0xB8, Dos::keyboard_alt_key, 0},
    {0x2A, Dos::keyboard_left_shift, 1},      {0xAA, Dos::keyboard_left_shift, 0},
    {0x36, Dos::keyboard_right_shift, 1},     {0xB6, Dos::keyboard_right_shift, 0},
};

// The byte's effect on the keyboard block; returns whether the routine goes
// on (the Ctrl+Esc acknowledgement is a call).
[[nodiscard]] bool record_scan_code(CpuState& c, recomp::Routine self) {
  recomp::load_segment_register(c, recomp::seg_ds, DOS_DEVICE_DATA_SELECTOR);
  recomp::set_bx(c, DOS_DEVICE_DATA_SELECTOR);
  c.edi = get(c, Dos::interrupt_object_displacement);
  const u8 code = recomp::al(c);
  for (const ModifierCode& m : modifier_codes)
    if (code == m.scan_code) wr8(c, m.byte + c.edi, m.value);
  recomp::set_cl(c, rd8(c, Dos::keyboard_right_shift + c.edi) | rd8(c, Dos::keyboard_left_shift + c.edi));
  wr8(c, Dos::keyboard_shift_key + c.edi, recomp::cl(c));

  bool pressed = false;
  if (code != 0) {
    recomp::set_cl(c, code);
    const u8 index = code & 0x7F;
    if (index <= last_table_scan_code) {
      const u32 entry = Dos::keyboard_scan_code_table + 2u * index + c.edi;
      recomp::set_al(c, rd8(c, entry));
      wr8(c, entry + 1, 0);
      if ((code & 0x80) == 0) {
        recomp::set_ah(c, code);
        wr16(c, Dos::key_word + c.edi, recomp::ax(c));
        wr8(c, entry + 1, 0xFF);
        pressed = true;
      }
    }
  }
  if (!pressed) wr8(c, Dos::keyboard_event_marker + c.edi, 0xFF);

  // Ctrl+Esc clears the status line; it looks at the key word, whichever
  // press left the Esc there.
  if (rd8(c, Dos::keyboard_ctrl_key + c.edi) == 1 && get(c, Dos::ctrl_escape_disabled) == 0 &&
      rd8(c, Dos::key_word + c.edi) == escape_character) {
    put(c, Dos::message_line_active, 0);
    GUEST_CALL_OR(c, Dos::acknowledge_keyboard_irq_copy, return_point(self, 1), false);
    wr8(c, Dos::key_word + c.edi, 0);
  }
  return true;
}

}  // namespace

void acknowledge_keyboard_irq(CpuState& c) {
  recomp::function_entry(c, Dos::acknowledge_keyboard_irq);
  acknowledge(c);
  recomp::guest_return(c);
}

void acknowledge_keyboard_irq_copy(CpuState& c) {
  recomp::function_entry(c, Dos::acknowledge_keyboard_irq_copy);
  acknowledge(c);
  recomp::guest_return(c);
}

void keyboard_irq_handler(CpuState& c) {
  constexpr recomp::Routine self = Dos::keyboard_irq_handler;
  recomp::function_entry(c, self);
  for (const u32 r : {c.eax, c.ebx, c.ecx, c.edx, c.esi, c.edi}) recomp::push32(c, r);
  push_segment(c, recomp::seg_ds);
  c.interrupts_disabled = 1;
  c.df = 0;
  recomp::set_al(c, recomp::read_io_port(c, keyboard_data_port, 1));
  if (recomp::al(c) != extended_key_prefix && !record_scan_code(c, self)) return;
  GUEST_CALL(c, Dos::acknowledge_keyboard_irq, return_point(self, 2));
  pop_segment(c, recomp::seg_ds);
  c.edi = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  c.edx = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  recomp::interrupt_return(c);
}

}  // namespace kolv
