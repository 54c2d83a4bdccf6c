/*
 * Tests how effect records are found, filled and cleared in a table of 2000. A record is free when
 * its first word, x, holds effect_free, so the tests arrange the table by writing that word. A
 * spawn takes the lowest free record below the search count, fills the common fields and calls the
 * routine whose address is in effect_init_routine. A stub there keeps the registers of each call,
 * which shows the records used and their order. After a search or a spawn, carry set means that
 * the free records ran out.
 */
#include "effects/effect_records.h"
#include "effects_harness.h"

namespace kolv::testing {
namespace {

template <class L>
class EffectRecords : public EffectsHarness<L> {
 protected:
  static constexpr u32 init_routine = 0x00F02000;

  EffectRecords() {
    // Every record live (x = 0) until a test frees some.
    for (u32 n = 0; n < effect_table_records; ++n) this->set_word(record(n), 0);
    // Records 500 to 1999 are out of the search's reach unless a test raises this count.
    this->put(L::effect_search_count, 500);
    this->put(L::effect_init_routine, init_routine);
    this->stub(recomp::Routine{init_routine});
  }
  // Also used with n one past a range, such as 500 or 2000, to name the address where a search or
  // the clearing ends.
  static constexpr u32 record(u32 n) { return L::effect_table + n * EffectRecord::size; }
  void free_record(u32 n) { this->set_word(record(n), effect_free); }
  std::vector<StubCall> inits() const { return this->calls_of(recomp::Routine{init_routine}); }

  // Takes the whole ECX so that a test can fill the upper half and show that only CX counts.
  void spawn(u32 ecx) {
    this->t.c.ecx = ecx;
    this->run(L::spawn_effects);
  }
};
TYPED_TEST_SUITE(EffectRecords, Releases);

TYPED_TEST(EffectRecords, EffectsOffCreatesNothing) {
  using L = TypeParam;
  this->free_record(3);
  this->put(L::effects_off, 1);
  // Carry starts set, so the 0 checked below must come from the routine and not from the state
  // before the call.
  this->t.c.cf = 1;
  this->spawn(4);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_TRUE(this->inits().empty());
  EXPECT_EQ(this->word(this->record(3)), effect_free);
}

TYPED_TEST(EffectRecords, CreatesAsManyAsAreFreeWithinTheSearchCount) {
  struct Case {
    const char* name;
    u32 ecx;
    std::vector<u32> free;
    std::vector<u32> filled;
    u8 carry;
  };
  // Carry tells whether the request was met: three asked with two free fills both and sets it. CX
  // 0 sets no limit that these cases reach, so that spawn ends with a failed search and carry set.
  // The count of 500 covers records 0 to 499, which is why a free record 500 stays free.
  const std::vector<Case> cases = {
      {"three asked, two free", 0x00070003, {10, 20}, {10, 20}, 1},
      {"two asked, three free", 2, {5, 6, 7}, {5, 6}, 0},
      {"CX 0 fills every free record", 0xFFFF0000, {0, 17, 499, 500}, {0, 17, 499}, 1},
      {"none free above the search count", 1, {500, 1999}, {}, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The case before left its own filled and free records, so the table is made fully live again.
    for (u32 n = 0; n < effect_table_records; ++n) this->set_word(this->record(n), 0);
    this->t.forget_calls();
    for (u32 n : k.free) this->free_record(n);
    this->spawn(k.ecx);
    EXPECT_EQ(this->t.c.cf, k.carry);
    const std::vector<StubCall> inits = this->inits();
    ASSERT_EQ(inits.size(), k.filled.size());
    for (std::size_t n = 0; n < k.filled.size(); ++n) EXPECT_EQ(inits[n].ebp, this->record(k.filled[n]));
    // A filled record has x 0 and counts as live at once; a free one that was not used must still
    // hold the marker.
    for (u32 n : k.free) {
      const bool filled = std::find(k.filled.begin(), k.filled.end(), n) != k.filled.end();
      EXPECT_EQ(this->word(this->record(n)), filled ? 0 : effect_free) << n;
    }
  }
}

TYPED_TEST(EffectRecords, FillsTheCommonFieldsAndHandsTheInitRoutineItsRegisters) {
  using L = TypeParam;
  this->free_record(2);
  this->free_record(9);
  // What the previous use left in the first record.
  const u32 r = this->record(2);
  // Old contents in every byte show which fields the spawn writes and which it leaves to the init
  // routine.
  for (u32 k = 0; k < EffectRecord::size; ++k) this->set_byte(r + k, 0x77);
  // Has to follow the fill, which overwrote the marker; otherwise the search would pass over this
  // record.
  this->set_word(r, effect_free);
  this->put(L::effect_point_x, 1234);
  this->put(L::effect_point_y, 0xFF00);
  this->put(L::effect_param_flags, 0x45);
  this->put(L::effect_param_draw_flags, 0x06);
  this->put(L::effect_param_image, 0x1A2B);
  this->put(L::effect_param_last_frame, 7);
  this->put(L::effect_param_colour, 99);
  this->put(L::effect_param_anim_delay, 3);
  this->put(L::object_draw_list_entry, 0x00C0FFEE);
  this->put(L::object_draw_list_header, 0x00BEEF00);
  this->put(L::object_draw_list_parts, 4);
  this->t.c.eax = 0x12345678;
  this->t.c.ebx = 0x9ABCDEF0;
  this->t.c.edx = 0x0D0D0D0D;
  this->t.c.esi = 0x5E5E5E5E;
  this->spawn(0xABCD0002);

  const std::vector<StubCall> inits = this->inits();
  ASSERT_EQ(inits.size(), 2u);
  const StubCall& first = inits[0];
  EXPECT_EQ(first.ebp, r);
  EXPECT_EQ(first.edi, 0x00BEEF00u);
  // ECX holds the records still to make, this one included, with the upper half cleared: 2 at the
  // first call and 1 at the second.
  EXPECT_EQ(first.ecx, 2u);
  // The upper half is the caller's. AH is 0x1A, left from the image 0x1A2B, and AL is the
  // animation delay 3.
  EXPECT_EQ(first.eax, 0x12341A03u);
  EXPECT_EQ(first.ebx, 0x9ABC0000u);
  EXPECT_EQ(first.edx, 0x0D0D0D0Du);
  EXPECT_EQ(first.esi, 0x5E5E5E5Eu);
  EXPECT_EQ(inits[1].ebp, this->record(9));
  EXPECT_EQ(inits[1].ecx, 1u);

  struct Field {
    u32 offset, width, value;
  };
  // The animation counter starts at the delay, so both read 3. The rows with 0x77 bytes are fields
  // that an init routine must set itself, or they keep the values of the record's last use.
  for (const Field& f : {Field{EffectRecord::x, 2, 0}, Field{EffectRecord::y, 2, 0}, Field{EffectRecord::z, 2, 0},
                         Field{EffectRecord::origin_x, 2, 1234}, Field{EffectRecord::origin_y, 2, 0xFF00},
                         Field{EffectRecord::flags, 1, 0x45}, Field{EffectRecord::draw_flags, 1, 6},
                         Field{EffectRecord::image, 2, 0x1A2B}, Field{EffectRecord::last_frame, 1, 7},
                         Field{EffectRecord::colour, 1, 99}, Field{EffectRecord::list_entry, 4, 0x00C0FFEE},
                         Field{EffectRecord::list_header, 4, 0x00BEEF00}, Field{EffectRecord::list_parts, 1, 4},
                         Field{EffectRecord::list_frames, 1, 0}, Field{EffectRecord::anim_count, 1, 3},
                         Field{EffectRecord::anim_delay, 1, 3}, Field{EffectRecord::phase, 2, 0},
                         Field{EffectRecord::phase_step, 2, 0},
                         // Left to the init routine: the previous use's bytes.
                         Field{EffectRecord::vx, 1, 0x77}, Field{EffectRecord::lifetime, 2, 0x7777},
                         Field{EffectRecord::end_routine, 4, 0x77777777}, Field{EffectRecord::frame, 1, 0x77}}) {
    const u32 got = f.width == 1 ? this->byte(r + f.offset) : f.width == 2 ? this->word(r + f.offset)
                                                                           : this->dword(r + f.offset);
    EXPECT_EQ(got, f.value) << "offset " << f.offset;
  }
}

TYPED_TEST(EffectRecords, LowerFreedRecordIsReusedFirst) {
  for (u32 n : {4u, 8u, 12u}) this->free_record(n);
  this->spawn(1);
  this->spawn(1);
  // Record 4 is freed after 4 and 8 were taken. Each search starts again at the table's beginning,
  // so the next spawn uses 4 before 12.
  this->free_record(4);
  this->spawn(2);
  std::vector<u32> order;
  for (const StubCall& call : this->inits()) order.push_back(call.ebp);
  EXPECT_EQ(order, (std::vector<u32>{this->record(4), this->record(8), this->record(4), this->record(12)}));
  EXPECT_EQ(this->word(this->record(4)), 0) << "a record its init leaves alone stays live";
}

TYPED_TEST(EffectRecords, SearchReportsTheRecordOrTheEndOfTheSearchedPart) {
  using L = TypeParam;
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::find_free_effect_record);
  EXPECT_EQ(this->t.c.cf, 1);
  // On failure EDI is the address just past the searched part, not a usable record; callers have
  // to test carry first.
  EXPECT_EQ(this->t.c.edi, this->record(500));
  // EDI is left out because it carries the result; the search has to keep the others.
  for (auto reg : {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi, &CpuState::ebp})
    EXPECT_EQ(this->t.c.*reg, before.*reg);

  this->free_record(1999);
  this->put(L::effect_search_count, 2000);
  this->run(L::find_free_effect_record);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(this->t.c.edi, this->record(1999));

  // A count past the table searches the table only.
  this->set_word(this->record(1999), 0);
  // Every record is live again here. Count 0 does not mean an empty search: it runs through the
  // whole table and ends at record 2000.
  this->put(L::effect_search_count, 0);
  this->run(L::find_free_effect_record);
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_EQ(this->t.c.edi, this->record(2000));
}

TYPED_TEST(EffectRecords, ClearFreesAllTwoThousandAndKeepsTheOtherBytes) {
  using L = TypeParam;
  // A count of 1 shows that clearing ignores the search limit and still reaches record 1999.
  this->put(L::effect_search_count, 1);
  this->set_word(this->record(1999) + EffectRecord::y, 0x4242);
  // Record 2000 does not exist; its first word is marked to catch a loop that makes one pass too
  // many.
  this->set_word(this->record(2000), 0x3131);
  this->t.c.ecx = 0x11223344;
  this->run(L::clear_effect_table);
  for (u32 n = 0; n < effect_table_records; ++n) ASSERT_EQ(this->word(this->record(n)), effect_free) << n;
  // Clearing writes only the x word, so the other fields keep old values until a spawn or an init
  // routine sets them.
  EXPECT_EQ(this->word(this->record(1999) + EffectRecord::y), 0x4242);
  EXPECT_EQ(this->word(this->record(2000)), 0x3131) << "nothing past the table";
  EXPECT_EQ(this->t.c.edi, this->record(2000));
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_EQ(this->t.c.ecx, 0x11223344u);
}

}  // namespace
}  // namespace kolv::testing
