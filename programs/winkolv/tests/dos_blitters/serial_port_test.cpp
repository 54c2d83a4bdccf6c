// The UART driver: the open's programming of the chip, the vectors and the
// interrupt controller (with a scripted 16550, an 8250 and no chip at all),
// the modes that go elsewhere, the sends, the transmitter switches and the
// close.
#include "link_play/link_messages.h"
#include "serial_fixture.h"

namespace kolv::testing {
namespace {

using namespace uart_register;

// Fixture for running the driver's routines against scripted port reads, with the link layer
// stubbed. Each test sets the driver's variables, runs one routine, then compares port traffic,
// recorded calls and what was left in memory.
class DosSerialPortTest : public ::testing::Test, public DosSerialMachine {
 protected:
  static constexpr u32 opening_message = 0x1180000;
  DosSerialPortTest() {
    // Index 2 picks the two bytes at offset 4, since the divisor table has two bytes per entry.
    // They differ, 0Ch low and 01h high, so a swapped pair would show in the open's port writes.
    put(L::baud_index, 2);
    recomp::wr8(t.c, L::baud_divisor_table + 4, 0x0C);
    recomp::wr8(t.c, L::baud_divisor_table + 5, 0x01);
    put(L::serial_opening_message, opening_message);
    for (recomp::Routine r : {L::set_local_player_number, L::show_message_line, L::set_up_link_ring_buffers,
                              L::reset_link_ring, L::reset_link_player_slots, L::run_link_session_step,
                              L::empty_serial_link_step, L::close_driver_link, L::hang_up_modem})
      stub(r);
    // Both connection steps come back with carry set, the opposite of what the UART path leaves,
    // so a test can tell whether the open handed on the step's result or made its own.
    stub_carry(L::connect_modem, true);
    stub_carry(L::open_driver_link, true);
  }
  // Stubbed calls in the order they were made; software interrupts appear among them under their
  // numbers, 21h for DOS and 31h for DPMI.
  std::vector<u32> callees() const {
    std::vector<u32> out;
    for (const StubCall& call : t.calls()) out.push_back(call.address);
    return out;
  }
};

TEST_F(DosSerialPortTest, OpenProgramsA16550TheVectorsAndTheController) {
  put(L::link_mode, 0);
  // Framed mode starts out set in both copies, so the zeros checked below must come from the open
  // in mode 0.
  put(L::link_framed_mode, 1);
  set_block8(L::framed_mode_copy, 1);
  // Reads are used up in order, one per access. Modem control 03h with bit 0 cleared and bit 3 set
  // gives 0Ah; the second read gets that back and becomes 0Bh.
  script(modem_control, {0x03, 0x0A});
  script(line_control, {0x03, 0x83, 0x03});
  script(data, {0x55});
  script(interrupt_id, {0x01, 0xC1});
  t.script_port(0x21, {0xB8});
  // Carry starts set so that the clear carry after the run is the open's own answer and not a
  // leftover.
  t.c.cf = 1;
  run(L::open_serial_port);

  EXPECT_EQ(t.c.cf, 0);
  EXPECT_EQ(t.c.interrupts_disabled, 0);
  // The order matters to the chip: while bit 7 of line control is set, the data and
  // interrupt-enable ports take the divisor's low and high bytes. The latch must be closed again
  // before 01h written to interrupt enable means "received data".
  const std::vector<PortAccess> expected = {
      in(modem_control, 0x03), out(modem_control, 0x0A),         // DTR off, OUT2 on
      in(line_control, 0x03),  out(line_control, 0x83),          // divisor latch
      out(data, 0x0C),         out(interrupt_enable, 0x01),      // the divisor
      in(line_control, 0x83),  out(line_control, 0x03),          // 8 bits, no parity, 1 stop
      in(line_control, 0x03),  out(line_control, 0x03),          // latch closed
      out(interrupt_enable, 0x01),                               // received data only
      in(modem_control, 0x0A), out(modem_control, 0x0B),         // DTR, RTS, OUT2
      in(data, 0x55),          in(interrupt_id, 0x01),
      {0x21, 1, false, 0xB8},  {0x21, 1, true, 0xB0},            // line 3 unmasked
      out(interrupt_id, 0x00), out(interrupt_id, 0x01),          // FIFO test
      in(interrupt_id, 0xC1),  out(interrupt_id, 0x87)};
  EXPECT_EQ(t.ports(), expected);

  // The eight consecutive port numbers are kept twice, once in the low-memory block and once in
  // the driver's own variables, and both must agree.
  for (u32 i = 0; i < 8; ++i) {
    EXPECT_EQ(block16(L::port_table + 2 * i), base + i) << i;
    EXPECT_EQ(recomp::rd16(t.c, L::uart_ports + 2 * i), base + i) << i;
  }
  EXPECT_EQ(get(L::serial_vector), 0x0B);
  EXPECT_EQ(get(L::serial_irq_mask), 0x08);
  EXPECT_EQ(get(L::serial_irq_unmask), 0xF7);
  EXPECT_EQ(get(L::link_framed_mode), 0);
  EXPECT_EQ(block8(L::framed_mode_copy), 0);
  // The C1h answer has bits 7-6 set, which counts as a working FIFO. The transmit burst is still
  // one byte.
  EXPECT_EQ(block16(L::fifo_present), 1);
  EXPECT_EQ(get(L::uart_fifo_present), 1);
  EXPECT_EQ(block16(L::tx_burst), 1);
  EXPECT_EQ(get(L::uart_tx_burst), 1);

  // The vectors: real mode saved and pointed at the low-memory handler, the
  // protected-mode one saved and pointed at the handler with DS = CS.
  EXPECT_EQ(get(L::saved_rm_vector_segment), old_rm_segment);
  EXPECT_EQ(get(L::saved_rm_vector_offset), old_rm_offset);
  // The saved word is the AX of the DOS "get vector" call, function 35h with vector 0Bh. The close
  // builds its "set vector" call from it, so it also records which vector to restore.
  EXPECT_EQ(get(L::saved_pm_vector_call), 0x350B);
  EXPECT_EQ(get(L::saved_pm_vector_offset), old_pm_offset);
  EXPECT_EQ(get(L::saved_pm_vector_selector), old_pm_selector);
  EXPECT_EQ(t.c.selectors[recomp::seg_es], 0x2B);
  EXPECT_EQ(t.c.selectors[recomp::seg_ds], 0x2B);
  // DPMI 0200h reads the real-mode vector and 0201h sets it, with the vector in BL and the new
  // address in CX:DX. CX is a real-mode segment, hence the linear address shifted right by 4.
  const std::vector<StubCall> dpmi = calls_of(0x31);
  ASSERT_EQ(dpmi.size(), 2u);
  EXPECT_EQ(dpmi[0].eax & 0xFFFF, 0x0200u);
  EXPECT_EQ(dpmi[0].ebx & 0xFF, 0x0Bu);
  EXPECT_EQ(dpmi[1].eax & 0xFFFF, 0x0201u);
  EXPECT_EQ(dpmi[1].ebx & 0xFF, 0x0Bu);
  EXPECT_EQ(dpmi[1].ecx & 0xFFFF, segment_copy >> 4);
  EXPECT_EQ(dpmi[1].edx & 0xFFFF, 0x1A4u);
  const std::vector<StubCall> dos = calls_of(0x21);
  ASSERT_EQ(dos.size(), 2u);
  EXPECT_EQ(dos[0].eax & 0xFFFF, 0x350Bu);
  EXPECT_EQ(dos[1].eax & 0xFFFF, 0x250Bu);
  EXPECT_EQ(dos[1].edx, L::serial_interrupt_handler.address);
  ASSERT_EQ(ds_at_dos_calls.size(), 2u);
  // DOS function 25h takes the handler as DS:EDX, so DS has to hold the code selector during that
  // call. The check above shows it back at 2Bh afterwards.
  EXPECT_EQ(ds_at_dos_calls[1], t.c.selectors[recomp::seg_cs]);

  // The link layer's set-up before the chip.
  const std::vector<u32> expected_calls = {L::set_local_player_number.address, L::show_message_line.address,
                                           L::set_up_link_ring_buffers.address, L::reset_link_ring.address,
                                           0x31, 0x31, 0x21, 0x21};
  EXPECT_EQ(callees(), expected_calls);
  EXPECT_EQ(calls_of(L::set_local_player_number)[0].eax & 0xFFFF, 2u);
  EXPECT_EQ(calls_of(L::show_message_line)[0].esi, opening_message);
}

TEST_F(DosSerialPortTest, AnEightTwoFiftyHasNoFifoAndNoChipStillOpens) {
  // An 8250: IIR bits 7-6 clear after the FIFO test.
  put(L::link_mode, 0);
  // The open reads this register twice: once while clearing pending causes, then for the FIFO
  // test. Only the second answer decides, and 01h has bits 7-6 clear.
  script(interrupt_id, {0x01, 0x01});
  run(L::open_serial_port);
  EXPECT_EQ(t.c.cf, 0);
  EXPECT_EQ(get(L::uart_fifo_present), 0);
  EXPECT_EQ(block16(L::fifo_present), 0);
  EXPECT_EQ(t.ports().back(), in(interrupt_id, 0x01)) << "no FIFO programming";

  // No chip: every read answers FFh, the FIFO looks present, the open
  // succeeds and a send sees CTS and fills the ring.
  t.forget_ports();
  // Cleared first, so that the 1 found below comes from this open.
  put(L::uart_fifo_present, 0);
  run(L::open_serial_port);
  EXPECT_EQ(t.c.cf, 0);
  EXPECT_EQ(get(L::uart_fifo_present), 1);
  EXPECT_EQ(t.ports().back(), out(interrupt_id, 0x87));
  // FFh with bit 0 cleared and bit 3 set is FEh, the same DTR step as on a real chip.
  EXPECT_EQ(t.ports()[1], out(modem_control, 0xFE));

  // The queueing routine really runs here instead of being stubbed, because the test is about how
  // the ring fills.
  t.install(L::queue_transmit_bytes.address, &queue_uart_transmit);
  put(L::serial_link_active, 1);
  set_block16(L::tx_write, 0);
  set_block16(L::tx_read, 0);
  const u32 bytes = 0x0300000;
  for (u32 i = 0; i < 1024; ++i) recomp::wr8(t.c, bytes + i, static_cast<u8>(i * 3 + 1));
  // A block that exactly fills the ring's 1023 places goes in; one byte more
  // afterwards drops.
  for (const auto& [count, write] : {std::pair<u32, u16>{1000, 1000}, {23, 1023}, {1, 1023}}) {
    t.c.esi = bytes;
    // The count is the low 16 bits only. The set upper half would turn it into a huge length if
    // the whole register were used.
    t.c.ecx = 0xFFFF0000u | count;
    run(L::send_link_bytes);
    // Carry is clear for the dropped byte too; a caller can't learn of the drop from it.
    EXPECT_EQ(t.c.cf, 0);
    EXPECT_EQ(block16(L::tx_write), write) << count;
  }
  EXPECT_EQ(block8(L::serial_transmit_ring + 999), static_cast<u8>(999 * 3 + 1));
  EXPECT_EQ(block8(L::tx_active), 1);
  EXPECT_EQ(get(L::uart_tx_active), 1);
}

TEST_F(DosSerialPortTest, TheModeDecidesWhoOpensAndWhoCloses) {
  // Open's test is "2 or more" as a signed byte, close's "2 or 3".
  const struct {
    u8 mode;
    bool driver_open, modem, driver_close;
  } cases[] = {
      {0, false, false, false}, {1, false, true, false},  {2, true, false, true},  {3, true, false, true},
      {4, true, false, false},  {0x7F, true, false, false}, {0x80, false, false, false}, {0xFF, false, false, false},
  };
  // As signed bytes 80h and FFh are -128 and -1, below 2, so they take the UART path like mode 0.
  // Modes 4 and 7Fh open through the driver link, but the close does not close it for them.
  for (const auto& k : cases) {
    t.forget_calls();
    put(L::link_mode, k.mode);
    run(L::open_serial_port);
    EXPECT_EQ(calls_of(L::open_driver_link).size(), k.driver_open ? 1u : 0u) << int{k.mode};
    EXPECT_EQ(calls_of(L::connect_modem).size(), k.modem ? 1u : 0u) << int{k.mode};
    EXPECT_EQ(calls_of(L::set_local_player_number).size(), k.driver_open ? 0u : 1u) << int{k.mode};
    EXPECT_EQ(t.c.cf, k.driver_open || k.modem ? 1 : 0) << "the step's carry comes back, mode " << int{k.mode};

    t.forget_calls();
    put(L::serial_link_active, 0);
    run(L::close_serial_port);
    EXPECT_EQ(calls_of(L::close_driver_link).size(), k.driver_close ? 1u : 0u) << int{k.mode};
    EXPECT_EQ(calls_of(L::reset_link_player_slots).size(), 1u);
  }
}

TEST_F(DosSerialPortTest, SendsDropQuietlyOrGoRawFramedOrToTheDriverLink) {
  // These stubs preserve no registers, so the send must save for itself whatever it needs after a
  // call.
  stub(L::queue_transmit_bytes, {.body = {}, .kept = serial_kept::none});
  stub(L::send_framed_bytes, {.body = {}, .kept = serial_kept::none});
  stub(L::drain_link_receive_ring, {.body = {}, .kept = serial_kept::none});
  stub(L::service_link_transmit, {.body = {}, .kept = serial_kept::none});
  stub(L::send_driver_link_bytes, {.body = [](CpuState& c) { c.cf = 0; }});
  const struct {
    const char* what;
    // CTS is bit 4 of the modem status: EFh has every other bit set and still blocks, while B0h
    // has it set among others and passes.
    u8 active, mode, framed, msr;
    std::vector<u32> calls;
  } cases[] = {
      {"inactive", 0, 0, 0, 0x10, {}},
      {"CTS low", 1, 0, 0, 0xEF, {}},
      {"raw", 1, 0, 0, 0x10, {L::queue_transmit_bytes.address}},
      {"framed", 1, 1, 1, 0xB0,
       {L::send_framed_bytes.address, L::drain_link_receive_ring.address, L::service_link_transmit.address}},
      {"driver link", 1, 2, 0, 0x00, {L::send_driver_link_bytes.address}},
  };
  for (const auto& k : cases) {
    t.forget_calls();
    t.forget_ports();
    put(L::serial_link_active, k.active);
    put(L::link_mode, k.mode);
    put(L::link_framed_mode, k.framed);
    // Only the active UART modes read the modem status; the other cases must touch no port at all.
    if (k.active != 0 && k.mode < 2) script(modem_status, {k.msr});
    t.poison_registers();
    t.c.esi = 0x0301234;
    t.c.ecx = 0xABCD0007;
    t.c.cf = 1;
    const CpuState before = t.c;
    run(L::send_link_bytes);
    EXPECT_EQ(t.c.cf, 0) << k.what;
    std::vector<u32> seen;
    for (const StubCall& call : t.calls()) seen.push_back(call.address);
    EXPECT_EQ(seen, k.calls) << k.what;
    if (k.active == 0 || k.mode >= 2) {
      EXPECT_TRUE(t.ports().empty()) << k.what;
      expect_registers_kept(before);
      // The driver link gets the pointer and count in the caller's own registers, whereas the UART
      // routines below take them in EAX and EDX.
      if (k.mode >= 2) {
        EXPECT_EQ(t.calls()[0].esi, 0x0301234u);
        EXPECT_EQ(t.calls()[0].ecx & 0xFFFF, 7u);
      }
    } else {
      EXPECT_EQ(t.ports(), std::vector<PortAccess>{in(modem_status, k.msr)}) << k.what;
    }
    if (!k.calls.empty() && k.mode < 2) {
      EXPECT_EQ(t.calls()[0].eax, 0x0301234u) << k.what;
      EXPECT_EQ(t.calls()[0].edx, 7u) << "the count zero-extended, " << k.what;
    }
    if (k.framed != 0) {
      // The registers are saved around the receive and transmit services:
      // they come back as the drain found them.
      const StubCall& drain = t.calls()[1];
      EXPECT_EQ(t.c.eax, drain.eax);
      EXPECT_EQ(t.c.ebx, drain.ebx);
      EXPECT_EQ(t.c.esi, drain.esi);
      EXPECT_EQ(t.c.edi, drain.edi);
    }
  }
}

// Enabling ORs 06h into the interrupt enables, 01h to 07h. Disabling clears only bit 1, 07h to
// 05h, leaving the line-status interrupt on. Both also update the two copies of the active flag.
TEST_F(DosSerialPortTest, TransmitterInterruptSwitchesAndDtr) {
  script(interrupt_enable, {0x01});
  t.c.eax = 0x12345678;
  run(L::enable_transmit_interrupt);
  EXPECT_EQ(t.c.eax, 0x01u) << "the IER value read";
  EXPECT_EQ(t.ports(), (std::vector<PortAccess>{in(interrupt_enable, 0x01), out(interrupt_enable, 0x07)}));
  EXPECT_EQ(block8(L::tx_active), 1);
  EXPECT_EQ(get(L::uart_tx_active), 1);
  EXPECT_EQ(t.c.interrupts_disabled, 0);

  t.forget_ports();
  script(interrupt_enable, {0x07});
  run(L::disable_transmit_interrupt);
  EXPECT_EQ(t.ports(), (std::vector<PortAccess>{in(interrupt_enable, 0x07), out(interrupt_enable, 0x05)}));
  EXPECT_EQ(block8(L::tx_active), 0);
  EXPECT_EQ(get(L::uart_tx_active), 0);

  // Dropping DTR clears bit 0 and forces bit 3 on, so even 00h becomes 08h. Bit 3 is OUT2, which
  // on a PC gates the chip's interrupt line.
  for (const auto& [lines, written] : {std::pair<u32, u32>{0x0B, 0x0A}, {0x03, 0x0A}, {0xFF, 0xFE}, {0x00, 0x08}}) {
    t.forget_ports();
    script(modem_control, {lines});
    t.poison_registers();
    const CpuState before = t.c;
    run(L::drop_dtr);
    EXPECT_EQ(t.ports(), (std::vector<PortAccess>{in(modem_control, lines), out(modem_control, written)}));
    expect_registers_kept(before);
  }
}

// The saved values are planted by hand, so the close is tested apart from the open. Mode 1 with an
// active link also brings in the modem hang-up, which must be the first call.
TEST_F(DosSerialPortTest, CloseRestoresWhatTheOpenSaved) {
  put(L::link_mode, 1);
  put(L::serial_link_active, 1);
  put(L::serial_close_cleared_byte, 9);
  put(L::serial_irq_mask, 0x08);
  put(L::saved_pm_vector_call, 0x350B);
  put(L::saved_pm_vector_offset, old_pm_offset);
  put(L::saved_pm_vector_selector, 0x2B);
  put(L::saved_rm_vector_segment, old_rm_segment);
  put(L::saved_rm_vector_offset, old_rm_offset);
  script(modem_control, {0x0B, 0x0B});
  script(interrupt_enable, {0x03, 0x31});
  t.script_port(0x21, {0xB0});
  run(L::close_serial_port);

  // Modem control is written twice: first only DTR falls, 0Bh to 0Ah, and at the end the remaining
  // lines go too. The controller's mask bit is put back by OR: B0h with 08h is B8h.
  const std::vector<PortAccess> expected = {
      in(modem_control, 0x0B),    out(modem_control, 0x0A),     // DTR off
      in(interrupt_enable, 0x03), out(interrupt_enable, 0x01),  // transmitter interrupt off
      {0x21, 1, false, 0xB0},     {0x21, 1, true, 0xB8},        // line masked
      in(interrupt_enable, 0x31), out(interrupt_enable, 0x30),
      in(modem_control, 0x0B),    out(modem_control, 0x00)};  // DTR, RTS, OUT2 off
  EXPECT_EQ(t.ports(), expected);
  const std::vector<u32> expected_calls = {L::hang_up_modem.address, 0x21, 0x31, L::reset_link_player_slots.address,
                                           L::run_link_session_step.address, L::empty_serial_link_step.address};
  EXPECT_EQ(callees(), expected_calls);
  const StubCall dos = calls_of(0x21)[0];
  // 350Bh becomes 250Bh: the same vector number, with "get" turned into "set".
  EXPECT_EQ(dos.eax & 0xFFFF, 0x250Bu);
  EXPECT_EQ(dos.edx, old_pm_offset);
  const StubCall dpmi = calls_of(0x31)[0];
  EXPECT_EQ(dpmi.eax & 0xFFFF, 0x0201u);
  EXPECT_EQ(dpmi.ebx & 0xFF, 0x0Bu);
  EXPECT_EQ(dpmi.ecx & 0xFFFF, old_rm_segment);
  EXPECT_EQ(dpmi.edx & 0xFFFF, old_rm_offset);
  // Zeroing the saved segment and call word marks the vectors as restored; a later close finds
  // nothing to put back.
  EXPECT_EQ(get(L::saved_rm_vector_segment), 0);
  EXPECT_EQ(get(L::saved_rm_vector_offset), 0);
  EXPECT_EQ(get(L::saved_pm_vector_call), 0);
  EXPECT_EQ(get(L::serial_link_active), 0);
  EXPECT_EQ(get(L::serial_close_cleared_byte), 0);
  EXPECT_EQ(t.c.interrupts_disabled, 0);
  EXPECT_EQ(t.c.selectors[recomp::seg_ds], 0x2B);
}

// A zero real-mode segment skips the DPMI call, the controller and the chip shutdown, but the
// protected-mode handler is still restored. Vector 0Ch here shows that the number comes from the
// saved word and not from a constant.
TEST_F(DosSerialPortTest, CloseWithoutARealModeSegmentOnlyPutsTheHandlerBack) {
  put(L::link_mode, 0);
  put(L::serial_link_active, 0);
  put(L::saved_pm_vector_call, 0x350C);
  put(L::saved_pm_vector_offset, old_pm_offset);
  put(L::saved_pm_vector_selector, 0x2B);
  put(L::saved_rm_vector_segment, 0);
  run(L::close_serial_port);
  EXPECT_EQ(calls_of(0x21).size(), 1u);
  EXPECT_EQ(calls_of(0x21)[0].eax & 0xFFFF, 0x250Cu);
  EXPECT_TRUE(calls_of(0x31).empty());
  EXPECT_EQ(t.ports().size(), 2u) << "only the transmitter interrupt switch";
  EXPECT_EQ(get(L::saved_pm_vector_call), 0x350C) << "kept";
  EXPECT_TRUE(calls_of(L::hang_up_modem).empty());

  // A port never opened: nothing saved, nothing restored.
  t.forget_calls();
  // With the call word zero even the DOS restore is skipped, yet the link session step still runs.
  put(L::saved_pm_vector_call, 0);
  run(L::close_serial_port);
  EXPECT_TRUE(calls_of(0x21).empty());
  EXPECT_EQ(calls_of(L::run_link_session_step).size(), 1u);
}

}  // namespace
}  // namespace kolv::testing
