// The state and the sending side of the DOS release's reliable serial
// link: its reset, new messages cut into numbered pieces, the answer to a
// resend request, the resend requests themselves and the silence time-out.
#include "link_play/serial_reliable.h"

namespace kolv {

using L = Dos;
using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

void clear_bytes(CpuState& c, u32 at, u32 count) {
  for (u32 i = 0; i < count; ++i) wr8(c, at + i, 0);
}

void count_statistic(CpuState& c, u32 offset) {
  wr32(c, L::LinkStatistics + offset, rd32(c, L::LinkStatistics + offset) + 1);
}

// Sets up the pending frame and sends it with the payload at `payload`.
[[nodiscard]] bool send_frame(CpuState& c, u8 type, u32 value, u32 length, u32 payload, u32 return_address) {
  put(c, L::pending_frame_type, type);
  put(c, L::pending_frame_value, value);
  put(c, L::pending_frame_length, length);
  c.eax = payload;
  GUEST_CALL_OR(c, L::send_link_frame, return_address, false);
  return true;
}

}  // namespace

// Runs with interrupts held off, by both of its callers.
void reset_reliable_link(CpuState& c) {
  recomp::function_entry(c, L::reset_reliable_link);
  clear_bytes(c, L::link_spare_area_b, link_spare_area_bytes);
  wr32(c, L::link_spare_pair_b, 0);
  wr32(c, L::link_spare_pair_b + 4, 0);
  clear_bytes(c, L::link_spare_area_a, link_spare_area_bytes);
  wr32(c, L::link_spare_pair_a, 0);
  wr32(c, L::link_spare_pair_a + 4, 0);
  put(c, L::frame_start_index, -1);
  put(c, L::frame_ring_write_index, 0);
  clear_bytes(c, L::FrameReceiveRing, frame_ring_bytes);
  put(c, L::sent_pool_write_offset, 0);
  clear_bytes(c, L::SentMessagePool, sent_pool_bytes);
  put(c, L::sent_next_slot, 0);
  for (u32 i = 0; i < sent_history_entries; ++i) {
    const u32 entry = L::SentMessageTable + sent_history_entry_bytes * i;
    wr32(c, entry, 0);
    wr16(c, entry + 4, 0);
    wr16(c, entry + 6, 0);
  }
  put(c, L::resend_requests_sent, 0);
  put(c, L::silence_counter, 0);
  put(c, L::send_sequence, 0);
  put(c, L::last_received_sequence, 0);
  put(c, L::outstanding_request, 0);
  put(c, L::next_request_tick, 0);
  for (u32 i = 0; i < link_statistics_counters; ++i) wr32(c, L::LinkStatistics + 4 * i, 0);
  recomp::guest_return(c);
}

namespace {

// One piece of at most 32 bytes: numbered, kept in the history and sent in
// a message frame.
[[nodiscard]] bool send_piece(CpuState& c, u32 from, u32 length) {
  constexpr recomp::Routine self = L::send_reliable_message;
  const u32 sequence = get(c, L::send_sequence) + 1;
  put(c, L::send_sequence, sequence);
  u32 offset = static_cast<u16>(get(c, L::sent_pool_write_offset));
  if (static_cast<i32>(static_cast<i16>(offset)) + static_cast<i32>(length) >= static_cast<i32>(sent_pool_serial_limit)) {
    offset = 0;
    put(c, L::sent_pool_write_offset, 0);
  }
  for (u32 i = 0; i < length; ++i) wr8(c, L::SentMessagePool + offset + i, rd8(c, from + i));
  const u32 entry = L::SentMessageTable + sent_history_entry_bytes * get(c, L::sent_next_slot);
  wr32(c, entry, sequence);
  wr16(c, entry + 4, offset);
  wr16(c, entry + 6, length);
  c.eax = L::sent_next_slot.address;
  GUEST_CALL_OR(c, L::advance_sent_slot, return_point(self, 1), false);
  put(c, L::sent_pool_write_offset, get(c, L::sent_pool_write_offset) + length);
  GUEST_GO_ON_OR(send_frame(c, message_frame_type, sequence, length, from, return_point(self, 2)), false);
  count_statistic(c, pieces_sent_counter);
  return true;
}

}  // namespace

// A message of up to 32 bytes is one piece; a longer one goes out as
// pieces of 32 bytes and a shorter last piece, in order. A negative length
// sends nothing: it would run the pool's write offset below its start.
void send_reliable_message(CpuState& c) {
  recomp::function_entry(c, L::send_reliable_message);
  const SerialKeptRegisters kept(c);
  u32 from = c.eax;
  i32 length = static_cast<i16>(recomp::dx(c));
  if (length >= 0) {
    while (length > static_cast<i32>(frame_piece_bytes)) {
      if (!send_piece(c, from, frame_piece_bytes)) return;
      from += frame_piece_bytes;
      length -= static_cast<i32>(frame_piece_bytes);
      recomp::service_check(c);
    }
    if (!send_piece(c, from, static_cast<u32>(length))) return;
  }
  kept.restore(c);
  recomp::guest_return(c);
}

// Sends every stored piece from sequence EAX to the newest again, whole
// pieces in batch frames of at most 37 bytes. The walk ends at the newest
// piece; it also ends after the 512 entries of the table, and at an entry
// too long for a batch, so that a history filled by another path can
// neither keep it going nor overrun the batch.
void resend_messages_from(CpuState& c) {
  static constexpr recomp::Routine self = L::resend_messages_from;
  recomp::function_entry(c, self);
  const SerialKeptRegisters kept(c);
  const u32 wanted = c.eax;
  const u32 newest = get(c, L::send_sequence);
  if (static_cast<i32>(wanted) > static_cast<i32>(newest)) {
    kept.restore(c);
    return recomp::guest_return(c);
  }
  GUEST_CALL(c, L::find_sent_message, return_point(self, 1));
  const u16 found = recomp::ax(c);
  if (found == 0xFFFF) {
    kept.restore(c);
    return recomp::guest_return(c);
  }
  // The batch and the slot being walked lie on the stack.
  constexpr u32 frame_bytes = 40;
  c.esp -= frame_bytes;
  const u32 batch = c.esp;
  const u32 slot_at = batch + batch_frame_bytes + 1;
  wr16(c, slot_at, found);
  u32 first = rd32(c, L::SentMessageTable + sent_history_entry_bytes * found);
  u32 last = first;
  u32 batch_length = batch_prefix_bytes;
  auto send_batch = [&](u32 site) -> bool {
    wr32(c, batch + 1, last);
    return send_frame(c, resend_batch_frame_type, first, batch_length, batch, return_point(self, site));
  };
  for (u32 walked = 0; walked < sent_history_entries; ++walked) {
    const u32 entry = L::SentMessageTable + sent_history_entry_bytes * rd16(c, slot_at);
    const u32 sequence = rd32(c, entry);
    const u32 offset = rd16(c, entry + 4);
    const u32 length = rd16(c, entry + 6);
    if (length > batch_frame_bytes - batch_prefix_bytes) break;
    if (batch_length + length > batch_frame_bytes) {
      if (!send_batch(2)) return;
      first = sequence;
      batch_length = batch_prefix_bytes;
    }
    last = sequence;
    for (u32 i = 0; i < length; ++i)
      wr8(c, batch + batch_length + i, rd8(c, L::SentMessagePool + ((offset + i) & (sent_pool_bytes - 1))));
    batch_length += length;
    c.eax = slot_at;
    GUEST_CALL(c, L::advance_sent_slot, return_point(self, 3));
    if (last == newest) break;
    recomp::service_check(c);
  }
  if (batch_length != batch_prefix_bytes && !send_batch(4)) return;
  c.esp += frame_bytes;
  kept.restore(c);
  recomp::guest_return(c);
}

void check_link_silence(CpuState& c) {
  constexpr recomp::Routine self = L::check_link_silence;
  recomp::function_entry(c, self);
  const SerialKeptRegisters kept(c);
  if (static_cast<i16>(get(c, L::silence_counter)) > link_silence_limit) {
    c.eax = get(c, L::last_received_sequence) + 1;
    recomp::set_dl(c, resend_reason_silence);
    GUEST_CALL(c, L::request_resend, return_point(self, 1));
    count_statistic(c, silence_timeouts_counter);
  }
  kept.restore(c);
  recomp::guest_return(c);
}

// At most one request per 10 game ticks. A next request tick more than 20
// ticks ahead means the tick count was set back: it is brought back to the
// present, so the following call can send.
void request_resend(CpuState& c) {
  constexpr recomp::Routine self = L::request_resend;
  recomp::function_entry(c, self);
  const SerialKeptRegisters kept(c);
  const u32 wanted = c.eax;
  const u8 reason = recomp::dl(c);
  const u32 now = get(c, L::timer_tick_count);
  const u32 next = get(c, L::next_request_tick);
  if (static_cast<i32>(next) > static_cast<i32>(now)) {
    if (static_cast<i32>(next - now) > resend_tick_lead_limit) put(c, L::next_request_tick, now);
    kept.restore(c);
    return recomp::guest_return(c);
  }
  wr8(c, L::resend_request_area + 4, reason);
  put(c, L::next_request_tick, now + resend_request_gap);
  put(c, L::resend_requests_sent, get(c, L::resend_requests_sent) + 1);
  put(c, L::pending_frame_type, resend_request_frame_type);
  put(c, L::pending_frame_value, wanted);
  put(c, L::pending_frame_length, resend_request_bytes);
  put(c, L::silence_counter, 0);
  put(c, L::outstanding_request, wanted);
  c.eax = L::resend_request_area;
  GUEST_CALL(c, L::send_link_frame, return_point(self, 1));
  count_statistic(c, requests_sent_counter);
  kept.restore(c);
  recomp::guest_return(c);
}

}  // namespace kolv
