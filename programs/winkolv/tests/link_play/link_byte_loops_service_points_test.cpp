// The service points that the link's byte loops pass: the block checksum,
// the receive rings and the splitter, the marker searches, the UART transmit
// ring and the walk over a player's message ring.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link_areas.h"
#include "../core_services/service_point_counts.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// A loop of `passes` passes that checks at its back-edge passes one service
// point fewer than a loop that checks once per pass.
template <class L>
class LinkByteLoopServicePoints : public LinkAreas<L> {
 public:
  void restart_count() {
    this->t.stop_counting_service_points();
    this->t.forget_service_points();
    this->t.count_service_points();
  }
};
TYPED_TEST_SUITE(LinkByteLoopServicePoints, Releases);

TYPED_TEST(LinkByteLoopServicePoints, TheChecksumPassesOnePerByte) {
  using L = TypeParam;
  constexpr u32 block = 0x63000000;
  struct Case {
    u32 ecx, bytes;
  };
  // A count of 0 runs the whole 16-bit range; the upper half is not counted.
  for (const Case k : {Case{1, 1}, Case{2, 2}, Case{5, 5}, Case{300, 300}, Case{0x00010004, 4}, Case{0, 65536}}) {
    SCOPED_TRACE(k.ecx);
    this->t.c.esi = block;
    this->t.c.ecx = k.ecx;
    this->restart_count();
    this->run(L::crc16_block);
    expect_back_edges(this->t.service_points(), k.bytes);
  }
}

TYPED_TEST(LinkByteLoopServicePoints, TheSplitterPassesOneAfterEachNewByte) {
  using L = TypeParam;
  for (const u32 n : {0u, 1u, 3u, 500u}) {
    SCOPED_TRACE(n);
    std::vector<u8> bytes(n);
    for (u32 i = 0; i < n; ++i) bytes[i] = static_cast<u8>(i * 13);
    this->arrive(1, bytes);
    this->t.c.ebp = 1;
    this->restart_count();
    this->run(L::split_link_receive_streams);
    expect_back_edges(this->t.service_points(), n);
  }
}

// A text of one byte has no match in progress to go on with: every compare
// is a try of its own.
TYPED_TEST(LinkByteLoopServicePoints, TheRingSearchPassesOnePerTry) {
  using L = TypeParam;
  constexpr u32 text = 0x61000000;
  this->write_text(text, "b");
  struct Case {
    u32 at;      // where the text lies in the ring; 1024 = nowhere
    u32 budget;
    u32 tries;
  };
  for (const Case k : {Case{0, 1034, 1}, Case{1, 1034, 2}, Case{6, 1034, 7}, Case{700, 1034, 701}, Case{1024, 1, 1},
                       Case{1024, 3, 3}, Case{1024, 1034, 1034}}) {
    SCOPED_TRACE(std::to_string(k.at) + " with budget " + std::to_string(k.budget));
    for (u32 i = 0; i < 1024; ++i) this->set_byte(this->raw(1) + i, i == k.at ? 'b' : 'a');
    this->t.c.edi = this->raw(1);
    this->t.c.esi = text;
    recomp::set_bl(this->t.c, 0);
    this->t.c.ecx = k.budget;
    this->restart_count();
    this->run(L::search_ring_for_marker);
    EXPECT_EQ(this->t.c.cf, k.at < 1024 ? 1 : 0);
    expect_back_edges(this->t.service_points(), k.tries);
  }
  // A longer text found after tries that failed at their first byte: one
  // more back-edge for the compare that goes on within the match.
  this->write_text(text, "bc");
  for (u32 i = 0; i < 1024; ++i) this->set_byte(this->raw(1) + i, 'a');
  this->write_raw(1, 9, {'b', 'c'});
  this->t.c.edi = this->raw(1);
  this->t.c.esi = text;
  recomp::set_bl(this->t.c, 0);
  this->t.c.ecx = 1034;
  this->restart_count();
  this->run(L::search_ring_for_marker);
  EXPECT_EQ(this->t.c.cf, 1);
  expect_back_edges(this->t.service_points(), 10);
}

TYPED_TEST(LinkByteLoopServicePoints, TheBufferSearchPassesOnePerTry) {
  using L = TypeParam;
  constexpr u32 text = 0x61000000;
  constexpr u32 buffer = 0x62000000;
  this->write_text(text, "b");
  struct Case {
    u32 at, budget, tries;
  };
  for (const Case k : {Case{0, 256, 1}, Case{4, 256, 5}, Case{200, 256, 201}, Case{256, 256, 256}}) {
    SCOPED_TRACE(std::to_string(k.at) + " with budget " + std::to_string(k.budget));
    for (u32 i = 0; i < 300; ++i) this->set_byte(buffer + i, i == k.at ? 'b' : 'a');
    this->t.c.edi = buffer;
    this->t.c.esi = text;
    recomp::set_bl(this->t.c, 0);
    this->t.c.ecx = k.budget;
    this->restart_count();
    this->run(L::search_buffer_for_marker);
    expect_back_edges(this->t.service_points(), k.tries);
  }
}

class LinkPumpServicePoints : public LinkAreas<Dos> {
 public:
  using L = Dos;
  static constexpr u32 channel = 0x40;
  static constexpr u32 uart_ring = channel + L::serial_receive_ring;
  static constexpr u32 uart_write = channel + L::serial_receive_ring_indexes;
  static constexpr u32 uart_read = uart_write + 2;
  LinkPumpServicePoints() { put(L::uart_channel_offset, channel); }
  void restart_count() {
    t.stop_counting_service_points();
    t.forget_service_points();
    t.count_service_points();
  }
};

TEST_F(LinkPumpServicePoints, TheDrainPassesOnePerByteTakenFromTheUart) {
  for (const u32 n : {0u, 1u, 3u, 200u}) {
    SCOPED_TRACE(n);
    const u32 at = 1000;
    set_word(uart_read, at);
    for (u32 i = 0; i < n; ++i) set_byte(uart_ring + ((at + i) & 0x3FF), 0x10 + (i & 0x3F));
    set_word(uart_write, (at + n) & 0x3FF);
    restart_count();
    run(L::drain_link_receive_ring);
    expect_back_edges(t.service_points(), n);
  }
}

TEST_F(LinkPumpServicePoints, TheAppendPassesOneBetweenBytes) {
  constexpr u32 source = 0x61000000;
  for (u32 i = 0; i < 400; ++i) set_byte(source + i, 0x40 + (i & 0x1F));
  struct Case {
    u32 count, copied;
  };
  for (const Case k : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{5, 5}, Case{300, 300}, Case{1027, 3}}) {
    SCOPED_TRACE(k.count);
    t.c.eax = source;
    t.c.edx = k.count;
    restart_count();
    run(L::append_to_link_receive_ring);
    EXPECT_EQ(t.service_points(), k.copied == 0 ? 0 : k.copied - 1);
  }
}

class UartQueueServicePoints : public ReleaseHarness<Dos> {
 public:
  using L = Dos;
  static constexpr u32 offset = 0x40;
  static constexpr u32 source = 0x0370000;
  UartQueueServicePoints() {
    put(L::keyboard_block_offset, offset);
    put(L::uart_interrupt_enable_port, 0x2F9);
    for (u32 i = 0; i < 1100; ++i) set_byte(source + i, i * 7 + 1);
  }
};

TEST_F(UartQueueServicePoints, TheCopyPassesOneAfterEveryByteButTheLast) {
  struct Case {
    u16 write, read;
    u32 count;
    u32 copied;  // bytes put in the ring before it is full or the message ends
  };
  for (const Case k : {Case{0, 0, 1, 1}, Case{0, 0, 2, 2}, Case{0, 0, 10, 10}, Case{0, 0, 1023, 1023},
                       Case{10, 20, 10, 10},  // the tenth byte meets the read index: dropped
                       Case{10, 20, 30, 10}}) {
    SCOPED_TRACE(std::to_string(k.count) + " from " + std::to_string(k.write));
    set_word(offset + L::serial_transmit_ring_indexes, k.write);
    set_word(offset + L::serial_transmit_ring_indexes + 2, k.read);
    set_byte(offset + L::serial_interrupt_busy, 0);
    t.script_port(0x2F9, {0x01});
    t.c.eax = source;
    t.c.edx = k.count;
    t.stop_counting_service_points();
    t.forget_service_points();
    t.count_service_points();
    run(L::queue_uart_transmit);
    EXPECT_EQ(t.service_points(), k.copied - 1);
  }
}

// Text messages one after another in a message ring: each one handled is
// followed by the service point of the scan that starts again.
template <class L>
class CommandRingServicePoints : public ReleaseHarness<L> {
 public:
  static constexpr u32 text_handler = 0x0390000;
  static constexpr u32 ring = L::link_message_buffers + 0x480;
  // The number of stub calls made before each service point.
  std::vector<std::size_t> calls_before;

  CommandRingServicePoints() {
    this->put(L::link_play_active, 1);
    const char markers[3][3] = {{'T', 'X', 'T'}, {'S', 'I', 'G'}, {'C', 'M', 'D'}};
    for (u32 k = 0; k < 3; ++k)
      for (u32 i = 0; i < 3; ++i) this->set_byte(L::LinkMarkerTable + 5 * k + i, markers[k][i]);
    this->set_dword(L::link_message_handlers, text_handler);
    this->set_dword(L::link_message_handlers + 4, text_handler + 0x100);
    this->t.stub(text_handler, {.kept = kept_registers::none});
    stub_plain_marker_search<L>(*this);
  }
};
TYPED_TEST_SUITE(CommandRingServicePoints, Releases);

TYPED_TEST(CommandRingServicePoints, EachHandledMessageIsFollowedByOneBeforeTheNextScan) {
  using L = TypeParam;
  constexpr u8 length = 2;  // a text message clears 6 + length + 2 bytes
  for (const u32 messages : {0u, 1u, 3u}) {
    SCOPED_TRACE(messages);
    for (u32 i = 0; i < 256; ++i) this->set_byte(TestFixture::ring + i, 0);
    for (u32 m = 0; m < messages; ++m) {
      const u32 at = TestFixture::ring + 20 * m;
      const u8 bytes[] = {'T', 'X', 'T', 0, 1, length, 0x41, 0x41, 0x41, 0x41};
      for (u32 i = 0; i < sizeof bytes; ++i) this->set_byte(at + i, bytes[i]);
    }
    this->t.forget_calls();
    this->calls_before.clear();
    this->t.stop_counting_service_points();
    this->t.forget_service_points();
    this->t.count_service_points([this](CpuState&) { this->calls_before.push_back(this->t.calls().size()); });
    recomp::set_al(this->t.c, 0);
    this->t.c.esi = TestFixture::ring;
    this->t.c.edi = L::order_schedule_tables;
    this->run(L::process_link_command_ring);
    const std::vector<u32> order = this->calls();
    std::size_t handled = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (order[i] != TestFixture::text_handler) continue;
      ++handled;
      // The service points between this handler and the next search.
      std::size_t passed = 0;
      for (const std::size_t before : this->calls_before) passed += before == i + 1;
      EXPECT_GE(passed, 1u) << "after message " << handled;
      EXPECT_LE(passed, 1u + 6 + length + 2) << "after message " << handled;
    }
    EXPECT_EQ(handled, messages);
  }
}

}  // namespace
}  // namespace kolv
