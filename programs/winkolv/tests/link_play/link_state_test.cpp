// The sync byte of a tick and the seed trace it is made from, over both
// releases.
#include <gtest/gtest.h>

#include "link_areas.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// Each test is built once per release. The base class depends on L, so its members need this-> to
// be found. The trace is indexed by the full tick value: tick 0x81 lies at LinkSeedTrace + 0x81.
template <class L>
class LinkSyncBytes : public LinkAreas<L> {
 public:
  u8 trace(u32 tick) { return this->byte(L::LinkSeedTrace + tick); }
};
TYPED_TEST_SUITE(LinkSyncBytes, Releases);

// The Windows turn wait records the seed itself at turn_seed_history +
// (tick AND 0x3F): the same byte.
static_assert(Dos::LinkSeedTrace + 0x81 == Dos::turn_seed_history + (0x81 & 0x3F));
// 0xBB AND 0x3F is 0x3B, so the history starts 0x80 bytes into the trace.
static_assert(Win::LinkSeedTrace + 0xBB == Win::turn_seed_history + (0xBB & 0x3F));

// The result is tick OR (trace AND 0x40). A trace of 0xBF has every bit but that one and leaves
// 0x81 unchanged.
TYPED_TEST(LinkSyncBytes, SyncByteIsTheTickWithBitSixOfItsTrace) {
  using L = TypeParam;
  struct Case {
    u8 tick, trace, sync;
  };
  for (const Case k : {Case{0x81, 0x40, 0xC1}, Case{0x81, 0xBF, 0x81}, Case{0xBB, 0xFF, 0xFB},
                       Case{0xBB, 0x00, 0xBB}, Case{0xA0, 0x47, 0xE0}}) {
    SCOPED_TRACE(static_cast<int>(k.tick));
    this->put(L::link_tick, k.tick);
    this->set_byte(L::LinkSeedTrace + k.tick, k.trace);
    // Only AL may change: the upper 24 bits must survive.
    this->t.c.eax = 0x12345677;
    this->run(L::make_link_sync_byte);
    EXPECT_EQ(this->t.c.eax, 0x12345600u | k.sync);
    EXPECT_EQ(this->t.c.ebx & 0xFF, k.tick);
  }
}

// Only the seed's low byte is stored: 0x1247 leaves 0x47, whose bit 6 turns tick 0x81 into 0xC1.
// The 0x5A neighbours would reveal a write wider than a byte.
TYPED_TEST(LinkSyncBytes, RecordedSeedIsWhatTheSyncByteCarries) {
  using L = TypeParam;
  struct Case {
    u8 tick;
    u16 seed;
    u8 sync;
  };
  for (const Case k : {Case{0x81, 0x1247, 0xC1}, Case{0xBB, 0x12B3, 0xBB}, Case{0x9C, 0xFF40, 0xDC}}) {
    SCOPED_TRACE(static_cast<int>(k.tick));
    this->set_byte(L::LinkSeedTrace + k.tick - 1, 0x5A);
    this->set_byte(L::LinkSeedTrace + k.tick + 1, 0x5A);
    this->put(L::link_tick, k.tick);
    this->put(L::random_seed, k.seed);
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(L::record_link_seed);
    this->expect_registers_kept(before);
    EXPECT_EQ(this->trace(k.tick), static_cast<u8>(k.seed));
    EXPECT_EQ(this->trace(k.tick - 1), 0x5A);
    EXPECT_EQ(this->trace(k.tick + 1), 0x5A);
    this->run(L::make_link_sync_byte);
    EXPECT_EQ(recomp::al(this->t.c), k.sync);
  }
}

TYPED_TEST(LinkSyncBytes, ClearEmptiesTheTraceOfTicks128To191Only) {
  using L = TypeParam;
  // Fills one byte beyond either end as a guard around the 64 that are cleared.
  for (u32 t = 0x7F; t <= 0xC0; ++t) this->set_byte(L::LinkSeedTrace + t, 0xAA);
  this->run(L::clear_link_seed_trace);
  EXPECT_EQ(this->trace(0x7F), 0xAA);
  for (u32 t = 0x80; t <= 0xBF; ++t) EXPECT_EQ(this->trace(t), 0) << t;
  EXPECT_EQ(this->trace(0xC0), 0xAA);
}

}  // namespace
}  // namespace kolv
