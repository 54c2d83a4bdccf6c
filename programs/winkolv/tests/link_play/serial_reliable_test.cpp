// The DOS release's reliable serial link: the history of sent pieces, the
// frames on the cable (checked against an encoder and decoder of the test's
// own), the sending side with its resends, requests and silence time-out,
// the receiving side with damaged, missing and repeated frames, and two
// machines that talk over a simulated cable that loses and damages bytes.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "../core_services/release_harness.h"
#include "link_play/serial_reliable.h"

namespace kolv {
namespace {

using namespace kolv::testing;
using L = Dos;
using Bytes = std::vector<u8>;

constexpr u32 source = 0x3000000;
constexpr u32 frame_area = 0x3001000;
constexpr u16 polynomial = 0xA001;  // any table does; this one has entries with bit 15 set
constexpr u32 start_tick = 1000;

u16 table_entry(u32 i) {
  u16 v = static_cast<u16>(i);
  for (int k = 0; k < 8; ++k) v = (v & 1) != 0 ? static_cast<u16>((v >> 1) ^ polynomial) : static_cast<u16>(v >> 1);
  return v;
}

void write_checksum_table(CpuState& c) {
  for (u32 i = 0; i < 256; ++i) recomp::wr16(c, L::crc16_table + 2 * i, table_entry(i));
}

// The payload checksum, with the arithmetic shift of the running value.
u16 reference_crc(const Bytes& bytes) {
  u16 crc = 0;
  for (const u8 b : bytes) {
    const u16 high = (crc & 0x8000) != 0 ? static_cast<u16>(0xFF00 | (crc >> 8)) : static_cast<u16>(crc >> 8);
    crc = static_cast<u16>(table_entry((crc ^ b) & 0xFF) ^ high);
  }
  return crc;
}

// A frame as it crosses the cable, built by the test: the header bytes 2 and
// 4-9 lose bit 7 to the collector byte; a batch's payload bytes 1-4 lose
// theirs to payload byte 0.
Bytes encode_frame(u8 type, u32 value, Bytes payload, std::optional<u16> checksum = {},
                   std::optional<u16> length_field = {}) {
  if (type == resend_batch_frame_type && payload.size() >= batch_prefix_bytes) {
    u8 k = 0;
    for (int i = 1; i <= 4; ++i) {
      if ((payload[i] & 0x80) != 0) k = static_cast<u8>(k | (0x80 >> i));
      payload[i] &= 0x7F;
    }
    payload[0] = k;
  }
  const u16 crc = checksum.value_or(reference_crc(payload));
  const u16 word = static_cast<u16>((type << 9) | length_field.value_or(static_cast<u16>(payload.size())));
  Bytes h = {0xFE, 0,
             static_cast<u8>(word), static_cast<u8>(word >> 8),
             static_cast<u8>(value), static_cast<u8>(value >> 8), static_cast<u8>(value >> 16), static_cast<u8>(value >> 24),
             static_cast<u8>(crc), static_cast<u8>(crc >> 8)};
  constexpr int packed[] = {2, 4, 5, 6, 7, 8, 9};
  for (int bit = 0; bit < 7; ++bit) {
    if ((h[packed[bit]] & 0x80) != 0) h[1] = static_cast<u8>(h[1] | (0x40 >> bit));
    h[packed[bit]] &= 0x7F;
  }
  for (const u8 b : payload) h.push_back(b);
  h.push_back(0xFC);
  return h;
}

// A batch payload: the prefix and the pieces' bytes.
Bytes batch_payload(u32 last, const Bytes& pieces) {
  Bytes p = {0, static_cast<u8>(last), static_cast<u8>(last >> 8), static_cast<u8>(last >> 16), static_cast<u8>(last >> 24)};
  for (const u8 b : pieces) p.push_back(b);
  return p;
}

struct Frame {
  u8 type;
  u16 length;
  u32 value;
  u16 checksum;
  Bytes payload;  // as sent
  u32 batch_last() const {
    u32 v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<u32>(payload[1 + i] | ((payload[0] << (i + 1)) & 0x80)) << (8 * i);
    return v;
  }
  Bytes pieces() const { return Bytes(payload.begin() + batch_prefix_bytes, payload.end()); }
};

// Decodes frames from the bytes of a cable; bytes outside frames are skipped.
std::vector<Frame> decode_frames(const Bytes& wire) {
  std::vector<Frame> out;
  for (size_t i = 0; i < wire.size(); ++i) {
    if (wire[i] != 0xFE) continue;
    size_t end = i + 1;
    while (end < wire.size() && wire[end] != 0xFC && wire[end] != 0xFE) ++end;
    if (end >= wire.size() || wire[end] != 0xFC || end - i < 10) continue;
    Bytes h(wire.begin() + static_cast<long>(i), wire.begin() + static_cast<long>(i) + 10);
    constexpr int packed[] = {2, 4, 5, 6, 7, 8, 9};
    for (int bit = 0; bit < 7; ++bit) h[packed[bit]] = static_cast<u8>(h[packed[bit]] | ((h[1] << (bit + 1)) & 0x80));
    const u16 word = static_cast<u16>(h[2] | (h[3] << 8));
    out.push_back({static_cast<u8>(word >> 9), static_cast<u16>(word & 0x1FF),
                   static_cast<u32>(h[4] | (h[5] << 8) | (h[6] << 16) | (static_cast<u32>(h[7]) << 24)),
                   static_cast<u16>(h[8] | (h[9] << 8)), Bytes(wire.begin() + static_cast<long>(i) + 10, wire.begin() + static_cast<long>(end))});
    i = end;
  }
  return out;
}

// Appends one byte string to another (a loop: gcc's bounds warnings trip
// over vector::insert of short strings).
void append(Bytes& to, const Bytes& from) {
  for (const u8 b : from) to.push_back(b);
}

Bytes message(u32 length, u8 first) {
  Bytes m;
  for (u32 i = 0; i < length; ++i) m.push_back(static_cast<u8>((first + i) & 0x7F));
  return m;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) append(out, p);
  return out;
}

// One machine with the layer reset, its transmit ring and the first
// player's raw receive ring stood in for by recording stubs.
class SerialReliable : public ReleaseHarness<Dos> {
 public:
  std::vector<Bytes> queued;  // every queue_uart_transmit call's bytes
  Bytes delivered;            // what reached the raw receive ring

  SerialReliable() {
    write_checksum_table(t.c);
    stub(L::queue_uart_transmit, {.body = [this](CpuState& c) {
                                    const StubCall& k = t.calls().back();
                                    Bytes b;
                                    for (u32 i = 0; i < k.edx; ++i) b.push_back(recomp::rd8(c, k.eax + i));
                                    queued.push_back(b);
                                  }});
    stub(L::append_to_link_receive_ring, {.body = [this](CpuState& c) {
                                            const StubCall& k = t.calls().back();
                                            for (u32 i = 0; i < k.edx; ++i) delivered.push_back(recomp::rd8(c, k.eax + i));
                                          }});
    run(L::reset_reliable_link);
    put(L::timer_tick_count, start_tick);
    put(L::reliable_mode, 1);
  }

  Bytes wire() const {
    Bytes out;
    for (const Bytes& b : queued) append(out, b);
    return out;
  }
  std::vector<Frame> frames() const { return decode_frames(wire()); }
  std::vector<Frame> requests() const {
    std::vector<Frame> out;
    for (const Frame& f : frames())
      if (f.type == resend_request_frame_type) out.push_back(f);
    return out;
  }
  void forget() {
    queued.clear();
    t.forget_calls();
  }

  void send(const Bytes& m) {
    for (u32 i = 0; i < m.size(); ++i) set_byte(source + i, m[i]);
    t.c.eax = source;
    t.c.edx = static_cast<u32>(m.size());
    run(L::send_reliable_message);
  }
  void feed(const Bytes& bytes) {
    for (const u8 b : bytes) {
      t.c.eax = 0x5A5A5A00u | b;
      run(L::receive_link_byte);
    }
  }
  void resend_from(u32 sequence) {
    t.c.eax = sequence;
    run(L::resend_messages_from);
  }
  void request(u32 sequence, u8 letter) {
    t.c.eax = sequence;
    t.c.edx = letter;
    run(L::request_resend);
  }
  // Lets the 10-tick limit of the resend requests pass.
  void later(u32 ticks = resend_request_gap) { put(L::timer_tick_count, get(L::timer_tick_count) + ticks); }
  u32 statistic(u32 offset) { return dword(L::LinkStatistics + offset); }
  u32 entry_sequence(u32 slot) { return dword(L::SentMessageTable + 8 * slot); }
  u16 entry_offset(u32 slot) { return word(L::SentMessageTable + 8 * slot + 4); }
  u16 entry_length(u32 slot) { return word(L::SentMessageTable + 8 * slot + 6); }
};

// ---- The history of sent pieces.

TEST_F(SerialReliable, AdvancingASlotWrapsAt512AndKeepsTheRegisters) {
  constexpr u32 cell = 0x3002000;
  for (const auto& [from, to] : std::vector<std::pair<u16, u16>>{{0, 1}, {1, 2}, {510, 511}, {511, 0}}) {
    set_word(cell, from);
    set_word(cell + 2, 0xBEEF);
    t.poison_registers();
    t.c.eax = cell;
    const CpuState before = t.c;
    run(L::advance_sent_slot);
    EXPECT_EQ(word(cell), to) << from;
    EXPECT_EQ(word(cell + 2), 0xBEEF);
    expect_registers_kept(before, kept_registers::eax);
  }
}

TEST_F(SerialReliable, FindingASequenceSearchesBackwardsFromTheNextSlot) {
  auto find = [this](u32 sequence) {
    t.poison_registers();
    t.c.eax = sequence;
    const CpuState before = t.c;
    run(L::find_sent_message);
    expect_registers_kept(before, kept_registers::eax);
    return recomp::ax(t.c);
  };
  // A fresh table: nothing but sequence 0, found first at slot 511.
  EXPECT_EQ(find(1), 0xFFFF);
  EXPECT_EQ(find(0x12345678), 0xFFFF);
  EXPECT_EQ(find(0), 511);
  // The newest entry of a sequence wins; the search wraps from slot 0 to 511.
  set_dword(L::SentMessageTable + 8 * 3, 40);
  set_dword(L::SentMessageTable + 8 * 7, 40);
  set_dword(L::SentMessageTable + 8 * 500, 41);
  put(L::sent_next_slot, 10);
  EXPECT_EQ(find(40), 7);
  put(L::sent_next_slot, 5);
  EXPECT_EQ(find(40), 3);
  put(L::sent_next_slot, 2);
  EXPECT_EQ(find(41), 500);
  EXPECT_EQ(find(40), 7);
  EXPECT_EQ(find(42), 0xFFFF);
}

// ---- Frames.

TEST_F(SerialReliable, TheFrameChecksumShiftsArithmetically) {
  auto crc = [this](const Bytes& bytes, u32 edx) {
    for (u32 i = 0; i < bytes.size(); ++i) set_byte(frame_area + i, bytes[i]);
    t.poison_registers();
    t.c.eax = frame_area;
    t.c.edx = edx;
    const CpuState before = t.c;
    run(L::frame_crc16);
    expect_registers_kept(before, kept_registers::eax);
    return recomp::ax(t.c);
  };
  EXPECT_EQ(crc({1, 2, 3}, 0), 0);
  EXPECT_EQ(crc({1, 2, 3}, 0x10000), 0) << "only the low 16 bits count";
  // A running value of 0x8000 after the first byte: the next step XORs
  // 0xFF80 on top of the table entry, not 0x0080.
  set_word(L::crc16_table + 2 * 0x11, 0x8000);
  EXPECT_EQ(crc({0x11, 0x05}, 2), table_entry(0x05) ^ 0xFF80);
  write_checksum_table(t.c);
  const Bytes sample = message(48, 7);
  EXPECT_EQ(crc(sample, 0x50000 | 48), reference_crc(sample));
  // crc16_block shifts logically, so the two differ on this sample.
  t.c.esi = frame_area;
  t.c.ecx = 48;
  run(L::crc16_block);
  EXPECT_NE(recomp::dx(t.c), reference_crc(sample));
}

TEST_F(SerialReliable, AMessageFrameGoesOutInThreePiecesWithItsHeaderPacked) {
  const Bytes payload = message(32, 0x40);
  for (u32 i = 0; i < 32; ++i) set_byte(frame_area + i, payload[i]);
  put(L::pending_frame_type, message_frame_type);
  put(L::pending_frame_length, 32);
  put(L::pending_frame_value, 0x81);
  t.poison_registers();
  t.c.eax = frame_area;
  const CpuState before = t.c;
  run(L::send_link_frame);
  expect_registers_kept(before, kept_registers::eax);
  ASSERT_EQ(queued.size(), 3u);
  EXPECT_EQ(queued[0].size(), 10u);
  EXPECT_EQ(queued[1], payload);
  EXPECT_EQ(queued[2], Bytes{0xFC});
  const Bytes& h = queued[0];
  EXPECT_EQ(h[0], 0xFE);
  EXPECT_EQ(h[2], 0x20);
  EXPECT_EQ(h[3], 0x06);
  EXPECT_EQ((Bytes{h[4], h[5], h[6], h[7]}), (Bytes{0x01, 0, 0, 0}));
  EXPECT_NE(h[1] & 0x20, 0) << "bit 7 of the value's low byte";
  EXPECT_EQ(h[1] & 0x80, 0);
  for (const int i : {2, 4, 5, 6, 7, 8, 9}) EXPECT_EQ(h[i] & 0x80, 0) << i;
  EXPECT_EQ(wire(), encode_frame(message_frame_type, 0x81, payload));
  // The header built in place reads back whole once its bits are restored.
  t.c.eax = L::pending_frame_header;
  run(L::restore_frame_header_bits);
  EXPECT_EQ(word(L::pending_frame_header + 2), (3 << 9) | 32);
  EXPECT_EQ(dword(L::pending_frame_header + 4), 0x81u);
  EXPECT_EQ(word(L::pending_frame_header + 8), reference_crc(payload));
  EXPECT_EQ(byte(L::pending_frame_header + 3), 0x06);
}

TEST_F(SerialReliable, ABatchFramePacksItsLastSequenceInPlace) {
  const Bytes pieces = message(11, 3);
  Bytes batch = batch_payload(0x80808080u, pieces);
  batch[0] = 0x33;  // lost
  for (u32 i = 0; i < batch.size(); ++i) set_byte(frame_area + i, batch[i]);
  put(L::pending_frame_type, resend_batch_frame_type);
  put(L::pending_frame_length, static_cast<u16>(batch.size()));
  put(L::pending_frame_value, 0x7F);
  t.c.eax = frame_area;
  run(L::send_link_frame);
  EXPECT_EQ((Bytes{byte(frame_area), byte(frame_area + 1), byte(frame_area + 2), byte(frame_area + 3), byte(frame_area + 4)}),
            (Bytes{0x78, 0, 0, 0, 0}));
  ASSERT_EQ(queued.size(), 3u);
  EXPECT_EQ(queued[1], concat({{0x78, 0, 0, 0, 0}, pieces}));
  EXPECT_EQ(wire(), encode_frame(resend_batch_frame_type, 0x7F, batch_payload(0x80808080u, pieces)));
  const std::vector<Frame> f = frames();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].batch_last(), 0x80808080u);
  EXPECT_EQ(f[0].checksum, reference_crc(queued[1])) << "the checksum covers the packed bytes";
}

TEST_F(SerialReliable, AnEmptyFrameHasChecksumZeroAndStillThreePieces) {
  put(L::pending_frame_type, message_frame_type);
  put(L::pending_frame_length, 0);
  put(L::pending_frame_value, 0xFFFFFFFFu);
  t.c.eax = frame_area;
  run(L::send_link_frame);
  ASSERT_EQ(queued.size(), 3u);
  EXPECT_TRUE(queued[1].empty());
  EXPECT_EQ(wire(), encode_frame(message_frame_type, 0xFFFFFFFFu, {}, 0));
  EXPECT_EQ(calls_of(L::queue_uart_transmit)[1].edx, 0u);
}

TEST_F(SerialReliable, RestoringTheHeaderBitsLeavesByte3AndThePayload) {
  const Bytes f = encode_frame(message_frame_type, 0x8091A2B3u, {0x7E, 0x01}, 0x8181);
  for (u32 i = 0; i < f.size(); ++i) set_byte(frame_area + i, f[i]);
  t.poison_registers();
  t.c.eax = frame_area;
  const CpuState before = t.c;
  run(L::restore_frame_header_bits);
  expect_registers_kept(before, kept_registers::eax);
  EXPECT_EQ(word(frame_area + 2), (3 << 9) | 2);
  EXPECT_EQ(dword(frame_area + 4), 0x8091A2B3u);
  EXPECT_EQ(word(frame_area + 8), 0x8181);
  EXPECT_EQ(byte(frame_area + 10), 0x7E);
  EXPECT_EQ(byte(frame_area + 11), 0x01);
}

// ---- State and sending.

TEST_F(SerialReliable, TheResetClearsTheLayerAndNothingAroundIt) {
  struct Area {
    u32 at, bytes;
  };
  const Area cleared[] = {
      {L::link_spare_area_a, 1024}, {L::link_spare_pair_a, 8}, {L::link_spare_area_b, 1024}, {L::link_spare_pair_b, 8},
      {L::FrameReceiveRing, 8192},  {L::SentMessagePool, 16384}, {L::SentMessageTable, 4096},
      {L::LinkStatistics, 44},      {L::silence_counter.address, 2}, {L::last_received_sequence.address, 20},
      {L::sent_pool_write_offset.address, 4}, {L::frame_ring_write_index.address, 2}};
  for (u32 a = L::link_spare_area_a - 4; a < L::link_spare_pair_b + 12; ++a) set_byte(a, 0xA5);
  for (u32 a = L::silence_counter.address - 4; a < L::sent_next_slot.address + 6; ++a) set_byte(a, 0xA5);
  for (u32 a = L::LinkStatistics - 4; a < L::LinkStatistics + 48; ++a) set_byte(a, 0xA5);
  for (u32 a = L::resend_request_area; a < L::resend_request_area + 5; ++a) set_byte(a, 0xA5);
  put(L::reliable_mode, 1);
  put(L::timer_tick_count, 77);
  t.poison_registers();
  const CpuState before = t.c;
  run(L::reset_reliable_link);
  expect_registers_kept(before, kept_registers::eax);
  for (const Area& area : cleared)
    for (u32 i = 0; i < area.bytes; ++i) ASSERT_EQ(byte(area.at + i), 0) << std::hex << area.at + i;
  EXPECT_EQ(get(L::frame_start_index), -1);
  EXPECT_EQ(get(L::reliable_mode), 1);
  EXPECT_EQ(get(L::timer_tick_count), 77u);
  EXPECT_EQ(byte(L::resend_request_area + 4), 0xA5);
  // The other three silence counters, and what lies around the areas.
  for (const u32 a : {L::silence_counter.address + 2, L::silence_counter.address + 7, L::silence_counter.address - 1,
                      L::link_spare_area_a - 1, L::link_spare_pair_a + 9, L::link_spare_area_b - 1,
                      L::link_spare_pair_b + 8, L::LinkStatistics - 1, L::LinkStatistics + 44,
                      L::sent_next_slot.address + 2})
    EXPECT_EQ(byte(a), 0xA5) << std::hex << a;
  EXPECT_EQ(byte(L::LinkFrameBuffer), 0xA5) << "the frame buffer is left";
}

TEST_F(SerialReliable, MessagesAreCutIntoNumberedPiecesOf32Bytes) {
  struct Case {
    u32 length;
    std::vector<u16> pieces;
  };
  for (const Case& k : std::vector<Case>{{0, {0}}, {1, {1}}, {30, {30}}, {31, {31}}, {32, {32}},
                                         {33, {32, 1}}, {36, {32, 4}}, {64, {32, 32}}, {70, {32, 32, 6}}}) {
    SCOPED_TRACE(k.length);
    run(L::reset_reliable_link);
    forget();
    put(L::send_sequence, 6);
    const Bytes m = message(k.length, 1);
    t.poison_registers();
    t.c.edx = 0xABCD0000u | k.length;  // only DX counts
    for (u32 i = 0; i < m.size(); ++i) set_byte(source + i, m[i]);
    t.c.eax = source;
    const CpuState before = t.c;
    run(L::send_reliable_message);
    expect_registers_kept(before, kept_registers::eax);
    const std::vector<Frame> f = frames();
    ASSERT_EQ(f.size(), k.pieces.size());
    u32 at = 0;
    for (u32 i = 0; i < f.size(); ++i) {
      EXPECT_EQ(f[i].type, message_frame_type);
      EXPECT_EQ(f[i].value, 7 + i);
      EXPECT_EQ(f[i].length, k.pieces[i]);
      const Bytes piece(m.begin() + at, m.begin() + at + k.pieces[i]);
      EXPECT_EQ(f[i].payload, piece);
      EXPECT_EQ(f[i].checksum, reference_crc(piece));
      // The history holds the piece under its number.
      EXPECT_EQ(entry_sequence(i), 7 + i);
      EXPECT_EQ(entry_offset(i), at);
      EXPECT_EQ(entry_length(i), k.pieces[i]);
      for (u32 j = 0; j < piece.size(); ++j) EXPECT_EQ(byte(L::SentMessagePool + at + j), piece[j]);
      at += k.pieces[i];
    }
    EXPECT_EQ(get(L::send_sequence), 6 + k.pieces.size());
    EXPECT_EQ(get(L::sent_next_slot), k.pieces.size());
    EXPECT_EQ(get(L::sent_pool_write_offset), k.length);
    EXPECT_EQ(statistic(pieces_sent_counter), k.pieces.size());
  }
}

TEST_F(SerialReliable, APieceThatWouldReachThePoolLimitGoesToItsStart) {
  put(L::sent_pool_write_offset, 16344);
  send(message(31, 0));
  EXPECT_EQ(entry_offset(0), 16344);
  EXPECT_EQ(get(L::sent_pool_write_offset), 16375);
  run(L::reset_reliable_link);
  put(L::sent_pool_write_offset, 16344);
  send(message(32, 5));
  EXPECT_EQ(entry_offset(0), 0);
  EXPECT_EQ(byte(L::SentMessagePool), 5);
  EXPECT_EQ(get(L::sent_pool_write_offset), 32);
}

TEST_F(SerialReliable, With32BytePiecesThe512thOverwritesTheOldestPiecesBytes) {
  for (u32 i = 0; i < 512; ++i) send(message(32, static_cast<u8>(i)));
  EXPECT_EQ(entry_offset(0), 0);
  EXPECT_EQ(entry_offset(510), 510 * 32);
  EXPECT_EQ(entry_offset(511), 0);
  EXPECT_EQ(get(L::sent_next_slot), 0);
  // Piece 1 is still in the table; its resend carries the newer bytes as
  // they stand in the pool.
  forget();
  resend_from(1);
  const std::vector<Frame> f = frames();
  ASSERT_EQ(f.size(), 512u);
  EXPECT_EQ(f[0].value, 1u);
  EXPECT_EQ(f[0].pieces(), message(32, static_cast<u8>(511)));
  EXPECT_EQ(f[511].batch_last(), 512u);
}

TEST_F(SerialReliable, ANegativeLengthSendsNothing) {
  t.c.eax = source;
  t.c.edx = 0xFFFF;
  run(L::send_reliable_message);
  EXPECT_TRUE(queued.empty());
  EXPECT_EQ(get(L::send_sequence), 0u);
  EXPECT_EQ(get(L::sent_pool_write_offset), 0);
}

TEST_F(SerialReliable, ResendsCarryWholePiecesInBatchesOfAtMost37Bytes) {
  struct Case {
    u32 piece, count;
    std::vector<std::vector<u32>> batches;  // the sequence numbers of each batch
  };
  for (const Case& k : std::vector<Case>{{32, 3, {{1}, {2}, {3}}},
                                         {16, 4, {{1, 2}, {3, 4}}},
                                         {11, 3, {{1, 2}, {3}}},
                                         {0, 2, {}},  // empty pieces fill no batch
                                         {5, 8, {{1, 2, 3, 4, 5, 6}, {7, 8}}}}) {
    SCOPED_TRACE(k.piece);
    run(L::reset_reliable_link);
    std::vector<Bytes> sent;
    for (u32 i = 0; i < k.count; ++i) {
      sent.push_back(message(k.piece, static_cast<u8>(10 * i)));
      send(sent.back());
    }
    forget();
    t.poison_registers();
    t.c.eax = 1;
    const CpuState before = t.c;
    run(L::resend_messages_from);
    expect_registers_kept(before, kept_registers::eax);
    const std::vector<Frame> f = frames();
    ASSERT_EQ(f.size(), k.batches.size());
    for (u32 b = 0; b < f.size(); ++b) {
      EXPECT_EQ(f[b].type, resend_batch_frame_type);
      EXPECT_EQ(f[b].value, k.batches[b].front());
      EXPECT_EQ(f[b].batch_last(), k.batches[b].back());
      Bytes pieces;
      for (const u32 s : k.batches[b]) append(pieces, sent[s - 1]);
      EXPECT_EQ(f[b].pieces(), pieces);
      EXPECT_LE(f[b].length, batch_frame_bytes);
      EXPECT_EQ(f[b].checksum, reference_crc(f[b].payload));
    }
  }
}

TEST_F(SerialReliable, AResendStartsAtTheWantedPieceAndSkipsUnknownOnes) {
  for (u32 i = 0; i < 5; ++i) send(message(10, static_cast<u8>(i)));
  forget();
  resend_from(4);
  std::vector<Frame> f = frames();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].value, 4u);
  EXPECT_EQ(f[0].batch_last(), 5u);
  EXPECT_EQ(f[0].pieces(), concat({message(10, 3), message(10, 4)}));
  // Newer than anything sent, or no longer in the history: nothing.
  for (const u32 s : {6u, 0x80000000u, 100u}) {
    forget();
    resend_from(s);
    EXPECT_TRUE(queued.empty()) << s;
  }
  set_dword(L::SentMessageTable + 8 * 2, 99);  // piece 3's entry overwritten
  forget();
  resend_from(3);
  EXPECT_TRUE(queued.empty());
}

TEST_F(SerialReliable, AHistoryThatNeverReachesTheNewestPieceEndsTheResend) {
  // Entries of another path: their numbers never reach the send counter,
  // and one is too long for a batch.
  for (u32 i = 0; i < 512; ++i) {
    set_dword(L::SentMessageTable + 8 * i, 1000 + i);
    set_word(L::SentMessageTable + 8 * i + 6, 1);
  }
  put(L::send_sequence, 5000);
  resend_from(1000);
  EXPECT_EQ(frames().size(), 512u / 32u);
  set_word(L::SentMessageTable + 8 * 3 + 6, 200);
  forget();
  resend_from(1000);
  const std::vector<Frame> f = frames();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].batch_last(), 1002u);
}

TEST_F(SerialReliable, ResendRequestsGoOutAtMostOncePer10Ticks) {
  put(L::silence_counter, 9);
  t.poison_registers();
  t.c.eax = 6;
  t.c.edx = 0x1234'5600u | 'H';
  const CpuState before = t.c;
  run(L::request_resend);
  expect_registers_kept(before, kept_registers::eax);
  std::vector<Frame> r = requests();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].value, 6u);
  EXPECT_EQ(r[0].length, 5u);
  EXPECT_EQ(r[0].payload[4], 'H');
  EXPECT_EQ(get(L::outstanding_request), 6u);
  EXPECT_EQ(get(L::next_request_tick), start_tick + 10);
  EXPECT_EQ(get(L::resend_requests_sent), 1u);
  EXPECT_EQ(get(L::silence_counter), 0);
  EXPECT_EQ(statistic(requests_sent_counter), 1u);
  // A second request within 10 ticks changes nothing.
  forget();
  later(9);
  put(L::silence_counter, 4);
  request(8, 'C');
  EXPECT_TRUE(queued.empty());
  EXPECT_EQ(get(L::outstanding_request), 6u);
  EXPECT_EQ(get(L::silence_counter), 4);
  EXPECT_EQ(get(L::next_request_tick), start_tick + 10);
  EXPECT_EQ(byte(L::resend_request_area + 4), 'H');
  later(1);
  request(8, 'C');
  ASSERT_EQ(requests().size(), 1u);
  EXPECT_EQ(get(L::outstanding_request), 8u);
}

TEST_F(SerialReliable, ANextRequestTickFarAheadIsBroughtBackToTheTickCount) {
  put(L::next_request_tick, start_tick + 25);
  request(3, 'X');
  EXPECT_TRUE(queued.empty());
  EXPECT_EQ(get(L::next_request_tick), start_tick);
  request(3, 'X');
  EXPECT_EQ(requests().size(), 1u);
  // 20 ticks ahead is kept.
  put(L::next_request_tick, start_tick + 20);
  forget();
  request(3, 'X');
  EXPECT_TRUE(queued.empty());
  EXPECT_EQ(get(L::next_request_tick), start_tick + 20);
}

TEST_F(SerialReliable, SilenceOfMoreThan30TicksAsksForTheNextPiece) {
  put(L::last_received_sequence, 41);
  put(L::silence_counter, 30);
  t.poison_registers();
  const CpuState before = t.c;
  run(L::check_link_silence);
  expect_registers_kept(before, kept_registers::eax);
  EXPECT_TRUE(queued.empty());
  EXPECT_EQ(statistic(silence_timeouts_counter), 0u);
  put(L::silence_counter, 31);
  run(L::check_link_silence);
  std::vector<Frame> r = requests();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].value, 42u);
  EXPECT_EQ(r[0].payload[4], 'T');
  EXPECT_EQ(get(L::silence_counter), 0);
  EXPECT_EQ(statistic(silence_timeouts_counter), 1u);
  // Held back by the 10-tick limit: counted all the same.
  forget();
  put(L::silence_counter, 0x7000);
  run(L::check_link_silence);
  EXPECT_TRUE(queued.empty());
  EXPECT_EQ(statistic(silence_timeouts_counter), 2u);
  // A counter past 32767 is negative: no time-out.
  later();
  put(L::silence_counter, 0x8000);
  run(L::check_link_silence);
  EXPECT_TRUE(queued.empty());
}

// ---- Receiving.

TEST_F(SerialReliable, AGoodFrameDeliversItsPayloadAndEndsTheSilence) {
  put(L::last_received_sequence, 4);
  put(L::silence_counter, 17);
  const Bytes payload = message(20, 0x30);
  t.poison_registers();
  const CpuState before = t.c;
  feed(encode_frame(message_frame_type, 5, payload));
  expect_registers_kept(before, kept_registers::eax);
  EXPECT_EQ(delivered, payload);
  EXPECT_EQ(get(L::last_received_sequence), 5u);
  EXPECT_EQ(get(L::silence_counter), 0);
  EXPECT_EQ(statistic(frames_accepted_counter), 1u);
  EXPECT_TRUE(queued.empty());
  EXPECT_EQ(get(L::frame_start_index), -1);
  // The ring bytes of the frame are cleared as they are copied out.
  for (u32 i = 0; i < 31; ++i) EXPECT_EQ(byte(L::FrameReceiveRing + i), 0) << i;
  EXPECT_EQ(get(L::frame_ring_write_index), 31);
  // An empty message frame still counts.
  feed(encode_frame(message_frame_type, 6, {}));
  EXPECT_EQ(get(L::last_received_sequence), 6u);
  EXPECT_EQ(calls_of(L::append_to_link_receive_ring).back().edx, 0u);
}

TEST_F(SerialReliable, BytesOutsideAFrameAskForAResend) {
  put(L::last_received_sequence, 8);
  feed({0xFC});
  std::vector<Frame> r = requests();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].value, 9u);
  EXPECT_EQ(r[0].payload[4], 'B');
  // Stray bytes after it: one request per 10 ticks.
  forget();
  later();
  feed({0x10, 0x11, 0x12});
  r = requests();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].payload[4], 'X');
  EXPECT_EQ(get(L::resend_requests_sent), 2u);
  // An end marker whose start marker has been overwritten in the ring.
  forget();
  later();
  feed({0xFE, 0x01});
  set_byte(L::FrameReceiveRing + get(L::frame_start_index), 0x00);
  feed({0xFC});
  r = requests();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].payload[4], 'B');
  EXPECT_TRUE(delivered.empty());
  EXPECT_EQ(byte(L::FrameReceiveRing + get(L::frame_ring_write_index) - 2), 0x01) << "nothing was copied out";
}

TEST_F(SerialReliable, AFrameThatWrapsPastTheRingsEndIsCopiedWhole) {
  put(L::frame_ring_write_index, 8190);
  const Bytes payload = message(12, 0x21);
  feed(encode_frame(message_frame_type, 1, payload));
  EXPECT_EQ(delivered, payload);
  EXPECT_EQ(get(L::frame_ring_write_index), (8190 + 23) & 0x1FFF);
  EXPECT_EQ(byte(L::FrameReceiveRing + 8190), 0);
}

TEST_F(SerialReliable, AStartMarkerInsideAFrameStartsItAgain) {
  Bytes bytes = {0xFE, 0x01, 0x02};
  const Bytes good = encode_frame(message_frame_type, 1, message(4, 9));
  append(bytes, good);
  feed(bytes);
  EXPECT_EQ(delivered, message(4, 9));
  EXPECT_TRUE(queued.empty());
  EXPECT_EQ(byte(L::FrameReceiveRing + 1), 0x01) << "the bytes before it stay in the ring";
}

TEST_F(SerialReliable, PiecesAreTakenInSequenceOrderOnly) {
  put(L::last_received_sequence, 4);
  feed(encode_frame(message_frame_type, 5, {1, 2}));
  feed(encode_frame(message_frame_type, 7, {3, 4}));
  EXPECT_EQ(delivered, (Bytes{1, 2}));
  std::vector<Frame> r = requests();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].value, 6u);
  EXPECT_EQ(r[0].payload[4], 'H');
  EXPECT_EQ(get(L::last_received_sequence), 5u);
  // A piece already received is dropped without a word.
  forget();
  later();
  put(L::outstanding_request, 0);
  feed(encode_frame(message_frame_type, 5, {1, 2}));
  EXPECT_TRUE(queued.empty());
  EXPECT_EQ(delivered, (Bytes{1, 2}));
}

TEST_F(SerialReliable, ABatchDeliversAllItsPiecesAndMovesToItsLast) {
  put(L::last_received_sequence, 5);
  const Bytes pieces = concat({message(8, 1), message(8, 20), message(8, 40), message(8, 60)});
  feed(encode_frame(resend_batch_frame_type, 6, batch_payload(9, pieces)));
  EXPECT_EQ(delivered, pieces);
  EXPECT_EQ(get(L::last_received_sequence), 9u);
  // A last sequence with bit 7 set in every byte comes back whole.
  delivered.clear();
  put(L::last_received_sequence, 0x8080807Fu);
  feed(encode_frame(resend_batch_frame_type, 0x80808080u, batch_payload(0x80808081u, {5})));
  EXPECT_EQ(delivered, Bytes{5});
  EXPECT_EQ(get(L::last_received_sequence), 0x80808081u);
}

TEST_F(SerialReliable, AResendRequestFrameStartsAResendWhateverItsPayload) {
  for (u32 i = 0; i < 3; ++i) send(message(6, static_cast<u8>(i)));
  forget();
  put(L::silence_counter, 12);
  feed(encode_frame(resend_request_frame_type, 2, {0x55, 0x44, 0x33, 0x22, 0x11}, 0x1357));
  const std::vector<Frame> f = frames();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].type, resend_batch_frame_type);
  EXPECT_EQ(f[0].value, 2u);
  EXPECT_EQ(f[0].batch_last(), 3u);
  EXPECT_EQ(get(L::silence_counter), 12) << "a request is no sign of life";
  EXPECT_TRUE(delivered.empty());
}

TEST_F(SerialReliable, AfterAChecksumRequestOnlyTheWantedPieceIsLookedAt) {
  put(L::last_received_sequence, 5);
  put(L::silence_counter, 3);
  feed(encode_frame(message_frame_type, 6, {1, 2, 3}, 0x0BAD));
  std::vector<Frame> r = requests();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].value, 6u);
  EXPECT_EQ(r[0].payload[4], 'C');
  EXPECT_EQ(get(L::silence_counter), 0);
  EXPECT_TRUE(delivered.empty());
  // Piece 7 before the resend: dropped, no new request, even after 10 ticks.
  forget();
  later();
  feed(encode_frame(message_frame_type, 7, {4}));
  EXPECT_TRUE(queued.empty());
  EXPECT_EQ(get(L::outstanding_request), 6u);
  // The batch from 6 is taken.
  feed(encode_frame(resend_batch_frame_type, 6, batch_payload(7, {1, 2, 3, 4})));
  EXPECT_EQ(delivered, (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(get(L::outstanding_request), 0u);
  EXPECT_EQ(get(L::last_received_sequence), 7u);
}

TEST_F(SerialReliable, FramesWhoseLengthPassesTheirBytesAreRefusedLikeABadChecksum) {
  struct Case {
    const char* what;
    Bytes frame;
  };
  // The length fields claim more than arrived; a batch too short for its
  // prefix; a frame cut off inside its header.
  const Bytes cut = {0xFE, 0x00, 0x06, 0x06, 0x01, 0x00, 0x00, 0x00};
  for (const Case& k : std::vector<Case>{
           {"message", encode_frame(message_frame_type, 1, {1, 2, 3}, std::nullopt, 40)},
           {"batch", encode_frame(resend_batch_frame_type, 1, batch_payload(1, {1, 2}), std::nullopt, 30)},
           {"short batch", encode_frame(resend_batch_frame_type, 1, {0, 1, 0}, reference_crc({0, 1, 0}))},
           {"empty batch", encode_frame(resend_batch_frame_type, 1, {}, 0)},
           {"cut header", concat({cut, {0xFC}})}}) {
    SCOPED_TRACE(k.what);
    run(L::reset_reliable_link);
    put(L::timer_tick_count, start_tick);
    // Stale bytes of an earlier frame lie beyond the frame in the buffer.
    for (u32 i = 0; i < link_frame_buffer_bytes; ++i) set_byte(L::LinkFrameBuffer + i, 0x41);
    forget();
    delivered.clear();
    put(L::silence_counter, 9);
    feed(k.frame);
    const std::vector<Frame> r = requests();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].payload[4], 'C');
    EXPECT_EQ(r[0].value, 1u);
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(calls_of(L::append_to_link_receive_ring).empty());
    EXPECT_EQ(get(L::last_received_sequence), 0u);
    EXPECT_EQ(get(L::silence_counter), 0);
  }
}

TEST_F(SerialReliable, AFrameLongerThanTheBufferIsHandledAsItsFirst52Bytes) {
  // 42 payload bytes fit; the rest is cut off.
  const Bytes payload = message(42, 0);
  Bytes frame = encode_frame(message_frame_type, 1, payload);
  frame.pop_back();
  append(frame, {0x70, 0x71, 0x72, 0xFC});
  feed(frame);
  EXPECT_EQ(delivered, payload);
  // The ring byte after the copied ones is cleared; the ones after it stay.
  EXPECT_EQ(byte(L::FrameReceiveRing + 52), 0);
  EXPECT_EQ(byte(L::FrameReceiveRing + 53), 0x71);
}

// ---- Two machines on one cable.

// A machine of its own: a guest space with the layer's routines and a
// transmit ring that puts its bytes on the cable towards the other machine.
struct Peer {
  recomp::testing::GuestHarness t;
  Bytes outgoing;
  Bytes delivered;
  static inline std::map<const CpuState*, Peer*> by_state;

  Peer() {
    for (const auto& part : link_play_serial_reliable_table.dos)
      for (const recomp::FunctionEntry& e : part) t.install(static_cast<u32>(e.address), e.function);
    t.install(L::queue_uart_transmit.address, &transmit);
    t.install(L::append_to_link_receive_ring.address, &append);
    by_state[&t.c] = this;
    write_checksum_table(t.c);
    EXPECT_TRUE(t.run(L::reset_reliable_link.address));
    recomp::put(t.c, L::timer_tick_count, start_tick);
    recomp::put(t.c, L::reliable_mode, 1);
  }
  ~Peer() { by_state.erase(&t.c); }

  static void transmit(CpuState& c) {
    Peer* p = by_state.at(&c);
    for (u32 i = 0; i < c.edx; ++i) p->outgoing.push_back(recomp::rd8(c, c.eax + i));
    recomp::guest_return(c);
  }
  static void append(CpuState& c) {
    Peer* p = by_state.at(&c);
    for (u32 i = 0; i < (c.edx & 0x3FF); ++i) p->delivered.push_back(recomp::rd8(c, c.eax + i));
    recomp::guest_return(c);
  }

  void send(const Bytes& m) {
    for (u32 i = 0; i < m.size(); ++i) recomp::wr8(t.c, source + i, m[i]);
    t.c.eax = source;
    t.c.edx = static_cast<u32>(m.size());
    ASSERT_TRUE(t.run(L::send_reliable_message.address));
  }
  void receive(u8 b) {
    t.c.eax = b;
    ASSERT_TRUE(t.run(L::receive_link_byte.address));
  }
  // Game ticks pass: the timer advances the tick count and the silence
  // counter, and the link pump looks at the silence.
  void ticks(u32 n) {
    recomp::put(t.c, L::timer_tick_count, recomp::get(t.c, L::timer_tick_count) + n);
    recomp::put(t.c, L::silence_counter, recomp::get(t.c, L::silence_counter) + n);
    ASSERT_TRUE(t.run(L::check_link_silence.address));
  }
  u32 statistic(u32 offset) { return recomp::rd32(t.c, L::LinkStatistics + offset); }
};

class ReliablePeers : public ::testing::Test {
 public:
  Peer a, b;
  // What the cable does to each byte it carries, by its number on that
  // direction of the cable: nothing (returns it), damages it, or loses it.
  std::function<std::optional<u8>(u32, u8)> a_to_b = [](u32, u8 v) { return v; };
  std::function<std::optional<u8>(u32, u8)> b_to_a = [](u32, u8 v) { return v; };
  u32 carried_ab = 0, carried_ba = 0;

  // Carries what both have sent, in turns, until the cable is quiet.
  void carry() {
    for (int round = 0; round < 100 && !(a.outgoing.empty() && b.outgoing.empty()); ++round) {
      Bytes from_a = std::move(a.outgoing), from_b = std::move(b.outgoing);
      a.outgoing.clear(), b.outgoing.clear();
      for (const u8 v : from_a)
        if (const auto got = a_to_b(carried_ab++, v)) b.receive(*got);
      for (const u8 v : from_b)
        if (const auto got = b_to_a(carried_ba++, v)) a.receive(*got);
    }
  }
  // Time passes on both machines, a tick at a time, with the cable carried
  // after each.
  void wait(u32 n) {
    for (u32 i = 0; i < n; ++i) {
      a.ticks(1);
      b.ticks(1);
      carry();
    }
  }
};

TEST_F(ReliablePeers, MessagesCrossACleanCableBothWays) {
  const Bytes m1 = message(70, 1), m2 = message(5, 40), m3 = message(33, 9);
  a.send(m1);
  b.send(m2);
  a.send(m3);
  carry();
  EXPECT_EQ(b.delivered, concat({m1, m3}));
  EXPECT_EQ(a.delivered, m2);
  EXPECT_EQ(b.statistic(frames_accepted_counter), 5u);
  EXPECT_EQ(a.statistic(requests_sent_counter), 0u);
  EXPECT_EQ(b.statistic(requests_sent_counter), 0u);
  EXPECT_EQ(recomp::get(b.t.c, L::last_received_sequence), 5u);
}

TEST_F(ReliablePeers, ALostFrameIsAskedForAtTheNextOneAndResent) {
  // The second frame is lost whole: the third shows the gap.
  const Bytes m1 = message(10, 1), m2 = message(10, 20), m3 = message(10, 40);
  a_to_b = [](u32 n, u8 v) -> std::optional<u8> {
    if (n >= 21 && n < 42) return std::nullopt;
    return v;
  };
  a.send(m1);
  a.send(m2);
  a.send(m3);
  carry();
  EXPECT_EQ(b.delivered, concat({m1, m2, m3}));
  EXPECT_EQ(b.statistic(requests_sent_counter), 1u);
  EXPECT_EQ(recomp::rd8(b.t.c, L::resend_request_area + 4), 'H');
  EXPECT_EQ(recomp::get(b.t.c, L::last_received_sequence), 3u);
  EXPECT_EQ(recomp::get(b.t.c, L::outstanding_request), 0u);
}

TEST_F(ReliablePeers, ADamagedPayloadIsAskedForAgainByItsChecksum) {
  const Bytes m1 = message(32, 1), m2 = message(32, 2);
  a_to_b = [](u32 n, u8 v) -> std::optional<u8> { return n == 15 ? static_cast<u8>(v ^ 0x01) : v; };
  a.send(m1);
  a.send(m2);
  // Piece 1 is refused and piece 2 dropped while the request is open; the
  // request brings both back in two batches.
  carry();
  EXPECT_EQ(b.delivered, concat({m1, m2}));
  EXPECT_EQ(b.statistic(requests_sent_counter), 1u);
  EXPECT_EQ(b.statistic(frames_accepted_counter), 2u);
  EXPECT_EQ(recomp::get(b.t.c, L::last_received_sequence), 2u);
}

TEST_F(ReliablePeers, TheLastPieceLostIsFoundBySilence) {
  const Bytes m1 = message(8, 1), m2 = message(8, 30);
  a_to_b = [](u32 n, u8 v) -> std::optional<u8> { return n >= 19 ? std::nullopt : std::optional<u8>(v); };
  a.send(m1);
  a.send(m2);
  carry();
  EXPECT_EQ(b.delivered, m1);
  a_to_b = [](u32, u8 v) { return v; };
  wait(30);
  EXPECT_EQ(b.delivered, m1) << "30 ticks of silence are not yet a time-out";
  wait(12);
  EXPECT_EQ(b.delivered, concat({m1, m2}));
  EXPECT_GE(b.statistic(silence_timeouts_counter), 1u);
  // The lost piece came back in a batch frame.
  EXPECT_EQ(recomp::get(b.t.c, L::last_received_sequence), 2u);
}

TEST_F(ReliablePeers, ANoisyCableStillDeliversEveryMessageInOrder) {
  // About one byte in 240 from a is damaged and one in 240 lost, at
  // places drawn by a fixed generator; one in 60 of b's bytes is lost. (A
  // fault at a fixed spacing can meet every resend at the same place.)
  a_to_b = [draw = 12345u](u32, u8 v) mutable -> std::optional<u8> {
    draw = draw * 1103515245u + 12345u;
    const u32 r = (draw >> 16) % 240;
    if (r < 1) return std::nullopt;
    if (r < 2) return static_cast<u8>(v ^ 0x01);
    return v;
  };
  b_to_a = [draw = 777u](u32, u8 v) mutable -> std::optional<u8> {
    draw = draw * 1103515245u + 12345u;
    return (draw >> 16) % 60 == 0 ? std::nullopt : std::optional<u8>(v);
  };
  Bytes all;
  for (u32 i = 0; i < 12; ++i) {
    const Bytes m = message(7 + 9 * i % 50, static_cast<u8>(3 * i));
    append(all, m);
    a.send(m);
    carry();
    wait(3);
  }
  for (int i = 0; i < 60 && b.delivered.size() < all.size(); ++i) wait(15);
  EXPECT_EQ(b.delivered, all);
  EXPECT_GT(b.statistic(requests_sent_counter), 3u);
}

}  // namespace
}  // namespace kolv
