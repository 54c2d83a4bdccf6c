// The frame of a linked order: the order record as a packet with its length
// and CRC-16, then encoded so that no byte but the end byte 0xFF has bit 7
// set. Each group of seven packet bytes is followed, after all the packet
// bytes, by one byte holding their bits 7.
#include "orders/order_submission.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

constexpr u32 GROUP_BYTES = 7;
constexpr u8 FRAME_END = 0xFF;

}  // namespace

template <class L>
void build_order_packet(CpuState& c) {
  constexpr recomp::Routine self = L::build_order_packet;
  recomp::function_entry(c, self);
  const u32 record = c.edi;
  const u32 packet = L::order_packet;
  c.esi = record;
  c.edi = packet;
  wr8(c, packet + 3, rd8(c, record));
  wr8(c, packet + 4, rd8(c, record + 1));
  wr16(c, packet + 5, rd16(c, record + 2));
  wr32(c, packet + 7, rd32(c, record + 4));
  wr16(c, packet + 11, rd16(c, record + 8));
  for (u32 k = 0; k < 6; ++k) wr32(c, packet + 13 + 4 * k, rd32(c, record + 10 + 4 * k));
  const u8 length = rd8(c, record + 1) == ORDER_CODE_EXTRA ? PACKET_PAYLOAD_EXTRA : PACKET_PAYLOAD;
  wr8(c, packet, length);

  c.esi = packet + 3;
  c.ecx = length;
  recomp::push32(c, c.edi);
  GUEST_CALL(c, L::crc16_block, return_point(self, 1));
  c.edi = recomp::pop32(c);
  wr16(c, packet + 1, c.edx);
  GUEST_CALL(c, L::encode_link_frame, return_point(self, 2));
  recomp::guest_return(c);
}

template <class L>
void encode_link_frame(CpuState& c) {
  recomp::function_entry(c, L::encode_link_frame);
  const u32 packet = L::order_packet;
  c.esi = packet;
  c.edx = rd8(c, packet) + 3u;
  c.edi = packet + c.edx;
  recomp::set_bh(c, 0x7F);
  // The packet's length byte bounds the bytes encoded: at most 258.
  bool more = c.edx != 0;
  while (more) {
    recomp::set_cl(c, GROUP_BYTES);
    recomp::set_ah(c, 0);
    for (;;) {
      const u8 byte = rd8(c, c.esi);
      wr8(c, c.esi, byte & 0x7F);
      ++c.esi;
      recomp::set_al(c, byte);
      recomp::set_ah(c, recomp::ah(c) | ((byte & 0x80) >> recomp::cl(c)));
      recomp::set_cl(c, recomp::cl(c) - 1);
      --c.edx;
      if (recomp::cl(c) == 0) {
        wr8(c, c.edi, recomp::ah(c));
        ++c.edi;
        more = c.edx != 0;
        break;
      }
      if (c.edx == 0) {
        more = false;
        break;
      }
    }
    recomp::service_check(c);
  }
  wr8(c, c.edi, recomp::ah(c));
  wr8(c, c.edi + 1, FRAME_END);
  c.edi = c.edi + 2 - packet;
  c.ecx = c.edi;
  put(c, L::order_frame_length, c.edi);
  recomp::guest_return(c);
}

// A frame arrives from the other machine. Only the two packet lengths are
// decoded: any other first byte would make the loop rewrite bytes without
// end (253 gives a count of 0), so such a frame is left as it came and CF is
// set, for the link code to drop it as a frame whose CRC fails.
template <class L>
void decode_link_frame(CpuState& c) {
  recomp::function_entry(c, L::decode_link_frame);
  const u32 frame = get(c, L::received_frame_ptr) + 1;
  c.edi = frame;
  c.esi = frame;
  const u8 length = rd8(c, frame);
  if (length != PACKET_PAYLOAD && length != PACKET_PAYLOAD_EXTRA) {
    c.cf = 1;
    return recomp::guest_return(c);
  }
  c.edx = static_cast<u8>(length + 3);
  c.esi = frame + c.edx;
  recomp::set_bh(c, 0x80);
  for (;;) {
    const u8 high_bits = rd8(c, c.esi);
    ++c.esi;
    recomp::set_al(c, high_bits);
    recomp::set_ah(c, high_bits);
    recomp::set_cl(c, GROUP_BYTES);
    bool done = false;
    while (recomp::cl(c) != 0) {
      recomp::set_bl(c, static_cast<u8>(high_bits << recomp::cl(c)) & 0x80);
      wr8(c, c.edi, rd8(c, c.edi) | recomp::bl(c));
      ++c.edi;
      recomp::set_cl(c, recomp::cl(c) - 1);
      if (--c.edx == 0) {
        done = true;
        break;
      }
    }
    if (done) break;
    recomp::service_check(c);
  }
  c.cf = 0;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(build_order_packet)
KOLV_FOR_BOTH_RELEASES(encode_link_frame)
KOLV_FOR_BOTH_RELEASES(decode_link_frame)

}  // namespace kolv
