// The UART driver of the serial link: open programs the chip, the vectors
// and the interrupt controller; sends go through the transmit ring that the
// interrupt handler empties; close puts the vectors back.
#include "dos_blitters/serial_port.h"

#include "cpu/instructions.h"
#include "dos_startup/devices.h"

namespace kolv {

using L = Dos;
using recomp::rd8;
using recomp::rd16;
using recomp::return_point;
using recomp::seg_ds;
using recomp::seg_es;
using recomp::wr8;
using recomp::wr16;

namespace {

constexpr u8 dos_interrupt = 0x21;
constexpr u8 dpmi_interrupt = 0x31;
constexpr u32 get_real_mode_vector = 0x0200;
constexpr u32 set_real_mode_vector = 0x0201;
// AH holds the DOS function and AL the vector, so the vector is ORed in: 0x3500 with vector 0x0C
// gives 0x350C.
constexpr u32 get_vector_call = 0x3500;
constexpr u32 set_vector_call = 0x2500;
constexpr u16 interrupt_mask_port = 0x21;

constexpr u8 clear_to_send = 0x10;
constexpr u8 transmit_and_line_interrupts = 0x06;
constexpr u8 transmit_interrupt_off = 0xFD;
constexpr u8 divisor_latch = 0x80;
constexpr u8 eight_data_bits_no_parity = 0x03;
constexpr u8 received_data_interrupt = 0x01;
// Both top bits of the identification register read as 1 only when the chip's FIFOs work.
constexpr u8 fifo_working = 0xC0;
constexpr u8 fifo_on_cleared_trigger_8 = 0x87;
constexpr u32 first_hardware_vector = 8;
constexpr u16 open_player_count = 2;

// IN AL, DX and OUT DX, AL on one of the UART's registers, with DX the port
// as the driver's code leaves it.
u8 in_uart(CpuState& c, u32 reg) {
  // DX still holds the port after the call, and the two transmitter interrupt switches write back
  // through it.
  recomp::set_dx(c, uart_port(c, reg));
  recomp::set_al(c, recomp::read_io_port(c, recomp::dx(c), 1));
  return recomp::al(c);
}
void out_uart(CpuState& c, u32 reg, u8 value) {
  recomp::set_dx(c, uart_port(c, reg));
  recomp::set_al(c, value);
  recomp::write_io_port(c, recomp::dx(c), 1, value);
}

// The comparison is signed, so a mode byte of 80h or more counts as negative and does not select
// the driver link.
bool driver_link_mode(CpuState& c) { return static_cast<i8>(get(c, L::link_mode)) >= 2; }

}  // namespace

// Takes the bytes' address in ESI and their count in CX, and hands them on in EAX and EDX. With no
// active link or with CTS down, nothing is queued and carry is clear, the same as after a send on
// the UART path.
void send_link_bytes(CpuState& c) {
  constexpr recomp::Routine self = L::send_link_bytes;
  recomp::function_entry(c, self);
  if (get(c, L::serial_link_active) == 0) {
    c.cf = 0;
    return recomp::guest_return(c);
  }
  if (driver_link_mode(c)) {
    GUEST_CALL(c, L::send_driver_link_bytes, return_point(self, 1));
    return recomp::guest_return(c);
  }
  if ((in_uart(c, uart_register::modem_status) & clear_to_send) == 0) {
    c.cf = 0;
    return recomp::guest_return(c);
  }
  c.edx = recomp::cx(c);
  c.eax = c.esi;
  if (get(c, L::link_framed_mode) == 0) {
    GUEST_CALL(c, L::queue_transmit_bytes, return_point(self, 2));
  } else {
    GUEST_CALL(c, L::send_framed_bytes, return_point(self, 3));
    // The two service calls run with the registers saved, so the caller gets them as
    // send_framed_bytes left them.
    recomp::push_all_registers(c);
    GUEST_CALL(c, L::drain_link_receive_ring, return_point(self, 4));
    GUEST_CALL(c, L::service_link_transmit, return_point(self, 5));
    recomp::pop_all_registers(c);
  }
  c.cf = 0;
  recomp::guest_return(c);
}

// The flags are set before the chip's interrupt goes on, because transmit() leaves at once when
// tx_active is 0. Interrupts stay off meanwhile, so the handler never sees one change without the
// other.
void enable_transmit_interrupt(CpuState& c) {
  recomp::function_entry(c, L::enable_transmit_interrupt);
  c.eax = 0;
  c.interrupts_disabled = 1;
  wr8(c, serial_block(c, L::tx_active), 1);
  put(c, L::uart_tx_active, 1);
  const u8 enabled = in_uart(c, uart_register::interrupt_enable);
  // Adds to what is enabled: 0x01 becomes 0x07, received data plus transmitter and line status.
  recomp::write_io_port(c, recomp::dx(c), 1, enabled | transmit_and_line_interrupts);
  c.interrupts_disabled = 0;
  recomp::guest_return(c);
}

// Undoes only the transmitter bit, 0x07 becoming 0x05, so reception goes on. It ends with
// interrupts enabled, whatever their state on entry.
void disable_transmit_interrupt(CpuState& c) {
  recomp::function_entry(c, L::disable_transmit_interrupt);
  c.interrupts_disabled = 1;
  wr8(c, serial_block(c, L::tx_active), 0);
  put(c, L::uart_tx_active, 0);
  const u8 enabled = in_uart(c, uart_register::interrupt_enable);
  recomp::set_al(c, enabled & transmit_interrupt_off);
  recomp::write_io_port(c, recomp::dx(c), 1, recomp::al(c));
  c.interrupts_disabled = 0;
  recomp::guest_return(c);
}

// DTR off and OUT2 on, RTS and the other lines as they were.
void drop_dtr(CpuState& c) {
  recomp::function_entry(c, L::drop_dtr);
  const u16 port = uart_port(c, uart_register::modem_control);
  const u8 lines = static_cast<u8>(recomp::read_io_port(c, port, 1));
  // 0x0B becomes 0x0A: bit 0 falls and bit 3 stays up, since on a PC OUT2 gates the UART's
  // interrupt line.
  recomp::write_io_port(c, port, 1, (lines & 0xF6) | 0x08);
  recomp::guest_return(c);
}

void open_serial_port(CpuState& c) {
  constexpr recomp::Routine self = L::open_serial_port;
  recomp::function_entry(c, self);
  if (driver_link_mode(c)) {
    GUEST_CALL(c, L::open_driver_link, return_point(self, 1));
    return recomp::guest_return(c);
  }
  recomp::set_ax(c, open_player_count);
  GUEST_CALL(c, L::set_local_player_number, return_point(self, 2));
  wr8(c, serial_block(c, L::framed_mode_copy), 0);
  put(c, L::link_framed_mode, 0);
  c.esi = get(c, L::serial_opening_message);
  GUEST_CALL(c, L::show_message_line, return_point(self, 3));

  // The handler must not run on rings that are half set up.
  c.interrupts_disabled = 1;
  GUEST_CALL(c, L::set_up_link_ring_buffers, return_point(self, 4));
  recomp::set_al(c, 0);  // the rings start cleared
  GUEST_CALL(c, L::reset_link_ring, return_point(self, 5));
  c.interrupts_disabled = 0;

  // The first table entry is the base port and the source of the other seven: base 0x3F8 puts
  // modem status at 0x3FE. drop_dtr below already looks its port up here, so the table has to be
  // filled first.
  const u16 base = rd16(c, L::uart_ports);
  for (u32 i = 0; i < uart_register_count; ++i) {
    wr16(c, serial_block(c, L::port_table) + 2 * i, static_cast<u16>(base + i));
    if (i != 0) wr16(c, L::uart_ports + 2 * i, static_cast<u16>(base + i));
  }
  GUEST_CALL(c, L::drop_dtr, return_point(self, 6));

  const u8 irq = get(c, L::serial_irq);
  const u8 vector = static_cast<u8>(irq + first_hardware_vector);
  put(c, L::serial_vector, vector);
  // An 8-bit shift: the count takes its low five bits, lines 8 and up give 0.
  const u8 mask = static_cast<u8>(1u << (irq & 0x1F));
  put(c, L::serial_irq_mask, mask);
  put(c, L::serial_irq_unmask, static_cast<u8>(mask ^ 0xFF));

  // Interrupts stay off from here until the vectors, the chip and the FIFO flags all agree.
  c.interrupts_disabled = 1;
  // With the latch open, the data and interrupt enable registers take the divisor instead. Each
  // table entry is two bytes, low byte first, so index 3 reads offsets 6 and 7.
  out_uart(c, uart_register::line_control, in_uart(c, uart_register::line_control) | divisor_latch);
  const u32 divisor = L::baud_divisor_table + 2u * get(c, L::baud_index);
  out_uart(c, uart_register::data, rd8(c, divisor));
  out_uart(c, uart_register::interrupt_enable, rd8(c, divisor + 1));
  in_uart(c, uart_register::line_control);
  // Writing the plain line format also closes the latch, since bit 7 is 0.
  out_uart(c, uart_register::line_control, eight_data_bits_no_parity);

  // The old real-mode vector comes back in CX:DX and must be saved before the next call replaces
  // it.
  c.eax = get_real_mode_vector;
  recomp::set_bl(c, vector);
  recomp::raise_software_interrupt(c, dpmi_interrupt);
  put(c, L::saved_rm_vector_segment, recomp::cx(c));
  put(c, L::saved_rm_vector_offset, recomp::dx(c));
  c.eax = set_real_mode_vector;
  recomp::set_bl(c, vector);
  // A real-mode segment is the linear address divided by 16, so 0x12340 gives 0x1234.
  recomp::set_cx(c, get(c, L::low_memory_linear) >> 4);
  recomp::set_dx(c, L::real_mode_serial_handler_offset);
  recomp::raise_software_interrupt(c, dpmi_interrupt);

  // Also the mark that there is a vector to put back: close skips the restore when this is 0 and
  // takes the vector number from its low byte.
  put(c, L::saved_pm_vector_call, static_cast<u16>(get_vector_call | vector));
  // DOS returns the old handler in ES:EBX, so ES is saved around the call.
  push_segment(c, seg_es);
  recomp::set_ax(c, get_vector_call | vector);
  recomp::raise_software_interrupt(c, dos_interrupt);
  put(c, L::saved_pm_vector_offset, c.ebx);
  put(c, L::saved_pm_vector_selector, c.selectors[seg_es]);
  pop_segment(c, seg_es);

  // DOS takes the new handler in DS:EDX, and the handler is code, so DS briefly holds the code
  // selector.
  push_segment(c, seg_ds);
  recomp::load_segment_register(c, seg_ds, c.selectors[recomp::seg_cs]);
  recomp::set_ax(c, set_vector_call | vector);
  c.edx = L::serial_interrupt_handler.address;
  recomp::raise_software_interrupt(c, dos_interrupt);
  pop_segment(c, seg_ds);

  out_uart(c, uart_register::line_control, in_uart(c, uart_register::line_control) & 0x7F);
  // Only received data interrupts at first; the transmitter's is switched on once there is
  // something to send.
  out_uart(c, uart_register::interrupt_enable, received_data_interrupt);
  // Raises DTR, RTS and OUT2, and clears bit 4, the chip's loopback mode.
  out_uart(c, uart_register::modem_control, (in_uart(c, uart_register::modem_control) & 0xE0) | 0x0B);
  // These two reads discard a stale byte and a stale cause before the line is unmasked.
  in_uart(c, uart_register::data);
  in_uart(c, uart_register::interrupt_id);
  recomp::set_al(c, recomp::read_io_port(c, interrupt_mask_port, 1) & get(c, L::serial_irq_unmask));
  recomp::write_io_port(c, interrupt_mask_port, 1, recomp::al(c));

  // Switches the FIFO off and on, then reads back whether it took. Without one, the flag stays 0
  // and the handler takes one byte per received-data cause.
  out_uart(c, uart_register::interrupt_id, 0x00);
  out_uart(c, uart_register::interrupt_id, 0x01);
  wr16(c, serial_block(c, L::tx_burst), 1);
  put(c, L::uart_tx_burst, 1);
  u16 fifo = 0;
  if ((in_uart(c, uart_register::interrupt_id) & fifo_working) == fifo_working) {
    out_uart(c, uart_register::interrupt_id, fifo_on_cleared_trigger_8);
    fifo = 1;
    wr16(c, serial_block(c, L::tx_burst), 1);
    put(c, L::uart_tx_burst, 1);
  }
  wr16(c, serial_block(c, L::fifo_present), fifo);
  put(c, L::uart_fifo_present, fifo);
  c.interrupts_disabled = 0;

  // In mode 1 the result of the open is whatever connect_modem leaves; otherwise carry clear
  // reports success.
  if (get(c, L::link_mode) == 1) {
    GUEST_CALL(c, L::connect_modem, return_point(self, 7));
    return recomp::guest_return(c);
  }
  c.cf = 0;
  recomp::guest_return(c);
}

void close_serial_port(CpuState& c) {
  constexpr recomp::Routine self = L::close_serial_port;
  recomp::function_entry(c, self);
  const u8 mode = get(c, L::link_mode);
  if (mode == 2 || mode == 3) {
    GUEST_CALL(c, L::close_driver_link, return_point(self, 1));
  } else {
    if (get(c, L::serial_link_active) != 0) {
      GUEST_CALL(c, L::hang_up_modem, return_point(self, 2));
      GUEST_CALL(c, L::drop_dtr, return_point(self, 3));
    }
    // Called before interrupts go off below, because it turns them on again as it returns.
    GUEST_CALL(c, L::disable_transmit_interrupt, return_point(self, 4));
    c.interrupts_disabled = 1;
    const u16 vector_call = get(c, L::saved_pm_vector_call);
    // Rebuilds the set call from the saved get call: 0x350C gives vector 0x0C and then 0x250C.
    if (vector_call != 0) {
      push_segment(c, seg_ds);
      recomp::load_segment_register(c, seg_ds, get(c, L::saved_pm_vector_selector));
      recomp::set_ax(c, set_vector_call | (vector_call & 0xFF));
      c.edx = get(c, L::saved_pm_vector_offset);
      recomp::raise_software_interrupt(c, dos_interrupt);
      pop_segment(c, seg_ds);
    }
    // A saved segment of 0 means there is nothing to restore. Otherwise the line is masked and the
    // chip silenced as well, 0x0B in modem control becoming 0x00, and the saved values are zeroed
    // so that a second close leaves the vectors alone.
    if (get(c, L::saved_rm_vector_segment) != 0) {
      c.eax = set_real_mode_vector;
      recomp::set_bl(c, vector_call & 0xFF);
      recomp::set_cx(c, get(c, L::saved_rm_vector_segment));
      recomp::set_dx(c, get(c, L::saved_rm_vector_offset));
      recomp::raise_software_interrupt(c, dpmi_interrupt);
      recomp::set_al(c, recomp::read_io_port(c, interrupt_mask_port, 1) | get(c, L::serial_irq_mask));
      recomp::write_io_port(c, interrupt_mask_port, 1, recomp::al(c));
      out_uart(c, uart_register::interrupt_enable, in_uart(c, uart_register::interrupt_enable) & 0xF0);
      out_uart(c, uart_register::modem_control, in_uart(c, uart_register::modem_control) & 0xF4);
      put(c, L::saved_rm_vector_segment, 0);
      put(c, L::saved_rm_vector_offset, 0);
      put(c, L::saved_pm_vector_call, 0);
    }
    c.interrupts_disabled = 0;
  }
  // Both kinds of link end here. Clearing serial_link_active makes later send_link_bytes calls
  // return at once.
  GUEST_CALL(c, L::reset_link_player_slots, return_point(self, 5));
  put(c, L::serial_link_active, 0);
  put(c, L::serial_close_cleared_byte, 0);
  GUEST_CALL(c, L::run_link_session_step, return_point(self, 6));
  GUEST_CALL(c, L::empty_serial_link_step, return_point(self, 7));
  recomp::guest_return(c);
}

}  // namespace kolv
