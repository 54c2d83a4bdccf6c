// The hot-spot handlers of the serial link's setting buttons, the COM port
// choice with its UART test, and the arrows of the interrupt line, the port
// address, the line speed and the modem answer mode.
#include "front_end_screens/serial_port.h"

#include "front_end_screens/screen_loop.h"
#include "front_end_screens/stereo_pairs.h"

namespace kolv {

using recomp::return_point;

namespace {

// Return points of the handlers: the stereo pair takes 1 to 5.
namespace site {
enum : u32 { sound = 1, test_port = 6, apply_port = 7 };
}  // namespace site

constexpr u8 fifo_probe = 0xC1;  // FIFOs on, receive trigger at 14 bytes
constexpr u8 lowest_speed_index = 6, highest_speed_index = 11;
constexpr u32 com_ports = 4, com_port_mask = 3;

template <class L>
void set_look(CpuState& c, u32 button, u8 look) {
  recomp::wr8(c, L::link_button_states + button, look);
}

template <class L>
bool typing(CpuState& c) {
  return get(c, L::text_entry_flag) != 0;
}

// The arrows' stereo pair with the registers the copies keep around it.
template <class L>
[[nodiscard]] bool play_arrow_sound(CpuState& c, recomp::Routine self) {
  return play_kept_stereo_pair<L>(c, self, site::sound, arrow_sound_left, arrow_sound_right);
}

u16 com_port_base(CpuState& c, u32 index) { return recomp::rd16(c, Dos::com_port_base_table + 2 * index); }

// The FIFO control register written, the interrupt identification register
// read back: all ones when no UART answers. The offset goes into the low
// byte of the address only.
bool uart_answers(CpuState& c, u16 base) {
  const u16 port = static_cast<u16>((base & 0xFF00) | ((base + 2) & 0xFF));
  recomp::write_io_port(c, port, 1, fifo_probe);
  return (recomp::read_io_port(c, port, 1) & 0xFF) != uart_absent;
}

// The base address to the serial driver and to the interrupt block's copy.
void hand_port_to_driver(CpuState& c, u16 base) {
  recomp::wr16(c, get(c, Dos::interrupt_data_offset) + Dos::interrupt_serial_port_base, base);
  put(c, Dos::serial_port_base, base);
}

template <class L, u32 button>
void hover_setting(CpuState& c, recomp::Routine self) {
  recomp::function_entry(c, self);
  if (!typing<L>(c)) {
    put(c, L::hotspot_hit_flag, 1);
    set_look<L>(c, button, look_pointed);
  }
  recomp::guest_return(c);
}

// A press that is being counted (2..127) is never restarted.
template <class L>
void mark_more_button(CpuState& c, recomp::Routine self, u8 state) {
  recomp::function_entry(c, self);
  if (!typing<L>(c)) {
    const u8 value = get(c, L::more_button_state);
    recomp::set_compare_flags(c, value, press_state_pressed, 1);
    if (static_cast<i8>(value) < static_cast<i8>(press_state_pressed)) put(c, L::more_button_state, state);
  }
  recomp::guest_return(c);
}

// Steps the port choice by `step` (1 or 3, i.e. -1) until a port passes the
// test, four steps at most, and applies it. The Windows test keeps the
// flags, so there the loop sees the step's own ZF.
template <class L>
void step_com_port(CpuState& c, recomp::Routine self, u32 step, u8 look) {
  recomp::function_entry(c, self);
  if (typing<L>(c)) return recomp::guest_return(c);
  if (!play_arrow_sound<L>(c, self)) return;
  set_look<L>(c, link_button::com_port, look);
  c.ecx = com_ports;
  c.ebx = 0;
  while (true) {
    const u8 index = static_cast<u8>((get(c, L::com_port_index) + step) & com_port_mask);
    put(c, L::com_port_index, index);
    recomp::set_bl(c, index);
    recomp::set_logic_flags(c, index, 1);
    const u8 line = recomp::rd8(c, L::com_port_irq_table + index);
    recomp::set_al(c, line);
    put(c, L::com_port_irq, line);
    GUEST_CALL(c, L::test_com_port, return_point(self, site::test_port));
    --c.ecx;
    if (c.ecx == 0 || !c.zf) break;
    recomp::service_check(c);
  }
  GUEST_CALL(c, L::apply_com_port, return_point(self, site::apply_port));
  recomp::guest_return(c);
}

// Steps the interrupt line round 0..15 until one that no device holds (any
// nonzero byte counts as held). With every line held it gives up after one
// round and the line stays as it was.
template <class L>
void step_com_port_irq(CpuState& c, recomp::Routine self, bool forward) {
  recomp::function_entry(c, self);
  if (typing<L>(c)) return recomp::guest_return(c);
  if (!play_arrow_sound<L>(c, self)) return;
  set_look<L>(c, link_button::interrupt_line, forward ? look_forward : look_back);
  u8 line = get(c, L::com_port_irq);
  for (u32 tries = 0; tries < irq_lines; ++tries) {
    if (forward) {
      line = static_cast<u8>(line + 1);
      if (line == irq_lines) line = 0;
    } else {
      line = static_cast<u8>(line - 1);
      if (static_cast<i8>(line) < 0) line = irq_lines - 1;
    }
    if (recomp::rd8(c, L::irq_claimed_table + line) == 0) {
      put(c, L::com_port_irq, line);
      break;
    }
    recomp::service_check(c);
  }
  c.eax = get(c, L::com_port_irq);
  recomp::guest_return(c);
}

// The next (previous) port of the table after the current one whose UART
// answers; the current one is the fourth try. Nothing changes when the
// current base is not in the table or no port answers. The Windows copies
// only mark the arrow.
template <class L>
void step_port_address(CpuState& c, recomp::Routine self, bool forward) {
  recomp::function_entry(c, self);
  if (typing<L>(c)) return recomp::guest_return(c);
  const u8 look = forward ? look_forward : look_back;
  if (!forward) set_look<L>(c, link_button::port_address, look);
  if (!play_arrow_sound<L>(c, self)) return;
  if (forward) set_look<L>(c, link_button::port_address, look);
  if constexpr (L::is_dos) {
    const u32 step = forward ? 1 : com_port_mask;
    const u16 current = get(c, L::serial_port_base);
    u32 found = com_ports;
    for (u32 i = 0; i < com_ports && found == com_ports; ++i)
      if (com_port_base(c, i) == current) found = i;
    if (found < com_ports) {
      u32 index = (found + step) & com_port_mask;
      for (u32 tries = 0; tries < com_ports; ++tries) {
        const u16 base = com_port_base(c, index);
        if (base != no_com_port && uart_answers(c, base)) {
          hand_port_to_driver(c, base);
          break;
        }
        index = (index + step) & com_port_mask;
      }
    }
  }
  recomp::guest_return(c);
}

template <class L>
void step_serial_speed(CpuState& c, recomp::Routine self, bool forward) {
  recomp::function_entry(c, self);
  if (typing<L>(c)) return recomp::guest_return(c);
  if (!play_arrow_sound<L>(c, self)) return;
  set_look<L>(c, link_button::speed, forward ? look_forward : look_back);
  u8 index = get(c, L::serial_speed_index);
  if (forward) {
    index = static_cast<u8>(index + 1);
    if (static_cast<i8>(index) > static_cast<i8>(highest_speed_index)) index = lowest_speed_index;
  } else {
    index = static_cast<u8>(index - 1);
    if (static_cast<i8>(index) < static_cast<i8>(lowest_speed_index)) index = highest_speed_index;
  }
  put(c, L::serial_speed_index, index);
  recomp::guest_return(c);
}

template <class L>
void toggle_answer_mode(CpuState& c, recomp::Routine self, u8 look) {
  recomp::function_entry(c, self);
  if (typing<L>(c)) return recomp::guest_return(c);
  if (!play_arrow_sound<L>(c, self)) return;
  set_look<L>(c, link_button::answer_mode, look);
  put(c, L::modem_answer_mode, static_cast<u8>(get(c, L::modem_answer_mode) ^ 1));
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void hover_link_button_0(CpuState& c) {
  hover_setting<L, 0>(c, L::hover_link_button_0);
}
template <class L>
void hover_link_button_1(CpuState& c) {
  hover_setting<L, 1>(c, L::hover_link_button_1);
}
template <class L>
void hover_link_button_2(CpuState& c) {
  hover_setting<L, 2>(c, L::hover_link_button_2);
}
template <class L>
void hover_link_button_3(CpuState& c) {
  hover_setting<L, 3>(c, L::hover_link_button_3);
}
template <class L>
void hover_link_button_4(CpuState& c) {
  hover_setting<L, 4>(c, L::hover_link_button_4);
}
template <class L>
void hover_link_button_5(CpuState& c) {
  hover_setting<L, 5>(c, L::hover_link_button_5);
}
template <class L>
void hover_more_button(CpuState& c) {
  mark_more_button<L>(c, L::hover_more_button, 1);
}
template <class L>
void press_more_button(CpuState& c) {
  mark_more_button<L>(c, L::press_more_button, press_state_pressed);
}

void clear_link_button_states(CpuState& c) {
  recomp::function_entry(c, Dos::clear_link_button_states);
  if (get(c, Dos::hotspot_hit_flag) != 0)
    for (u32 button = 0; button < link_button::count; ++button) set_look<Dos>(c, button, 0);
  recomp::guest_return(c);
}

void hover_modem_extra_button(CpuState& c) {
  recomp::function_entry(c, Dos::hover_modem_extra_button);
  put(c, Dos::modem_extra_button_state, 1);
  recomp::guest_return(c);
}

template <class L>
void select_next_com_port(CpuState& c) {
  step_com_port<L>(c, L::select_next_com_port, 1, look_forward);
}
template <class L>
void select_previous_com_port(CpuState& c) {
  step_com_port<L>(c, L::select_previous_com_port, com_port_mask, look_back);
}

void test_com_port(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::test_com_port);
  recomp::push_all_registers(c);
  const u16 base = com_port_base(c, get(c, L::com_port_index));
  recomp::set_compare_flags(c, base, no_com_port, 2);
  if (base != no_com_port) {
    const bool answers = uart_answers(c, base);
    recomp::set_compare_flags(c, answers ? 0 : uart_absent, uart_absent, 1);
    if (answers) {
      const u8 claim = recomp::rd8(c, L::irq_claimed_table + get(c, L::com_port_irq));
      recomp::set_compare_flags(c, claim, irq_line_claimed, 1);
    }
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

void apply_com_port(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::apply_com_port);
  recomp::push_all_registers(c);
  const u16 base = com_port_base(c, get(c, L::com_port_index));
  if (base != no_com_port) {
    recomp::set_dx(c, base);
    hand_port_to_driver(c, base);
    GUEST_CALL(c, L::report_uart_kinds, return_point(L::apply_com_port, 1));
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void select_next_com_port_irq(CpuState& c) {
  step_com_port_irq<L>(c, L::select_next_com_port_irq, true);
}
template <class L>
void select_previous_com_port_irq(CpuState& c) {
  step_com_port_irq<L>(c, L::select_previous_com_port_irq, false);
}

template <class L>
void select_next_port_address(CpuState& c) {
  step_port_address<L>(c, L::select_next_port_address, true);
}
template <class L>
void select_previous_port_address(CpuState& c) {
  step_port_address<L>(c, L::select_previous_port_address, false);
}
template <class L>
void decrease_serial_speed_index(CpuState& c) {
  step_serial_speed<L>(c, L::decrease_serial_speed_index, false);
}
template <class L>
void increase_serial_speed_index(CpuState& c) {
  step_serial_speed<L>(c, L::increase_serial_speed_index, true);
}
template <class L>
void toggle_modem_answer_mode_back(CpuState& c) {
  toggle_answer_mode<L>(c, L::toggle_modem_answer_mode_back, look_back);
}
template <class L>
void toggle_modem_answer_mode_forward(CpuState& c) {
  toggle_answer_mode<L>(c, L::toggle_modem_answer_mode_forward, look_forward);
}

KOLV_FOR_BOTH_RELEASES(hover_link_button_0)
KOLV_FOR_BOTH_RELEASES(hover_link_button_1)
KOLV_FOR_BOTH_RELEASES(hover_link_button_2)
KOLV_FOR_BOTH_RELEASES(hover_link_button_3)
KOLV_FOR_BOTH_RELEASES(hover_link_button_4)
KOLV_FOR_BOTH_RELEASES(hover_link_button_5)
KOLV_FOR_BOTH_RELEASES(hover_more_button)
KOLV_FOR_BOTH_RELEASES(press_more_button)
KOLV_FOR_BOTH_RELEASES(select_next_com_port)
KOLV_FOR_BOTH_RELEASES(select_previous_com_port)
KOLV_FOR_BOTH_RELEASES(select_next_com_port_irq)
KOLV_FOR_BOTH_RELEASES(select_previous_com_port_irq)
KOLV_FOR_BOTH_RELEASES(select_next_port_address)
KOLV_FOR_BOTH_RELEASES(select_previous_port_address)
KOLV_FOR_BOTH_RELEASES(decrease_serial_speed_index)
KOLV_FOR_BOTH_RELEASES(increase_serial_speed_index)
KOLV_FOR_BOTH_RELEASES(toggle_modem_answer_mode_back)
KOLV_FOR_BOTH_RELEASES(toggle_modem_answer_mode_forward)

}  // namespace kolv
