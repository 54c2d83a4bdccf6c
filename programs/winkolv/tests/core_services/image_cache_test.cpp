/*
 * Runs the guest routines that load, mark, reset and unmark image groups, and compares the
 * registers, guest memory and recorded calls they leave behind. ImageCache stubs the run loader,
 * so applying a group can be followed as a series of calls, each starting at an image number.
 * ImageLists goes one level up: it stubs the reset and the list walk and looks at the flags around
 * them. Tests that need a lower routine stubbed as well replace it before the run, since the call
 * log holds just the stubbed routines.
 */
#include <vector>

#include "core_services_fixture.h"

namespace kolv {
namespace {

using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;
namespace kept = recomp::testing::kept_registers;

// Byte i of this guest list is the group of image i; table(i) is the same image's address entry,
// 0xFFFFFFFF while it is not resident.
constexpr u32 group_list = 0x300000;

// What load_image_run saw at its entry.
struct RunCall {
  // list_ptr is the walk's pointer as kept in memory and esi the same pointer in the register; the
  // tests want both to agree.
  u32 index, list_ptr, esi;
  u8 group_ah, group;
  u32 pushed_eax, pushed_ecx, pushed_esi;
};

template <class L>
class ImageCache : public ReleaseHarness<L> {
 protected:
  ImageCache() {
    put(this->t.c, L::image_group_list, group_list);
    // The run loader: image ECX and the following images of the group that
    // are not resident become resident, at the address 0x1000 + index.
    this->t.stub(L::load_image_run.address, keeping(kept::none, [this](CpuState& c) {
                   const auto& entry = this->t.calls().back();
                   // ESP at the entry points at the return address, so the pushed EAX, ECX and ESI
                   // follow at 4, 8 and 12.
                   const u32 sp = entry.esp;
                   runs.push_back({entry.ecx, get(c, L::image_run_list_ptr), entry.esi, static_cast<u8>(entry.eax >> 8),
                                   get(c, L::image_run_group), rd32(c, sp + 4), rd32(c, sp + 8), rd32(c, sp + 12)});
                   u32 count = 0;
                   for (u32 i = entry.ecx;
                        i < get(c, L::image_count) && rd8(c, group_list + i) == get(c, L::image_run_group) &&
                        rd32(c, table(i)) == 0xFFFFFFFF;
                        ++i, ++count)
                     wr32(c, table(i), 0x1000 + i);
                   // A call that loads nothing still reports one image, so that the walk steps
                   // past an image that is resident already.
                   put(c, L::image_run_count, count == 0 ? 1 : count);
                 }));
  }
  static constexpr u32 table(u32 i) { return L::image_data_table + 4 * i; }
  void set_groups(const std::vector<u8>& groups) {
    put(this->t.c, L::image_count, groups.size());
    for (u32 i = 0; i < groups.size(); ++i) {
      wr8(this->t.c, group_list + i, groups[i]);
      wr32(this->t.c, table(i), 0xFFFFFFFF);
    }
  }
  void apply(u8 group) {
    // The group goes in AL. The upper half is filler, so a result such as EBX == 5 shows that it
    // was dropped.
    this->t.c.eax = 0xABCD0000u | group;
    this->run(L::apply_list_entry);
  }
  u8 mark(u8 group) { return rd8(this->t.c, L::image_group_marks + group); }
  std::vector<RunCall> runs;
};

TYPED_TEST_SUITE(ImageCache, Releases);

// The call at image 0 loads 0 to 2 and reports 3. Image 3 is resident, so its call reports 1.
// Image 4 is of group 2 and is passed over, image 5 gets the third call, and image 6 is of group
// 7.
TYPED_TEST(ImageCache, RunsOfTheGroupAreLoadedOnceEach) {
  auto& c = this->t.c;
  this->set_groups({5, 5, 5, 5, 2, 5, 7});
  wr32(c, this->table(3), 0x8888);  // resident already
  this->apply(5);
  ASSERT_EQ(this->runs.size(), 3u);
  const u32 indexes[] = {0, 3, 5};
  for (u32 k = 0; k < 3; ++k) {
    const RunCall& run = this->runs[k];
    EXPECT_EQ(run.index, indexes[k]);
    // The pointer has already moved past the group byte under test, hence the 1 added to the
    // index.
    EXPECT_EQ(run.list_ptr, group_list + indexes[k] + 1);
    EXPECT_EQ(run.esi, run.list_ptr);
    EXPECT_EQ(run.group_ah, 5);
    EXPECT_EQ(run.group, 5);
    EXPECT_EQ(run.pushed_ecx, indexes[k]);
    EXPECT_EQ(run.pushed_esi, run.list_ptr);
    EXPECT_EQ(run.pushed_eax & 0xFFFF, 0x0505u);
  }
  EXPECT_EQ(rd32(c, this->table(2)), 0x1002u);
  EXPECT_EQ(rd32(c, this->table(3)), 0x8888u);
  EXPECT_EQ(rd32(c, this->table(4)), 0xFFFFFFFFu);
  EXPECT_EQ(this->mark(5), 1);
  EXPECT_EQ(c.ebx, 5u);
}

TYPED_TEST(ImageCache, AGroupWithoutImagesIsStillMarked) {
  this->set_groups({1, 2, 3});
  this->apply(9);
  EXPECT_TRUE(this->runs.empty());
  EXPECT_EQ(this->mark(9), 1);
}

// The flag counts as a signed byte: 127 freezes the cache, while 0x80 is negative and lets group 5
// load just as 0 does. Group 0 passes even when frozen.
TYPED_TEST(ImageCache, AFrozenCacheLoadsOnlyGroupZeroUnlessForced) {
  using L = TypeParam;
  auto& c = this->t.c;
  struct Case {
    u8 all_resident, force, group;
    bool applied;
  };
  for (const Case k : {Case{0, 0, 5, true}, Case{1, 0, 5, false}, Case{1, 1, 5, true}, Case{1, 0, 0, true},
                       Case{0x80, 0, 5, true}, Case{127, 0, 5, false}}) {
    this->set_groups({k.group, 3});
    // The mark from the case before would hide a group that was refused, so it is cleared first.
    wr8(c, L::image_group_marks + k.group, 0);
    put(c, L::images_all_resident, k.all_resident);
    put(c, L::force_group_load, k.force);
    this->runs.clear();
    this->apply(k.group);
    EXPECT_EQ(this->mark(k.group), k.applied ? 1 : 0) << int{k.all_resident} << " " << int{k.force};
    EXPECT_EQ(this->runs.size(), k.applied ? 1u : 0u);
  }
}

// The image count is far larger than the address table, so the table's size has to end the walk.
// Resident entries report one image per call, which gives one call per table entry, the last at
// the final entry.
TYPED_TEST(ImageCache, TheWalkStopsAtTheEndOfTheAddressTable) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::image_count, 0x7FFF);
  for (u32 i = 0; i < 0x7FFF; ++i) wr8(c, group_list + i, 4);
  for (u32 i = 0; i < L::image_data_table_entries + 2; ++i) wr32(c, this->table(i), 0x5000);
  wr32(c, this->table(L::image_data_table_entries - 1), 0xFFFFFFFF);
  // This entry behind the table looks loadable, and a walk without the limit would go on into what
  // follows.
  wr32(c, this->table(L::image_data_table_entries), 0xFFFFFFFF);
  this->apply(4);
  ASSERT_EQ(this->runs.size(), L::image_data_table_entries);
  EXPECT_EQ(this->runs.back().index, L::image_data_table_entries - 1);
}

TYPED_TEST(ImageCache, ByteListsApplyEachEntry) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->t.stub(L::apply_list_entry.address, keeping(kept::none));
  // 0 is an ordinary group here and 255 ends the list, so the 9 behind it must not be applied.
  const u8 list[] = {3, 0, 7, 255, 9};
  for (u32 i = 0; i < sizeof list; ++i) wr8(c, 0x320000 + i, list[i]);
  c.esi = 0x320000;
  this->run(L::apply_byte_list);
  ASSERT_EQ(this->t.calls().size(), 3u);
  for (u32 k = 0; k < 3; ++k) {
    EXPECT_EQ(this->t.calls()[k].eax & 0xFF, list[k]);
    EXPECT_EQ(this->t.calls()[k].esi, 0x320001 + k);
  }
  // The pointer ends behind the terminator: three groups and the 255 make four bytes.
  EXPECT_EQ(c.esi, 0x320004u);
}

// Records both flags at the moment of the reset, because the routines put them back before they
// return and the end state alone would not show them.
template <class L>
class ImageLists : public ImageCache<L> {
 protected:
  ImageLists() {
    this->t.stub(L::reset_image_groups.address, keeping(kept::none, [this](CpuState& c) {
                   live_at_reset = get(c, L::display_live_flag);
                   force_at_reset = get(c, L::force_group_load);
                 }));
    this->t.stub(L::apply_byte_list.address, keeping(kept::none));
    // An odd value rather than 1 shows that the old flag is restored, not merely set again.
    put(this->t.c, L::display_live_flag, 0x5A);
  }
  // Compares the whole call log, so it fits one run per test. The display flag must be 0 during
  // the reset and back at 0x5A afterwards, also in AL; the force flag must end at 0.
  void check_list_applied(u32 list, u8 force) {
    auto& c = this->t.c;
    const std::vector<u32> expected = {L::reset_image_groups.address, L::apply_byte_list.address};
    EXPECT_EQ(this->t.called_addresses(), expected);
    EXPECT_EQ(this->t.calls()[1].esi, list);
    EXPECT_EQ(live_at_reset, 0);
    EXPECT_EQ(force_at_reset, force);
    EXPECT_EQ(get(c, L::display_live_flag), 0x5A);
    EXPECT_EQ(get(c, L::force_group_load), 0);
    EXPECT_EQ(recomp::al(c), 0x5A);
  }
  // 0xEE is none of the expected values, so a reset that did not run fails the check.
  u8 live_at_reset = 0xEE, force_at_reset = 0xEE;
};

TYPED_TEST_SUITE(ImageLists, Releases);

// Byte 0x6e of a 240-byte level record picks an entry of the world table, and that entry is
// written to byte 29 of the list. Level 6 gives 2 and then 33; level 4 gives 3 and then 44.
TYPED_TEST(ImageLists, TheLevelListTakesTheWorldsGroup) {
  using L = TypeParam;
  auto& c = this->t.c;
  wr8(c, L::level_records + 240 * 6 + 0x6e, 2);
  wr8(c, L::level_records + 240 * 4 + 0x6e, 3);
  wr8(c, L::world_image_group_table + 2, 33);
  wr8(c, L::world_image_group_table + 3, 44);
  put(c, L::current_level_number, 6);
  c.eax = 4;  // the DOS release takes the level from AL; the Windows release ignores it
  this->run(L::apply_level_list);
  EXPECT_EQ(rd8(c, L::level_image_list + 29), L::is_dos ? 44 : 33);
  this->check_list_applied(L::level_image_list, 1);
}

TYPED_TEST(ImageLists, TheDefaultListIsForced) {
  using L = TypeParam;
  this->run(L::apply_default_list);
  this->check_list_applied(L::default_image_list, 1);
}

template <class L>
class ImageListsDos : public ImageLists<L> {};
TYPED_TEST_SUITE(ImageListsDos, ::testing::Types<Dos>);

TYPED_TEST(ImageListsDos, TheSecondListIsNotForced) {
  using L = TypeParam;
  // Set beforehand, so the routine has to clear it itself before the reset.
  put(this->t.c, L::force_group_load, 1);
  this->run(L::apply_second_list);
  this->check_list_applied(L::second_image_list, 0);
}

TYPED_TEST(ImageListsDos, PreloadAppliesEveryGroupAndFreezesTheCache) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->t.stub(L::apply_list_entry.address, keeping(kept::none));
  put(c, L::force_group_load, 0);
  this->t.poison_registers();
  const auto before = c;
  this->run(L::preload_all_image_groups);
  ASSERT_EQ(this->t.calls().size(), 50u);
  // The whole of EAX is compared, so the group must arrive zero-extended.
  for (u32 g = 0; g < 50; ++g) EXPECT_EQ(this->t.calls()[g].eax, g);
  EXPECT_EQ(get(c, L::images_all_resident), 1);
  EXPECT_EQ(get(c, L::force_group_load), 0);
  EXPECT_EQ(c.ebx, before.ebx);
  EXPECT_EQ(c.esi, before.esi);
}

TYPED_TEST(ImageCache, ResetClearsTheMarksAfterTheMarkerTable) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->t.stub(L::reset_marker_table.address, keeping(kept::none));
  // One mark more than the 50 groups is set; the last one must survive and so shows where the
  // clearing stops.
  for (u32 g = 0; g < 51; ++g) wr8(c, L::image_group_marks + g, 1);
  this->run(L::reset_image_groups);
  EXPECT_EQ(this->t.called_addresses(), std::vector<u32>{L::reset_marker_table.address});
  for (u32 g = 0; g < 50; ++g) EXPECT_EQ(this->mark(g), 0);
  EXPECT_EQ(this->mark(50), 1);
  EXPECT_EQ(c.eax, 50u);
}

// The expected mark equals the flag: 0 when the groups were unmarked, 1 when the frozen cache left
// them alone. Frozen, the list routine does not even move ESI.
TYPED_TEST(ImageCache, UnmarkingDoesNothingWhileFrozen) {
  using L = TypeParam;
  auto& c = this->t.c;
  const u8 list[] = {4, 6, 255};
  for (u32 i = 0; i < sizeof list; ++i) wr8(c, 0x320000 + i, list[i]);
  for (const u8 frozen : {0, 1}) {
    for (const u8 g : {3, 4, 6}) wr8(c, L::image_group_marks + g, 1);
    put(c, L::images_all_resident, frozen);
    c.eax = 0x1203;
    c.ebx = 0xFFFFFFFF;
    this->run(L::unmark_image_group);
    c.esi = 0x320000;
    this->run(L::unmark_image_group_list);
    for (const u8 g : {3, 4, 6}) EXPECT_EQ(this->mark(g), frozen);
    EXPECT_EQ(c.esi, frozen ? 0x320000u : 0x320003u);
    if (!frozen) {
      // The last group of the list, zero-extended over the 0xFFFFFFFF put there before.
      EXPECT_EQ(c.ebx, 6u);
    }
  }
}

TYPED_TEST(ImageCache, TheGroupListIsReadFromBehindTheOffsets) {
  using L = TypeParam;
  auto& c = this->t.c;
  const recomp::Routine read = L::is_dos ? L::read_open_data_file_dos : L::read_from_data_file;
  this->t.stub(L::select_data_file_handle.address, keeping(kept::none));
  this->t.stub(L::seek_data_file.address, keeping(kept::none));
  this->t.stub(read.address, keeping(kept::none));
  // The list starts after 4 bytes per image and 2 more, kept to 16 bits: 7000 images seek to
  // 28002, and 20000 to 80002 - 65536 = 14466.
  for (const u32 count : {7000u, 20000u}) {
    put(c, L::image_count, count);
    const std::size_t before = this->t.calls().size();
    this->run(L::read_image_group_list);
    ASSERT_EQ(this->t.calls().size(), before + 3);
    const auto& seek = this->t.calls()[before + 1];
    EXPECT_EQ(seek.address, L::seek_data_file.address);
    EXPECT_EQ(seek.ecx, 0u);
    EXPECT_EQ(seek.edx, (4 * count + 2) & 0xFFFF);
    const auto& read_call = this->t.calls()[before + 2];
    EXPECT_EQ(read_call.address, read.address);
    EXPECT_EQ(read_call.ecx, count > 10000 ? 10000 : count);  // never past the buffer
    EXPECT_EQ(read_call.edx, group_list);
  }
}

}  // namespace
}  // namespace kolv
