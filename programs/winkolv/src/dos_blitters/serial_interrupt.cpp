// The UART's protected-mode interrupt handler: it services every cause the
// chip reports in one entry, moving received bytes into the receive ring and
// feeding the transmitter from the transmit ring while the peer holds CTS up.
#include "cpu/instructions.h"
#include "dos_blitters/serial_port.h"
#include "dos_startup/devices.h"

namespace kolv {

using L = Dos;
using recomp::rd8;
using recomp::rd16;
using recomp::seg_ds;
using recomp::seg_es;
using recomp::wr8;
using recomp::wr16;

namespace {

// Values of the identification register's low four bits, which is all that pass() looks at. 0x0C
// is 0x04 with bit 3 added, the FIFO's time-out for a burst too short to reach the trigger, and is
// handled like received data.
constexpr u8 no_interrupt_pending = 0x01;
constexpr u8 received_data = 0x04;
constexpr u8 character_time_out = 0x0C;
constexpr u8 transmitter_empty = 0x02;
constexpr u8 modem_status_change = 0x00;
constexpr u8 receiver_line_status = 0x06;

constexpr u8 data_ready = 0x01;
constexpr u8 overrun = 0x02;
constexpr u8 holding_register_empty = 0x20;
constexpr u8 transmitter_idle = 0x40;
constexpr u8 clear_to_send = 0x10;
constexpr u8 transmit_interrupt_off = 0xFD;
// Keeps the FIFO on without its clear bits (0x02 and 0x04), so bytes already waiting in it survive
// the write.
constexpr u8 fifo_on_trigger_8 = 0x81;
constexpr u16 interrupt_controller_port = 0x20;
constexpr u8 end_of_interrupt = 0x20;

// A chip that answers FFh to every read (no UART at the port) never reports
// "nothing pending" with a busy transmitter, so the passes and the FIFO
// drain have bounds of their own: a burst is never more than the 16 bytes a
// FIFO holds, and 64 passes are far more than the causes of one interrupt.
constexpr u32 most_passes = 64;
constexpr u32 most_fifo_bytes = 16;

// next_pass has the handler ask the chip for a cause again; leave ends its loop.
enum class After { next_pass, leave };

struct Handler {
  CpuState& c;
  u32 offset;  // low_memory_offset

  u32 block(u32 image_address) const { return image_address + offset; }
  u8 in(u32 reg) { return static_cast<u8>(recomp::read_io_port(c, uart_port(c, reg), 1)); }
  void out(u32 reg, u8 value) { recomp::write_io_port(c, uart_port(c, reg), 1, value); }
  // Counters wrap at 16 bits, so a delta of FFFFh takes one away.
  void add16(u32 image_address, u16 delta) {
    wr16(c, block(image_address), static_cast<u16>(rd16(c, block(image_address)) + delta));
  }
  // Reading this register clears its error bits in the chip, so each value is ORed into
  // line_status_bits, where the handler still finds an overrun after its last pass.
  u8 read_line_status() {
    const u8 status = in(uart_register::line_status);
    wr8(c, block(L::line_status_bits), rd8(c, block(L::line_status_bits)) | status);
    return status;
  }

  // Takes one byte without a FIFO, up to 16 with one. One ring slot stays free to tell full from
  // empty: with write at 3FFh, next is 0, and if read is also 0 the byte is counted as overflow
  // and dropped.
  void receive() {
    const bool fifo = get(c, L::uart_fifo_present) != 0;
    for (u32 taken = 1;; ++taken) {
      const u8 byte = in(uart_register::data);
      add16(L::rx_count, 1);
      const u16 write = rd16(c, block(L::rx_write));
      const u16 next = (write + 1) & serial_ring_mask;
      if (next == rd16(c, block(L::rx_read))) {
        add16(L::rx_overflow_count, 1);
      } else {
        wr8(c, block(L::rx_ring) + (write & serial_ring_mask), byte);
        wr16(c, block(L::rx_write), next);
      }
      if (!fifo || taken == most_fifo_bytes) return;
      // Counted before the status read and taken back when no further byte waits, so the count
      // grows only by the bytes after the first.
      add16(L::fifo_burst_count, 1);
      if ((read_line_status() & data_ready) == 0) {
        add16(L::fifo_burst_count, static_cast<u16>(-1));
        return;
      }
      recomp::service_check(c);
    }
  }

  // Sends up to `budget` bytes, which must be at least 1, since 0 would wrap to 65535 at the
  // decrement. A set tx_active is taken to mean that a byte waits: the ring is not tested before
  // the first send.
  After transmit(u16 budget) {
    const u8 modem = in(uart_register::modem_status);
    if ((modem & clear_to_send) == 0 || rd8(c, block(L::tx_active)) == 0) {
      // Reading the identification register withdraws a pending transmitter interrupt, which would
      // otherwise stay raised with nothing sent to answer it.
      in(uart_register::interrupt_id);
      return After::leave;
    }
    for (;;) {
      const u16 read = rd16(c, block(L::tx_read));
      const u8 byte = rd8(c, block(L::tx_ring) + (read & serial_ring_mask));
      add16(L::tx_count, 1);
      out(uart_register::data, byte);
      const u16 next = (read + 1) & serial_ring_mask;
      wr16(c, block(L::tx_read), next);
      // The ring is drained: both active flags go to 0 and the transmitter interrupt goes off,
      // until enable_transmit_interrupt sets them again.
      if (next == rd16(c, block(L::tx_write))) {
        const u8 enabled = in(uart_register::interrupt_enable);
        wr8(c, block(L::tx_active), 0);
        put(c, L::uart_tx_active, 0);
        out(uart_register::interrupt_enable, enabled & transmit_interrupt_off);
        return After::next_pass;
      }
      if (--budget == 0) return After::next_pass;
      recomp::service_check(c);
    }
  }

  After pass() {
    switch (in(uart_register::interrupt_id) & 0x0F) {
      case no_interrupt_pending:
        // Even with no cause left, an empty holding register gets one more byte. The loop
        // therefore ends when that register is full or when transmit finds CTS down or nothing
        // active.
        if ((read_line_status() & holding_register_empty) == 0) return After::leave;
        return transmit(1);
      case received_data:
      case character_time_out:
        receive();
        return After::next_pass;
      case transmitter_empty:
        return transmit(get(c, L::uart_tx_burst));
      case modem_status_change:
        // The read acknowledges the change. If CTS has come back while the transmitter is wholly
        // idle, no transmitter interrupt is due, so a byte sent here restarts the flow.
        in(uart_register::modem_status);
        if ((read_line_status() & (holding_register_empty | transmitter_idle)) ==
            (holding_register_empty | transmitter_idle))
          return transmit(1);
        return After::next_pass;
      case receiver_line_status:
        read_line_status();
        return After::next_pass;
      default:
        return After::next_pass;
    }
  }
};

}  // namespace

// Interrupts arrive with any register contents, so all registers and both data segments are saved,
// and popped in reverse order before the interrupt return.
void serial_interrupt_handler(CpuState& c) {
  recomp::function_entry(c, L::serial_interrupt_handler);
  recomp::push_all_registers(c);
  push_segment(c, seg_ds);
  push_segment(c, seg_es);
  recomp::load_segment_register(c, seg_ds, DOS_DEVICE_DATA_SELECTOR);
  recomp::load_segment_register(c, seg_es, DOS_DEVICE_DATA_SELECTOR);
  Handler h{c, get(c, L::low_memory_offset)};
  // Starts at 0 so that the overrun test below sees only what this entry read.
  wr8(c, h.block(L::line_status_bits), 0);
  for (u32 pass = 0; pass < most_passes; ++pass) {
    if (h.pass() == After::leave) break;
    recomp::service_check(c);
  }
  if ((rd8(c, h.block(L::line_status_bits)) & overrun) != 0 && get(c, L::uart_fifo_present) != 0)
    h.out(uart_register::interrupt_id, fifo_on_trigger_8);
  // Without this the interrupt controller would hold back further interrupts of this and lower
  // priority.
  recomp::write_io_port(c, interrupt_controller_port, 1, end_of_interrupt);
  pop_segment(c, seg_es);
  pop_segment(c, seg_ds);
  recomp::pop_all_registers(c);
  recomp::interrupt_return(c);
}

}  // namespace kolv
