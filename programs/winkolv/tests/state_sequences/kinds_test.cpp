/*
 * Runs the routines that attach a queued record to an object, start its mode 2 and convert its
 * kind, then compares the object, the record and the registers with fixed numbers. The fixture
 * supplies a table of 240 records with one of them free, a 44-byte source block passed in ESI, and
 * a stub for the free-record search. The tests prepare the object, run a routine and read the
 * memory back. A successful attachment uses up the free record, so a test that loops over such
 * cases has to free it again before the next run.
 */
#include <gtest/gtest.h>

#include "sequence_fixture.h"

namespace kolv {
namespace {

using testing::Sequences;

constexpr u32 source = 0x280000;

template <class L>
class Kinds : public Sequences<L> {
 public:
  Kinds() {
    // The free-record search: the first record whose first word is 0xFFFF.
    this->stub(L::find_free_queued_record, {.body =
                                                [](CpuState& c) {
                                                  // Carry set means that no record was found. It
                                                  // starts set, ends the loop once a match clears it,
                                                  // and stays set with EDI untouched when all 240
                                                  // records are taken.
                                                  c.cf = 1;
                                                  for (u32 r = 0; r < 240 && c.cf; ++r) {
                                                    if (recomp::rd16(c, record(r)) == 0xFFFF) {
                                                      c.edi = record(r);
                                                      c.cf = 0;
                                                    }
                                                  }
                                                },
                                            .kept = kept_registers::all & ~kept_registers::edi});
    this->stub(L::select_terrain_tables, {.body = {}, .kept = kept_registers::all});
    this->stub(L::release_object_paths, {.body = {}, .kept = kept_registers::ebp});
    // The values 0xA0 to 0xCB differ from byte to byte, so a copy from the wrong source offset
    // shows up in the comparisons.
    for (u32 k = 0; k < 44; ++k) this->set_byte(source + k, 0xA0 + k);
    for (u32 r = 0; r < 240; ++r) this->set_word(record(r), 0);
    // The free record lies well inside the table, so the search has to pass 77 taken ones to reach
    // it.
    this->set_word(record(free_index), 0xFFFF);
    this->set_byte(o + 117, 0x17);
    this->set_byte(o + 118, 0x18);
    this->set_byte(o + F::state, 1);
    this->set_byte(o + F::mode, 3);
  }
  static constexpr u32 free_index = 77;
  static constexpr u32 record(u32 r) { return L::queued_record_table + 44 * r; }
  static constexpr u32 q = record(free_index);
  // Member initializers run before the constructor body, which already writes through this
  // address.
  const u32 o = this->object(12);

  // Loads ESI again before each run, so a case does not depend on what the previous run left
  // there.
  void run_with_source(recomp::Routine r) {
    this->t.c.esi = source;
    this->run_on(r, o);
  }
};
TYPED_TEST_SUITE(Kinds, Releases);

TYPED_TEST(Kinds, AttachFillsTheRecord) {
  using L = TypeParam;
  const u32 o = this->o, q = this->q;
  // Both values are chosen to overflow a byte: twice 200 is 400, which leaves 144 at +4 of the
  // object, and 25 times the 255 at source +15 is 6375, which needs the whole word at record +8.
  this->set_byte(source + 14, 200);
  this->set_byte(source + 15, 255);
  this->set_byte(source + 39, 0);
  this->t.c.ebx = 0xB;
  this->t.c.edx = 0xD;
  this->run_with_source(L::attach_new_queued_record);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->t.c.edi, q);
  EXPECT_EQ(this->dword(o + F::queued_record), q);
  // The 0xFFFF mark is gone, so a later search no longer takes this record for a free one.
  EXPECT_EQ(this->word(q), 0u);
  struct Copy {
    u32 record_byte, source_byte;
  };
  for (const Copy& k : {Copy{5, 14}, Copy{13, 14}, Copy{6, 17}, Copy{7, 16}, Copy{12, 16}, Copy{32, 24},
                        Copy{33, 25}, Copy{35, 27}, Copy{36, 28}, Copy{37, 29}, Copy{38, 30}})
    EXPECT_EQ(this->byte(q + k.record_byte), this->byte(source + k.source_byte)) << k.record_byte;
  EXPECT_EQ(this->byte(q + 5), 200);
  EXPECT_EQ(this->byte(o + 4), 144);  // 400 modulo 256
  EXPECT_EQ(this->word(q + 8), 6375u);
  EXPECT_EQ(this->word(q + 10), 0u);
  EXPECT_EQ(this->t.c.eax, 0u);
  // The object's old bytes reach the record before the source replaces them.
  EXPECT_EQ(this->byte(q + 41), 0x17);
  EXPECT_EQ(this->byte(q + 42), 0x18);
  EXPECT_EQ(this->byte(o + 117), this->byte(source + 24));
  EXPECT_EQ(this->byte(o + 118), this->byte(source + 25));
  EXPECT_EQ(this->byte(o + 120), 0);
  EXPECT_EQ(this->byte(q + 18), 0);  // the mode-2 start's byte
  EXPECT_EQ(this->t.c.ebx, 0xBu);
  EXPECT_EQ(this->t.c.edx, 0xDu);
  EXPECT_EQ(this->t.c.esi, source);
}

// A full table: -1 in the object, nothing else, for all three callers.
TYPED_TEST(Kinds, FullTableChangesNothingElse) {
  using L = TypeParam;
  const u32 o = this->o;
  // Takes away the one free record, so the search returns with carry set.
  this->set_word(this->q, 0);
  this->set_byte(o + F::kind, 31);
  for (recomp::Routine r : {L::attach_new_queued_record, L::attach_record_and_enter_mode_2, L::convert_object_kind}) {
    // A new value goes in before each routine, otherwise the -1 left by one caller would satisfy
    // the check for the next.
    this->set_dword(o + F::queued_record, 0x1234);
    this->run_with_source(r);
    EXPECT_TRUE(this->t.c.cf);
    EXPECT_EQ(this->dword(o + F::queued_record), 0xFFFFFFFFu);
    EXPECT_EQ(this->byte(o + F::state), 1);
    EXPECT_EQ(this->byte(o + F::mode), 3);
    EXPECT_EQ(this->byte(o + F::kind), 31);
    EXPECT_EQ(this->byte(o + 117), 0x17);
    EXPECT_EQ(this->byte(o + 118), 0x18);
  }
  // The copy of byte +117 is made even though no record could be attached.
  EXPECT_EQ(this->get(L::saved_byte_117), 0x17);
  EXPECT_EQ(this->count_of(L::select_terrain_tables), 0u);
}

TYPED_TEST(Kinds, ModeTwoStartByKind) {
  using L = TypeParam;
  struct Case {
    u8 kind, state, class_code;
  };
  for (const Case& k : {Case{5, 4, 2}, Case{22, 51, 5}, Case{23, 52, 6}, Case{6, 50, 4}}) {
    const u32 o = this->o;
    // The previous case took the record and left the object in mode 2, so both are set again. The
    // 7 must then turn up in byte +139 as the mode from before the start.
    this->set_word(this->q, 0xFFFF);
    this->set_byte(o + F::kind, k.kind);
    this->set_byte(o + F::mode, 7);
    this->set_byte(o + F::side_flags, 0xFF);
    this->set_word(o + 50, 0x4321);
    this->set_byte(o + 90, 0x80);
    this->run_with_source(L::attach_record_and_enter_mode_2);
    EXPECT_EQ(this->byte(o + F::state), k.state) << +k.kind;
    EXPECT_EQ(this->byte(o + 157), k.class_code);
    EXPECT_EQ(this->byte(o + F::mode), 2);
    EXPECT_EQ(this->byte(o + 139), 7);
    EXPECT_EQ(this->word(o + 129), 0xFFFFu);
    EXPECT_EQ(this->word(o + 50), 0u);
    EXPECT_EQ(this->byte(o + F::direction), 6);
    // Bit 4 is cleared and the other seven flags stand.
    EXPECT_EQ(this->byte(o + F::side_flags), 0xEF);
    EXPECT_EQ(this->byte(this->q + 18), 255);
    EXPECT_EQ(this->byte(o + 60), 15);
    EXPECT_EQ(this->byte(o + 61), 0);
    EXPECT_EQ(this->byte(o + 95), 2);
    EXPECT_EQ(this->byte(o + 90), 0);
    EXPECT_EQ(this->t.c.edi, this->q);
  }
}

// Each kind goes to its member; only the conversions to 24 and 6 release
// the object's paths. The members reached by a jump return to the caller.
TYPED_TEST(Kinds, ConversionByKind) {
  using L = TypeParam;
  struct Case {
    u8 kind_before, kind, state, class_code;
    bool releases_paths;
  };
  // Converting 25 to 6 releases the paths while 26 to 25 does not: the kind converted to decides,
  // not the kind before.
  for (const Case& k : {Case{24, 24, 53, 7, true}, Case{26, 25, 54, 8, false}, Case{29, 30, 55, 9, false},
                        Case{31, 32, 56, 10, false}, Case{33, 34, 58, 11, false}, Case{35, 36, 59, 12, false},
                        Case{6, 6, 9, 1, true}, Case{25, 6, 9, 1, true}, Case{36, 6, 9, 1, true}}) {
    this->t.forget_calls();
    const u32 o = this->o, q = this->q;
    this->set_word(q, 0xFFFF);
    // The 0x5A tells a byte the conversion leaves alone from one it sets to 0 or 255.
    for (u32 b : {4u, 21u, 23u, 25u, 26u}) this->set_byte(q + b, 0x5A);
    this->set_byte(o + F::kind, k.kind_before);
    this->set_byte(o + 113, 0x33);
    // Both fields are cleared for each case, or the values written by the conversion to 36 would
    // still be there for the kind 6 cases after it.
    this->set_byte(o + 131, 0);
    this->set_dword(o + 40, 0);
    this->set_byte(o + F::side_flags, 0x14);
    this->set_byte(o + F::direction, 3);
    this->run_with_source(L::convert_object_kind);
    // The label is the kind before, because three cases end in kind 6.
    const std::string label = std::to_string(k.kind_before);
    EXPECT_EQ(this->byte(o + F::kind), k.kind) << label;
    EXPECT_EQ(this->byte(o + F::state), k.state) << label;
    EXPECT_EQ(this->byte(o + 157), k.class_code) << label;
    EXPECT_EQ(this->byte(o + F::mode), 1) << label;
    EXPECT_EQ(this->byte(o + F::side_flags), 0x04) << label;
    EXPECT_EQ(this->byte(o + F::direction), 0) << label;
    EXPECT_EQ(this->byte(q + 18), 255) << label;
    EXPECT_EQ(this->byte(q + 21), 0) << label;
    EXPECT_EQ(this->byte(q + 23), 0) << label;
    EXPECT_EQ(this->count_of(L::release_object_paths), k.releases_paths ? 1u : 0u) << label;
    // A mismatch has to stop the test here, since the next line indexes the first call.
    ASSERT_EQ(this->count_of(L::select_terrain_tables), 1u) << label;
    EXPECT_EQ(this->calls_of(L::select_terrain_tables)[0].edi, q);
    if (k.kind == 24) {
      for (u32 b : {4u, 25u, 26u}) EXPECT_EQ(this->byte(q + b), 0x5A) << b;
      EXPECT_EQ(this->byte(o + 113), 0x33);
    } else if (k.kind != 32) {
      // Kind 32 stays out of this branch because it keeps byte +113, as the next test shows.
      EXPECT_EQ(this->byte(q + 4), 0) << label;
      EXPECT_EQ(this->byte(q + 25), 255) << label;
      EXPECT_EQ(this->byte(q + 26), 0) << label;
      EXPECT_EQ(this->byte(o + 113), this->byte(source + 14)) << label;
    }
    EXPECT_EQ(this->byte(o + 131), k.kind == 36 ? 255 : 0) << label;
    EXPECT_EQ(this->dword(o + 40), k.kind == 36 ? 0x2084u : 0u) << label;
  }
}

// The conversion to kind 32 takes byte +117 from before the attachment (80
// for 0) and keeps byte +113, copying it into the record.
TYPED_TEST(Kinds, ConversionToKind32) {
  using L = TypeParam;
  struct Case {
    u8 old_117, expected_117;
  };
  for (const Case& k : {Case{0, 80}, Case{12, 12}}) {
    const u32 o = this->o, q = this->q;
    this->set_word(q, 0xFFFF);
    this->set_byte(o + F::kind, 31);
    this->set_byte(o + 117, k.old_117);
    // Differs from source byte +14, which is 0xAE here, so the checks tell which one was used: 200
    // doubled leaves 144 at +4, while 0xAE doubled would leave 92.
    this->set_byte(o + 113, 200);
    this->set_byte(o + F::mode, 3);
    this->run_with_source(L::convert_object_kind);
    EXPECT_EQ(this->byte(o + 117), k.expected_117);
    // A plain attachment puts source byte +24 here, 0xB8 in this fixture; the object's earlier
    // value has to win over it.
    EXPECT_EQ(this->byte(q + 32), k.expected_117);
    EXPECT_EQ(this->byte(q + 5), 200);
    EXPECT_EQ(this->byte(q + 39), 200);
    EXPECT_EQ(this->byte(o + 113), 200);
    EXPECT_EQ(this->byte(o + 4), 144);
    EXPECT_EQ(this->byte(o + 139), 3);
    EXPECT_EQ(this->byte(o + F::mode), 1);
    EXPECT_EQ(this->byte(o + F::kind), 32);
  }
}

}  // namespace
}  // namespace kolv
