/*
 * Checks how memory is divided: a budget held against the free memory, the layout of work and view
 * buffers, the plan that joins them with the image heap and the cache area, and the release of a
 * shared block. Addresses travel in EAX: a layout routine takes its first address there and
 * returns the one behind its last buffer, so the plan can chain them. Several sizes differ between
 * the releases, and the tests choose them by L::is_dos.
 */
#include <string>
#include <vector>

#include "core_services_fixture.h"

namespace kolv {
namespace {

using recomp::rd32;
namespace kept = recomp::testing::kept_registers;

template <class L>
class WorkMemory : public ReleaseHarness<L> {
 protected:
  // The free-memory query answers in EDX; the stub changes nothing else.
  void free_memory(u32 kb) {
    this->t.stub(L::get_free_memory_kb.address, keeping(kept::all & ~kept::edx, [kb](CpuState& c) { c.edx = kb; }));
  }
};
TYPED_TEST_SUITE(WorkMemory, Releases);

TYPED_TEST(WorkMemory, TheBudgetSharesTheSpareMemoryWithTheCacheArea) {
  using L = TypeParam;
  auto& c = this->t.c;
  const u32 base = L::is_dos ? 2592 : 2674;
  // The 129 counts towards the need but not towards extra_requirement_kb, hence the subtraction in
  // the last check.
  const u32 high_extra = (L::is_dos ? 974 : 976) + 129;
  struct Case {
    u8 high;
    u32 elsewhere, game_kb;
    i32 spare;
    u32 cache_kb;
    u32 eax;
  };
  // spare is what remains after the fixed needs. The cache area gets 700 KB plus the spare, up to
  // 1414, and EAX returns what it couldn't take: 714 fits exactly and gives 0, 1000 leaves 286.
  // Below the cap EAX is the whole spare, such as 713.
  const Case cases[] = {
      {0, 0, 0, 0, 700, 0}, {0, 0, 100, 713, 1413, 713}, {0, 0, 100, 714, 1414, 0},      {0, 0, 0, 1000, 1414, 286},
      {1, 0, 0, 5, 705, 5}, {1, 1, 0, 5, 705, 5},        {0, 0, 0, -1, 700, 0xFFFFFFFF},
  };
  for (const Case& k : cases) {
    put(c, L::high_resolution_flag, k.high);
    put(c, L::view_buffers_elsewhere, k.elsewhere);
    put(c, L::game_memory_kb, k.game_kb);
    // A marker: it has to survive a failed check and become 1500 after a good one.
    put(c, L::image_heap_capacity_kb, 77);
    // The high mode needs 217 KB more unless the view buffers lie elsewhere, on Windows 976 + 129
    // + 217 = 1322 in all.
    const u32 extra = k.high ? high_extra + (k.elsewhere ? 0 : 217) : 0;
    const u32 free = base + k.game_kb + extra + k.spare;
    this->free_memory(free);
    this->run(L::check_memory_budget);
    EXPECT_EQ(c.cf, k.spare < 0) << k.spare;
    EXPECT_EQ(c.eax, k.eax) << k.spare;
    EXPECT_EQ(get(c, L::cache_area_kb), k.cache_kb) << k.spare;
    EXPECT_EQ(get(c, L::image_heap_capacity_kb), k.spare < 0 ? 77u : 1500u);
    EXPECT_EQ(get(c, L::free_memory_kb), free);
    EXPECT_EQ(get(c, L::budget_constant), L::is_dos ? 124u : 206u);
    EXPECT_EQ(get(c, L::extra_requirement_kb), k.high ? extra - 129 : 0);
  }
}

TYPED_TEST(WorkMemory, TheWindowsAnswerOf8192KbFailsOnlyAboveIt) {
  using L = TypeParam;
  if constexpr (!L::is_dos) {
    auto& c = this->t.c;
    // 8192 - 2674 = 5518 leaves a spare of 0 and passes; 5519 is 1 KB too much and sets the carry.
    for (const u32 game_kb : {8192u - 2674, 8192u - 2674 + 1}) {
      put(c, L::game_memory_kb, game_kb);
      this->run(L::check_memory_budget);  // the real free-memory query
      EXPECT_EQ(c.cf, game_kb > 8192 - 2674);
    }
  }
}

TYPED_TEST(WorkMemory, WorkBuffersFollowEachOther) {
  using L = TypeParam;
  auto& c = this->t.c;
  const u32 extra = L::is_dos ? 13072 : 54832;
  for (const u8 high : {0, 1}) {
    put(c, L::high_resolution_flag, high);
    // Cleared so that the low mode can be seen to leave it at 0.
    put(c, L::hires_work_buffer, 0);
    c.eax = 0x1000000;
    this->run(L::lay_out_work_buffers);
    const u32 a = 0x1000000;
    EXPECT_EQ(get(c, L::work_buffer_1), a);
    EXPECT_EQ(get(c, L::object_type_data), a + 4096);
    EXPECT_EQ(get(c, L::work_buffer_2), a + 29104);
    EXPECT_EQ(get(c, L::work_buffer_3), a + 69120);
    EXPECT_EQ(get(c, L::level_extra_buffer), a + 85648);
    EXPECT_EQ(get(c, L::first_buffers_size), 85648u);
    const u32 fixed = a + 85648 + extra;
    EXPECT_EQ(get(c, L::fixed_table_buffer), fixed);
    EXPECT_EQ(get(c, L::work_buffer_4), fixed + 2048);
    EXPECT_EQ(get(c, L::image_group_list), fixed + 3328);
    // Buffers 6, 7 and 8 share one address, so a write through one of them shows in the others.
    EXPECT_EQ(get(c, L::work_buffer_6), fixed + 13328);
    EXPECT_EQ(get(c, L::work_buffer_7), fixed + 13328);
    EXPECT_EQ(get(c, L::work_buffer_8), fixed + 13328);
    EXPECT_EQ(get(c, L::work_buffer_9), fixed + 14928);
    // The extra of the release comes twice: before fixed_table_buffer and again behind the start
    // of work_buffer_9.
    const u32 end = fixed + 14928 + extra;
    EXPECT_EQ(get(c, L::hires_work_buffer), high ? end : 0u);
    EXPECT_EQ(c.eax, high ? end + 131072 : end);
  }
  // EAX is from the last pass, the high mode: 85648 + 54832 + 14928 + 54832 + 131072 = 341312.
  if constexpr (!L::is_dos) {
    EXPECT_EQ(c.eax - 0x1000000, 341312u);  // 21332 paragraphs
  }
}

TYPED_TEST(WorkMemory, ViewBuffersTotal222032Or998608Bytes) {
  using L = TypeParam;
  auto& c = this->t.c;
  for (const u8 high : {0, 1}) {
    put(c, L::high_resolution_flag, high);
    c.eax = 0x2000000;
    this->run(L::lay_out_view_buffers);
    const u32 first = L::is_dos ? 90944 : 91200;
    if (!L::is_dos) {
      // In the low mode 91200 + 11584 + 68368 + 9 x 2240 + 30720 = 222032.
      EXPECT_EQ(c.eax - 0x2000000, high ? 998608u : 222032u);
    }
    EXPECT_EQ(get(c, L::view_buffer_1), 0x2000000u);
    // The first buffer is four times as large in the high mode. Buffers 2 and 4 take room of their
    // own only there; in the low mode they coincide with 3 and 5.
    EXPECT_EQ(get(c, L::view_buffer_2), 0x2000000u + (high ? 4 * first : first));
    const u32 b3 = get(c, L::view_buffer_2) + (high ? first : 0);
    EXPECT_EQ(get(c, L::view_buffer_3), b3);
    EXPECT_EQ(get(c, L::view_buffer_4), b3 + (high ? 46336 : 11584));
    const u32 b5 = get(c, L::view_buffer_4) + (high ? 11584 : 0);
    EXPECT_EQ(get(c, L::view_buffer_5), b5);
    const u32 small = high ? 8960 : 2240;
    u32 at = b5 + (high ? 281168 : 68368);
    // Nine equal buffers with their addresses in a dword array; at ends behind the last, where
    // buffer 15 starts.
    for (u32 k = 0; k < 9; ++k, at += small) EXPECT_EQ(rd32(c, L::view_buffers_6_to_14 + 4 * k), at) << k;
    EXPECT_EQ(get(c, L::view_buffer_15), at);
    EXPECT_EQ(c.eax, at + (high ? 122880 : 30720));
    if (!high) {
      EXPECT_EQ(get(c, L::view_buffer_2), get(c, L::view_buffer_3));
      EXPECT_EQ(get(c, L::view_buffer_4), get(c, L::view_buffer_5));
    }
  }
}

TYPED_TEST(WorkMemory, ThePlanPutsTheHeapAndTheCacheAreaBehindTheBuffers) {
  using L = TypeParam;
  auto& c = this->t.c;
  const recomp::Routine allocate = L::is_dos ? L::allocate_view_buffer_block : L::allocate_display_block;
  this->t.stub(L::lay_out_work_buffers.address, keeping(kept::none, [](CpuState& c) { c.eax = 0x1100000; }));
  // Adds to the address it is given instead of returning a fixed one, so the final end also shows
  // where the view buffers were started.
  this->t.stub(L::lay_out_view_buffers.address, keeping(kept::all, [](CpuState& c) { c.eax += 0x1000; }));
  this->t.stub(allocate.address, keeping(kept::none, [](CpuState& c) { c.eax = 0x7700000; }));
  put(c, L::image_heap_capacity_kb, 1500);
  put(c, L::cache_area_kb, 1000);
  struct Case {
    u8 high;
    u32 elsewhere;
    u32 end;
    u32 called;
  };
  const u32 after_cache = 0x1100000 + 1500 * 1024 + 1000 * 1024;
  // The high mode lays the view buffers out behind the cache area. The low mode calls the
  // allocator in both cases, but its answer becomes the end only when view_buffers_elsewhere is 0.
  for (const Case k : {Case{1, 0, after_cache + 0x1000, L::lay_out_view_buffers.address},
                       Case{0, 0, 0x7700000, allocate.address}, Case{0, 1, after_cache, allocate.address}}) {
    put(c, L::high_resolution_flag, k.high);
    put(c, L::view_buffers_elsewhere, k.elsewhere);
    c.eax = 0x1000000;
    this->run(L::plan_work_memory);
    EXPECT_EQ(get(c, L::image_heap_base), 0x1100000u);
    EXPECT_EQ(get(c, L::image_heap_end), 0x1100000u + 1500 * 1024);
    EXPECT_EQ(get(c, L::cache_area_bytes), 1000u * 1024);
    EXPECT_EQ(get(c, L::work_memory_end), k.end);
    EXPECT_EQ(this->t.calls().back().address, k.called);
    EXPECT_EQ(this->t.calls().back().eax, after_cache);
  }
}

TYPED_TEST(WorkMemory, ReleasingTheSharedBlock) {
  using L = TypeParam;
  auto& c = this->t.c;
  // No block: only the three resets.
  put(c, L::memory_block_address, 0xFFFFFFFF);
  // Nonzero values, so that the resets show. The count has to stay at 3, as no block is given
  // back.
  put(c, L::memory_block_size, 55);
  put(c, L::memory_block_locked, 1);
  put(c, L::memory_block_count, 3);
  this->t.poison_registers();
  const auto before = c;
  this->run(L::release_memory_block);
  EXPECT_EQ(get(c, L::memory_block_size), 0u);
  EXPECT_EQ(get(c, L::memory_block_locked), 0);
  EXPECT_EQ(get(c, L::memory_block_count), 3u);
  EXPECT_EQ(c.esi, before.esi);
  EXPECT_TRUE(this->t.calls().empty());

  put(c, L::memory_block_address, 0x900000);
  put(c, L::memory_block_size, 4096);
  put(c, L::memory_block_locked, 1);
  put(c, L::memory_block_handle_low, 0x1111);
  put(c, L::memory_block_handle_high, 0x2222);
  const recomp::Routine unlock = L::is_dos ? L::unlock_memory_region : L::unlock_memory_region_win;
  // The stub keeps no register, so ESI survives only if the routine saves it itself.
  this->t.stub(unlock.address, keeping(kept::none));
  if constexpr (L::is_dos) {
    // The block is freed through DPMI function 0502h, whose answer isn't
    // looked at.
    this->run(L::release_memory_block);
    EXPECT_EQ(get(c, L::memory_block_count), 2u);
    EXPECT_EQ(get(c, L::memory_block_address), 0xFFFFFFFFu);
    EXPECT_EQ(c.esi, before.esi);
  } else {
    this->t.stub(L::free_memory_shim.address, keeping(kept::none));
    this->run(L::release_memory_block);
    // Unlocking comes first, so freeing is entry 1. It takes the high word of the handle in SI and
    // the low word in DI.
    EXPECT_EQ(this->t.calls()[1].address, L::free_memory_shim.address);
    EXPECT_EQ(this->t.calls()[1].esi & 0xFFFF, 0x2222u);
    EXPECT_EQ(this->t.calls()[1].edi & 0xFFFF, 0x1111u);
    EXPECT_EQ(get(c, L::memory_block_count), 2u);
    EXPECT_EQ(get(c, L::memory_block_address), 0xFFFFFFFFu);
    EXPECT_EQ(c.esi, before.esi);
  }
  EXPECT_EQ(this->t.calls()[0].address, unlock.address);
  EXPECT_EQ(this->t.calls()[0].edi, 0x900000u);
  // ECX is the size less one: 4096 - 1.
  EXPECT_EQ(this->t.calls()[0].ecx, 4095u);
}

}  // namespace
}  // namespace kolv
