// The service points of the UART's interrupt handler: one at the end of
// each pass over the interrupt causes, and one on each turn of the FIFO's
// receive loop and of the transmit burst.
#include <cstddef>
#include <string>
#include <vector>

#include "serial_fixture.h"
#include "../core_services/service_point_counts.h"

namespace kolv::testing {
namespace {

using namespace uart_register;

class DosSerialInterruptServicePoints : public ::testing::Test, public DosSerialMachine {
 protected:
  std::size_t count_interrupt() {
    return service_points_during(t, [&] { run_interrupt(L::serial_interrupt_handler); });
  }
  void set_transmit(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) set_block8(L::tx_ring + i, static_cast<u8>(bytes[i]));
    set_block16(L::tx_read, 0);
    set_block16(L::tx_write, static_cast<u16>(bytes.size()));
    set_block8(L::tx_active, 1);
    put(L::uart_tx_active, 1);
  }
};

TEST_F(DosSerialInterruptServicePoints, EachPassOverTheCausesPassesOne) {
  // Line-status causes, then nothing pending with the transmitter busy.
  for (const std::size_t passes : {1u, 2u, 5u, 20u}) {
    SCOPED_TRACE(std::to_string(passes) + " passes");
    std::vector<u32> causes(passes - 1, 0x06);
    causes.push_back(0x01);
    script(interrupt_id, causes);
    script(line_status, std::vector<u32>(passes, 0x00));
    const std::size_t n = count_interrupt();
    EXPECT_GE(n + 1, passes);
    EXPECT_LE(n, passes);
  }
}

TEST_F(DosSerialInterruptServicePoints, TheFifoBurstAndTheTransmitBurstPassOnePerByte) {
  put(L::uart_fifo_present, 1);
  for (const u32 bytes : {1u, 2u, 4u, 14u}) {
    SCOPED_TRACE(std::to_string(bytes) + " bytes received");
    set_block16(L::rx_write, 0);
    set_block16(L::rx_read, 0);
    script(interrupt_id, {0x04, 0x01});
    script(data, std::vector<u32>(bytes, 'r'));
    std::vector<u32> status(bytes - 1, 0x01);
    status.insert(status.end(), {0x00, 0x00});
    script(line_status, status);
    // Two passes and the burst's loop of `bytes` turns.
    const std::size_t n = count_interrupt();
    EXPECT_GE(n, (bytes - 1) + 1);
    EXPECT_LE(n, bytes + 2);
    EXPECT_EQ(block16(L::rx_write), bytes);
  }
  for (const u32 bytes : {1u, 3u, 12u}) {
    SCOPED_TRACE(std::to_string(bytes) + " bytes sent");
    put(L::uart_tx_burst, 16);
    set_transmit(std::string(bytes, 's'));
    script(interrupt_id, {0x02, 0x01});
    script(modem_status, {0x10});
    script(interrupt_enable, {0x07});
    script(line_status, {0x00});
    const std::size_t n = count_interrupt();
    EXPECT_GE(n, (bytes - 1) + 1);
    EXPECT_LE(n, bytes + 2);
    EXPECT_EQ(block16(L::tx_read), bytes);
  }
}

}  // namespace
}  // namespace kolv::testing
