/*
 * Checks small per-frame services: the point list, a frame countdown, a few resets and the queries
 * for free memory. The point list is a table of 40 entries of four words, in which a nonzero first
 * word marks an entry as used; a separate counter follows the additions. Tests shared by both
 * releases use the first fixture, those for the DOS release the second. Registers and flags are
 * compared along with memory, since they are part of what these routines hand back.
 */
#include <string>
#include <vector>

#include "core_services_fixture.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::wr16;
using recomp::wr32;
namespace kept = recomp::testing::kept_registers;

template <class L>
class FrameServices : public ReleaseHarness<L> {};
TYPED_TEST_SUITE(FrameServices, Releases);

TYPED_TEST(FrameServices, ClearPointList) {
  using L = TypeParam;
  auto& c = this->t.c;
  // The list takes 40 * 8 = 320 bytes, or 80 dwords. The 81st is filled as well, to show that
  // clearing stops at the end.
  for (u32 k = 0; k < 81; ++k) wr32(c, L::point_list + 4 * k, 0x12345678);
  put(c, L::point_list_count, 9);
  this->run(L::clear_point_list);
  for (u32 k = 0; k < 80; ++k) EXPECT_EQ(rd32(c, L::point_list + 4 * k), 0u);
  EXPECT_EQ(rd32(c, L::point_list + 320), 0x12345678u);
  EXPECT_EQ(get(c, L::point_list_count), 0);
  EXPECT_EQ(c.eax, 0u);
  EXPECT_EQ(c.ecx, 0u);
  // The registers end as a repeated string store leaves them: the count used up and EDI just past
  // the list.
  EXPECT_EQ(c.edi, L::point_list + 320);
}

TYPED_TEST(FrameServices, TheCountdownExpiresOnce) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->t.stub(L::empty_service_hook.address);
  put(c, L::frame_countdown, 2);
  // The countdown passes through 0 to 0xFFFF and then rests there. The hook is called once over
  // all five steps, so resting does not call it again.
  const u16 expected[] = {1, 0, 0xFFFF, 0xFFFF, 0xFFFF};
  for (const u16 value : expected) {
    this->run(L::step_frame_countdown);
    EXPECT_EQ(get(c, L::frame_countdown), value);
  }
  EXPECT_EQ(this->t.calls().size(), 1u);
  // Values from 4080 up are held rather than counted, and 0xFFFF is one of them; 4079 is the
  // highest that still steps.
  put(c, L::frame_countdown, 4080);
  this->run(L::step_frame_countdown);
  EXPECT_EQ(get(c, L::frame_countdown), 4080);
  put(c, L::frame_countdown, 4079);
  this->run(L::step_frame_countdown);
  EXPECT_EQ(get(c, L::frame_countdown), 4078);
}

TYPED_TEST(FrameServices, SideDependentByte) {
  using L = TypeParam;
  auto& c = this->t.c;
  for (const u8 side : {0, 1, 3}) {
    put(c, L::local_player_side, side);
    this->run(L::set_side_dependent_byte);
    EXPECT_EQ(get(c, L::side_dependent_byte), side ? 120 : 0);
  }
}

TYPED_TEST(FrameServices, EmptyHooksOnlyReturn) {
  using L = TypeParam;
  auto& c = this->t.c;
  // Recognisable register values make a stray write by a hook show up.
  this->t.poison_registers();
  const auto before = c;
  for (const auto r : {L::frame_hook_1, L::empty_service_hook, L::frame_hook_2, L::frame_hook_3}) this->run(r);
  EXPECT_EQ(c.eax, before.eax);
  EXPECT_EQ(c.edi, before.edi);
}

TYPED_TEST(FrameServices, FreeMemory) {
  using L = TypeParam;
  auto& c = this->t.c;
  if constexpr (L::is_dos) {
    // The DPMI service answers through interrupt 31h function 0500h, whose
    // record's first dword is the largest free block in bytes (64 MiB here).
    c.eax = 0x1234ABCD;
    // The DPMI call needs AX for the function number and EDI for the buffer, so the service has to
    // save and restore both around it.
    c.edi = 0x5555;
    this->run(L::get_free_memory_kb);
    EXPECT_EQ(recomp::rd32(c, L::dpmi_memory_info), 0x04000000u);
    EXPECT_EQ(c.edx, 0x04000000u >> 10);
    EXPECT_FALSE(c.zf);
    EXPECT_EQ(c.eax, 0x1234ABCDu);
    EXPECT_EQ(c.edi, 0x5555u);
    // Function 0100h asked for 0FFFFh paragraphs fails and gives the largest
    // block: conventional memory from 64 KiB to 640 KiB, 9000h paragraphs.
    this->run(L::get_free_dos_memory_kb);
    // A paragraph is 16 bytes, so shifting right by 6 turns paragraphs into KB: 9000h becomes 576.
    EXPECT_EQ(c.ebx, 0x9000u >> 6);
    EXPECT_EQ(c.edx, 0x9000u >> 6);
  } else {
    this->run(L::get_free_memory_kb);
    // The Windows release reports a fixed 8192 KB, and its DOS memory query leaves EBX as it was.
    EXPECT_EQ(c.edx, 8192u);
    c.ebx = 5;
    this->run(L::get_free_dos_memory_kb);
    EXPECT_EQ(c.ebx, 5u);
  }
}

template <class L>
class PointList : public ReleaseHarness<L> {
 protected:
  void add(u16 kind, u16 x, u16 y, u16 value) {
    auto& c = this->t.c;
    recomp::set_dx(c, kind);
    recomp::set_ax(c, x);
    recomp::set_bx(c, y);
    recomp::set_cx(c, value);
    this->run(L::add_point);
  }
  // Reads entry `k` as its four words in memory order: kind, x, y, value.
  std::vector<u16> entry(u32 k) {
    std::vector<u16> out;
    for (u32 f = 0; f < 4; ++f) out.push_back(rd16(this->t.c, L::point_list + 8 * k + 2 * f));
    return out;
  }
};
TYPED_TEST_SUITE(PointList, ::testing::Types<Dos>);

TYPED_TEST(PointList, AddPointTakesTheFirstFreeEntry) {
  using L = TypeParam;
  auto& c = this->t.c;
  wr16(c, L::point_list, 5);  // entry 0 in use
  this->add(3, 10, 20, 30);
  EXPECT_EQ(this->entry(1), (std::vector<u16>{3, 10, 20, 30}));
  EXPECT_EQ(get(c, L::point_list_count), 1);
  EXPECT_EQ(recomp::cx(c), 30);
  // With entries 2 to 39 filled as well there is no free one. The search then ends with ECX at 0
  // and ESI at the list's end, and the counter stays at 1 because nothing was added.
  for (u32 k = 2; k < 40; ++k) wr16(c, L::point_list + 8 * k, 1);
  this->add(4, 1, 2, 3);  // full
  EXPECT_EQ(get(c, L::point_list_count), 1);
  EXPECT_EQ(c.ecx, 0u);
  EXPECT_EQ(c.esi, L::point_list + 320);
}

TYPED_TEST(PointList, AddPointsFromAListUpToTheCountOrTheEnd) {
  using L = TypeParam;
  auto& c = this->t.c;
  // Three triples of x, y and value, closed by 0xFFFF. A count of 5 therefore adds three points,
  // and ESI stops on the end mark, not past it. Points added this way get kind 2.
  const u16 list[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xFFFF};
  for (u32 k = 0; k < 10; ++k) wr16(c, 0x320000 + 2 * k, list[k]);
  struct Case {
    u16 count;
    u32 added;
  };
  for (const Case k : {Case{0, 0}, Case{2, 2}, Case{5, 3}}) {
    this->run(L::clear_point_list);
    c.esi = 0x320000;
    c.ebp = k.count;
    this->run(L::add_points_from_list);
    EXPECT_EQ(get(c, L::point_list_count), k.added) << k.count;
    EXPECT_EQ(c.esi, 0x320000 + 6 * k.added);
    if (k.added >= 3) {
      EXPECT_EQ(this->entry(2), (std::vector<u16>{2, 7, 8, 9}));
    }
  }
}

TYPED_TEST(PointList, AddPointPairAddsTwoKinds) {
  using L = TypeParam;
  auto& c = this->t.c;
  wr16(c, 0x320000, 111);
  wr16(c, 0x320002, 222);
  // The coordinates are read from behind the pointer, at ESI - 8 and ESI - 6. The first entry
  // takes the value ECX + 1, the second ECX itself.
  c.esi = 0x320008;
  c.ecx = 9;
  this->run(L::add_point_pair);
  EXPECT_EQ(this->entry(0), (std::vector<u16>{2, 111, 222, 10}));
  EXPECT_EQ(this->entry(1), (std::vector<u16>{770, 111, 222, 9}));
}

TYPED_TEST(PointList, SmallResetsOfTheDosRelease) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->run(L::reset_small_globals);
  EXPECT_EQ(get(c, L::small_global_a), 2);
  EXPECT_EQ(get(c, L::small_global_d), 26);
  EXPECT_EQ(get(c, L::small_global_e), 0xFFFF);
  EXPECT_EQ(get(c, L::small_global_f), 0xFFFF);
  this->run(L::clear_order_point_table);
  // The table is 20 dwords long; the dword after it must keep its 0.
  for (u32 k = 0; k < 20; ++k) EXPECT_EQ(rd32(c, L::order_point_table + 4 * k), 0xFFFFFFFFu);
  EXPECT_EQ(rd32(c, L::order_point_table + 80), 0u);
  put(c, L::cleared_order_dword, 7);
  this->run(L::clear_order_dword);
  EXPECT_EQ(get(c, L::cleared_order_dword), 0u);
  for (const u8 value : {0, 0x81}) {
    put(c, L::view_width_test_byte, value);
    // Carry and overflow are set beforehand so that their clearing shows. The zero and sign flags
    // follow the byte: 0x81 has bit 7 set and gives a sign of 1.
    c.cf = c.of = 1;
    this->run(L::keep_view_width_test);
    EXPECT_EQ(c.zf, value == 0);
    EXPECT_EQ(c.sf, value >> 7);
    EXPECT_EQ(c.cf, 0);
    EXPECT_EQ(c.of, 0);
  }
}

}  // namespace
}  // namespace kolv
