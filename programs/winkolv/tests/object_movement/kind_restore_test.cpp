// Restoring a put-aside kind and mode, and the two routines of the DOS
// release that the game reaches through its data.
#include "movement_fixture.h"
#include "object_types/worker_record.h"

namespace kolv {
namespace {

using recomp::testing::kept_registers::ebp;
using testing::Movement;

// Tests the restore of an object's pending kind and mode, and two DOS routines that work on the
// object table and on the queued record. The restore finds the terrain byte through the pointer at
// offset 16 of the object, so each case writes its terrain at this address before the run. On
// terrain 16 the object is left as it was; elsewhere fields 138 and 139 become its kind and mode,
// y grows by 10 and the queued record is reapplied. The DOS tests use a bare machine with ebp on
// an object record.
inline constexpr u32 cell = 0x2B000000;

template <class L>
class KindRestore : public Movement<L> {
 public:
  KindRestore() {
    this->stub(L::reapply_object_queued_record, keeping(ebp));
    this->set_dword(this->object() + 16, cell);
    this->set_field(138, 4);   // pending kind
    this->set_field(139, 7);   // pending mode
    this->set_field(113, 70);  // reach
    this->set_field(4, 9);     // search range
    this->set_field(ObjectRecord::kind, 30);
    this->set_field(ObjectRecord::mode, 1);
    this->set_field(MoveField::step_class, 3);
  }
};
TYPED_TEST_SUITE(KindRestore, Releases);

TYPED_TEST(KindRestore, RestoresKindAndModeUnlessOnTerrainSixteen) {
  using L = TypeParam;
  struct Case {
    u8 terrain, pending_kind, reach;
    u16 y;
    bool restored;
    u8 range;
    u16 y_after;
  };
  // Terrain 144 is 16 with the top bit set and is treated as 16. Kind 4 gets a search range of
  // twice the reach, kept in a byte: 70 gives 140, and 200 gives 400 - 256 = 144. Kind 12 keeps
  // its range of 9, and y wraps from 65530 to 4.
  const Case cases[] = {
      {16, 4, 70, 100, false, 9, 100},  {144, 4, 70, 100, false, 9, 100},
      {3, 4, 70, 100, true, 140, 110},  {3, 4, 200, 100, true, 144, 110},  // 400 wraps
      {3, 12, 70, 65530, true, 9, 4},
  };
  for (const Case& k : cases) {
    KindRestore<L> h;
    h.set_byte(cell, k.terrain);
    h.set_field(138, k.pending_kind);
    h.set_field(113, k.reach);
    h.place(50, k.y);
    h.t.poison_registers();
    h.t.c.ebp = h.object();
    const CpuState before = h.t.c;
    h.run(L::restore_object_kind_and_mode);
    h.expect_registers_kept(before);
    EXPECT_EQ(h.calls().size(), k.restored ? 1u : 0u);
    EXPECT_EQ(h.field(ObjectRecord::kind), k.restored ? k.pending_kind : 30);
    EXPECT_EQ(h.field(ObjectRecord::mode), k.restored ? 7 : 1);
    EXPECT_EQ(h.field(157), k.restored ? 7 : 0);
    EXPECT_EQ(h.field(MoveField::step_class), k.restored ? 255 : 3);
    EXPECT_EQ(h.field(4), k.range);
    EXPECT_EQ(h.word(h.object() + ObjectRecord::y), k.y_after);
  }
}

TEST(DosDataRoutines, ClearSideFlagsOfOneSide) {
  testing::Machine<Dos> h;
  for (u32 i = 0; i < OBJECT_COUNT; ++i) {
    const u32 r = Dos::object_table + i * OBJECT_RECORD_SIZE;
    // The low two bits give the side. The bit of value 4 changes every four records, so side 2
    // occurs without it (record 2) and with it (record 6).
    h.set_byte(r + ObjectRecord::side_flags, static_cast<u8>(i % 4 | (i % 8 < 4 ? 0 : 4)));
    h.set_byte(r + ObjectRecord::flags103, 0xFF);
    h.set_byte(r + ObjectRecord::flags152, 0xFF);
  }
  h.t.poison_registers();
  h.t.c.ebp = Dos::object_table + 6 * OBJECT_RECORD_SIZE;  // side 2
  const CpuState before = h.t.c;
  h.run(Dos::clear_side_flags_103_152);
  h.expect_registers_kept(before);
  for (u32 i = 0; i < OBJECT_COUNT; ++i) {
    const u32 r = Dos::object_table + i * OBJECT_RECORD_SIZE;
    const bool side_2 = i % 4 == 2;
    EXPECT_EQ(h.byte(r + ObjectRecord::flags103), side_2 ? 0xEF : 0xFF) << i;
    EXPECT_EQ(h.byte(r + ObjectRecord::flags152), side_2 ? 0xF7 : 0xFF) << i;
  }
}

TEST(DosDataRoutines, QueuedReferenceFiftyEight) {
  constexpr u32 queued = 0x2C000000;
  // With 0xFFFFFFFF as the pointer the registers and flags98 are still set, but the two words are
  // not stored.
  for (const u32 pointer : {queued, 0xFFFFFFFFu}) {
    testing::Machine<Dos> h;
    clear_own_queued_record();
    const u32 o = Dos::object_table;
    h.t.c.ebp = o;
    h.set_dword(o + ObjectRecord::queued_record, pointer);
    h.set_word(o + MoveField::saved_point + 2, 0x1357);
    h.set_word(o + MoveField::saved_point + 4, 0x2468);
    h.t.c.ebx = 0xFFFFFFFF;
    h.run(Dos::set_queued_reference_58);
    EXPECT_EQ(h.t.c.ebx, 58u);
    EXPECT_EQ(h.t.c.edi, pointer);
    EXPECT_EQ(h.t.c.eax & 0xFFFF, 0x2468u);
    EXPECT_EQ(h.byte(o + ObjectRecord::flags98), 0x08);
    if (pointer == queued) {
      EXPECT_EQ(h.word(queued + 14), 0x1357);
      EXPECT_EQ(h.word(queued + 16), 0x2468);
    } else {
      // 0xFFFFFFFF + 14 wraps to 13, and 0xFFFFFFFF + 16 to 15.
      EXPECT_EQ(h.word(13), 0);  // nothing at the wrapped addresses
      EXPECT_EQ(h.word(15), 0);
    }
  }
}

}  // namespace
}  // namespace kolv
