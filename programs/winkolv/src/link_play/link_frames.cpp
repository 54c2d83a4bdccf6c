// The frames of the DOS release's reliable serial link: the payload
// checksum, the packing of a frame into the serial transmit ring and the
// unpacking of a received frame's header.
#include "link_play/serial_reliable.h"

#include <iterator>

namespace kolv {

using L = Dos;
using recomp::get;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

// The header bytes whose bit 7 travels in the collector byte, from the
// collector's bit 6 down to its bit 0.
constexpr u32 collected_header_bytes[] = {2, 4, 5, 6, 7, 8, 9};

}  // namespace

// The CRC through the link's checksum table, with the running value
// shifted right arithmetically: when its bit 15 is set, 0xFF00 goes in on
// top of the table entry.
void frame_crc16(CpuState& c) {
  recomp::function_entry(c, L::frame_crc16);
  u32 at = c.eax;
  const u16 count = recomp::dx(c);
  u16 crc = 0;
  for (u32 i = 0; i < count; ++i) {
    const u8 index = static_cast<u8>(crc ^ rd8(c, at++));
    const u16 high = static_cast<u16>(static_cast<i16>(crc) >> 8);
    crc = static_cast<u16>(recomp::rd16(c, L::crc16_table + 2u * index) ^ high);
    recomp::service_check(c);
  }
  c.eax = crc;
  recomp::guest_return(c);
}

void restore_frame_header_bits(CpuState& c) {
  recomp::function_entry(c, L::restore_frame_header_bits);
  const u32 frame = c.eax;
  u8 collector = rd8(c, frame + 1);
  for (const u32 i : collected_header_bytes) {
    collector = static_cast<u8>(collector << 1);
    wr8(c, frame + i, rd8(c, frame + i) | (collector & 0x80));
  }
  recomp::guest_return(c);
}

void send_link_frame(CpuState& c) {
  constexpr recomp::Routine self = L::send_link_frame;
  recomp::function_entry(c, self);
  const SerialKeptRegisters kept(c);
  const u32 payload = c.eax;
  const u8 type = get(c, L::pending_frame_type);
  const u16 length = get(c, L::pending_frame_length);
  const u32 value = get(c, L::pending_frame_value);
  if (type == resend_batch_frame_type) {
    // Bit 7 of the last piece's sequence number travels in payload byte 0.
    u8 collected = 0;
    for (u32 i = 1; i <= 4; ++i) {
      const u8 b = rd8(c, payload + i);
      collected = static_cast<u8>(collected | ((b & 0x80) >> i));
      wr8(c, payload + i, b & 0x7F);
    }
    wr8(c, payload, collected);
  }
  constexpr u32 header = L::pending_frame_header;
  wr8(c, header, frame_start_marker);
  recomp::wr16(c, header + 2, static_cast<u16>((type << 9) | length));
  recomp::wr32(c, header + 4, value);
  c.eax = payload;
  c.edx = length;
  GUEST_CALL(c, L::frame_crc16, return_point(self, 1));
  recomp::wr16(c, header + 8, recomp::ax(c));
  u8 collector = 0;
  for (u32 bit = 0; bit < std::size(collected_header_bytes); ++bit) {
    const u32 at = header + collected_header_bytes[bit];
    const u8 b = rd8(c, at);
    if (b & 0x80) collector = static_cast<u8>(collector | (0x40 >> bit));
    wr8(c, at, b & 0x7F);
  }
  wr8(c, header + 1, collector);
  // The end marker goes out from a byte on the stack.
  c.esp -= 4;
  const u32 end_marker = c.esp;
  wr8(c, end_marker, frame_end_marker);
  c.eax = header;
  c.edx = frame_header_bytes;
  GUEST_CALL(c, L::queue_uart_transmit, return_point(self, 2));
  c.eax = payload;
  c.edx = length;
  GUEST_CALL(c, L::queue_uart_transmit, return_point(self, 3));
  c.eax = end_marker;
  c.edx = 1;
  GUEST_CALL(c, L::queue_uart_transmit, return_point(self, 4));
  c.esp += 4;
  kept.restore(c);
  recomp::guest_return(c);
}

}  // namespace kolv
