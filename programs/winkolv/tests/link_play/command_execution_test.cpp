// Carrying out the link commands due at a tick: the record back into the
// order globals and through the dispatcher, the slots cleared behind the
// tick, the players in order; two order routines of the dispatcher and the
// reset of the player tables.
#include <gtest/gtest.h>

#include <algorithm>

#include "../core_services/release_harness.h"
#include "link_play/link_messages.h"

namespace kolv {
namespace {

using namespace kolv::testing;

constexpr u32 record_blocks = 0x0380000;

template <class L>
class LinkCommandExecution : public ReleaseHarness<L> {
 public:
  // A copy of the order globals as they stand when the dispatcher is called.
  struct Order {
    u8 code;
    u32 subject;
    u16 words[3];
    u32 extra[6];
  };
  std::vector<Order> orders;

  LinkCommandExecution() {
    this->put(L::link_play_active, 1);
    for (u32 k = 0; k < 4; ++k)
      for (u32 i = 0; i < link_tick_count; ++i)
        this->set_dword(L::order_schedule_tables + k * link_command_slot_table_bytes + 4 * i, record(k, 129 + i));
    this->stub(L::execute_order, {.body =
                                      [this](CpuState& c) {
                                        // The globals are copied during the call because the next
                                        // order overwrites them.
                                        Order o{recomp::get(c, L::order_code), recomp::get(c, L::order_subject), {}, {}};
                                        for (u32 k = 0; k < 3; ++k) o.words[k] = recomp::rd16(c, L::order_point + 2 * k);
                                        for (u32 k = 0; k < 6; ++k) o.extra[k] = recomp::rd32(c, L::order_extra + 4 * k);
                                        orders.push_back(o);
                                      },
                                  .kept = kept_registers::none});
  }
  // The players' blocks are 0x1000 bytes apart and tick 129 comes first in each. A smaller tick
  // would wrap the unsigned subtraction.
  static constexpr u32 record(u32 player, u32 tick) {
    return record_blocks + player * 0x1000 + (tick - 129) * LinkCommandRecord::size;
  }
  // Writes the record field by field: tick at byte 0, code at 1, subject at 2, three words from 4
  // and six dwords from 10. Each parameter carries its position and the tick, so at tick 150 the
  // third word is 0x3000 + 150 and a mixed-up field or record shows in the value.
  void write_command(u32 player, u8 tick, u8 code, u16 subject) {
    const u32 r = record(player, tick);
    this->set_byte(r, tick);
    this->set_byte(r + 1, code);
    this->set_word(r + 2, subject);
    for (u32 k = 0; k < 3; ++k) this->set_word(r + 4 + 2 * k, 0x1000 * (k + 1) + tick);
    for (u32 k = 0; k < 6; ++k) this->set_dword(r + 10 + 4 * k, 0xE0000000u + 0x100 * k + tick);
  }
  // The routine expects the player number in EDI and the start of that player's slot table in ESI.
  void execute(u32 player) {
    this->t.c.edi = player;
    this->t.c.esi = L::order_schedule_tables + player * link_command_slot_table_bytes;
    this->run(L::execute_due_link_command);
  }
};
TYPED_TEST_SUITE(LinkCommandExecution, Releases);

TYPED_TEST(LinkCommandExecution, TheSlotsBehindTheTickAreClearedInTheDosRelease) {
  using L = TypeParam;
  struct Case {
    u8 tick;
    std::vector<u32> cleared;
  };
  // Ticks run from 129 to 187 and wrap, so the slots behind 129 are 187 and 186. Each list begins
  // with the current tick, which lets its first one or three entries serve as the expectation for
  // either release.
  for (const Case& k : {Case{129, {129, 187, 186}}, Case{130, {130, 129, 187}}, Case{160, {160, 159, 158}}}) {
    // The value 1 is no tick of the range, so every record counts as filled but none is due, and
    // no order may run.
    for (u32 t = 129; t <= 187; ++t) this->set_byte(TestFixture::record(1, t), 1);
    this->put(L::link_tick, k.tick);
    this->execute(1);
    const size_t expected = L::is_dos ? 3 : 1;
    std::vector<u32> cleared;
    for (u32 t = 129; t <= 187; ++t)
      if (this->byte(TestFixture::record(1, t)) == 0) cleared.push_back(t);
    std::sort(cleared.begin(), cleared.end());
    std::vector<u32> want(k.cleared.begin(), k.cleared.begin() + expected);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(cleared, want) << int{k.tick};
    EXPECT_EQ(this->t.c.esi, TestFixture::record(1, k.tick));
  }
  EXPECT_TRUE(this->orders.empty());
}

TYPED_TEST(LinkCommandExecution, AnOperandOrderRunsWithTheRecordsParameters) {
  using L = TypeParam;
  this->put(L::link_tick, 150);
  this->put(L::local_player_side, 2);
  for (const u32 player : {0u, 2u}) {
    this->orders.clear();
    // 254 stands in the pending byte beforehand so that the change to 255 can be told from no
    // change.
    this->put(L::link_order_pending, 254);
    this->write_command(player, 150, 0xF7, 0x1234);
    this->execute(player);
    ASSERT_EQ(this->orders.size(), 1u);
    const auto& o = this->orders[0];
    EXPECT_EQ(o.code, 0xF7);
    EXPECT_EQ(o.subject, 0x1234u);
    EXPECT_EQ(o.words[0], 0x1000 + 150);
    EXPECT_EQ(o.words[2], 0x3000 + 150);
    EXPECT_EQ(this->byte(TestFixture::record(player, 150)), 0);
    // Only the local player's due order frees the send queue.
    EXPECT_EQ(this->get(L::link_order_pending), player == 2 ? 255 : 254);
  }
}

TYPED_TEST(LinkCommandExecution, OnlyCode254RestoresTheExtraParameters) {
  using L = TypeParam;
  this->put(L::link_tick, 140);
  for (u32 k = 0; k < 6; ++k) this->set_dword(L::order_extra + 4 * k, 0x77);
  // Code 0x90 has to go first: code 254 overwrites the extra parameters, and the 0x77 filling
  // could then no longer show that they were left alone.
  this->write_command(3, 140, 0x90, 5);
  this->execute(3);
  this->write_command(3, 140, 254, 5);
  this->execute(3);
  ASSERT_EQ(this->orders.size(), 2u);
  for (u32 k = 0; k < 6; ++k) {
    EXPECT_EQ(this->orders[0].extra[k], 0x77u);
    EXPECT_EQ(this->orders[1].extra[k], 0xE0000000u + 0x100 * k + 140);
  }
}

TYPED_TEST(LinkCommandExecution, AGroupOrderRunsOnTheGroupsFirstMember) {
  using L = TypeParam;
  this->put(L::link_tick, 170);
  this->put(L::local_player_side, 1);
  struct Case {
    u8 group, count, first;
    bool runs;
  };
  // The subject of code 0x12 is a group number. An empty group, a first member of 255 and the
  // group numbers 240 and 255 all stop the order, the last two although their records name a
  // member.
  for (const Case k : {Case{5, 2, 7, true}, Case{5, 0, 7, false}, Case{5, 3, 255, false}, Case{240, 1, 7, false},
                       Case{255, 1, 7, false}}) {
    this->orders.clear();
    this->put(L::link_order_pending, 254);
    this->set_byte(TestFixture::group(k.group) + GroupRecord::member_count, k.count);
    this->set_byte(TestFixture::group(k.group) + GroupRecord::first_member, k.first);
    this->write_command(1, 170, 0x12, k.group);
    this->execute(1);
    ASSERT_EQ(this->orders.size(), k.runs ? 1u : 0u) << int{k.group} << " " << int{k.count};
    if (k.runs) {
      // Member number 7 has become the address of its 184-byte object record.
      EXPECT_EQ(this->orders[0].subject, L::object_table + 7 * 184);
    }
    // Both results hold for the cases that did not run as well: a dropped order still uses up its
    // record and frees the local player's queue.
    EXPECT_EQ(this->byte(TestFixture::record(1, 170)), 0);
    EXPECT_EQ(this->get(L::link_order_pending), 255);
  }
}

TYPED_TEST(LinkCommandExecution, ARecordForAnotherTickIsClearedNotRun) {
  using L = TypeParam;
  this->put(L::link_tick, 135);
  this->write_command(0, 135, 0x90, 1);
  // The slot for tick 135 now holds a record stamped 150, so the stamp disagrees with the slot it
  // was found in.
  this->set_byte(TestFixture::record(0, 135), 150);
  this->execute(0);
  EXPECT_TRUE(this->orders.empty());
  EXPECT_EQ(this->byte(TestFixture::record(0, 135)), 0);
}

TYPED_TEST(LinkCommandExecution, ThePlayersOrdersRunInPlayerOrder) {
  using L = TypeParam;
  this->put(L::link_tick, 180);
  // The commands are written in the order 2, 0, 3, so the sorted result can only come from the
  // walk over the players. Player 1 has none and is passed over.
  this->write_command(2, 180, 0xA2, 2);
  this->write_command(0, 180, 0xA0, 0);
  this->write_command(3, 180, 0xA3, 3);
  this->run(L::run_order_schedules);
  ASSERT_EQ(this->orders.size(), 3u);
  EXPECT_EQ(this->orders[0].code, 0xA0);
  EXPECT_EQ(this->orders[1].code, 0xA2);
  EXPECT_EQ(this->orders[2].code, 0xA3);
}

TYPED_TEST(LinkCommandExecution, TheOrderPointAndTheDescribedObjectsSide) {
  using L = TypeParam;
  constexpr u32 object = L::object_table + 11 * OBJECT_RECORD_SIZE;
  this->stub(L::describe_object_name,
             {.body =
                  [](CpuState& c) {
                    // The flags are checked inside the call because the routine sets them only for
                    // its duration; afterwards both must be 0 again.
                    EXPECT_EQ(recomp::get(c, L::creation_request_flag), 1);
                    EXPECT_EQ(recomp::get(c, L::creation_special_flag), 1);
                    EXPECT_EQ(recomp::get(c, L::creation_block_start), 0);
                    // Naming the object here lets the routine go on with a known record, number
                    // 11.
                    recomp::put(c, L::last_created_object, object);
                  },
              .kept = kept_registers::none});
  for (const u8 local : {u8{2}, u8{1}}) {
    this->t.forget_calls();
    // The byte holds 6, yet the object counts as side 2's: the checks below look at reference byte
    // 2 and at local side 2, so the extra bit must not reach the index.
    this->set_byte(object + ObjectRecord::side_flags, 4 | 2);
    this->set_word(object + 129, 0xBEEF);
    this->put(L::local_player_side, local);
    this->put(L::placement_refusal_signal, 9);
    this->put(L::creation_block_start, 5);
    this->put(L::order_args_x, 300);
    this->put(L::order_args_y, 400);
    // The low byte 3 becomes the creation side, and the high byte 7 goes into the class table at
    // 0x16, the low byte of the subject.
    this->put(L::order_args_z, 0x0703);
    this->put(L::order_subject, 0x1216u);
    this->run(L::set_order_point_and_describe_object);
    const auto calls = this->calls_of(L::describe_object_name);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].esi, 0u);
    EXPECT_EQ(calls[0].eax, 0x16u);
    EXPECT_EQ(this->get(L::creation_point_x), 300);
    EXPECT_EQ(this->get(L::creation_point_y), 400);
    EXPECT_EQ(this->get(L::creation_side), 3);
    EXPECT_EQ(this->byte(L::slot_class_table + 0x16), 7);
    EXPECT_EQ(this->word(object + 129), 0);
    EXPECT_EQ(this->get(L::creation_request_flag), 0);
    EXPECT_EQ(this->get(L::creation_special_flag), 0);
    EXPECT_EQ(this->byte(L::side_reference_bytes + 2), 255);
    // The refusal signal is cleared only if the object's side is the local one; for local side 1
    // the 9 stays.
    EXPECT_EQ(this->get(L::placement_refusal_signal), local == 2 ? 0 : 9);
  }
}

TYPED_TEST(LinkCommandExecution, AStructureHandsOnItsFirstQueuedByte) {
  using L = TypeParam;
  constexpr u32 region = 0x03A0000;
  const u32 s = L::structure_records + 3 * 80;
  struct Case {
    u32 offset;
    u8 owner;
    bool taken;
  };
  // The subject is a byte offset into the structure table. 35 * 80 is the first offset past the 35
  // records and 0xFFF0 lies far beyond, while the second case fails on the owner.
  for (const Case k : {Case{3 * 80, 2, true}, Case{3 * 80, 1, false}, Case{35 * 80, 2, false}, Case{0xFFF0, 2, false}}) {
    for (u32 i = 0; i < 4; ++i) this->set_byte(s + 75 + i, 10 + i);
    this->set_dword(s + 30, region);
    this->set_dword(L::structure_records + 35 * 80 + 30, region);
    // The place behind the table gets side 2's region and an item as well, so only the range check
    // can turn it down.
    this->set_byte(L::structure_records + 35 * 80 + 75, 50);
    this->set_byte(region + 8, k.owner);
    this->set_byte(L::side_reference_bytes + 2, 0);
    this->set_dword(L::side_taken_structure + 8, 0);
    this->put(L::order_args_x, 0x4006);  // side 2
    this->put(L::order_subject, k.offset);
    this->run(L::take_structure_queue_entry);
    if (k.taken) {
      // The queue 10, 11, 12, 13 becomes 11, 12, 13, 255, and the 10 goes to side 2's reference
      // byte.
      EXPECT_EQ(this->byte(s + 75), 11);
      EXPECT_EQ(this->byte(s + 77), 13);
      EXPECT_EQ(this->byte(s + 78), 255);
      EXPECT_EQ(this->byte(L::side_reference_bytes + 2), 10);
      // The per-side tables hold dwords, so side 2's entry is at 2 * 4 = 8.
      EXPECT_EQ(this->dword(L::side_taken_structure + 8), s);
      EXPECT_EQ(this->dword(L::side_taken_region + 8), region);
    } else {
      EXPECT_EQ(this->byte(s + 75), 10) << k.offset;
      EXPECT_EQ(this->byte(L::side_reference_bytes + 2), 0);
      EXPECT_EQ(this->dword(L::side_taken_structure + 8), 0u);
    }
  }
}

TYPED_TEST(LinkCommandExecution, LeavingLinkPlayRestoresThePlayerTables) {
  using L = TypeParam;
  for (u32 k = 0; k < 4; ++k) {
    // 3 - k differs from k for all four players, as does the 9 below, so every entry has to be
    // rewritten for the test to pass.
    this->set_byte(L::local_player_type.address + k, 3 - k);
    this->set_byte(L::side_colour_table + k, 9);
  }
  this->put(L::local_player_side, 3);
  this->run(L::reset_link_player_tables);
  for (u32 k = 0; k < 4; ++k) {
    EXPECT_EQ(this->byte(L::local_player_type.address + k), k);
    EXPECT_EQ(this->byte(L::side_colour_table + k), k);
  }
  EXPECT_EQ(this->get(L::local_player_side), 0);
}

}  // namespace
}  // namespace kolv
