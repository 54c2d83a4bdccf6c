// The object-type data loader, the type list fill and the evaluation of the
// list over a synthetic type data block, in both releases.
#include <gtest/gtest.h>

#include <vector>

#include "../core_services/release_harness.h"
#include "object_types/type_records.h"
#include "pictures/type_data.h"

namespace kolv::testing {
namespace {

// The loader tests also write past the block's end, up to 2 MiB in the last one, so nothing else a
// test relies on may be placed above this address within that reach.
constexpr u32 block = 0x00700000;
// The value differs from 0, from 0xFF and from every grade and count expected below, so a byte
// that still holds it was not written.
constexpr u8 untouched = 0xA5;

template <class L>
class TypeListEvaluation : public ReleaseHarness<L> {
 protected:
  // Every list entry starts empty, so a test fills just the entries it is about and the rest of
  // the 240 show what an empty one gets.
  TypeListEvaluation() {
    // The routines find the block through this pointer, so it has to be set before any of them
    // runs.
    this->put(L::object_type_data, block);
    for (u32 t = 0; t < 240; ++t) this->set_byte(L::level_type_list + t, EMPTY_TYPE_ENTRY);
    // Every row of the grade table starts out marked, to see what is written.
    for (u32 k = 0; k < GRADE_SUMMARY_ROW + TYPE_SUMMARY_SIZE * TYPE_LIST_ENTRIES; ++k)
      this->set_byte(L::type_grade_table + k, untouched);
  }

  u32 type_record(u8 t) { return block + TYPE_RECORDS_OFFSET + t * TYPE_RECORD_SIZE; }
  // A type with its part words; the rest of its 21 slots empty.
  void define_type(u8 t, std::vector<u16> parts) {
    // Byte 0 of the record says whether the type exists. A test that wants a missing type clears
    // it after this call, since the call sets it again.
    this->set_byte(type_record(t), 1);
    // Slots beyond the given parts get 0xFFFF, the empty word. Parts past the 21st would be
    // dropped without a sign.
    for (u32 k = 0; k < 21; ++k)
      this->set_word(type_record(t) + ObjectTypeRecord::part_list + 2 * k, k < parts.size() ? parts[k] : 0xFFFF);
  }
  // The part record of part word `w` (16-bit product) names a class.
  void set_part_class(u16 w, u8 part_class) {
    // The cast drops the upper half of the product, so a large part word lands near the block's
    // start, where it can share bytes with the record of a small one. Part words in one test must
    // be chosen with that in mind.
    this->set_byte(block + static_cast<u16>(w * PART_RECORD_SIZE) + ObjectPartRecord::detail, part_class);
  }
  u32 class_record(u8 n) { return block + DETAIL_RECORDS_OFFSET + n * DETAIL_RECORD_SIZE; }
  // Only the fields that the evaluation turns into a summary are set. The grade becomes summary
  // byte 0, the word shifted right by 3 gives byte 1, and b4, b5 and b32 follow as bytes 2 to 4.
  void define_class(u8 n, u8 grade, u16 word, u8 b4, u8 b5, u8 b32) {
    this->set_byte(class_record(n) + 1, grade);
    this->set_word(class_record(n) + 2, word);
    this->set_byte(class_record(n) + 4, b4);
    this->set_byte(class_record(n) + 5, b5);
    this->set_byte(class_record(n) + 32, b32);
  }

  // The grade table is a set of rows indexed by list entry, not by type: one byte per entry for
  // the grade, the cleared byte and the count, then five summary bytes per entry.
  u8 grade(u32 i) { return this->byte(L::type_grade_table + i); }
  u8 cleared(u32 i) { return this->byte(L::type_grade_table + GRADE_CLEARED_ROW + i); }
  u8 count(u32 i) { return this->byte(L::type_grade_table + GRADE_COUNT_ROW + i); }
  std::vector<u8> summary(u32 i) {
    std::vector<u8> out;
    for (u32 k = 0; k < TYPE_SUMMARY_SIZE; ++k)
      out.push_back(this->byte(L::type_grade_table + GRADE_SUMMARY_ROW + TYPE_SUMMARY_SIZE * i + k));
    return out;
  }
};

TYPED_TEST_SUITE(TypeListEvaluation, Releases);

// Each case: the parts of one type (part word and its class), and the grade
// and summary the entry gets.
struct TypeCase {
  const char* what;
  // The order is the slot order in the type record, which decides between parts of equal grade.
  std::vector<std::pair<u16, u8>> parts;
  u8 grade;
  std::vector<u8> summary;  // empty: not checked
};

// All cases share one run: case n becomes type n in list entry n. They also share the part
// records, so each case uses part words of its own.
TYPED_TEST(TypeListEvaluation, EachEntryTakesTheGradeOfItsBestPart) {
  using L = TypeParam;
  // Classes: grade, word (>> 3 into the summary), bytes +4, +5, +32.
  this->define_class(1, 3, 0x0123, 11, 12, 13);
  // 0x0FF8 >> 3 is 0x1FF, and the summary keeps only the low byte, 0xFF.
  this->define_class(2, 5, 0x0FF8, 21, 22, 23);
  // The grade equals that of class 2 while the other fields differ, so the summary tells which of
  // two equal parts was taken. Its word gives 0x40 >> 3 = 8.
  this->define_class(3, 5, 0x0040, 31, 32, 33);
  this->define_class(4, 0x80, 0x0000, 41, 42, 43);  // -128
  // 0xFF is also the grade byte of an entry that gets no grade. The summary separates the two: it
  // is written here, but left alone for an entry without a grade.
  this->define_class(5, 0xFF, 0x0018, 51, 52, 53);  // -1
  this->define_class(6, 1, 0x0008, 61, 62, 63);
  this->define_class(7, 2, 0x0010, 71, 72, 73);
  const TypeCase cases[] = {
      {"the highest grade wins", {{10, 1}, {11, 2}, {12, 6}}, 5, {5, 0xFF, 21, 22, 23}},
      {"equal grades: the later part wins", {{20, 2}, {21, 1}, {22, 3}}, 5, {5, 8, 31, 32, 33}},
      {"grades compare signed", {{30, 4}, {31, 6}}, 1, {1, 1, 61, 62, 63}},
      {"a grade of -1 alone is taken", {{40, 5}}, 0xFF, {0xFF, 3, 51, 52, 53}},
      {"parts without a class are passed over", {{50, 255}, {51, 7}, {52, 255}}, 2, {2, 2, 71, 72, 73}},
      // 1500 x 44 = 66000: the part record lies at 464 in the block.
      {"the part record's offset is a 16-bit product", {{1500, 1}}, 3, {3, 0x24, 11, 12, 13}},
  };
  // Counting starts at 1, so entry 0 stays empty during this run.
  u8 t = 1;
  for (const TypeCase& k : cases) {
    std::vector<u16> words;
    for (auto [w, n] : k.parts) {
      words.push_back(w);
      this->set_part_class(w, n);
    }
    this->define_type(t, words);
    this->set_byte(L::level_type_list + t, t);
    ++t;
  }
  // The evaluation walks the whole list in one call, so every case has to be in place before it.
  this->run(L::evaluate_type_list);
  t = 1;
  for (const TypeCase& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(this->grade(t), k.grade);
    EXPECT_EQ(this->summary(t), k.summary);
    // The fixture marked this row with 0xA5, so a 0 here was written by the run.
    EXPECT_EQ(this->cleared(t), 0);
    ++t;
  }
}

TYPED_TEST(TypeListEvaluation, EmptyEntriesAndUndefinedTypesGetNoGrade) {
  using L = TypeParam;
  // Entry 0 empty; entry 1 a type whose record says it doesn't exist (its
  // part would qualify); entry 2 a type of grade 2.
  this->define_class(1, 2, 0, 1, 2, 3);
  this->set_part_class(5, 1);
  this->define_type(9, {5});
  // This must follow define_type, which marks the type as existing. The part list stays valid, so
  // only the existence byte can keep the type from being graded.
  this->set_byte(this->type_record(9), 0);
  this->define_type(8, {5});
  this->set_byte(L::level_type_list + 1, 9);
  this->set_byte(L::level_type_list + 2, 8);
  this->run(L::evaluate_type_list);

  EXPECT_EQ(this->grade(0), 0xFF);
  // An entry without a grade has just its grade and cleared bytes written. The summary and count
  // keep what they held before, so a reader must look at the grade first.
  EXPECT_EQ(this->summary(0), (std::vector<u8>(5, untouched)));
  EXPECT_EQ(this->count(0), untouched);
  // A missing type ends up like an empty entry, although part 5 would have given it grade 2.
  EXPECT_EQ(this->grade(1), 0xFF);
  EXPECT_EQ(this->count(1), untouched);
  EXPECT_EQ(this->grade(2), 2);
  EXPECT_EQ(this->count(2), 1);
  // All 240 cleared bytes are 0, empty entries included.
  for (u32 i = 0; i < 240; ++i) EXPECT_EQ(this->cleared(i), 0) << i;
}

TYPED_TEST(TypeListEvaluation, GradeTwoTypesCountTheirParts) {
  using L = TypeParam;
  // Class 1 has the grade whose types are counted, class 2 a lower one. A type with parts of both
  // takes grade 2, and its count then includes the grade 1 parts too.
  this->define_class(1, 2, 0, 0, 0, 0);
  this->define_class(2, 1, 0, 0, 0, 0);
  this->set_part_class(3, 1);
  this->set_part_class(4, 2);
  // The count takes every word but 0xFFFF, parts without a class as well,
  // wherever the gaps lie.
  this->define_type(20, {4, 0xFFFF, 3, 0xFFFF, 77, 4});
  // With no part above grade 1 this type gets a grade and a summary, but no count.
  this->define_type(21, {4, 4});
  // Slot 20 is the last of the 21 and lies behind a long gap, so a count that stopped at the first
  // empty word, or one slot early, would come out too low.
  this->set_word(this->type_record(20) + ObjectTypeRecord::part_list + 2 * 20, 4);
  // The same type in both halves; the second half's grades survive the
  // clears that follow the first half's entries.
  this->set_byte(L::level_type_list + 3, 20);
  this->set_byte(L::level_type_list + 123, 20);
  this->set_byte(L::level_type_list + 239, 21);
  this->run(L::evaluate_type_list);

  EXPECT_EQ(this->grade(3), 2);
  // The five words are in slots 0, 2, 4, 5 and 20.
  EXPECT_EQ(this->count(3), 5);
  EXPECT_EQ(this->grade(123), 2);
  EXPECT_EQ(this->count(123), 5);
  EXPECT_EQ(this->grade(239), 1);
  EXPECT_EQ(this->count(239), untouched);
  EXPECT_EQ(this->summary(239)[0], 1);
  // The walk ends with its counter at zero and both pointers one past their 240 entries: ESI
  // behind the list, EDI behind the grade row.
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->t.c.esi, L::level_type_list + 240);
  EXPECT_EQ(this->t.c.edi, L::type_grade_table + 240);
}

TYPED_TEST(TypeListEvaluation, TheEvaluationCallsItsStepsPerEntry) {
  using L = TypeParam;
  this->define_class(1, 2, 0, 0, 0, 0);
  this->set_part_class(1, 1);
  this->define_type(4, {1});
  this->set_byte(L::level_type_list + 7, 4);
  // The stub hands back what the evaluation expects from the search: the grade in BL and the
  // address of the winning class record, here class 1, in EBP. No other register is declared as
  // kept.
  this->stub(L::find_best_type_part, {.body = [](CpuState& c) {
                                        recomp::set_bl(c, 2);
                                        c.ebp = block + DETAIL_RECORDS_OFFSET + DETAIL_RECORD_SIZE;
                                      },
                                      .kept = kept_registers::none});
  // These two steps are declared to keep everything but EAX, the same promise that the test of the
  // real steps checks below.
  this->stub(L::store_type_summary, {.kept = kept_registers::all & ~kept_registers::eax});
  this->stub(L::count_type_part_slots, {.kept = kept_registers::all & ~kept_registers::eax});
  this->run(L::evaluate_type_list);

  // One call of each means the 239 empty entries reach none of the steps. The count comes last and
  // is made here because the search answered grade 2.
  EXPECT_EQ(this->calls(), (std::vector<u32>{L::find_best_type_part.address, L::store_type_summary.address,
                                              L::count_type_part_slots.address}));
  // The search finds the type through this word, not a register: the type number times the record
  // size, so 4 x 82 = 328 for type 4.
  EXPECT_EQ(this->get(L::type_offset_word), 4u * 82);
  const StubCall store = this->calls_of(L::store_type_summary)[0];
  // EDI stands on the entry's own grade byte when the summary is stored, but one byte further when
  // the parts are counted. Moving the increment would shift one of the two rows by an entry.
  EXPECT_EQ(store.edi, L::type_grade_table + 7);
  EXPECT_EQ(store.ebx & 0xFF, 2u);
  EXPECT_EQ(this->calls_of(L::count_type_part_slots)[0].edi, L::type_grade_table + 8);
  // The steps are stubs here, so the grade byte was written by the evaluation itself.
  EXPECT_EQ(this->grade(7), 2);
}

TYPED_TEST(TypeListEvaluation, TheStepsKeepTheirRegisters) {
  using L = TypeParam;
  this->define_class(3, 2, 0x0100, 7, 8, 9);
  this->set_part_class(2, 3);
  this->define_type(6, {2, 2, 0xFFFF, 2});
  // Normally the evaluation sets this word before the search. Run alone, the search needs it set
  // by hand.
  this->put(L::type_offset_word, 6 * 82);

  this->t.poison_registers();
  CpuState before = this->t.c;
  this->run(L::find_best_type_part);
  EXPECT_EQ(this->t.c.ebx & 0xFF, 2u);
  EXPECT_EQ(this->t.c.ebp, this->class_record(3));
  // The second argument lists the registers that may change. The search may change these six and
  // must keep the others.
  this->expect_registers_kept(before, kept_registers::ebx | kept_registers::ebp | kept_registers::esi |
                                          kept_registers::ecx | kept_registers::edi | kept_registers::eax);
  // Only BL carries the grade; the upper 24 bits of EBX come back as they were.
  EXPECT_EQ(this->t.c.ebx >> 8, before.ebx >> 8);

  // The summary step takes BL and EBP straight from the search above, so these runs depend on
  // their order. Only EDI is set, to the grade byte of entry 30.
  this->t.c.edi = L::type_grade_table + 30;
  before = this->t.c;
  this->run(L::store_type_summary);
  EXPECT_EQ(this->summary(30), (std::vector<u8>{2, 0x20, 7, 8, 9}));
  this->expect_registers_kept(before, kept_registers::eax);

  // EDI is one past entry 30, as the evaluation passes it, and the count lands in entry 30.
  this->t.c.edi = L::type_grade_table + 31;
  before = this->t.c;
  this->run(L::count_type_part_slots);
  EXPECT_EQ(this->count(30), 3);
  this->expect_registers_kept(before, kept_registers::eax);

  // A type that doesn't exist: BL = 255 and EBP as it was.
  this->set_byte(this->type_record(6), 0);
  // A recognisable EBP shows that the search leaves it alone for a missing type. The caller has to
  // go by BL = 255 and not use the pointer.
  this->t.c.ebp = 0x1234;
  this->run(L::find_best_type_part);
  EXPECT_EQ(this->t.c.ebx & 0xFF, 0xFFu);
  EXPECT_EQ(this->t.c.ebp, 0x1234u);
}

TYPED_TEST(TypeListEvaluation, TheListHalvesTakeTheLevelsTypes) {
  using L = TypeParam;
  constexpr u8 level = 3;
  this->put(L::current_level_number, level);
  // The offered types are a field of the level's own record, so the address moves by a whole
  // record per level.
  const u32 offered = L::level_records + LEVEL_RECORD_SIZE * level + LEVEL_OFFERED_TYPES;
  for (u32 k = 0; k < 12; ++k) this->set_byte(offered + k, 10 + k);
  this->set_byte(offered + 12, 99);  // not taken
  // Zeros replace the fixture's empty entries; otherwise the 0xFF filling of the unused entries
  // could not be seen to happen.
  for (u32 k = 0; k < 240; ++k) this->set_byte(L::level_type_list + k, 0);

  // The second half is loaded first, so the later load of the first half would spoil it if it
  // wrote past its own end.
  for (u32 half : {L::level_type_list + TYPE_LIST_HALF, L::level_type_list + 0}) {
    this->t.poison_registers();
    this->t.c.edi = half;
    const CpuState before = this->t.c;
    this->run(L::load_level_type_list);
    this->expect_registers_kept(before, kept_registers::ecx | kept_registers::esi);
    EXPECT_EQ(this->t.c.ecx, 0u);
    EXPECT_EQ(this->t.c.esi, offered + 12);
  }
  for (u32 k = 0; k < 240; ++k) {
    const u32 in_half = k % TYPE_LIST_HALF;
    // Entry 11 of a half holds 21, the twelfth type, and entry 12 is already 0xFF.
    EXPECT_EQ(this->byte(L::level_type_list + k), in_half < 12 ? 10 + in_half : 0xFF) << k;
  }
}

template <class L>
class TypeDataLoading : public TypeListEvaluation<L> {
 protected:
  // The data file of `length` bytes (byte k = k mod 251 + 1), read whole into
  // the destination.
  void serve_file(u32 length) {
    // The stub reads the destination from the registers recorded at the call, so the bytes go
    // where the loader asked for them.
    this->stub(L::open_data_file, {.body = [this, length](CpuState& c) {
                                     const u32 destination = this->t.calls().back().ebx;
                                     for (u32 k = 0; k < length; ++k) recomp::wr8(c, destination + k, k % 251 + 1);
                                     // Size stored and carry clear stand for a completed read. EBP
                                     // is left out of the kept registers, so the loader must save
                                     // its caller's value itself.
                                     put(c, L::data_file_size, length);
                                     c.cf = 0;
                                   },
                                   .kept = kept_registers::all & ~(kept_registers::eax | kept_registers::ebp)});
    // The flag is noted at the moment of the checksum call, because its value after the load
    // wouldn't show whether it was set before or after.
    this->stub(L::checksum_object_type_data, {.body = [this](CpuState& c) {
                                               loaded_at_checksum = get(c, L::object_type_data_loaded);
                                             }});
    this->stub(L::apply_language_type_patches);
  }
  // Starting at 0, it stays 0 if the checksum is never called, and the tests that expect 1 fail.
  u8 loaded_at_checksum = 0;
};

TYPED_TEST_SUITE(TypeDataLoading, Releases);

TYPED_TEST(TypeDataLoading, TheBlockIsClearedReadChecksummedAndPatched) {
  using L = TypeParam;
  // The marks cover the block and 8 bytes more, so they show both a byte that was not cleared and
  // a clear that runs too far.
  for (u32 k = 0; k < OBJECT_TYPE_BLOCK_SIZE + 8; ++k) this->set_byte(block + k, 0xEE);
  this->serve_file(100);
  this->t.poison_registers();
  this->t.c.ebp = 0x600DF00D;
  this->run(L::load_object_type_data);

  EXPECT_EQ(this->calls(), (std::vector<u32>{L::open_data_file.address, L::checksum_object_type_data.address,
                                              L::apply_language_type_patches.address}));
  // The open call gets the file name in EDX, the destination in EBX, all ones in ECX and 3 in EBP.
  // The loader therefore overwrites EBP and has to restore it afterwards.
  const StubCall open = this->calls_of(L::open_data_file)[0];
  EXPECT_EQ(open.edx, L::object_type_file_name);
  EXPECT_EQ(open.ebx, block);
  EXPECT_EQ(open.ecx, 0xFFFFFFFFu);
  EXPECT_EQ(open.ebp, 3u);
  EXPECT_EQ(this->t.c.ebp, 0x600DF00Du);
  EXPECT_EQ(this->loaded_at_checksum, 1);
  EXPECT_EQ(this->byte(block + 99), 99 % 251 + 1);
  // A short file leaves zeros behind its end, up to the block's end.
  EXPECT_EQ(this->byte(block + 100), 0);
  EXPECT_EQ(this->byte(block + OBJECT_TYPE_BLOCK_SIZE - 1), 0);
  // The clear ends exactly at the block's end.
  EXPECT_EQ(this->byte(block + OBJECT_TYPE_BLOCK_SIZE), 0xEE);
}

TYPED_TEST(TypeDataLoading, ALongerFileIsCutAtTheBlocksEnd) {
  using L = TypeParam;
  // The file runs 200 bytes over and 300 are marked, so the check covers the overwritten bytes and
  // a stretch behind them.
  for (u32 k = 0; k < 300; ++k) this->set_byte(block + OBJECT_TYPE_BLOCK_SIZE + k, 0x5C);
  this->serve_file(OBJECT_TYPE_BLOCK_SIZE + 200);
  this->run(L::load_object_type_data);

  EXPECT_EQ(this->byte(block + OBJECT_TYPE_BLOCK_SIZE - 1), (OBJECT_TYPE_BLOCK_SIZE - 1) % 251 + 1);
  // The stub really does write past the end, so these bytes are right only if the loader puts
  // their old contents back after the read.
  for (u32 k = 0; k < 300; ++k) EXPECT_EQ(this->byte(block + OBJECT_TYPE_BLOCK_SIZE + k), 0x5C) << k;
  EXPECT_EQ(this->calls().size(), 3u);
}

TYPED_TEST(TypeDataLoading, AFileFarLongerThanTheBlockIsCutAsFarAsTheKeptBytesReachAndTheLoadGoesOn) {
  using L = TypeParam;
  constexpr u32 window = 1u << 20;
  const u32 end = block + OBJECT_TYPE_BLOCK_SIZE;
  // The three marks sit on the first and last byte that get restored and on the first byte beyond
  // them.
  for (const u32 k : {0u, window - 1, window}) this->set_byte(end + k, 0x5C);
  this->serve_file(OBJECT_TYPE_BLOCK_SIZE + (2u << 20));
  this->run(L::load_object_type_data);

  EXPECT_EQ(this->calls().size(), 3u);
  EXPECT_EQ(this->loaded_at_checksum, 1);
  EXPECT_EQ(this->byte(end - 1), (OBJECT_TYPE_BLOCK_SIZE - 1) % 251 + 1);
  EXPECT_EQ(this->byte(end), 0x5C);
  EXPECT_EQ(this->byte(end + window - 1), 0x5C);
  // Beyond the 1 MiB window the file's byte remains: the old contents come back only within it.
  EXPECT_EQ(this->byte(end + window), (OBJECT_TYPE_BLOCK_SIZE + window) % 251 + 1);
}

TEST(TypeDataLoadingDos, TheEmptyRoutineOnlyReturns) {
  GuestHarness t;
  // This test uses the plain harness without a release fixture, so the DOS routines have to be
  // installed here before one can run.
  for (const recomp::FunctionEntry& e : dos_function_table()) t.install(static_cast<u32>(e.address), e.function);
  t.poison_registers();
  const CpuState before = t.c;
  ASSERT_TRUE(t.run(Dos::empty_routine_1046448.address));
  EXPECT_EQ(t.c.eax, before.eax);
  EXPECT_EQ(t.c.esi, before.esi);
  // ESP is back at its initial value, so the routine leaves nothing on the stack.
  EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
}

}  // namespace
}  // namespace kolv::testing
