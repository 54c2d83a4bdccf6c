// The search at the group's point: a map item that counts as a target, one
// that does not and falls back to the region markers, a miss, and the
// callers that are no group representative.
#include <gtest/gtest.h>

#include <vector>

#include "handler_world.h"

namespace kolv::testing {
namespace {

template <class L>
class HandlersPathsGroupPoint : public HandlerWorld<L> {
 public:
  static constexpr u32 group = L::group_records + 72 * 3;
  static constexpr u32 item_index = 199;
  static constexpr u32 item = L::map_item_records + 40 * item_index;
  static constexpr u32 descriptor_index = 9;
  static constexpr u32 descriptor = L::map_item_descriptor_table + 25 * descriptor_index;

  HandlersPathsGroupPoint() {
    this->set_byte(this->object + 92, 255);
    this->put(L::current_group_record, group);
    this->set_byte(group + 58, 1);
    this->set_word(group + 44, 777);
    this->set_word(group + 46, 555);
    this->stub(L::is_point_on_map_item, {.body =
                                             [this](CpuState& c) {
                                               wide_during_test = get(c, L::map_item_size_flag);
                                               c.cf = item_hit;
                                               if (item_hit) {
                                                 c.esi = item;
                                                 c.edi = descriptor;
                                               } else {
                                                 c.esi = 0x51515151;
                                               }
                                             },
                                         .kept = kept_registers::all & ~kept_registers::esi & ~kept_registers::edi});
    this->stub(L::find_region_marker_near_point, {.body =
                                                      [this](CpuState& c) {
                                                        c.cf = marker != 0;
                                                        c.eax = 0x77777700u | marker;
                                                      },
                                                  .kept = kept_registers::all & ~kept_registers::eax});
  }
  // Runs the search with EBP = `who`, DH = the item to test and markers in
  // the other registers, and expects them back.
  bool search(u32 who) {
    CpuState& c = this->t.c;
    c.eax = 0xA0A0A0A0;
    c.ebx = 0xB0B0B0B0;
    c.ecx = 0xC0C0C0C0;
    c.edx = 0xD0D0C7D0;  // DH = 199
    c.esi = 0x50505050;
    c.edi = 0xE0E0E0E0;
    c.ebp = who;
    const CpuState before = c;
    this->run(L::check_group_destination);
    this->expect_registers_kept(before, kept_registers::eax);
    return c.cf;
  }
  bool item_hit = false;
  u8 marker = 0;
  u32 wide_during_test = 0xFF;
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(HandlersPathsGroupPoint, Releases);

// No search at all: the table end, an object that does not stand for its
// group, a group whose +58 is not 1.
TYPED_TEST(HandlersPathsGroupPoint, TheEntryRefusalsSearchNothing) {
  using L = TypeParam;
  struct Case {
    const char* what;
    bool table_end;
    u8 link, g58;
  };
  const Case cases[] = {
      {"the table end", true, 255, 1},
      {"a member", false, 5, 1},
      {"link 128", false, 128, 1},
      {"+58 = 0", false, 255, 0},
      {"+58 = 2", false, 255, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TestFixture t;
    t.item_hit = true;
    t.marker = 5;
    t.set_byte(t.object + 92, k.link);
    t.set_byte(TestFixture::group + 58, k.g58);
    EXPECT_FALSE(t.search(k.table_end ? L::object_table_end : t.object));
    EXPECT_EQ(t.t.c.eax, 0xA0A0A0A0u);
    EXPECT_TRUE(t.calls().empty());
  }
}

// An item that counts as a target gives its index; the test is asked for the
// item in DH at the group's point with the wide boxes on, and the flag is
// off again afterwards.
TYPED_TEST(HandlersPathsGroupPoint, ATargetItemGivesItsIndex) {
  using L = TypeParam;
  this->item_hit = true;
  this->marker = 5;
  this->set_byte(L::map_item_take_up_flags + TestFixture::descriptor_index, 1);
  EXPECT_TRUE(this->search(this->object));
  EXPECT_EQ(this->t.c.eax, TestFixture::item_index);
  const auto tests = this->calls_of(L::is_point_on_map_item);
  ASSERT_EQ(tests.size(), 1u);
  EXPECT_EQ((tests[0].edx >> 8) & 0xFF, TestFixture::item_index);
  EXPECT_EQ(tests[0].eax & 0xFFFF, 777u);
  EXPECT_EQ(tests[0].ebx & 0xFFFF, 555u);
  EXPECT_EQ(this->wide_during_test, 1u);
  EXPECT_EQ(this->get(L::map_item_size_flag), 0);
  EXPECT_TRUE(this->calls_of(L::find_region_marker_near_point).empty());
}

// Past a miss or an item that is no target the region markers decide: a
// marker gives minus its code, none gives CF = 0.
TYPED_TEST(HandlersPathsGroupPoint, TheRegionMarkerFallBack) {
  using L = TypeParam;
  struct Case {
    const char* what;
    bool hit;
    u8 marker;
    bool found;
    u32 eax;
  };
  const Case cases[] = {
      {"a miss, marker 5", false, 5, true, 0xFFFFFFFB},
      {"a miss, marker 200", false, 200, true, 0xFFFFFF38},
      {"a miss, no marker", false, 0, false, 0},
      {"no target, marker 5", true, 5, true, 0xFFFFFFFB},
      {"no target, no marker", true, 0, false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TestFixture t;
    t.item_hit = k.hit;
    t.marker = k.marker;
    EXPECT_EQ(t.search(t.object), k.found);
    if (k.found) {
      EXPECT_EQ(t.t.c.eax, k.eax);
    }
    const auto asked = t.calls_of(L::find_region_marker_near_point);
    ASSERT_EQ(asked.size(), 1u);
    if (!k.hit) {
      EXPECT_EQ(asked[0].eax & 0xFFFF, 777u) << "the group's point";
      EXPECT_EQ(asked[0].ebx & 0xFFFF, 555u);
    }
    EXPECT_EQ(t.get(L::map_item_size_flag), 0);
  }
}

}  // namespace
}  // namespace kolv::testing
