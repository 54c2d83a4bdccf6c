// The producible type list: the types of a producer kind available at a
// structure's development value and of the listed classes, ordered by one
// bubble step after each insertion or by a full sort of their ratings.
#include <vector>

#include "panic_message.h"
#include "production_fixture.h"

namespace kolv {
namespace {

using testing::ProductionHarness;
using testing::Releases;
namespace kept = recomp::testing::kept_registers;

// A producer kind is given as the offset of its threshold field within the type record. The same
// type can thus have a separate level for each kind, and a level of 0 keeps it out of that kind's
// list.
constexpr u32 kind1 = ObjectTypeRecord::threshold_type1;
constexpr u32 kind2 = ObjectTypeRecord::threshold_other;

template <class L>
class ProducibleTypeList : public ProductionHarness<L> {};
TYPED_TEST_SUITE(ProducibleTypeList, Releases);

// Types are defined out of order on purpose: type 4 comes first but has level 3, so it must follow
// types 1 and 7, which have lower levels.
TYPED_TEST(ProducibleTypeList, DevelopmentValueSetsTheLastLevel) {
  this->set_class_list({3});
  this->define_type(4, kind1, 3, 3, 30);
  this->define_type(1, kind1, 1, 3, 10);
  this->define_type(7, kind1, 2, 3, 20);
  this->define_type(2, kind2, 1, 3, 5);  // another producer kind
  struct Case {
    u32 development;
    std::vector<u8> list;
    u32 end_level;
  };
  // Passes run at 1000, 2000 and so on while the pass value does not exceed the development value,
  // and the value that ended the loop stays in EDX. For 2999, passes 1000 and 2000 run and 3000
  // stops it; for 3000 that pass runs too and adds type 4.
  const Case cases[] = {
      {0, {1}, 2000},  // the first pass runs whatever the value
      {999, {1}, 2000},
      {2999, {1, 7}, 3000},
      {3000, {1, 7, 4}, 4000},
      {10000, {1, 7, 4}, 11000},
  };
  for (const Case& k : cases) {
    this->set_development(k.development);
    EXPECT_EQ(this->build(kind1), k.list) << k.development;
    EXPECT_EQ(this->t.c.edx, k.end_level) << k.development;
    EXPECT_EQ(this->t.c.ecx, k.list.size());
  }
}

TYPED_TEST(ProducibleTypeList, LeavesOutTypesThatCannotBeProduced) {
  using L = TypeParam;
  this->set_class_list({3, 5});
  this->set_development(5000);
  this->define_type(0, kind1, 1, 3);
  this->define_type(1, kind1, 0, 3);  // never produced by this kind
  this->define_type(2, kind1, 1, 3);
  this->set_byte(this->type_record(2) + ObjectTypeRecord::defined, 0);
  this->define_type(3, kind1, 1, 5);
  this->set_word(this->type_record(3) + ObjectTypeRecord::part_list, 0xFFFF);
  this->define_type(4, kind1, 1, 4);  // class not in the list
  // Index 31 is the last of the 32 types walked. It is listed through the second class and on the
  // second level, so it also shows that the walk reaches the end on a later pass.
  this->define_type(31, kind1, 2, 5);
  this->define_type(32, kind1, 1, 3);  // past the listed types
  this->define_type(33, kind1, 1, 5);
  EXPECT_EQ(this->build(kind1), (std::vector<u8>{0, 31}));
  this->set_class_list({});
  EXPECT_TRUE(this->build(kind1).empty()) << "an empty class list lists nothing";
  EXPECT_EQ(this->get(L::type_list_count), 0u);
}

TYPED_TEST(ProducibleTypeList, EachInsertionMovesBackAtMostOnePlace) {
  this->set_class_list({6});
  this->set_development(2000);
  this->define_type(0, kind2, 1, 6, 10);
  this->define_type(1, kind2, 1, 6, 30);
  this->define_type(2, kind2, 1, 6, 5);   // cheaper than both: one step back only
  this->define_type(3, kind2, 1, 6, 30);  // equal to the one before: stays
  this->define_type(9, kind2, 2, 6, 1);   // crosses into the level before
  // Trace: 1 (30) stays after 0 (10); 2 (5) passes 1 but is not compared with 0, giving 0, 2, 1; 3
  // ties with 1 and stays; 9 (1) passes 3 and stops there.
  EXPECT_EQ(this->build(kind2), (std::vector<u8>{0, 2, 1, 9, 3}));
  // The first insertion rates nothing; each later one rates the last two.
  EXPECT_EQ(this->rated, (std::vector<u8>{1, 0, 2, 1, 3, 1, 9, 3}));
}

TYPED_TEST(ProducibleTypeList, DevelopmentNearTheTopOfTheRangeStopsAtTheWrap) {
  this->set_class_list({2});
  this->set_development(0xFFFFFFFFu);
  this->define_type(5, kind1, 255, 2);
  this->define_type(6, kind1, 1, 2);
  EXPECT_EQ(this->build(kind1), (std::vector<u8>{6, 5}));
  // The last pass is the last multiple of 1000 below 2^32; the next wraps.
  const u32 last = 0xFFFFFFFFu / 1000 * 1000;
  // The sum wraps to 704. That is again below the development value, so the loop has to end on the
  // wrap itself; a plain comparison would start the levels over without end.
  EXPECT_EQ(this->t.c.edx, last + 1000u);
  EXPECT_LT(this->t.c.edx, 1000u);
}

TYPED_TEST(ProducibleTypeList, BubbleStepKeepsEveryRegister) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->define_type(3, kind1, 1, 1, 50);
  this->define_type(8, kind1, 1, 1, 40);
  this->set_byte(L::producible_type_list + 0, 3);
  this->set_byte(L::producible_type_list + 1, 8);
  // Count 1 must come first: it leaves 3, 8 in place for the second turn, which swaps them.
  for (const u32 count : {1u, 2u}) {
    this->rated.clear();
    this->put(L::type_list_count, count);
    this->t.poison_registers();
    // EDI points just past the last entry, where the builder would write next.
    c.edi = L::producible_type_list + 2;
    const CpuState before = c;
    this->run(L::bubble_last_type_entry);
    this->expect_registers_kept(before);
    if (count == 1) {
      EXPECT_TRUE(this->rated.empty()) << "one entry: nothing rated";
      EXPECT_EQ(this->type_list(2), (std::vector<u8>{3, 8}));
    } else {
      EXPECT_EQ(this->rated, (std::vector<u8>{8, 3}));
      EXPECT_EQ(this->type_list(2), (std::vector<u8>{8, 3}));
    }
  }
}

TYPED_TEST(ProducibleTypeList, FullSortOrdersByRatingAndKeepsTies) {
  using L = TypeParam;
  auto& c = this->t.c;
  const std::vector<u8> list{4, 1, 7, 2, 9};
  // 0x90000000 checks that ratings compare as unsigned: as a signed number it would be negative
  // and sort first instead of last.
  const std::map<u8, u32> ratings{{4, 30}, {1, 0x90000000u}, {7, 30}, {2, 10}, {9, 20}};
  for (const auto& [t, r] : ratings) this->define_type(t, kind1, 1, 1, r);
  for (u32 i = 0; i < list.size(); ++i) this->set_byte(L::producible_type_list + i, list[i]);
  this->t.poison_registers();
  c.edi = L::producible_type_list;
  // Just the low byte of ECX is the count. The bits above it are junk here, and the sort has to
  // ignore them yet give them back.
  c.ecx = 0x12340000u | list.size();
  const CpuState before = c;
  this->run(L::sort_type_list_by_cost);
  // The second argument names the registers the sort is allowed to change.
  this->expect_registers_kept(before, kept::eax | kept::ebx | kept::esi);
  EXPECT_EQ(this->type_list(5), (std::vector<u8>{2, 9, 4, 7, 1})) << "4 before 7: equal ratings keep their order";
  const u32 sorted[] = {10, 20, 30, 30, 0x90000000u};
  // The ratings are computed once into a scratch array of dwords and moved along with their types,
  // so after the sort both arrays are in the same order.
  for (u32 i = 0; i < 5; ++i) EXPECT_EQ(this->dword(L::type_cost_scratch + 4 * i), sorted[i]);
  EXPECT_EQ(this->rated, list) << "one rating per entry, in list order";
}

TYPED_TEST(ProducibleTypeList, FullSortOfShortOrNegativeCountsDoesNothing) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->set_byte(L::producible_type_list + 0, 5);
  this->set_byte(L::producible_type_list + 1, 3);
  // The count is a signed byte: 0x80 and 0xFF read as -128 and -1, and like 0 and 1 they leave
  // nothing to sort.
  for (const u8 count : {0, 1, 0x80, 0xFF}) {
    c.edi = L::producible_type_list;
    c.ecx = count;
    this->run(L::sort_type_list_by_cost);
    EXPECT_TRUE(this->rated.empty()) << int{count};
    EXPECT_EQ(this->type_list(2), (std::vector<u8>{5, 3}));
  }
}

TYPED_TEST(ProducibleTypeList, ByteSearchStopsAtTheEndMark) {
  using L = TypeParam;
  auto& c = this->t.c;
  constexpr u32 list = ProductionHarness<L>::class_list;
  struct Case {
    std::vector<u8> bytes;
    u8 value;
    bool found;
  };
  // The end mark is tested before the value is compared, so searching for 255 ends as not found
  // although that byte is in memory.
  const Case cases[] = {
      {{2, 4, 5}, 4, true}, {{2, 4, 5}, 5, true}, {{2, 4, 5}, 3, false},
      {{}, 0, false},       {{2, 4}, 255, false},  // the end mark is never found
  };
  for (const Case& k : cases) {
    this->set_class_list(k.bytes);
    this->t.poison_registers();
    c.esi = list;
    recomp::set_al(c, k.value);
    const CpuState before = c;
    this->run(L::find_byte_in_class_list);
    // Carry clear means found. The callers' AL and ESI must survive the search, as the check of
    // the registers below covers them too.
    EXPECT_EQ(c.cf, k.found ? 0 : 1) << int{k.value};
    this->expect_registers_kept(before);
  }
  // A list without its end mark is searched no further than its limit.
  for (u32 i = 0; i < CLASS_LIST_LIMIT + 1; ++i) this->set_byte(list + i, 1);
  // The 9 lies one place past the last byte searched, and the ones before it have overwritten the
  // end mark. A search going one step too far would find it and clear carry.
  this->set_byte(list + CLASS_LIST_LIMIT, 9);
  c.esi = list;
  recomp::set_al(c, 9);
  this->run(L::find_byte_in_class_list);
  EXPECT_EQ(c.cf, 1);
}

// Passes only if running at this address panics with a message that is not empty.
TEST(ProducibleTypeListDos, NothingEntersInsideTheClassLoad) {
  ProductionHarness<Dos> h;
  EXPECT_NE(recomp::testing::panic_message([&] { h.t.run(Dos::build_producible_type_list_inside_code.address); }), "");
}

}  // namespace
}  // namespace kolv
