// Colour sets and the silhouette flag.
#include "text_fixture.h"

namespace kolv {
namespace {

template <class L>
using ColourSets = testing::TextTest<L>;
TYPED_TEST_SUITE(ColourSets, testing::Releases);

// Maps a set number to its routine. There is no range check, so the number must be 0 to 4.
template <class L>
recomp::Routine select_routine(u32 set) {
  const recomp::Routine routines[] = {L::select_colour_set_0, L::select_colour_set_1, L::select_colour_set_2,
                                      L::select_colour_set_3, L::select_colour_set_4};
  return routines[set];
}

TYPED_TEST(ColourSets, EachSetWritesItsRunOfSixteenColours) {
  using L = TypeParam;
  auto& c = this->t.c;
  // Falling values, so that an entry overwritten by a rising run of colours stands out.
  for (u32 i = 0; i < 256; ++i) this->set_byte(L::colour_remap_table + i, 255 - i);
  for (u32 set = 0; set < 5; ++set)
    for (u32 twice = 0; twice < 2; ++twice) {
      SCOPED_TRACE(::testing::Message() << "set " << set << " call " << twice);
      this->put(L::silhouette_flag, 1);
      this->t.poison_registers();
      // INC does not change the carry, so the 1 set here must still be there after the loop.
      c.cf = 1;
      this->run(select_routine<L>(set));
      for (u32 i = 0; i < 16; ++i) EXPECT_EQ(this->byte(L::draw_colour_table + i), 16 + 16 * set + i);
      for (const u32 i : {0u, 15u, 32u, 255u}) EXPECT_EQ(this->byte(L::colour_remap_table + i), 255 - i);
      // AL stops one past the last colour: set 2 writes 48 to 63 and ends at 64. The upper half
      // still holds the poison value.
      EXPECT_EQ(c.eax, 0x11110000u | (32 + 16 * set));
      EXPECT_EQ(c.ecx, 0u);
      EXPECT_EQ(c.edi, L::colour_remap_table + 32);
      EXPECT_EQ(c.ebx, 0x11110003u);
      EXPECT_EQ(c.edx, 0x11110002u);
      EXPECT_EQ(c.esi, 0x11110006u);
      EXPECT_EQ(c.cf, 1);  // the flags of the last INC AL
      EXPECT_EQ(c.zf, 0);
      // The DOS release's set 4 keeps a silhouette; every other set ends it.
      EXPECT_EQ(this->get(L::silhouette_flag), L::is_dos && set == 4 ? 1 : 0);
      // if constexpr drops this check for the DOS release, which therefore need not have a
      // colour_set_number.
      if constexpr (!L::is_dos) {
        EXPECT_EQ(this->get(L::colour_set_number), set);
      }
    }
}

TYPED_TEST(ColourSets, TheSilhouetteFlagIsSetKeepingEveryRegister) {
  using L = TypeParam;
  auto& c = this->t.c;
  // The hook is stubbed as keeping no registers, so the routine itself has to save them around the
  // call for the poison values to come back.
  if constexpr (L::is_dos) this->stub(L::profile_hook, keeping(testing::kept::none));
  this->t.poison_registers();
  this->run(L::set_silhouette_flag);
  EXPECT_EQ(this->get(L::silhouette_flag), 1);
  EXPECT_EQ(c.eax, 0x11110000u);
  EXPECT_EQ(c.ebx, 0x11110003u);
  EXPECT_EQ(c.edx, 0x11110002u);
  EXPECT_EQ(c.edi, 0x11110007u);
  if constexpr (L::is_dos) {
    const auto calls = this->calls_of(L::profile_hook);
    ASSERT_EQ(calls.size(), 1u);
    // The hook is passed 8, 10 and the address of its data, although the caller gets its own
    // values back in the same registers.
    EXPECT_EQ(calls[0].eax, 8u);
    EXPECT_EQ(calls[0].ebx, 10u);
    EXPECT_EQ(calls[0].edx, L::silhouette_hook_data);
  }
}

}  // namespace
}  // namespace kolv
