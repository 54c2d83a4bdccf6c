// The text screen's own routines: the hardware cursor parked off the screen,
// the COM port report, the mouse status lines, and the debug texts.
#include "dos_startup/devices.h"

namespace kolv {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

// Writes start-up and debug information to the text screen and copies that screen into memory as
// plain text. The report routines put a text's address in ESI and a cell in BX, row in BH and
// column in BL, and leave the drawing to print_text_at_cell. report_com_port_types sets the first
// row once and relies on print_com_port_line to move BH on. The debug number goes another way: it
// is drawn as a text line on the page being shown, with the draw page switched for that one call.
inline constexpr u8 uart_fifo_on = 0xC1;  // FIFOs on, receive trigger at 14 bytes
inline constexpr u8 uart_fifo_kept = 0xC0;
inline constexpr u8 com_report_first_row = 45;
inline constexpr u8 com_report_column = 9;
inline constexpr u32 com_port_count = 4;
inline constexpr u32 text_copy_rows = 50;
inline constexpr u32 text_copy_columns = 80;

// A 16-bit PUSH and POP of a word in memory.
void push_word(CpuState& c, u16 value) {
  // The stack moves by 2 bytes, not 4, so each push_word needs its own pop_word before anything
  // else is popped.
  c.esp -= 2;
  wr16(c, c.esp, value);
}
u16 pop_word(CpuState& c) {
  const u16 value = rd16(c, c.esp);
  c.esp += 2;
  return value;
}

}  // namespace

void park_text_cursor(CpuState& c) {
  recomp::function_entry(c, Dos::park_text_cursor);
  // Video BIOS function 2 takes the page in BH and the row and column in DH and DL.
  recomp::set_ah(c, 0x02);
  recomp::set_bh(c, 0);
  recomp::set_dx(c, 0x5000);  // row 80: below the last text row
  recomp::raise_software_interrupt(c, 0x10);
  recomp::guest_return(c);
}

// Each COM port's UART is asked for its FIFO; the report prints one line a
// port from row 45 on.
void report_com_port_types(CpuState& c) {
  constexpr recomp::Routine self = Dos::report_com_port_types;
  recomp::function_entry(c, self);
  c.esi = Dos::com_port_bases;
  c.ecx = 1;
  recomp::set_bh(c, com_report_first_row);
  do {
    // The table holds one word a port, and FFFFh stands for a port that is not there.
    const u16 base = rd16(c, c.esi);
    c.esi += 2;
    recomp::set_ax(c, base);
    recomp::set_dx(c, base);
    u32 text = Dos::com_text_no_port;
    if (base == 0xFFFF) {
      // Both branches push ECX and ESI in this order, because the two pops after the print serve
      // them both.
      recomp::push32(c, c.ecx);
      recomp::push32(c, c.esi);
    } else {
      // Only DL is added to, which is enough while the base's low byte is below FEh: 3F8h becomes
      // 3FAh.
      recomp::set_dl(c, static_cast<u8>(recomp::dl(c) + 2));  // the FIFO control register
      recomp::set_al(c, uart_fifo_on);
      recomp::write_io_port(c, recomp::dx(c), 1, uart_fifo_on);
      // A read of the same port gives the interrupt identification register, whose top two bits
      // show whether the FIFOs came on.
      recomp::set_al(c, recomp::read_io_port(c, recomp::dx(c), 1));
      recomp::push32(c, c.ecx);
      recomp::push32(c, c.esi);
      // FFh is what a port with no chip behind it reads as, so the text stays at "no port".
      if (recomp::al(c) != 0xFF) {
        recomp::set_al(c, recomp::al(c) & 0xC0);
        switch (recomp::al(c)) {
          case 0x00: text = Dos::com_text_no_fifo; break;
          case 0x80: text = Dos::com_text_fifo_not_usable; break;
          case 0xC0:
            // Bit 0, the FIFO enable, is clear in this value, so the write turns the FIFOs off
            // again after the test.
            recomp::write_io_port(c, recomp::dx(c), 1, uart_fifo_kept);
            text = Dos::com_text_working_fifo;
            break;
          default: text = Dos::com_text_undefined_fifo; break;
        }
      }
    }
    c.esi = text;
    GUEST_CALL(c, Dos::print_com_port_line, return_point(self, 1));
    c.esi = recomp::pop32(c);
    c.ecx = recomp::pop32(c);
    c.ecx += 1;
    recomp::service_check(c);
  } while (static_cast<i32>(c.ecx) <= static_cast<i32>(com_port_count));
  recomp::guest_return(c);
}

void print_com_port_line(CpuState& c) {
  constexpr recomp::Routine self = Dos::print_com_port_line;
  recomp::function_entry(c, self);
  if (get(c, Dos::com_report_enabled) != 0) {
    // The caller's row in BH must outlast the print, and BL is changed for the column; the pop
    // brings both back.
    recomp::push32(c, c.ebx);
    recomp::set_bl(c, com_report_column);
    GUEST_CALL(c, Dos::print_text_at_cell, return_point(self, 1));
    c.ebx = recomp::pop32(c);
  }
  // The row moves on even when the report is switched off, so BH rises by one a call in either
  // case.
  recomp::set_bh(c, static_cast<u8>(recomp::bh(c) + 1));
  recomp::guest_return(c);
}

void show_mouse_status_texts(CpuState& c) {
  constexpr recomp::Routine self = Dos::show_mouse_status_texts;
  recomp::function_entry(c, self);
  if (get(c, Dos::mouse_present) == 0)
    c.esi = Dos::mouse_text_no_driver;
  else
    c.esi = get(c, Dos::mouse_button_count) == 2 ? Dos::mouse_text_two_buttons : Dos::mouse_text_other_buttons;
  recomp::set_bx(c, 0x2C1A);  // row 44, column 26
  GUEST_CALL(c, Dos::print_text_at_cell, return_point(self, 1));
  recomp::set_al(c, get(c, Dos::mouse_driver_type));
  if (recomp::al(c) == 0) {
    recomp::guest_return(c);
    return;
  }
  // The driver type in AL is needed again after the label is printed.
  recomp::push32(c, c.eax);
  c.esi = Dos::mouse_text_type_label;
  recomp::set_bx(c, 0x2C24);  // row 44, column 36
  GUEST_CALL(c, Dos::print_text_at_cell, return_point(self, 2));
  c.edx = get(c, Dos::mouse_driver_irq);
  c.eax = 0x28;
  c.ecx = 2;
  c.ebx = 0x2C;
  c.ebp = 2;
  c.eax = recomp::pop32(c);
  static constexpr u32 type_texts[] = {Dos::mouse_text_type_1, Dos::mouse_text_type_2, Dos::mouse_text_type_3,
                                       Dos::mouse_text_type_4, Dos::mouse_text_type_5};
  c.esi = Dos::mouse_text_type_other;
  for (const u32 text : type_texts) {
    // Counts the type down to find its text: type 3 goes 2, 1, 0 and stops at the third entry. A
    // type above 5 never reaches 0 here and keeps the "other" text.
    recomp::set_al(c, static_cast<u8>(recomp::al(c) - 1));
    if (recomp::al(c) == 0) {
      c.esi = text;
      break;
    }
  }
  recomp::set_bx(c, 0x2C2A);  // row 44, column 42
  GUEST_CALL(c, Dos::print_text_at_cell, return_point(self, 3));
  recomp::guest_return(c);
}

void format_debug_words(CpuState& c) {
  constexpr recomp::Routine self = Dos::format_debug_words;
  recomp::function_entry(c, self);
  static constexpr u32 fields[] = {Dos::debug_word_field_1, Dos::debug_word_field_2, Dos::debug_word_field_3,
                                   Dos::debug_word_field_4, Dos::debug_word_field_5, Dos::debug_word_field_6,
                                   Dos::debug_word_field_7};
  // The loop loads only AX, so the upper half of EAX is cleared here to start the eight digits
  // with zeros.
  c.eax = 0;
  for (u32 i = 0; i < 7; ++i) {
    recomp::set_ax(c, rd16(c, Dos::driver_debug_words + 2 * i));
    c.edi = fields[i];
    // Seven call sites share this line, so the return point runs from 1 to 7 with the field.
    GUEST_CALL(c, Dos::format_hex_dword, return_point(self, 1 + i));
  }
  recomp::guest_return(c);
}

// Characters 21h-7Fh are kept; every other byte becomes a space.
void copy_text_screen(CpuState& c) {
  constexpr recomp::Routine self = Dos::copy_text_screen;
  recomp::function_entry(c, self);
  c.ebx = 0;
  GUEST_CALL(c, Dos::text_cell_offset, return_point(self, 1));
  c.esi = c.edi + get(c, Dos::text_page_offset) + get(c, Dos::text_screen_base);
  c.edi = Dos::text_screen_copy;
  for (c.edx = text_copy_rows; c.edx != 0; --c.edx) {
    for (c.ecx = text_copy_columns; c.ecx != 0; --c.ecx) {
      u8 character = rd8(c, c.esi);
      // The signed compare also catches 80h to FFh, which are negative as i8: B3h is -77 and
      // becomes a space.
      if (static_cast<i8>(character) <= 0x20) character = 0x20;
      recomp::set_al(c, character);
      wr8(c, c.edi++, character);
      // A cell is a character and an attribute byte; the step of 2 passes over the attribute.
      c.esi += 2;
    }
    // Each row takes 80 + 2 bytes, so the copy fills 50 x 82 = 4100 bytes, with no zero after
    // them.
    wr8(c, c.edi++, 0x0A);
    wr8(c, c.edi++, 0x0D);
    recomp::set_al(c, 0x0D);
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// Draws EAX as eight hexadecimal digits on the page that 0x10e3d85 names.
void show_debug_number(CpuState& c) {
  constexpr recomp::Routine self = Dos::show_debug_number;
  recomp::function_entry(c, self);
  c.edi = Dos::number_text;
  GUEST_CALL(c, Dos::format_hex_dword, return_point(self, 1));
  // Ends the text after its eight digits.
  wr8(c, Dos::number_text + 8, 0);
  recomp::set_ax(c, 100);
  recomp::set_bx(c, 16);
  recomp::set_ch(c, 0xFF);
  c.esi = Dos::number_text;
  // The draw page is pushed twice, then the shown page. The first pop makes the shown page the
  // draw page for the call, and the two pops after it both put the old one back.
  push_word(c, get(c, Dos::draw_page_segment));
  push_word(c, get(c, Dos::draw_page_segment));
  push_word(c, get(c, Dos::shown_page_segment));
  put(c, Dos::draw_page_segment, pop_word(c));
  GUEST_CALL(c, Dos::draw_text_line_at, return_point(self, 2));
  put(c, Dos::draw_page_segment, pop_word(c));
  put(c, Dos::draw_page_segment, pop_word(c));
  recomp::guest_return(c);
}

}  // namespace kolv
