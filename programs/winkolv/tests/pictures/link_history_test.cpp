// The reset of the DOS link play's message history.
#include "../core_services/release_harness.h"
#include "pictures/zone_routes.h"

namespace kolv::testing {
namespace {

class LinkHistory : public ReleaseHarness<Dos> {};

TEST_F(LinkHistory, ResetEmptiesTheStoreTheIndexAndTheTables) {
  using L = Dos;
  struct Area {
    u32 address, size;
  };
  const Area areas[] = {
      {L::link_message_store, L::link_message_store_size},
      {L::link_message_index, 8 * L::link_message_index_entries},
      {L::link_history_table_1, 16},
      {L::link_history_table_2, 16},
      {L::link_history_table_3, 8},
      {L::link_history_table_4, 16},
      {L::link_history_table_5, 16},
  };
  // Each area is filled together with 4 bytes on either side, 24 bytes for a table of 16. A byte
  // that reads 0 afterwards was therefore cleared by the routine, and a byte beside it that still
  // holds 0xA5 was left alone.
  for (const Area& a : areas) recomp::fill_guest(t.c, a.address - 4, 0xA5, a.size + 8);
  // These four start away from 0 as well, since the zeros expected after the run would otherwise
  // hold without any reset.
  put(L::link_message_number, 0x12345678u);
  put(L::link_store_write_offset, 0x3FF0);
  put(L::link_index_slot, 511);
  put(L::link_history_word, 0xBEEF);
  t.poison_registers();
  const CpuState before = t.c;
  run(L::reset_link_message_history);
  // EAX is checked apart from the other registers, because the routine ends with 0 in it.
  expect_registers_kept(before, kept_registers::eax);
  EXPECT_EQ(t.c.eax, 0u);
  EXPECT_EQ(get(L::link_message_number), 0u);
  EXPECT_EQ(get(L::link_store_write_offset), 0u);
  EXPECT_EQ(get(L::link_index_slot), 0u);
  EXPECT_EQ(get(L::link_history_word), 0u);
  for (const Area& a : areas) {
    for (u32 i = 0; i < a.size; ++i) ASSERT_EQ(byte(a.address + i), 0u) << std::hex << a.address << "+" << i;
  }
  // The bytes beside the index and the first table are not reset.
  EXPECT_EQ(byte(L::link_message_index - 1), 0xA5);
  EXPECT_EQ(byte(L::link_history_table_1 - 1), 0xA5);
  EXPECT_EQ(byte(L::link_history_table_1 + 16), 0xA5);
}

}  // namespace
}  // namespace kolv::testing
