// The DOS release's serial link: the UART driver (open, send, the
// transmitter interrupt switches, close), the UART's interrupt handler, and
// the steps that connect a modem or the driver link.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The UART's registers, as indexes into uart_ports and port_table.
namespace uart_register {
enum : u32 {
  data = 0,               // RBR / THR (divisor low while the latch is open)
  interrupt_enable = 1,   // IER (divisor high while the latch is open)
  interrupt_id = 2,       // IIR when read, FCR when written
  line_control = 3,
  modem_control = 4,
  line_status = 5,
  modem_status = 6,
  scratch = 7,
};
}  // namespace uart_register

inline constexpr u32 uart_register_count = 8;
// The rings of the serial block: 1024 bytes each, indexes wrap at 3FFh.
inline constexpr u32 serial_ring_mask = 0x3FF;

// The guest address of a byte of the serial block (an image address in the
// low-memory segment), in the copy that the handlers work on.
inline u32 serial_block(CpuState& c, u32 image_address) {
  return image_address + get(c, Dos::low_memory_offset);
}
// The port of one of the UART's registers.
inline u16 uart_port(CpuState& c, u32 reg) { return recomp::rd16(c, Dos::uart_ports + 2 * reg); }

void send_link_bytes(CpuState& c);
void disable_transmit_interrupt(CpuState& c);
void enable_transmit_interrupt(CpuState& c);
void close_serial_port(CpuState& c);
void open_serial_port(CpuState& c);
void drop_dtr(CpuState& c);

void serial_interrupt_handler(CpuState& c);

void open_driver_link(CpuState& c);
void connect_modem(CpuState& c);
void wait_frame_check_cancel(CpuState& c);
void send_modem_command(CpuState& c);
void enter_modem_command_mode(CpuState& c);
void hang_up_modem(CpuState& c);
void modem_failure_exit_a(CpuState& c);
void modem_failure_exit_b(CpuState& c);

}  // namespace kolv
