// The UART's interrupt handler over scripted chips: received bytes into the
// ring (with and without a FIFO, into a full ring), the transmitter fed from
// the ring until it runs dry or CTS drops, the modem-status and line-status
// causes, the FIFO re-arm after an overrun, and a port with no chip behind
// it, where every read answers FFh.
#include "serial_fixture.h"

namespace kolv::testing {
namespace {

using namespace uart_register;

class DosSerialInterruptTest : public ::testing::Test, public DosSerialMachine {
 protected:
  static constexpr PortAccess end_of_interrupt{0x20, 1, true, 0x20};

  void set_receive(u16 write, u16 read) {
    set_block16(L::rx_write, write);
    set_block16(L::rx_read, read);
  }
  void set_transmit(const std::string& bytes, u16 read) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
      set_block8(L::tx_ring + ((read + i) & 0x3FF), static_cast<u8>(bytes[i]));
    set_block16(L::tx_read, read);
    set_block16(L::tx_write, static_cast<u16>((read + bytes.size()) & 0x3FF));
    set_block8(L::tx_active, 1);
    put(L::uart_tx_active, 1);
  }
  u8 received(u32 i) { return block8(L::rx_ring + i); }
  void interrupt() {
    t.forget_ports();
    run_interrupt(L::serial_interrupt_handler);
  }
};

TEST_F(DosSerialInterruptTest, APortWithoutAChipEndsAfterItsPassesAndKeepsEverything) {
  put(L::uart_fifo_present, 1);
  set_transmit("ab", 0);
  set_block8(L::line_status_bits, 0xFF);
  t.poison_registers();
  recomp::load_segment_register(t.c, recomp::seg_ds, 0x2B);
  const CpuState before = t.c;
  interrupt();
  expect_registers_kept(before);
  EXPECT_EQ(t.c.selectors[recomp::seg_ds], 0x2B);
  EXPECT_EQ(t.c.selectors[recomp::seg_es], 0x2B);
  // IIR reads FFh: a cause of no meaning, pass after pass.
  std::vector<PortAccess> expected(64, in(interrupt_id, 0xFF));
  expected.push_back(end_of_interrupt);
  EXPECT_EQ(t.ports(), expected);
  EXPECT_EQ(block8(L::line_status_bits), 0) << "cleared at entry";
  EXPECT_EQ(block16(L::tx_read), 0);
}

TEST_F(DosSerialInterruptTest, AFifoBurstGoesIntoTheRingAcrossItsEnd) {
  put(L::uart_fifo_present, 1);
  set_receive(1022, 5);
  set_block16(L::rx_count, 0xFFFF);
  set_block16(L::fifo_burst_count, 7);
  script(interrupt_id, {0x04, 0x01});
  script(data, {'a', 'b', 'c'});
  script(line_status, {0x01, 0x61, 0x60, 0x00});
  interrupt();
  const std::vector<PortAccess> expected = {
      in(interrupt_id, 0x04), in(data, 'a'), in(line_status, 0x01), in(data, 'b'), in(line_status, 0x61),
      in(data, 'c'),          in(line_status, 0x60),
      in(interrupt_id, 0x01), in(line_status, 0x00),  // nothing pending, transmitter busy: leave
      end_of_interrupt};
  EXPECT_EQ(t.ports(), expected);
  EXPECT_EQ(received(1022), 'a');
  EXPECT_EQ(received(1023), 'b');
  EXPECT_EQ(received(0), 'c');
  EXPECT_EQ(block16(L::rx_write), 1);
  EXPECT_EQ(block16(L::rx_count), 2) << "wraps";
  EXPECT_EQ(block16(L::fifo_burst_count), 9) << "the bytes after the first";
  EXPECT_EQ(block8(L::line_status_bits), 0x61);
}

TEST_F(DosSerialInterruptTest, WithoutAFifoEachCauseTakesOneByteAndAFullRingDropsIt) {
  put(L::uart_fifo_present, 0);
  set_receive(3, 5);
  script(interrupt_id, {0x04, 0x0C, 0x04, 0x01});
  script(data, {0x11, 0x22, 0x33});
  script(line_status, {0x00});
  interrupt();
  const std::vector<PortAccess> expected = {in(interrupt_id, 0x04), in(data, 0x11), in(interrupt_id, 0x0C),
                                            in(data, 0x22),         in(interrupt_id, 0x04), in(data, 0x33),
                                            in(interrupt_id, 0x01), in(line_status, 0x00), end_of_interrupt};
  EXPECT_EQ(t.ports(), expected);
  EXPECT_EQ(received(3), 0x11);
  EXPECT_NE(received(4), 0x22) << "the ring held 1023 bytes after the first";
  EXPECT_EQ(block16(L::rx_write), 4);
  EXPECT_EQ(block16(L::rx_overflow_count), 2);
  EXPECT_EQ(block16(L::rx_count), 3);
  EXPECT_EQ(block16(L::fifo_burst_count), 0);
}

TEST_F(DosSerialInterruptTest, AFifoThatNeverEmptiesIsDrainedSixteenBytesAtATime) {
  // Data ready for ever (the unscripted line status reads FFh).
  put(L::uart_fifo_present, 1);
  set_receive(0, 512);
  script(interrupt_id, {0x0C, 0x01});
  interrupt();
  u32 reads = 0;
  for (const PortAccess& p : t.ports()) reads += p == in(data, 0xFF);
  EXPECT_EQ(reads, 16u);
  EXPECT_EQ(block16(L::rx_write), 16);
  EXPECT_EQ(block16(L::rx_count), 16);
  EXPECT_EQ(block16(L::fifo_burst_count), 15);
  // The line status of FFh has the overrun bit: the FIFO is re-armed.
  ASSERT_GE(t.ports().size(), 2u);
  EXPECT_EQ(t.ports()[t.ports().size() - 2], out(interrupt_id, 0x81));
  EXPECT_EQ(t.ports().back(), end_of_interrupt);
}

TEST_F(DosSerialInterruptTest, TheTransmitterTakesItsBurstAndStopsWhenTheRingRunsDry) {
  put(L::uart_tx_burst, 2);
  set_transmit("XYZ", 1022);
  set_block16(L::tx_count, 0);
  script(interrupt_id, {0x02, 0x02, 0x01});
  script(modem_status, {0x10, 0x10});
  script(interrupt_enable, {0x07});
  script(line_status, {0x00});
  interrupt();
  const std::vector<PortAccess> expected = {
      in(interrupt_id, 0x02), in(modem_status, 0x10), out(data, 'X'), out(data, 'Y'),  // CTS tested once a burst
      in(interrupt_id, 0x02), in(modem_status, 0x10), out(data, 'Z'),
      in(interrupt_enable, 0x07), out(interrupt_enable, 0x05),  // ring empty: transmitter interrupt off
      in(interrupt_id, 0x01), in(line_status, 0x00), end_of_interrupt};
  EXPECT_EQ(t.ports(), expected);
  EXPECT_EQ(block16(L::tx_read), 1);
  EXPECT_EQ(block16(L::tx_count), 3);
  EXPECT_EQ(block8(L::tx_active), 0);
  EXPECT_EQ(get(L::uart_tx_active), 0);
}

TEST_F(DosSerialInterruptTest, AStallOnCtsKeepsTheBytesUntilALaterPassFindsItHigh) {
  set_transmit("PQ", 100);
  script(interrupt_id, {0x01});
  script(line_status, {0x20});
  script(modem_status, {0x00});
  interrupt();
  EXPECT_EQ(t.ports(), (std::vector<PortAccess>{in(interrupt_id, 0x01), in(line_status, 0x20),
                                                in(modem_status, 0x00), in(interrupt_id, 0xFF), end_of_interrupt}));
  EXPECT_EQ(block16(L::tx_read), 100);
  EXPECT_EQ(block8(L::tx_active), 1);

  // A received byte, then the idle pass sends one byte with CTS up.
  put(L::uart_fifo_present, 0);
  set_receive(0, 0);
  script(interrupt_id, {0x04, 0x01, 0x01});
  script(data, {0x41});
  script(line_status, {0x20, 0x00});
  script(modem_status, {0x10});
  interrupt();
  EXPECT_EQ(t.ports(),
            (std::vector<PortAccess>{in(interrupt_id, 0x04), in(data, 0x41), in(interrupt_id, 0x01),
                                     in(line_status, 0x20), in(modem_status, 0x10), out(data, 'P'),
                                     in(interrupt_id, 0x01), in(line_status, 0x00), end_of_interrupt}));
  EXPECT_EQ(block16(L::tx_read), 101);
  EXPECT_EQ(block8(L::tx_active), 1);

  // Nothing pending, holding register empty and nothing to send: one more
  // IIR read and out.
  set_block8(L::tx_active, 0);
  script(interrupt_id, {0x01});
  script(line_status, {0x20});
  script(modem_status, {0x10});
  interrupt();
  EXPECT_EQ(t.ports(), (std::vector<PortAccess>{in(interrupt_id, 0x01), in(line_status, 0x20),
                                                in(modem_status, 0x10), in(interrupt_id, 0xFF), end_of_interrupt}));
}

TEST_F(DosSerialInterruptTest, ModemAndLineStatusCausesAndTheOverrunRearm) {
  // Modem status: sends one byte only when the transmitter is wholly idle.
  set_transmit("M", 0);
  script(interrupt_id, {0x00, 0x00, 0x01});
  script(modem_status, {0x00, 0x00, 0x10});
  script(line_status, {0x20, 0x60, 0x00});
  script(interrupt_enable, {0x07});
  interrupt();
  EXPECT_EQ(t.ports(),
            (std::vector<PortAccess>{in(interrupt_id, 0x00), in(modem_status, 0x00), in(line_status, 0x20),
                                     in(interrupt_id, 0x00), in(modem_status, 0x00), in(line_status, 0x60),
                                     in(modem_status, 0x10), out(data, 'M'), in(interrupt_enable, 0x07),
                                     out(interrupt_enable, 0x05), in(interrupt_id, 0x01), in(line_status, 0x00),
                                     end_of_interrupt}));

  // An overrun re-arms the FIFO on the way out, and only when there is one.
  for (const u16 fifo : {1, 0}) {
    put(L::uart_fifo_present, fifo);
    script(interrupt_id, {0x06, 0x01});
    script(line_status, {0x02, 0x00});
    interrupt();
    std::vector<PortAccess> expected = {in(interrupt_id, 0x06), in(line_status, 0x02), in(interrupt_id, 0x01),
                                        in(line_status, 0x00)};
    if (fifo != 0) expected.push_back(out(interrupt_id, 0x81));
    expected.push_back(end_of_interrupt);
    EXPECT_EQ(t.ports(), expected) << fifo;
    EXPECT_EQ(block8(L::line_status_bits), 0x02);
  }
}

}  // namespace
}  // namespace kolv::testing
