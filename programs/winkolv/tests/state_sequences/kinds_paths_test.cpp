// The kind conversion members entered at their own addresses, as the
// set-up from a type code calls them: the record in EDI, every register but
// AL kept, the saved byte +117 read by the kind-32 member alone.
#include <gtest/gtest.h>

#include "sequence_fixture.h"

namespace kolv {
namespace {

using testing::Sequences;

template <class L>
class SequencesPathsKinds : public Sequences<L> {
 public:
  // Both stubs keep all registers, so a register that changes was changed by the member under
  // test.
  SequencesPathsKinds() {
    this->stub(L::select_terrain_tables, {.body = {}, .kept = kept_registers::all});
    this->stub(L::release_object_paths, {.body = {}, .kept = kept_registers::all});
  }
  static constexpr u32 q = L::queued_record_table + 44 * 120;
  static constexpr u32 o = Sequences<L>::object(88);
  // Fills the record with 0x5A so that untouched bytes can be told from written ones. Record byte
  // +5 and object byte +113 get different values, 0x21 and 0xC8, because the members copy between
  // them and the direction has to show.
  void prepare(u8 kind) {
    for (u32 b = 0; b < 44; ++b) this->set_byte(q + b, 0x5A);
    this->set_byte(q + 5, 0x21);
    this->set_byte(o + F::kind, kind);
    this->set_byte(o + F::mode, 3);
    this->set_byte(o + F::state, 1);
    this->set_byte(o + 113, 0xC8);
    this->set_byte(o + 117, 0x44);
    this->set_byte(o + 4, 0x99);
    this->set_byte(o + 131, 0);
    this->set_dword(o + 40, 0x11111111);
    this->set_byte(o + 139, 0x77);
    CpuState& c = this->t.c;
    // Each byte of these registers is distinct, so a partial overwrite shows up as well as a full
    // one.
    c.eax = 0xA1A2A3A4, c.ebx = 0xB1B2B3B4, c.ecx = 0xC1C2C3C4, c.edx = 0xD1D2D3D4, c.esi = 0x51525354;
    c.edi = q, c.ebp = o;
  }
};
TYPED_TEST_SUITE(SequencesPathsKinds, Releases);

TYPED_TEST(SequencesPathsKinds, MembersEnteredDirectly) {
  using L = TypeParam;
  const u32 o = this->o, q = this->q;
  struct Case {
    recomp::Routine r;
    u8 kind, state, class_code;
  };
  const Case cases[] = {
      {L::convert_to_kind_6, 6, 9, 1},     {L::convert_to_kind_25, 25, 54, 8}, {L::convert_to_kind_30, 30, 55, 9},
      {L::convert_to_kind_24, 24, 53, 7},  {L::convert_to_kind_34, 34, 58, 11}, {L::convert_to_kind_36, 36, 59, 12},
      {L::convert_to_kind_32, 32, 56, 10},
  };
  for (const Case& k : cases) {
    this->t.forget_calls();
    this->prepare(200);  // the member does not look at the kind it finds
    // A saved byte of 0 makes the kind-32 member use 80 instead; the nonzero case follows after
    // the loop.
    this->put(L::saved_byte_117, 0);
    const CpuState before = this->t.c;
    this->run(k.r);
    const std::string label = std::to_string(k.kind);
    this->expect_registers_kept(before, kept_registers::eax);
    // The member may change AL, but the upper 24 bits of EAX have to survive.
    EXPECT_EQ(this->t.c.eax & 0xFFFFFF00u, 0xA1A2A300u) << label;
    EXPECT_EQ(this->byte(o + F::kind), k.kind) << label;
    EXPECT_EQ(this->byte(o + F::state), k.state) << label;
    EXPECT_EQ(this->byte(o + 157), k.class_code) << label;
    EXPECT_EQ(this->byte(o + F::mode), 1) << label;
    EXPECT_EQ(this->byte(q + 18), 255) << label;
    EXPECT_EQ(this->count_of(L::select_terrain_tables), 1u) << label;
    EXPECT_EQ(this->count_of(L::release_object_paths), 0u) << label;  // only the dispatch releases them
    // Kind 32 copies the opposite way from most others: the object's +113 goes into record bytes
    // +5 and +39, and the object keeps its own value. It also writes the same number to object
    // +117 and record +32, and turns object byte +4 from 0x99 into 0x90.
    if (k.kind == 32) {
      EXPECT_EQ(this->byte(o + 139), 3) << label;
      EXPECT_EQ(this->byte(o + 117), 80) << label;
      EXPECT_EQ(this->byte(q + 32), 80) << label;
      EXPECT_EQ(this->byte(q + 5), 0xC8) << label;
      EXPECT_EQ(this->byte(q + 39), 0xC8) << label;
      EXPECT_EQ(this->byte(o + 4), 0x90) << label;
      EXPECT_EQ(this->byte(o + 113), 0xC8) << label;
    } else {
      EXPECT_EQ(this->byte(o + 139), 0x77) << label;
      EXPECT_EQ(this->byte(o + 117), 0x44) << label;
      EXPECT_EQ(this->byte(q + 32), 0x5A) << label;
      EXPECT_EQ(this->byte(q + 39), 0x5A) << label;
      EXPECT_EQ(this->byte(o + 4), 0x99) << label;
      // The other kinds take +113 from record byte +5, except kind 24, which leaves it alone.
      EXPECT_EQ(this->byte(o + 113), k.kind == 24 ? 0xC8 : 0x21) << label;
    }
    // Only kind 36 sets byte +131 and the dword at +40; the values loaded by prepare must survive
    // for the rest.
    EXPECT_EQ(this->byte(o + 131), k.kind == 36 ? 255 : 0) << label;
    EXPECT_EQ(this->dword(o + 40), k.kind == 36 ? 0x2084u : 0x11111111u) << label;
  }
  // The kind-32 member takes the saved byte whatever the object holds now.
  this->prepare(31);
  // The object holds 0x44 at +117 after prepare, so finding 0x0C in both places shows that the
  // value came from the saved byte, and that 80 replaces only a zero.
  this->put(L::saved_byte_117, 0x0C);
  this->run(L::convert_to_kind_32);
  EXPECT_EQ(this->byte(o + 117), 0x0C);
  EXPECT_EQ(this->byte(q + 32), 0x0C);
}

// The attachment leaves AX = the second product (upper half 0) and keeps
// EBX, EDX, ESI and EBP; an earlier record pointer is simply overwritten.
TYPED_TEST(SequencesPathsKinds, AttachmentRegisters) {
  using L = TypeParam;
  const u32 o = this->o, q = this->q;
  const u32 source = 0x290000;
  // Clear carry reports a free record, handed back in EDI; the routine must then link that record
  // to the object.
  this->stub(L::find_free_queued_record, {.body = [q](CpuState& c) {
                                            c.edi = q;
                                            c.cf = 0;
                                          },
                                          .kept = kept_registers::all & ~kept_registers::edi});
  // These two source bytes are descriptor indexes scaled by 25: 3 gives 75 at record +8, and 199
  // gives 4975 at +10, which is also the value left in EAX.
  this->set_byte(source + 15, 3);
  this->set_byte(source + 39, 199);
  this->set_word(q, 0xFFFF);
  this->set_dword(o + F::queued_record, 0x00ABCDEF);
  this->prepare(6);
  // Has to follow prepare, which loads its own ESI, and precede the snapshot, so that the check
  // expects the source pointer to be kept.
  this->t.c.esi = source;
  const CpuState before = this->t.c;
  this->run(L::attach_new_queued_record);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->t.c.eax, 25u * 199);
  EXPECT_EQ(this->t.c.edi, q);
  // EAX, ECX and EDI are left out of the check; EAX and EDI carry results that are compared above.
  this->expect_registers_kept(before, kept_registers::eax | kept_registers::ecx | kept_registers::edi);
  EXPECT_EQ(this->dword(o + F::queued_record), q);
  EXPECT_EQ(this->word(q + 8), 75u);
  EXPECT_EQ(this->word(q + 10), 25u * 199);
}

}  // namespace
}  // namespace kolv
