// The DOS release's device layer: the text screen's own routines, the
// keyboard interrupt and the key readers, the timer interrupt and the game
// tick, and the mouse driver's set-up.
#pragma once

#include "cpu/instructions.h"
#include "layout/layout.h"

namespace kolv {

// The text screen.
void park_text_cursor(CpuState& c);
void report_com_port_types(CpuState& c);
void print_com_port_line(CpuState& c);
void show_mouse_status_texts(CpuState& c);
void format_debug_words(CpuState& c);
void copy_text_screen(CpuState& c);
void show_debug_number(CpuState& c);

// The keyboard interrupt.
void keyboard_irq_handler(CpuState& c);
void acknowledge_keyboard_irq(CpuState& c);
void acknowledge_keyboard_irq_copy(CpuState& c);

// Key reading, waiting and translation.
void read_bios_key_dos(CpuState& c);
void take_key_word_dos(CpuState& c);
void wait_for_key_dos(CpuState& c);
void wait_for_input_dos(CpuState& c);
void flush_bios_keyboard_dos(CpuState& c);
void translate_key_dos(CpuState& c);
void check_control_hotkeys_dos(CpuState& c);

// The timer.
void set_timer_rate_dos(CpuState& c);
void install_timer_handler_dos(CpuState& c);
void restore_timer_handler_dos(CpuState& c);
void wait_ticks_dos(CpuState& c);
void game_tick_dos(CpuState& c);
void timer_irq_handler_dos(CpuState& c);

// The mouse driver.
void call_mouse_driver(CpuState& c);
void init_mouse_dos(CpuState& c);
void shut_down_mouse_dos(CpuState& c);

// The guest address of a byte of the keyboard block in its low-memory copy.
inline u32 keyboard_block_byte(CpuState& c, u32 image_address) {
  return image_address + get(c, Dos::interrupt_object_displacement);
}

// PUSH and POP of a segment register as a dword.
inline void push_segment(CpuState& c, int index) { recomp::push32(c, c.selectors[index]); }
inline void pop_segment(CpuState& c, int index) {
  recomp::load_segment_register(c, static_cast<unsigned>(index), static_cast<u16>(recomp::pop32(c)));
}

// The selector the interrupt routines load into DS and ES (0 in the image:
// the flat data selector).
inline constexpr u16 DOS_DEVICE_DATA_SELECTOR = 0;

}  // namespace kolv
