/*
 * Runs the order submission and link frame routines of each release on emulated guest memory and
 * checks the memory, registers and calls they leave behind. One fixture stubs everything that
 * submit_order hands an order to, so the recorded call list shows the route an order took, and the
 * schedule record shows what a linked order stored. The other fixture runs the build, encode and
 * decode routines themselves and stubs only the CRC. There a packet is built or encoded in place
 * in the order packet buffer, copied out as a frame, and decoded in place at a separate message
 * address.
 */
#include <string>
#include <vector>

#include "orders/order_submission.h"
#include "orders_fixture.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// The schedule's 59 records of a side lie back to back from this address.
constexpr u32 schedule_records = 0x00600000;

// Sets up a plain order that the tests then vary: code 1 for object 3, which belongs to group 200,
// with routing word 1. A test must set its flags in guest memory before it runs submit_order,
// which takes its inputs from there.
template <class L>
class SubmitOrder : public OrdersHarness<L> {
 protected:
  SubmitOrder() {
    auto& c = this->t.c;
    for (const recomp::Routine r : {L::empty_order_hook, L::route_order_to_tasks, L::release_table16_refs,
                                    L::execute_order, L::build_order_packet})
      this->stub(r, keeping(kept::none));
    // A set carry flag means the outgoing slot is taken. The lambda reads claim_refused when the
    // call happens, so a test can change the answer between runs without stubbing again.
    this->stub(L::claim_link_output, keeping(kept::all, [this](CpuState& c) { c.cf = claim_refused; }));
    // Each side gets a table of pointers, one for each schedule entry. Sides lie 0x1000 apart in
    // record memory, so a record written for the wrong side or entry shows up as a different
    // address.
    for (u32 side = 0; side < SIDE_COUNT; ++side)
      for (u32 k = 0; k < SCHEDULE_ENTRIES; ++k)
        wr32(c, L::order_schedule_tables + SCHEDULE_TABLE_SIZE * side + 4 * k,
             schedule_records + 0x1000 * side + ORDER_RECORD_SIZE * k);
    put(c, L::task_routing_word, 1);
    put(c, L::order_object, this->record(3));
    put(c, L::order_code, 1);
    wr8(c, this->record(3) + ObjectRecord::group_index, 200);
    // The tests expect 0 or 1 here, so a leftover 7 would show that submit_order didn't write the
    // flag.
    put(c, L::order_retry_flag, 7);
  }
  // The record that schedule entry `k` of `side` points to.
  static constexpr u32 schedule_record(u32 side, u32 k) {
    return schedule_records + 0x1000 * side + ORDER_RECORD_SIZE * k;
  }
  bool claim_refused = false;
};

TYPED_TEST_SUITE(SubmitOrder, Releases);

// Each row sets all the flags, so no case depends on the one before it. The rows also pin down
// which condition wins when several hold at once.
TYPED_TEST(SubmitOrder, RoutesEveryOrderByItsFlagsAsOneTable) {
  using L = TypeParam;
  auto& c = this->t.c;
  // What each route means in calls: at_once executes only; tasks hands over to the task routing;
  // group releases the group's task entries and then executes; linked claims the output and then
  // builds a packet; refused calls nothing; claim_taken stops after the failed claim.
  enum Route { at_once, tasks, group, linked, refused, claim_taken };
  struct Case {
    const char* what;
    u8 link, phase, hold, local, internal;
    // Only the low byte decides: the row with 0x100 expects the same route as a word of 0.
    u16 routing;
    u8 side, code, mode;
    Route route;
  };
  // Some orders of precedence to keep: the local flag wins over a held link, so that row takes the
  // group path instead of being refused. A linked game keeps side-1 objects away from the tasks,
  // even in another phase. Code 5 in mode 2 goes at once in a linked game, yet a side-1 object
  // outside one still goes to the tasks.
  const Case cases[] = {
      {"own object at once", 0, 0, 0, 0, 0, 1, 0, 1, 0, at_once},
      {"side-1 object to the tasks", 0, 0, 0, 0, 0, 1, 1, 1, 0, tasks},
      {"side-1 object, routing word 0", 0, 0, 0, 0, 0, 0x100, 1, 1, 0, at_once},
      {"side-1 object, internal", 0, 0, 0, 0, 1, 1, 1, 1, 0, group},
      {"internal, routing word 0", 0, 0, 0, 0, 1, 0, 1, 1, 0, at_once},
      {"game command of side 1", 0, 0, 0, 0, 0, 1, 1, 200, 0, at_once},
      {"local in a linked game", 1, 2, 1, 1, 0, 1, 0, 1, 0, group},
      {"local, routing word 0", 0, 0, 0, 1, 0, 0, 1, 1, 0, group},
      {"linked, held", 1, 2, 1, 0, 0, 1, 0, 1, 0, refused},
      {"linked", 1, 2, 0, 0, 0, 1, 1, 1, 0, linked},
      {"linked, outgoing slot taken", 1, 2, 0, 0, 1, 1, 0, 1, 0, claim_taken},
      {"linked, other phase, side 1", 1, 1, 0, 0, 0, 1, 1, 1, 0, at_once},
      {"linked, other phase, internal", 1, 1, 0, 0, 1, 1, 1, 1, 0, group},
      {"code 5 in mode 2, linked", 1, 2, 0, 0, 0, 1, 0, 5, 2, at_once},
      {"code 5 in mode 2, linked, local", 1, 2, 1, 1, 0, 1, 0, 5, 2, at_once},
      {"code 5 in mode 2, side 1", 0, 0, 0, 0, 0, 1, 1, 5, 2, tasks},
      {"code 5 in mode 1, linked", 1, 2, 0, 0, 0, 1, 0, 5, 1, linked},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    this->t.forget_calls();
    this->claim_refused = k.route == claim_taken;
    put(c, L::link_play_flag, k.link);
    put(c, L::link_phase, k.phase);
    put(c, L::link_hold_flag, k.hold);
    put(c, L::local_order_flag, k.local);
    put(c, L::internal_order_flag, k.internal);
    put(c, L::task_routing_word, k.routing);
    put(c, L::order_code, k.code);
    // 140 lies on the schedule ring of 129 to 187, so the linked rows have a proper entry to write
    // to.
    put(c, L::link_tick, 140);
    wr8(c, this->record(3) + ObjectRecord::side_flags, present_on_map | k.side);
    wr8(c, this->record(3) + ObjectRecord::mode, k.mode);
    this->t.poison_registers();
    this->run(L::submit_order);

    // The whole call list is compared, so an extra call or a changed order fails as well as a
    // wrong route.
    std::vector<u32> expected;
    // The hook runs ahead of the chosen route for code 5 in mode 2, whichever route that is.
    if (k.code == 5 && k.mode == 2) expected.push_back(L::empty_order_hook.address);
    switch (k.route) {
      case at_once: expected.push_back(L::execute_order.address); break;
      case tasks: expected.push_back(L::route_order_to_tasks.address); break;
      case group:
        expected.push_back(L::release_table16_refs.address);
        expected.push_back(L::execute_order.address);
        break;
      case linked:
        expected.push_back(L::claim_link_output.address);
        expected.push_back(L::build_order_packet.address);
        break;
      case claim_taken: expected.push_back(L::claim_link_output.address); break;
      case refused: break;
    }
    EXPECT_EQ(this->calls(), expected);
    // The flag ends at 1 both when the order was executed at once and when the link couldn't take
    // it; the tasks, group and linked routes leave 0. It therefore can't be read as a sign of
    // failure alone.
    const bool retry = k.route == at_once || k.route == refused || k.route == claim_taken;
    EXPECT_EQ(get(c, L::order_retry_flag), retry ? 1 : 0);
  }
}

// The local flag forces the group path. The release routine must get the address of the group's
// record in EBX and the object's record in EBP.
TYPED_TEST(SubmitOrder, TheGroupPathReleasesTheTaskEntriesOfTheObjectsGroup) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::local_order_flag, 1);
  this->run(L::submit_order);
  ASSERT_EQ(this->calls_of(L::release_table16_refs).size(), 1u);
  EXPECT_EQ(this->calls_of(L::release_table16_refs)[0].ebx, L::group_table + 200 * GROUP_RECORD_SIZE);
  EXPECT_EQ(this->calls_of(L::release_table16_refs)[0].ebp, this->record(3));

  // A game command with a small parameter instead of a record: the Windows
  // copy takes group 0 for it, the DOS copy reads the byte at parameter + 93.
  this->t.forget_calls();
  put(c, L::order_code, 248);
  put(c, L::order_object, 17);
  // Planting a 3 where a record based at 17 would hold its group index separates the two releases:
  // DOS must give the address three records into the group table, Windows the table's start.
  wr8(c, 17 + ObjectRecord::group_index, 3);
  this->run(L::submit_order);
  EXPECT_EQ(this->calls_of(L::release_table16_refs)[0].ebx, L::group_table + (L::is_dos ? 3 * GROUP_RECORD_SIZE : 0));
}

// Follows one linked order into its record. Tick 187 plus delay 3 is 190, which is past the ring's
// end at 187, so 59 comes off and the order is due at 131. Its entry is 131 + 127 = 258, kept to a
// byte as 2.
TYPED_TEST(SubmitOrder, ALinkedOrderClaimsTheOutputAndWritesTheScheduleRecord) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::link_play_flag, 1);
  put(c, L::link_phase, 2);
  put(c, L::local_player_side, 2);
  put(c, L::link_tick, 187);
  put(c, L::order_delay_ticks, 3);
  wr16(c, L::order_point, 0x1234);
  wr16(c, L::order_point + 2, 0x5678);
  wr16(c, L::order_point + 4, 0x9ABC);
  for (u32 k = 0; k < 6; ++k) wr32(c, L::order_extra + 4 * k, 0x11111111u * (k + 1));
  const u32 record = this->schedule_record(2, 2);  // due tick 131
  // The fill makes untouched bytes visible, so the test can tell that a code 1 order stops writing
  // after offset 9.
  for (u32 k = 0; k < ORDER_RECORD_SIZE; ++k) wr8(c, record + k, 0xEE);

  this->run(L::submit_order);
  const auto claims = this->calls_of(L::claim_link_output);
  ASSERT_EQ(claims.size(), 1u);
  EXPECT_EQ(claims[0].eax & 0xFF, 2u);
  EXPECT_EQ(claims[0].esi, 0xFFFFFFFFu);
  EXPECT_EQ(claims[0].ebx, L::order_schedule_tables + 2 * SCHEDULE_TABLE_SIZE);
  ASSERT_EQ(this->calls_of(L::build_order_packet).size(), 1u);
  EXPECT_EQ(this->calls_of(L::build_order_packet)[0].edi, record);
  EXPECT_EQ(rd8(c, record), 131);
  EXPECT_EQ(rd8(c, record + 1), 1);
  EXPECT_EQ(rd16(c, record + 2), 200);  // the object's group
  // The two point words are read back as one little-endian dword, so x is the low half and y the
  // high half.
  EXPECT_EQ(rd32(c, record + 4), 0x56781234u);
  EXPECT_EQ(rd16(c, record + 8), 0x9ABC);
  // Only code 254 carries the extra dwords.
  for (u32 k = 10; k < ORDER_RECORD_SIZE; ++k) EXPECT_EQ(rd8(c, record + k), 0xEE) << k;

  put(c, L::order_code, 254);
  put(c, L::order_object, 0xABCD4321);
  // Tick and delay haven't changed, so this order lands in the same record and overwrites the
  // first one.
  this->run(L::submit_order);
  EXPECT_EQ(rd8(c, record + 1), 254);
  EXPECT_EQ(rd16(c, record + 2), 0x4321);  // a game command's parameter word
  for (u32 k = 0; k < 6; ++k) EXPECT_EQ(rd32(c, record + 10 + 4 * k), 0x11111111u * (k + 1));
  EXPECT_EQ(get(c, L::order_retry_flag), 0);
}

// The ring has 59 ticks, 129 to 187, and a sum past 187 drops by 59: 160 + 28 = 188 becomes 129. A
// delay above 59 counts as 59, one full turn, so 150 + 100 gives 150 again.
TYPED_TEST(SubmitOrder, DueTicksStayOnTheScheduleRing) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::link_play_flag, 1);
  put(c, L::link_phase, 2);
  put(c, L::local_player_side, 0);
  struct Case {
    u8 tick, delay, due;
  };
  // The game's delays stay below 60; larger ones are held to the ring, so
  // no pointer past the 59 entries is ever followed.
  for (const Case k : {Case{187, 3, 131}, Case{129, 0, 129}, Case{128, 59, 187}, Case{160, 27, 187},
                       Case{160, 28, 129}, Case{150, 59, 150}, Case{150, 100, 150}, Case{187, 255, 187}}) {
    this->t.forget_calls();
    put(c, L::link_tick, k.tick);
    put(c, L::order_delay_ticks, k.delay);
    this->run(L::submit_order);
    // Adding 127 in a byte maps the ring onto the table: 129 becomes 256, which wraps to 0, and
    // 187 becomes 314, which wraps to 58.
    const u32 entry = static_cast<u8>(k.due + 127);
    ASSERT_LT(entry, SCHEDULE_ENTRIES);
    EXPECT_EQ(this->calls_of(L::build_order_packet)[0].edi, this->schedule_record(0, entry))
        << int{k.tick} << " + " << int{k.delay};
    EXPECT_EQ(rd8(c, this->schedule_record(0, entry)), k.due);
  }
  // A tick off the ring still lands inside it.
  for (const u8 tick : {0, 60, 128, 188, 255}) {
    // Here only the bounds are checked, not which entry is chosen. Without a correction tick 0
    // plus delay 5 would give entry 5 + 127 = 132, far past the last one, 58.
    this->t.forget_calls();
    put(c, L::link_tick, tick);
    put(c, L::order_delay_ticks, 5);
    this->run(L::submit_order);
    const u32 record = this->calls_of(L::build_order_packet)[0].edi;
    EXPECT_GE(record, this->schedule_record(0, 0));
    EXPECT_LE(record, this->schedule_record(0, SCHEDULE_ENTRIES - 1));
  }
}

// Encoding works in place, so frame() must be read after the encode or build call and before
// anything else writes the packet buffer.
template <class L>
class LinkFrames : public OrdersHarness<L> {
 protected:
  LinkFrames() {
    // The CRC stands in as the sum of the bytes, which is enough to see what
    // it was given.
    this->stub(L::crc16_block, keeping(kept::all & ~kept::edx, [](CpuState& c) {
                 u32 sum = 0;
                 for (u32 k = 0; k < recomp::cx(c); ++k) sum += recomp::rd8(c, c.esi + k);
                 c.edx = sum & 0xFFFF;
               }));
  }
  // Encodes the packet in the buffer and returns the frame.
  std::vector<u8> encode() {
    this->run(L::encode_link_frame);
    return frame();
  }
  // The frame in the buffer.
  std::vector<u8> frame() {
    std::vector<u8> frame(get(this->t.c, L::order_frame_length));
    for (u32 k = 0; k < frame.size(); ++k) frame[k] = rd8(this->t.c, L::order_packet + k);
    return frame;
  }
  // Decodes a frame received at `message` (the frame starts one byte later).
  void decode(u32 message, const std::vector<u8>& frame) {
    // The pointer stored for the decoder is the message's, one byte before the frame. The decoded
    // packet replaces the frame at message + 1.
    for (u32 k = 0; k < frame.size(); ++k) wr8(this->t.c, message + 1 + k, frame[k]);
    put(this->t.c, L::received_frame_ptr, message);
    this->run(L::decode_link_frame);
  }
};

TYPED_TEST_SUITE(LinkFrames, Releases);

TYPED_TEST(LinkFrames, BuildsThePacketFromTheRecordAndItsCrc) {
  using L = TypeParam;
  auto& c = this->t.c;
  constexpr u32 record = 0x00610000;
  for (const u8 code : {1, 254}) {
    for (u32 k = 0; k < ORDER_RECORD_SIZE; ++k) wr8(c, record + k, 0x40 + k);
    wr8(c, record + 1, code);
    this->t.forget_calls();
    c.edi = record;
    this->run(L::build_order_packet);
    // Three header bytes come before the payload: the length and a two-byte CRC. The packet is
    // thus 13 or 37 bytes, or 104 or 296 bits. At seven bits a byte that takes 15 or 43 bytes, and
    // the end byte makes 16 or 44.
    const u32 payload = code == 254 ? 34 : 10;
    EXPECT_EQ(get(c, L::order_frame_length), code == 254 ? 44 : 16);
    EXPECT_EQ(c.ecx, get(c, L::order_frame_length));
    const auto crc = this->calls_of(L::crc16_block);
    ASSERT_EQ(crc.size(), 1u);
    // The CRC covers the payload only, so it starts after the length byte and the CRC's own two
    // bytes.
    EXPECT_EQ(crc[0].esi, L::order_packet + 3);
    EXPECT_EQ(crc[0].ecx, payload);
    // Decoding the frame gives the packet back: length, CRC, then the record.
    this->decode(0x00620000, this->frame());
    const u32 packet = 0x00620001;
    u32 sum = 0;
    for (u32 k = 0; k < payload; ++k) sum += rd8(c, record + k);
    EXPECT_EQ(rd8(c, packet), payload);
    EXPECT_EQ(rd16(c, packet + 1), sum & 0xFFFF);
    for (u32 k = 0; k < ORDER_RECORD_SIZE && k < payload; ++k) EXPECT_EQ(rd8(c, packet + 3 + k), rd8(c, record + k));
    // The extra dwords are copied into the buffer whatever the code (the
    // short frame ends at +16).
    for (u32 k = 13; k < ORDER_RECORD_SIZE; ++k) EXPECT_EQ(rd8(c, L::order_packet + 3 + k) & 0x7F, (0x40 + k) & 0x7F);
  }
}

TYPED_TEST(LinkFrames, EveryByteValueInEveryPositionSurvivesTheRoundTrip) {
  using L = TypeParam;
  auto& c = this->t.c;
  for (const u8 length : {PACKET_PAYLOAD, PACKET_PAYLOAD_EXTRA}) {
    const u32 n = length + 3u;
    // Position 0 is left out because it holds the length, which decides the frame's size and
    // whether the decoder accepts it.
    for (u32 position = 1; position < n; ++position) {
      for (u32 value = 0; value < 256; ++value) {
        std::vector<u8> packet(n);
        packet[0] = length;
        for (u32 k = 1; k < n; ++k) packet[k] = static_cast<u8>(k * 37 + position);
        packet[position] = static_cast<u8>(value);
        for (u32 k = 0; k < n; ++k) wr8(c, L::order_packet + k, packet[k]);
        const std::vector<u8> frame = this->encode();
        ASSERT_EQ(frame.size(), length == PACKET_PAYLOAD ? 16u : 44u);
        ASSERT_EQ(c.edi, frame.size());
        // Bit 7 stays clear in every byte before the last, so the closing 0xFF can't be mistaken
        // for data, even when the packet itself contains 0xFF.
        for (u32 k = 0; k + 1 < frame.size(); ++k) ASSERT_EQ(frame[k] & 0x80, 0) << position << " " << value;
        ASSERT_EQ(frame.back(), 0xFF);
        this->decode(0x00630000, frame);
        for (u32 k = 0; k < n; ++k) ASSERT_EQ(rd8(c, 0x00630001 + k), packet[k]) << position << " " << value;
        ASSERT_EQ(c.cf, 0);
      }
    }
  }
}

TYPED_TEST(LinkFrames, AFrameOfAnotherLengthIsLeftAsItCame) {
  using L = TypeParam;
  auto& c = this->t.c;
  // The accepted lengths are 10 and 34, so their direct neighbours are tried along with the
  // extremes. A rejected frame sets carry, and the 300 bytes checked reach beyond even a length of
  // 255 plus its header.
  for (const u8 first : {0, 9, 11, 33, 35, 127, 253, 255}) {
    std::vector<u8> frame(300, 0x55);
    frame[0] = first;
    for (u32 k = 0; k < 300; ++k) wr8(c, 0x00640001 + k, frame[k]);
    put(c, L::received_frame_ptr, 0x00640000);
    this->run(L::decode_link_frame);
    EXPECT_EQ(c.cf, 1) << int{first};
    for (u32 k = 0; k < 300; ++k) ASSERT_EQ(rd8(c, 0x00640001 + k), frame[k]) << int{first};
  }
}

TYPED_TEST(LinkFrames, SchedulesAndSyncRunOnlyInALinkedGame) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->stub(L::run_player_order_schedule, keeping(kept::none));
  this->stub(L::link_sync_step, keeping(kept::none));
  put(c, L::link_play_flag, 0);
  this->run(L::run_order_schedules);
  this->run(L::run_link_sync);
  EXPECT_TRUE(this->calls().empty());

  // With the flag set, one call runs the schedules of sides 0 to 3 in that order, passing the
  // side's pointer table in ESI and its number in EDI.
  put(c, L::link_play_flag, 1);
  this->run(L::run_order_schedules);
  const auto schedules = this->calls_of(L::run_player_order_schedule);
  ASSERT_EQ(schedules.size(), 4u);
  for (u32 side = 0; side < 4; ++side) {
    EXPECT_EQ(schedules[side].esi, L::order_schedule_tables + SCHEDULE_TABLE_SIZE * side);
    EXPECT_EQ(schedules[side].edi, side);
  }
  this->run(L::run_link_sync);
  EXPECT_EQ(this->calls_of(L::link_sync_step).size(), 1u);
}

}  // namespace
}  // namespace kolv
