// The resets of the players' receive rings over both releases.
#include <gtest/gtest.h>

#include "link_areas.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// Checks which receive rings each reset routine clears, in both releases through a typed suite.
// The constructor gives every player's area its own fill byte and moves its pointers and indexes
// to places that differ by player, and the expectation helpers compare against exactly that
// pattern. A test therefore runs a routine on this state and then asks, player by player, whether
// the rings were emptied or left as they were. A write to the wrong player's ring shows up as a
// broken pattern.
template <class L>
class PlayerRingResets : public LinkAreas<L> {
 public:
  // Every ring of every area holds bytes, its pointers and indexes moved on.
  PlayerRingResets() {
    for (u32 k = 0; k < 4; ++k) {
      for (u32 i = 0; i < LinkMessageArea::size; ++i) this->set_byte(link_message_area<L>(k) + i, 0x10 + k);
      // For player 2 this gives fill byte 0x12, a write pointer 302 and a read pointer 202 bytes
      // into the raw ring, sync index 22 and message index 42. None of these equals its reset
      // value.
      this->set_dword(L::link_raw_ring_write_pointers + 4 * k, this->raw(k) + 300 + k);
      this->set_dword(L::link_raw_ring_read_pointers + 4 * k, this->raw(k) + 200 + k);
      this->set_dword(L::link_sync_ring_write_indexes + 4 * k, 20 + k);
      this->set_dword(L::link_message_ring_write_indexes + 4 * k, 40 + k);
    }
  }
  bool all(u32 at, u32 n, u8 v) {
    for (u32 i = 0; i < n; ++i)
      if (this->byte(at + i) != v) return false;
    return true;
  }
  void expect_untouched(u32 k) {
    // Adds the player number to a failure, as the helper runs for several players in a loop.
    SCOPED_TRACE(k);
    EXPECT_TRUE(all(link_message_area<L>(k), LinkMessageArea::size, 0x10 + k));
    EXPECT_EQ(this->raw_write(k), this->raw(k) + 300 + k);
    EXPECT_EQ(this->raw_read(k), this->raw(k) + 200 + k);
    EXPECT_EQ(this->sync_index(k), 20 + k);
    EXPECT_EQ(this->message_index(k), 40 + k);
  }
  // The raw and sync rings empty; the message ring as it was.
  void expect_reset(u32 k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(all(this->raw(k), link_raw_ring_bytes, 0));
    EXPECT_TRUE(all(this->sync(k), link_sync_ring_bytes, 0));
    EXPECT_EQ(this->raw_write(k), this->raw(k));
    EXPECT_EQ(this->raw_read(k), this->raw(k));
    EXPECT_EQ(this->sync_index(k), 0u);
    EXPECT_TRUE(all(this->message(k), link_message_ring_bytes, 0x10 + k));
    EXPECT_EQ(this->message_index(k), 40 + k);
  }
};
TYPED_TEST_SUITE(PlayerRingResets, Releases);

TYPED_TEST(PlayerRingResets, OnePlayersRawAndSyncRingsOnly) {
  using L = TypeParam;
  this->t.poison_registers();
  // The player number goes in after the marking and before the snapshot, so it reaches the routine
  // and must also come back.
  this->t.c.eax = 2;
  const CpuState before = this->t.c;
  this->run(L::reset_player_rings);
  this->expect_registers_kept(before);
  this->expect_reset(2);
  for (u32 k : {0u, 1u, 3u}) this->expect_untouched(k);
}

// A player number from a peer's order that names no player resets nothing.
TYPED_TEST(PlayerRingResets, APlayerNumberAbove3ResetsNothing) {
  using L = TypeParam;
  // 4 is the first number out of range. 0x100 has a zero low byte and would reset player 0 if only
  // that byte were tested, and 0xFFFFFFFF would pass a signed comparison as -1.
  for (const u32 player : {4u, 0x100u, 0xFFFFFFFFu}) {
    this->t.c.eax = player;
    this->run(L::reset_player_rings);
    EXPECT_EQ(this->t.c.eax, player);
  }
  for (u32 k = 0; k < 4; ++k) this->expect_untouched(k);
}

TYPED_TEST(PlayerRingResets, EveryPlayerAndThenNoTextIsFound) {
  using L = TypeParam;
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::reset_link_receive_rings);
  this->expect_registers_kept(before);
  for (u32 k = 0; k < 4; ++k) this->expect_reset(k);

  constexpr u32 text = 0x61000000;
  // Two bytes of player 0's fill value, which ran all through that player's raw and sync rings
  // before the reset.
  this->write_text(text, "\x10\x10");
  this->stub(L::is_dos ? L::service_link : L::link_poll_messages);
  this->put(L::link_player_count, 4);
  for (u32 k = 0; k < 4; ++k) this->set_byte(L::link_player_present + k, 1);
  this->t.c.esi = text;
  this->t.c.edi = L::LinkMessageBuffer;
  this->t.c.ecx = 1024;
  recomp::set_bl(this->t.c, 0);
  this->run(L::search_player_rings_for_marker);
  EXPECT_EQ(this->get(L::marker_match_count), 0);
}

TYPED_TEST(PlayerRingResets, ThePlayersInTurnWithEaxKept) {
  using L = TypeParam;
  // The routine for one player is stubbed here, so just the order of the calls is tested. EAX
  // carries the player number 0 to 3 into them, so the caller's value has to be saved and restored
  // around the loop.
  this->stub(L::reset_player_rings, {.body = {}, .kept = kept_registers::none});
  this->t.c.eax = 0xABCD1234;
  this->run(L::reset_all_player_rings);
  EXPECT_EQ(this->t.c.eax, 0xABCD1234u);
  const std::vector<StubCall> calls = this->calls_of(L::reset_player_rings);
  ASSERT_EQ(calls.size(), 4u);
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(calls[k].eax, k);
}

TYPED_TEST(PlayerRingResets, MessageRingsAloneAndTheirFlags) {
  using L = TypeParam;
  this->put(L::link_message_end_flag, 1);
  this->put(L::link_channel_update_flag, 1);
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::clear_message_byte_rings);
  this->expect_registers_kept(before);
  EXPECT_EQ(this->get(L::link_message_end_flag), 0);
  EXPECT_EQ(this->get(L::link_channel_update_flag), 0);
  for (u32 k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(this->all(this->message(k), link_message_ring_bytes, 0));
    EXPECT_EQ(this->message_index(k), 0u);
    // One check spans both rings, which relies on the sync ring starting right after the raw ring.
    EXPECT_TRUE(this->all(this->raw(k), link_raw_ring_bytes + link_sync_ring_bytes, 0x10 + k));
    EXPECT_EQ(this->sync_index(k), 20 + k);
    EXPECT_EQ(this->raw_write(k), this->raw(k) + 300 + k);
    EXPECT_EQ(this->raw_read(k), this->raw(k) + 200 + k);
  }
  // The DOS release's message rings lie where the game's data has them.
  if constexpr (L::is_dos) {
    // Players 1 and 3 lie 0xB00 apart here, and players 0 and 3 lie 0x1080 apart in the other
    // branch; both come to 0x580 bytes per player.
    EXPECT_EQ(this->message(1), 0x11dcd9cu);
    EXPECT_EQ(this->message(3), 0x11dd89cu);
  } else {
    EXPECT_EQ(this->message(0), 0x590f78u);
    EXPECT_EQ(this->message(3), 0x591ff8u);
  }
}

}  // namespace
}  // namespace kolv
