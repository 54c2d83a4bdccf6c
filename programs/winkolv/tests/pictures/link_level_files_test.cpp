// The level data of a linked game sent over the link: the sender's blocks
// and the files it writes, the receiver's blocks and the bounds of their
// places, the pieces on both kinds of link, the packed messages and the
// progress panel.
#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "../core_services/release_harness.h"

namespace kolv::testing {
namespace {

using L = Win;
using recomp::testing::initial_stack_pointer;

// The address the stubbed allocation hands out for the large buffer. With its 108624 bytes the
// buffer would end at 0x0061A850, past block_data, so a test must not put live data in both.
constexpr u32 map_buffer = 0x00600000;
constexpr u32 map_buffer_size = 108624;
constexpr u32 block_data = 0x00610000;
// A guest address that only has to be free for a stub; the panel test puts it into the first entry
// of the render driver table.
constexpr u32 slot_zero_routine = 0x004f0100;

// The stubs that both directions of the transfer share, and what they saw while the routine ran.
// The routines change the level number and the load flags on their way and put some of them back,
// so a check after the run alone would miss the values in between.
class LinkLevelFiles : public ReleaseHarness<Win> {
 public:
  std::vector<u32> addresses(const std::vector<StubCall>& calls) const {
    std::vector<u32> out;
    for (const StubCall& call : calls) out.push_back(call.address);
    return out;
  }
  // Gives the level numbers seen at the calls of one routine, in call order. A routine that was
  // never called gets an empty list here.
  std::vector<u32>& level_seen(recomp::Routine r) { return level_seen_[r.address]; }

  // The file services of a level's files: the loaders and the file reads
  // leave the byte counts of the reads, the large buffer is allocated.
  void stub_file_services(std::vector<u32> counts) {
    // The counts are kept in the fixture because the stubs use them after this function has
    // returned.
    counts_ = std::move(counts);
    // Each read takes the next count from the front, so the list must follow the order in which
    // the routine reads its files. Once it is used up, a read reports 0 bytes.
    const auto next_count = [this](CpuState& c) {
      recomp::put(c, L::data_file_size, counts_.empty() ? 0u : counts_.front());
      if (!counts_.empty()) counts_.erase(counts_.begin());
    };
    for (recomp::Routine r : {L::load_placement_list, L::load_map_area_table, L::load_structure_table})
      stub(r, {.body = next_count, .kept = kept_registers::ebp});
    // The two flags are recorded before the count is handed out, as they stand at the moment of
    // the open. The sender has cleared the plain flag again by the time it returns.
    stub(L::open_data_file, {.body =
                                 [this, next_count](CpuState& c) {
                                   plain_flag_at_open_.push_back(recomp::get(c, L::plain_load_flag));
                                   loose_flag_at_open_.push_back(recomp::get(c, L::loose_file_flag));
                                   next_count(c);
                                 },
                             .kept = kept_registers::none});
    // Stands in for the allocation of the large buffer: the routines take its address from
    // memory_block_address, and the receiver test also relies on the size left here.
    stub(L::call_picture_routine, {.body =
                                       [](CpuState& c) {
                                         recomp::put(c, L::memory_block_address, map_buffer);
                                         recomp::put(c, L::memory_block_size, map_buffer_size);
                                       },
                                   .kept = kept_registers::none});
    for (recomp::Routine r : {L::show_level_loading_screen, L::load_level_data, L::set_up_loaded_level,
                              L::release_memory_block, L::prepare_data_file_name_win})
      stub(r, {.body = {}, .kept = kept_registers::none});
    // These three depend on the current level, so each notes the level number it was called under.
    for (recomp::Routine r : {L::format_drive_path, L::compose_drive_path, L::write_whole_file_win})
      stub(r, {.body = [this, r](CpuState& c) {
                 level_seen_[r.address].push_back(recomp::get(c, L::current_level_number));
               },
               .kept = kept_registers::none});
  }

  std::vector<u8> plain_flag_at_open_, loose_flag_at_open_;

 private:
  std::map<u32, std::vector<u32>> level_seen_;
  std::vector<u32> counts_;
};

struct BlockWrite {
  u32 name, block, length;
};
// Compares the file writes one by one: name, block and length, with the second argument 4 in each.
// The size check comes first so that the loop can't index past the recorded calls; being fatal, it
// leaves only this helper and not the test that called it.
void expect_writes(const std::vector<StubCall>& writes, const std::vector<BlockWrite>& expected) {
  ASSERT_EQ(writes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(writes[i].arguments[0], expected[i].name);
    EXPECT_EQ(writes[i].arguments[1], 4u);
    EXPECT_EQ(writes[i].arguments[2], expected[i].block);
    EXPECT_EQ(writes[i].arguments[3], expected[i].length);
  }
}

// The sender loads the level and sends its six blocks in order, each
// written as a file of level 0 after it went out.
TEST_F(LinkLevelFiles, TheSenderSendsSixBlocksAndWritesThemForLevelZero) {
  // One count for each read: the placement list, the map areas, the structures, the map file and
  // the region file. Block 0 takes none, since a level record has the fixed length of 240.
  stub_file_services({1500, 520, 2800, 45000, 2217});
  stub(L::send_link_block, {.body = {}, .kept = kept_registers::none});
  put(L::current_level_number, 7);
  // A value that is neither a block id from 0 to 5 nor the 4 expected at the file reads, so
  // neither can have come in from the caller.
  t.c.ebp = 0x4242;
  run(L::send_link_level_files);

  // Records are 240 bytes each and counted from level 0, so that of level 7 starts 1680 bytes into
  // the table.
  const u32 record = L::level_records + 7 * 240;
  // The whole call order is compared, because the steps lean on each other: a block is loaded
  // before it is sent and sent before it is written, and the large buffer is released only after
  // the map block has been written.
  const std::vector<u32> order = addresses(t.calls());
  const std::vector<u32> expected = {
      L::show_level_loading_screen.address, L::load_level_data.address, L::set_up_loaded_level.address,
      L::send_link_block.address, L::format_drive_path.address, L::compose_drive_path.address,
      L::write_whole_file_win.address,
      // Blocks 1 to 3: loader, send, write.
      L::load_placement_list.address, L::send_link_block.address, L::prepare_data_file_name_win.address,
      L::compose_drive_path.address, L::write_whole_file_win.address, L::load_map_area_table.address,
      L::send_link_block.address, L::prepare_data_file_name_win.address, L::compose_drive_path.address,
      L::write_whole_file_win.address, L::load_structure_table.address, L::send_link_block.address,
      L::prepare_data_file_name_win.address, L::compose_drive_path.address, L::write_whole_file_win.address,
      // Block 4: the map file in the large buffer.
      L::call_picture_routine.address, L::open_data_file.address, L::send_link_block.address,
      L::prepare_data_file_name_win.address, L::compose_drive_path.address, L::write_whole_file_win.address,
      // Block 5: the region file.
      L::release_memory_block.address, L::compose_drive_path.address, L::open_data_file.address,
      L::send_link_block.address, L::prepare_data_file_name_win.address, L::compose_drive_path.address,
      L::write_whole_file_win.address, L::load_level_data.address};
  EXPECT_EQ(order, expected);
  // The sender's loading screen is called with 1, the receiver's with 2.
  EXPECT_EQ(calls_of(L::show_level_loading_screen).at(0).eax, 1u);

  struct Sent {
    u32 block, length, id;
  };
  // The lengths of blocks 1 to 5 are the counts the stubbed reads reported, passed on unrounded.
  // The ids are simply the sending order, and the receiver relies on that order for its places.
  const Sent sent[] = {{record, 240, 0},
                       {L::level_item_list, 1500, 1},
                       {L::map_area_table, 520, 2},
                       {L::structure_records, 2800, 3},
                       {map_buffer, 45000, 4},
                       {L::region_table, 2217, 5}};
  const std::vector<StubCall> sends = calls_of(L::send_link_block);
  ASSERT_EQ(sends.size(), 6u);
  for (u32 i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    // A block is handed over with its address in ESI, its length in ECX and its id in EBP.
    EXPECT_EQ(sends[i].esi, sent[i].block);
    EXPECT_EQ(sends[i].ecx, sent[i].length);
    EXPECT_EQ(sends[i].ebp, sent[i].id);
  }
  expect_writes(calls_of(L::write_whole_file_win), {{L::level_name_text, record, 240},
                                                    {L::placement_file_name, L::level_item_list, 1500},
                                                    {L::map_area_file_name, L::map_area_table, 520},
                                                    {L::structure_file_name, L::structure_records, 2800},
                                                    {L::map_file_name, map_buffer, 45000},
                                                    {L::region_file_name, L::region_table, 2217}});
  for (const StubCall& call : calls_of(L::prepare_data_file_name_win)) EXPECT_EQ(call.eax, call.edx);

  // The paths and files are those of level 0; the level comes back after.
  EXPECT_EQ(level_seen(L::format_drive_path), std::vector<u32>({0}));
  EXPECT_EQ(level_seen(L::write_whole_file_win), std::vector<u32>(6, 0));
  // Seven paths for six blocks: the sixth is for reading the region file, which belongs to the
  // real level 7. The level number therefore has to come back before that read and go to 0 once
  // more for the last write.
  EXPECT_EQ(level_seen(L::compose_drive_path), std::vector<u32>({0, 0, 0, 0, 0, 7, 0}));
  EXPECT_EQ(get(L::current_level_number), 7);

  // The map file is read whole into the buffer, the region file from the
  // disk first; both in the level's category with EBP kept.
  const std::vector<StubCall> reads = calls_of(L::open_data_file);
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[0].edx, L::map_file_name);
  EXPECT_EQ(reads[0].ebx, map_buffer);
  EXPECT_EQ(reads[0].ebp, 4u);
  EXPECT_EQ(reads[1].edx, L::region_file_name);
  EXPECT_EQ(reads[1].ebx, L::region_table);
  EXPECT_EQ(reads[1].ebp, 4u);
  // The plain flag is set for the map file only. It must be cleared again before the region file
  // is opened, and it stays 0 after the run.
  EXPECT_EQ(plain_flag_at_open_, std::vector<u8>({1, 0}));
  EXPECT_EQ(get(L::plain_load_flag), 0);
  EXPECT_EQ(loose_flag_at_open_.at(1), 1);
}

// The receiver takes the six blocks into their places and writes each with
// the length its header gave.
TEST_F(LinkLevelFiles, TheReceiverTakesSixBlocksAndWritesThemForLevelZero) {
  // No counts are needed here: the receiver loads none of these files itself and takes its lengths
  // from the block headers.
  stub_file_services({});
  // Each length fits its block's place, and some are shorter than it, so a write that used a fixed
  // size would show up.
  static const u32 lengths[] = {240, 1496, 512, 2800, 60000, 2216};
  static u32 received;
  // A static keeps its value between runs of the test in one process, so the count is set back
  // here.
  received = 0;
  stub(L::receive_link_block, {.body =
                                   [](CpuState& c) {
                                     // The second dword of the header is the exact length. The
                                     // remainder keeps the index inside the table should the
                                     // routine ask for more than six blocks; the count of calls is
                                     // checked further down.
                                     recomp::wr32(c, L::link_block_header + 4, lengths[received++ % 6]);
                                   },
                               .kept = kept_registers::none});
  put(L::current_level_number, 12);
  run(L::receive_link_level_files);

  const std::vector<u32> expected = {
      L::show_level_loading_screen.address, L::receive_link_block.address, L::format_drive_path.address,
      L::compose_drive_path.address, L::write_whole_file_win.address, L::load_level_data.address,
      L::receive_link_block.address, L::prepare_data_file_name_win.address, L::compose_drive_path.address,
      L::write_whole_file_win.address, L::receive_link_block.address, L::prepare_data_file_name_win.address,
      L::compose_drive_path.address, L::write_whole_file_win.address, L::receive_link_block.address,
      L::prepare_data_file_name_win.address, L::compose_drive_path.address, L::write_whole_file_win.address,
      L::call_picture_routine.address, L::receive_link_block.address, L::prepare_data_file_name_win.address,
      L::compose_drive_path.address, L::write_whole_file_win.address, L::release_memory_block.address,
      L::receive_link_block.address, L::prepare_data_file_name_win.address, L::compose_drive_path.address,
      L::write_whole_file_win.address};
  EXPECT_EQ(addresses(t.calls()), expected);
  EXPECT_EQ(calls_of(L::show_level_loading_screen).at(0).eax, 2u);

  // The first place is the record of level 0 and not that of the current level 12, unlike the
  // sender, which sends the record of its own level.
  const u32 places[] = {L::level_records,     L::level_item_list, L::map_area_table,
                        L::structure_records, map_buffer,         L::region_table};
  const std::vector<StubCall> receives = calls_of(L::receive_link_block);
  ASSERT_EQ(receives.size(), 6u);
  for (u32 i = 0; i < 6; ++i) EXPECT_EQ(receives[i].edi, places[i]) << i;
  expect_writes(calls_of(L::write_whole_file_win), {{L::level_name_text, L::level_records, 240},
                                                    {L::placement_file_name, L::level_item_list, 1496},
                                                    {L::map_area_file_name, L::map_area_table, 512},
                                                    {L::structure_file_name, L::structure_records, 2800},
                                                    {L::map_file_name, map_buffer, 60000},
                                                    {L::region_file_name, L::region_table, 2216}});
  EXPECT_EQ(level_seen(L::write_whole_file_win), std::vector<u32>(6, 0));
  EXPECT_EQ(get(L::current_level_number), 12);
}

// A header whose length is more than the block's place holds is refused
// before the body is read: the linked game ends with code 88, and neither
// that block nor any later one is written.
TEST_F(LinkLevelFiles, TheReceiverRefusesABlockLongerThanItsPlace) {
  // The most bytes each place takes, in block order. A length equal to it is still accepted, and
  // one more is refused.
  static const u32 capacity[] = {240, 1500, 520, 2800, map_buffer_size, 2217};
  // Static, so that the stubs can reach them without capturing them.
  static u32 oversize, headers;
  static std::vector<u32> body_reads;
  LinkLevelFiles& w = *this;
  w.stub_file_services({});
  // The block reader: a header with the block's length (one more than its
  // place for block `oversize`), or a body.
  w.stub(L::read_level_data_block, {.body =
                                        [&w](CpuState& c) {
                                          // The call is already recorded when a stub's body runs,
                                          // so the last entry is the call being served. EAX 0 asks
                                          // for a header, any other value for a body.
                                          const StubCall& call = w.t.calls().back();
                                          if (call.eax == 0) {
                                            const u32 n = headers++;
                                            // The same value as the stubbed CRC below, so the CRC
                                            // always matches and only the length can get a block
                                            // refused.
                                            recomp::wr32(c, call.edi, 0x1D0F);
                                            recomp::wr32(c, call.edi + 4, capacity[n] + (n == oversize ? 1 : 0));
                                          } else {
                                            body_reads.push_back(call.ecx);
                                          }
                                        },
                                    .kept = kept_registers::none});
  w.stub(L::crc16_block, {.body = [](CpuState& c) { c.edx = 0x1D0F; }});
  w.stub(L::send_leave_reply);
  // The front end's return reloads the session's stack: the transfer is
  // abandoned.
  w.stub(L::return_to_front_end, {.body = [](CpuState& c) { c.esp = initial_stack_pointer - 4; }});
  // Block k is the one too long, so exactly the k blocks before it are read and written. With k =
  // 2 the header says 521 for a place of 520, and blocks 0 and 1 are all that reach a file.
  for (u32 k = 0; k <= 6; ++k) {
    SCOPED_TRACE(k);
    oversize = k;  // 6: every block fills its place exactly
    headers = 0;
    body_reads.clear();
    w.t.forget_calls();
    // Cleared for each pass, or the 88 of the pass before would satisfy the check.
    w.put(L::exit_path_code, 0);
    w.run(L::receive_link_level_files);
    const u32 written = k;
    EXPECT_EQ(w.calls_of(L::write_whole_file_win).size(), written);
    EXPECT_EQ(body_reads.size(), written);
    if (k < 6) {
      EXPECT_EQ(w.get(L::exit_path_code), 88u);
      EXPECT_EQ(w.calls_of(L::send_leave_reply).size(), 1u);
      EXPECT_EQ(w.calls().back(), L::return_to_front_end.address);
    } else {
      EXPECT_TRUE(w.calls_of(L::send_leave_reply).empty());
      // The bodies are read in whole groups of eight bytes: 1500 becomes 1504 and 2217 becomes
      // 2224, while the other four are multiples of eight already.
      EXPECT_EQ(body_reads, std::vector<u32>({240, 1504, 520, 2800, map_buffer_size, 2224}));
    }
  }
}

// The header carries the CRC, the exact length and the id; the body goes
// out in whole 8-byte groups.
TEST_F(LinkLevelFiles, ABlockGoesOutBehindItsHeader) {
  static std::vector<std::vector<u32>> headers_sent;
  headers_sent.clear();
  stub(L::crc16_block,
       {.body = [](CpuState& c) { c.edx = 0xBEEF; }, .kept = kept_registers::all & ~kept_registers::edx});
  // The header is copied at the moment of each transfer, so the first entry shows what it held as
  // it went out.
  stub(L::transfer_link_block, {.body =
                                    [](CpuState& c) {
                                      std::vector<u32> h;
                                      for (u32 i = 0; i < 6; ++i)
                                        h.push_back(recomp::rd32(c, L::link_block_header + 4 * i));
                                      headers_sent.push_back(h);
                                    },
                                .kept = kept_registers::none});
  // The routine fills only the first three dwords. The marks in the other three show that they go
  // out as they were, within the 24 bytes of the header.
  for (u32 i = 3; i < 6; ++i) set_dword(L::link_block_header + 4 * i, 0x5A5A5A5A);
  t.c.esi = block_data;
  // Not a multiple of eight, which tells the two lengths apart: the CRC and the header use 250,
  // the body is transferred as 256.
  t.c.ecx = 250;
  t.c.ebp = 3;
  run(L::send_link_block);

  const std::vector<StubCall> crc = calls_of(L::crc16_block);
  ASSERT_EQ(crc.size(), 1u);
  EXPECT_EQ(crc[0].esi, block_data);
  EXPECT_EQ(crc[0].ecx, 250u);
  const std::vector<StubCall> transfers = calls_of(L::transfer_link_block);
  ASSERT_EQ(transfers.size(), 2u);
  EXPECT_EQ(transfers[0].esi, L::link_block_header);
  EXPECT_EQ(transfers[0].ecx, 24u);
  EXPECT_EQ(transfers[1].esi, block_data);
  EXPECT_EQ(transfers[1].ecx, 256u);
  EXPECT_EQ(headers_sent[0], std::vector<u32>({0xBEEF, 250, 3, 0x5A5A5A5A, 0x5A5A5A5A, 0x5A5A5A5A}));
}

// A block goes out in plain pieces on a network link (mode 2 and above)
// and in packed pieces below; it is done when its done message came, and
// sent again when that didn't come within 10,000 passes.
TEST_F(LinkLevelFiles, ABlockIsSentByTheLinksFormAndAgainWithoutAnAnswer) {
  struct Case {
    u8 mode;
    bool plain;
    u32 polls_before_answer;
    u32 sends;
  };
  // Mode 0x80 goes out packed, so the mode is compared as a signed byte: 0x80 is -128, which is
  // below 2. The last two cases lie on either side of the limit: after 9999 failed polls the block
  // is sent again and the 10,000th poll is answered, while with 9998 the 9999th poll is answered
  // before any resend.
  const Case cases[] = {{2, true, 0, 1},   {5, true, 3, 1},     {1, false, 0, 1},
                        {0x80, false, 0, 1}, {2, true, 9999, 2}, {0, false, 9998, 1}};
  LinkLevelFiles& w = *this;
  static u32 polls, answer_after;
  w.stub(L::send_block_in_pieces, {.body = {}, .kept = kept_registers::ebp});
  w.stub(L::send_block_in_packed_pieces, {.body = {}, .kept = kept_registers::ebp});
  w.stub(L::wait_service_step, {.body = {}, .kept = kept_registers::none});
  w.stub(L::take_key_press, {.body = {}, .kept = kept_registers::none});
  // The carry flag reports that the message came. The counter is compared before it goes up, so
  // exactly answer_after polls fail first.
  w.stub(L::poll_link_messages, {.body = [](CpuState& c) { c.cf = polls++ >= answer_after; },
                                 .kept = kept_registers::none});
  w.stub(L::reset_link_message_buffers, {.body = {}, .kept = kept_registers::none});
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.mode) << " " << k.polls_before_answer);
    w.t.forget_calls();
    polls = 0;
    answer_after = k.polls_before_answer;
    w.put(L::link_mode, k.mode);
    w.t.c.esi = block_data;
    w.t.c.ecx = 1504;
    // Set beforehand, and set again by the successful poll, so the clear flag expected at the end
    // has to come from the routine itself.
    w.t.c.cf = 1;
    w.run(L::transfer_link_block);
    const recomp::Routine used = k.plain ? L::send_block_in_pieces : L::send_block_in_packed_pieces;
    const recomp::Routine other = k.plain ? L::send_block_in_packed_pieces : L::send_block_in_pieces;
    const std::vector<StubCall> sends = w.calls_of(used);
    ASSERT_EQ(sends.size(), k.sends);
    for (const StubCall& s : sends) {
      EXPECT_EQ(s.esi, block_data);
      EXPECT_EQ(s.ecx, 1504u);
    }
    EXPECT_TRUE(w.calls_of(other).empty());
    EXPECT_EQ(w.calls_of(L::poll_link_messages).size(), k.polls_before_answer + 1);
    for (const StubCall& p : w.calls_of(L::poll_link_messages)) EXPECT_EQ(p.esi, L::link_block_done_message);
    // The done message is taken out of the buffers once, after it came; giving up and sending
    // again doesn't do it.
    ASSERT_EQ(w.calls_of(L::reset_link_message_buffers).size(), 1u);
    EXPECT_EQ(w.calls_of(L::reset_link_message_buffers)[0].esi, L::link_block_done_message);
    EXPECT_EQ(w.t.c.cf, 0);
    EXPECT_EQ(w.get(L::link_transfer_length), 1504u);
    EXPECT_EQ(w.get(L::link_transfer_address), block_data);
  }
}

// The pieces of a block, and the group acknowledgements awaited between
// them: their numbers start from the length's low word divided by the
// bytes of a group and count in seven bits, never 0.
TEST_F(LinkLevelFiles, PiecesGoOutInGroupsThatTheOtherMachineAcknowledges) {
  struct Case {
    recomp::Routine routine;
    u32 length;
    u32 piece;
    std::vector<u32> awaited;  // the group number at each group's wait
  };
  // A group is 4 pieces of 100 bytes, or 3 packed pieces of 24. So 900 / 400 starts at 2, and 200
  // / 72 starts at 2 as well. 129 * 400 gives 129, which is 1 in seven bits, and after 127 the
  // count goes on with 1. For 0x10000 + 800 only the low word 800 counts, which gives 2. Lengths
  // of less than a full group of pieces wait for nothing.
  const Case cases[] = {
      {L::send_block_in_pieces, 250, 100, {}},
      {L::send_block_in_pieces, 100, 100, {}},
      {L::send_block_in_pieces, 900, 100, {2, 3}},
      {L::send_block_in_pieces, 400, 100, {1}},
      {L::send_block_in_pieces, 127 * 400, 100, {127, 1, 2}},
      {L::send_block_in_pieces, 129 * 400, 100, {1, 2}},
      {L::send_block_in_pieces, 0x10000 + 800, 100, {2, 3}},
      {L::send_block_in_packed_pieces, 72, 24, {1}},
      {L::send_block_in_packed_pieces, 200, 24, {2, 3, 4}},
      {L::send_block_in_packed_pieces, 16, 24, {}},
  };
  LinkLevelFiles& w = *this;
  static std::vector<u32> awaited, left_at_progress;
  w.stub(L::link_send_message, {.body = {}, .kept = kept_registers::none});
  w.stub(L::send_packed_link_message, {.body = {}, .kept = kept_registers::none});
  w.stub(L::wait_service_step, {.body = {}, .kept = kept_registers::none});
  w.stub(L::take_key_press, {.body = {}, .kept = kept_registers::none});
  // Every poll is answered at once, so there is one entry per group, holding the number that was
  // awaited.
  w.stub(L::poll_link_messages, {.body =
                                     [](CpuState& c) {
                                       awaited.push_back(recomp::get(c, L::link_ack_group_number));
                                       c.cf = 1;
                                     },
                                 .kept = kept_registers::none});
  w.stub(L::reset_link_message_buffers, {.body = {}, .kept = kept_registers::none});
  w.stub(L::show_link_transfer_progress, {.body = [](CpuState& c) {
           left_at_progress.push_back(recomp::get(c, L::link_bytes_to_send));
         }});
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.length << " " << k.piece);
    w.t.forget_calls();
    awaited.clear();
    left_at_progress.clear();
    // The piece size also tells the two forms apart: 100 is the plain one, 24 the packed one.
    const recomp::Routine sender = k.piece == 100 ? L::link_send_message : L::send_packed_link_message;
    w.t.c.esi = block_data;
    w.t.c.ecx = k.length;
    w.run(k.routine);

    const std::vector<StubCall> pieces = w.calls_of(sender);
    // Rounded up, as the last piece may be short: 250 bytes make pieces of 100, 100 and 50.
    const u32 expected_pieces = (k.length + k.piece - 1) / k.piece;
    ASSERT_EQ(pieces.size(), expected_pieces);
    for (u32 i = 0; i < expected_pieces; ++i) {
      EXPECT_EQ(pieces[i].esi, block_data + i * k.piece) << i;
      EXPECT_EQ(pieces[i].ecx, i + 1 < expected_pieces ? k.piece : k.length - i * k.piece) << i;
    }
    const u32 per_group = k.piece == 100 ? 4 : 3;
    // Only full groups are acknowledged. A short last piece still counts towards its group: 200
    // packed bytes make 9 pieces and so 3 groups, the ninth piece having 8 bytes.
    const std::size_t groups = expected_pieces / per_group;
    ASSERT_EQ(awaited.size(), groups);
    // The long cases list only their first few numbers; 127 * 400 bytes have 127 groups, of which
    // three are compared.
    for (std::size_t g = 0; g < std::min<std::size_t>(groups, k.awaited.size()); ++g)
      EXPECT_EQ(awaited[g], k.awaited[g]) << g;
    ASSERT_EQ(left_at_progress.size(), groups);
    // The minimum keeps the unsigned difference from wrapping where a short piece ends the last
    // group: three groups of 72 are 216, more than the 200 bytes of the block, and 0 are left.
    for (std::size_t g = 0; g < groups; ++g)
      EXPECT_EQ(left_at_progress[g], k.length - std::min<u32>(k.length, (g + 1) * per_group * k.piece)) << g;
    for (const StubCall& p : w.calls_of(L::poll_link_messages)) EXPECT_EQ(p.esi, L::link_group_ack_message);
    EXPECT_EQ(w.calls_of(L::reset_link_message_buffers).size(), groups);
    EXPECT_EQ(w.get(L::link_block_length), k.length);
    EXPECT_EQ(w.get(L::link_bytes_to_send), 0u);
  }
}

// Eight bytes become ten: their seven low bits, then the eight top bits
// (the first byte's highest) in two nibbles; bytes past the last whole
// group of eight are not sent.
TEST_F(LinkLevelFiles, PackedMessagesCarrySevenBitsABytes) {
  static std::vector<u8> message;
  stub(L::link_send_message, {.body = [](CpuState& c) {
         message.clear();
         for (u32 i = 0; i < c.ecx; ++i) message.push_back(recomp::rd8(c, c.esi + i));
       }});
  // The top bits of the first eight bytes are 1001 0101, which gives the trailing bytes 0x09 and
  // 0x05. In the second eight only 0xF8 has its top bit set, giving 0x00 and 0x01. The last four
  // bytes don't fill a group.
  const u8 data[20] = {0x81, 0x02, 0x7F, 0xFF, 0x00, 0x80, 0x40, 0xC3,
                       0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0xF8,
                       0xAA, 0xBB, 0xCC, 0xDD};
  for (u32 i = 0; i < 20; ++i) set_byte(block_data + i, data[i]);
  struct Case {
    u32 length;
    std::vector<u8> expected;
  };
  const Case cases[] = {
      {20, {0x01, 0x02, 0x7F, 0x7F, 0x00, 0x00, 0x40, 0x43, 0x09, 0x05,
            0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x78, 0x00, 0x01}},
      {7, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.length);
    t.forget_calls();
    t.c.esi = block_data;
    t.c.ecx = k.length;
    run(L::send_packed_link_message);
    // One message goes out even for 7 bytes, which hold no whole group; its length is then 0.
    ASSERT_EQ(calls_of(L::link_send_message).size(), 1u);
    EXPECT_EQ(calls_of(L::link_send_message)[0].esi, L::packed_message_buffer);
    EXPECT_EQ(message, k.expected);
  }
}

// The progress is the share of the block already sent; a header shows
// none. Every register is kept.
TEST_F(LinkLevelFiles, TheProgressIsTheShareSent) {
  struct Case {
    u32 length, left;
    int percentage;  // -1: not shown
  };
  // A fraction counts as a full percent: of 900 bytes 400 are sent, which is 44.4 percent and
  // shown as 45, and 8624 of 108624 are 7.9 percent and shown as 8. A length of 24 is that of a
  // header.
  const Case cases[] = {{24, 0, -1}, {400, 0, 100}, {900, 500, 45}, {1000, 1000, 0}, {108624, 100000, 8}};
  stub(L::draw_link_progress_panel, {.body = {}, .kept = kept_registers::none});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.length);
    t.forget_calls();
    put(L::link_block_length, k.length);
    put(L::link_bytes_to_send, k.left);
    t.poison_registers();
    const CpuState before = t.c;
    run(L::show_link_transfer_progress);
    expect_registers_kept(before);
    const std::vector<StubCall> draws = calls_of(L::draw_link_progress_panel);
    if (k.percentage < 0) {
      EXPECT_TRUE(draws.empty());
    } else {
      ASSERT_EQ(draws.size(), 1u);
      // The panel routine gets the percentage in both EAX and EBX.
      EXPECT_EQ(draws[0].eax, static_cast<u32>(k.percentage));
      EXPECT_EQ(draws[0].ebx, static_cast<u32>(k.percentage));
    }
  }
}

// The panel: its picture with a bar of one column per percent, regrouped
// into the image's planes and drawn as image 184 at (100, 152).
TEST_F(LinkLevelFiles, TheProgressPanelShowsABarOfThePercentage) {
  constexpr u32 image = L::link_progress_panel_image;
  // The pixels start at the first multiple of four at or after image + 18.
  constexpr u32 pixels = (image + 2 + 16 + 3) & ~3u;
  // Taken during the regrouping call, because the image number is only lent: it is 184 there and
  // back at its old value after the run.
  static u16 image_at_regroup;
  static u8 flag_at_regroup;
  stub(L::show_link_status_win, {.body = [](CpuState& c) {
         image_at_regroup = recomp::get(c, L::image_load_number);
         flag_at_regroup = recomp::rd8(c, L::image_prepared_flags + 184);
       }});
  t.stub(slot_zero_routine, {.body = {}, .kept = kept_registers::none});
  // The drawing goes through the first entry of the driver table, so the stub is reached by its
  // address there.
  set_dword(L::render_driver_table, slot_zero_routine);
  struct Case {
    u32 eax, shown;
  };
  // Anything above 100 is shown as 100. The comparison is unsigned: 0xFFFFFFF0 counts as a very
  // large number and not as -16, so it fills the bar as well.
  const Case cases[] = {{0, 0}, {37, 37}, {100, 100}, {250, 100}, {0xFFFFFFF0u, 100}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.eax);
    t.forget_calls();
    // The picture holds only the values 0 to 6, so a pixel of 80 can only come from the bar.
    for (u32 i = 0; i < 1792; ++i) set_byte(L::link_progress_picture + i, i % 7);
    put(L::image_load_number, 9);
    t.c.eax = k.eax;
    run(L::draw_link_progress_panel);
    EXPECT_EQ(get(L::link_progress_percentage), k.shown);
    EXPECT_EQ(byte(image), 16);
    EXPECT_EQ(byte(image + 1), 14);
    u32 bar = 0, copied = 0;
    for (u32 i = 0; i < 1792; ++i) {
      if (byte(pixels + i) == 80) {
        ++bar;
      } else {
        copied += byte(pixels + i) == i % 7;
      }
    }
    EXPECT_EQ(bar, 6 * k.shown);
    // Each pixel is either bar or an unchanged copy of the picture: at 37 percent, 222 of the one
    // and 1570 of the other.
    EXPECT_EQ(copied + bar, 1792u);
    for (u32 row = 0; row < 16; ++row) {
      const bool bar_row = row >= 5 && row < 11;
      // Column 6 of the 112 in a row belongs to the bar in rows 5 to 10 and to the picture in the
      // other rows, and at 0 percent it is picture everywhere.
      EXPECT_EQ(byte(pixels + row * 112 + 6) == 80, bar_row && k.shown > 0) << row;
    }

    const std::vector<StubCall> regroups = calls_of(L::show_link_status_win);
    ASSERT_EQ(regroups.size(), 1u);
    EXPECT_EQ(regroups[0].esi, image);
    EXPECT_EQ(image_at_regroup, 184);
    EXPECT_EQ(flag_at_regroup, 1);
    const std::vector<u32> order = calls();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[1], slot_zero_routine);
    const StubCall draw = t.calls()[1];
    // Only the low halves are compared, so the upper 16 bits of these registers may hold anything.
    EXPECT_EQ(draw.eax & 0xFFFF, 100u);
    EXPECT_EQ(draw.ebx & 0xFFFF, 152u);
    EXPECT_EQ(draw.ecx & 0xFFFF, 184u);
    EXPECT_EQ(get(L::image_load_number), 9);
  }
}

// The routine has to leave every register as it was and call nothing, since its callers may count
// on both.
TEST_F(LinkLevelFiles, TheEmptyLinkRoutineOnlyReturns) {
  t.poison_registers();
  const CpuState before = t.c;
  run(L::empty_link_routine);
  expect_registers_kept(before);
  EXPECT_TRUE(calls().empty());
}

}  // namespace
}  // namespace kolv::testing
