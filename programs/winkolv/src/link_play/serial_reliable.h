// The DOS release's reliable serial link. Every piece of a message that the
// game sends is numbered, kept in the history of sent pieces and sent in a
// frame whose payload carries a checksum; a receiver that misses a piece,
// gets a damaged frame or hears nothing for a while asks for the first
// piece it lacks, and the sender sends every stored piece from there on
// again, in batch frames. Nothing is acknowledged.
//
// A frame on the cable: 0xFE, a collector byte holding bit 7 of the header
// bytes 2 and 4-9, the type (bits 9-15) and payload length (bits 0-8), a
// u32 value, the payload's checksum, the payload and 0xFC. Header bytes go
// out with bit 7 cleared, so that only the markers have values 0xFC and
// 0xFE; payload bytes go out as they are.
//
// Every routine here keeps EBX, ECX, EDX, ESI, EDI and EBP; EAX carries the
// result of those that return one and is free in the others.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The history of sent pieces: 512 entries of {u32 sequence, u16 pool
// offset, u16 length} used as a ring, and a 16384-byte pool.
constexpr u32 sent_history_entries = 512;
constexpr u32 sent_history_entry_bytes = 8;
constexpr u32 sent_pool_bytes = 16384;
// A piece goes back to the pool's start when it would reach this offset.
constexpr u32 sent_pool_serial_limit = 0x3FF8;

// The frame format.
constexpr u8 frame_start_marker = 0xFE;
constexpr u8 frame_end_marker = 0xFC;
constexpr u32 frame_header_bytes = 10;
constexpr u8 message_frame_type = 3;
constexpr u8 resend_batch_frame_type = 4;
constexpr u8 resend_request_frame_type = 5;
constexpr u32 frame_piece_bytes = 32;
// A batch: a collector byte, the u32 sequence of its last piece, then the
// pieces' bytes.
constexpr u32 batch_prefix_bytes = 5;
constexpr u32 batch_frame_bytes = 37;
constexpr u32 resend_request_bytes = 5;

// The layer's state.
constexpr u32 link_spare_area_bytes = 1024;
constexpr u32 frame_ring_bytes = 8192;
constexpr u16 frame_ring_mask = 0x1FFF;
constexpr u32 link_frame_buffer_bytes = 52;
constexpr u32 link_statistics_counters = 11;
// The statistics counters that the layer counts, by byte offset.
constexpr u32 pieces_sent_counter = 8;
constexpr u32 frames_accepted_counter = 12;
constexpr u32 requests_sent_counter = 16;
constexpr u32 silence_timeouts_counter = 20;
// Game ticks of silence before the receiver asks again; the least gap
// between two resend requests; how far ahead the next request's tick may
// lie before it is taken back to the present.
constexpr i16 link_silence_limit = 30;
constexpr u32 resend_request_gap = 10;
constexpr i32 resend_tick_lead_limit = 20;

// Why a resend request went out (the letter travels in its payload).
constexpr u8 resend_reason_silence = 'T';
constexpr u8 resend_reason_gap = 'H';
constexpr u8 resend_reason_checksum = 'C';
constexpr u8 resend_reason_bad_end = 'B';
constexpr u8 resend_reason_stray_byte = 'X';

// The history of sent pieces.
void find_sent_message(CpuState& c);
void advance_sent_slot(CpuState& c);

// Frames.
void frame_crc16(CpuState& c);
void restore_frame_header_bits(CpuState& c);
void send_link_frame(CpuState& c);

// State and sending.
void reset_reliable_link(CpuState& c);
void send_reliable_message(CpuState& c);
void resend_messages_from(CpuState& c);
void check_link_silence(CpuState& c);
void request_resend(CpuState& c);

// Receiving.
void receive_link_byte(CpuState& c);
void extract_link_frame(CpuState& c);
void handle_link_frame(CpuState& c);

// The registers the layer's routines keep, saved at entry and put back
// before their return.
struct SerialKeptRegisters {
  u32 ebx, ecx, edx, esi, edi, ebp;
  explicit SerialKeptRegisters(const CpuState& c)
      : ebx(c.ebx), ecx(c.ecx), edx(c.edx), esi(c.esi), edi(c.edi), ebp(c.ebp) {}
  void restore(CpuState& c) const {
    c.ebx = ebx, c.ecx = ecx, c.edx = edx, c.esi = esi, c.edi = edi, c.ebp = ebp;
  }
};

}  // namespace kolv
