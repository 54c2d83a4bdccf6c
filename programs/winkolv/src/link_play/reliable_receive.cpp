// The receiving side of the DOS release's reliable serial link. Received
// bytes collect in an 8192-byte ring; a frame runs from its start marker to
// the next end marker, is copied out and checked, and the message bytes of
// good frames go, in sequence order, to the first player's raw receive
// ring. Every fault asks the peer to send again from the first piece
// missing; a resend request from the peer starts a resend.
#include "link_play/serial_reliable.h"

#include <algorithm>

namespace kolv {

using L = Dos;
using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

constexpr i16 no_open_frame = -1;

void count_accepted_frame(CpuState& c) {
  constexpr u32 at = L::LinkStatistics + frames_accepted_counter;
  recomp::wr32(c, at, rd32(c, at) + 1);
}

}  // namespace

void receive_link_byte(CpuState& c) {
  constexpr recomp::Routine self = L::receive_link_byte;
  recomp::function_entry(c, self);
  const SerialKeptRegisters kept(c);
  const u8 b = recomp::al(c);
  const u16 position = get(c, L::frame_ring_write_index);
  wr8(c, L::FrameReceiveRing + position, b);
  put(c, L::frame_ring_write_index, (position + 1) & frame_ring_mask);
  const i16 start = get(c, L::frame_start_index);
  if (b == frame_start_marker) {
    put(c, L::frame_start_index, position);
  } else if (b == frame_end_marker) {
    if (start == no_open_frame || rd8(c, L::FrameReceiveRing + (static_cast<u16>(start) & frame_ring_mask)) != frame_start_marker) {
      c.eax = get(c, L::last_received_sequence) + 1;
      recomp::set_dl(c, resend_reason_bad_end);
      GUEST_CALL(c, L::request_resend, return_point(self, 1));
    } else {
      c.edx = static_cast<u16>(start);
      c.eax = position;
      GUEST_CALL(c, L::extract_link_frame, return_point(self, 2));
    }
    put(c, L::frame_start_index, no_open_frame);
  } else if (start == no_open_frame) {
    c.eax = get(c, L::last_received_sequence) + 1;
    recomp::set_dl(c, resend_reason_stray_byte);
    GUEST_CALL(c, L::request_resend, return_point(self, 3));
  }
  kept.restore(c);
  recomp::guest_return(c);
}

// Copies the frame that starts at ring position EDX into the frame buffer,
// up to its end marker or 52 bytes, clearing the ring bytes it takes, and
// hands it on with the number of bytes copied in EDX.
void extract_link_frame(CpuState& c) {
  constexpr recomp::Routine self = L::extract_link_frame;
  recomp::function_entry(c, self);
  const SerialKeptRegisters kept(c);
  u32 position = c.edx & frame_ring_mask;
  u32 copied = 0;
  do {
    wr8(c, L::LinkFrameBuffer + copied, rd8(c, L::FrameReceiveRing + position));
    wr8(c, L::FrameReceiveRing + position, 0);
    ++copied;
    position = (position + 1) & frame_ring_mask;
  } while (rd8(c, L::FrameReceiveRing + position) != frame_end_marker && copied < link_frame_buffer_bytes);
  wr8(c, L::FrameReceiveRing + position, 0);
  c.eax = L::LinkFrameBuffer;
  c.edx = copied;
  GUEST_CALL(c, L::handle_link_frame, return_point(self, 1));
  kept.restore(c);
  recomp::guest_return(c);
}

// EAX = the frame, EDX = how many of its bytes were received (at most the
// 52 of the frame buffer). A data frame whose length runs past the bytes
// received, or a batch frame too short for its prefix, is refused like a
// frame with a bad checksum, before a byte beyond the frame is read.
void handle_link_frame(CpuState& c) {
  constexpr recomp::Routine self = L::handle_link_frame;
  recomp::function_entry(c, self);
  const SerialKeptRegisters kept(c);
  const u32 frame = c.eax;
  const u32 received = std::min<u32>(c.edx, link_frame_buffer_bytes);
  GUEST_CALL(c, L::restore_frame_header_bits, return_point(self, 1));
  const u32 value = rd32(c, frame + 4);
  const u32 length = rd16(c, frame + 2) & 0x1FF;
  const u32 type = rd32(c, frame) >> 25;
  if (type == resend_request_frame_type) {
    c.eax = value;
    GUEST_CALL(c, L::resend_messages_from, return_point(self, 2));
    kept.restore(c);
    return recomp::guest_return(c);
  }
  const u32 outstanding = get(c, L::outstanding_request);
  if (outstanding != 0 && value != outstanding) {
    kept.restore(c);
    return recomp::guest_return(c);
  }
  put(c, L::outstanding_request, 0);
  const u32 expected = get(c, L::last_received_sequence) + 1;
  if (static_cast<i32>(value) > static_cast<i32>(expected)) {
    c.eax = expected;
    recomp::set_dl(c, resend_reason_gap);
    GUEST_CALL(c, L::request_resend, return_point(self, 3));
    kept.restore(c);
    return recomp::guest_return(c);
  }
  if (static_cast<i32>(value) < static_cast<i32>(expected)) {
    kept.restore(c);
    return recomp::guest_return(c);
  }
  const u32 payload = frame + frame_header_bytes;
  bool whole = received >= frame_header_bytes && length <= received - frame_header_bytes &&
               (type != resend_batch_frame_type || length >= batch_prefix_bytes);
  if (whole) {
    c.eax = payload;
    c.edx = length;
    GUEST_CALL(c, L::frame_crc16, return_point(self, 4));
    whole = recomp::ax(c) == rd16(c, frame + 8);
  }
  if (!whole) {
    c.eax = expected;
    recomp::set_dl(c, resend_reason_checksum);
    GUEST_CALL(c, L::request_resend, return_point(self, 5));
    put(c, L::silence_counter, 0);
    kept.restore(c);
    return recomp::guest_return(c);
  }
  u32 from = payload;
  u32 count = length;
  if (type == resend_batch_frame_type) {
    u8 collector = rd8(c, payload);
    for (u32 i = 1; i <= 4; ++i) {
      collector = static_cast<u8>(collector << 1);
      wr8(c, payload + i, rd8(c, payload + i) | (collector & 0x80));
    }
    put(c, L::last_received_sequence, rd32(c, payload + 1));
    from = payload + batch_prefix_bytes;
    count = length - batch_prefix_bytes;
  } else {
    put(c, L::last_received_sequence, value);
  }
  c.eax = from;
  c.edx = count;
  GUEST_CALL(c, L::append_to_link_receive_ring, return_point(self, 6));
  count_accepted_frame(c);
  put(c, L::silence_counter, 0);
  kept.restore(c);
  recomp::guest_return(c);
}

}  // namespace kolv
