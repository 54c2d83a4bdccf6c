/*
 * Checks the small routines that hand the movie player's status to its callers in EAX. The fixture
 * installs the release's functions, and its run() returns EAX after checking the other registers.
 * Some routines clear the value they return and some don't, which is what the tests tell apart.
 */
#include <gtest/gtest.h>

#include "function_tables.h"
#include "guest_harness.h"
#include "layout/layout.h"

namespace kolv {
namespace {

using recomp::testing::GuestHarness;

template <class L>
class MovieAccessors : public ::testing::Test {
 protected:
  MovieAccessors() {
    for (const recomp::FunctionEntry& e : L::is_dos ? dos_function_table() : windows_function_table())
      t.install(static_cast<u32>(e.address), e.function);
  }
  u32 run(recomp::Routine r) {
    // Poisoned registers ensure that a matching EAX was set by the routine itself.
    t.poison_registers();
    const auto before = t.c;
    EXPECT_TRUE(t.run(r.address));
    for (u32 recomp::CpuState::*reg : {&recomp::CpuState::ecx, &recomp::CpuState::edx, &recomp::CpuState::ebx,
                                       &recomp::CpuState::esi, &recomp::CpuState::edi, &recomp::CpuState::ebp})
      EXPECT_EQ(t.c.*reg, before.*reg);
    EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
    return t.c.eax;
  }
  GuestHarness t;
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(MovieAccessors, Releases);

// Taking a value returns it and leaves 0 behind, so the second call finds nothing.
TYPED_TEST(MovieAccessors, StatusAndFrameFlagsAreTakenOnce) {
  using L = TypeParam;
  put(this->t.c, L::movie_error, 7);
  put(this->t.c, L::movie_frame_flags, 4);
  EXPECT_EQ(this->run(L::take_movie_error), 7u);
  EXPECT_EQ(this->run(L::take_movie_error), 0u);
  EXPECT_EQ(this->run(L::take_movie_frame_flags), 4u);
  EXPECT_EQ(get(this->t.c, L::movie_frame_flags), 0u);
  EXPECT_EQ(this->run(L::take_movie_frame_flags), 0u);
}

// Unlike the two above, this read can be repeated: the flag stays 1 until something else clears
// it.
TYPED_TEST(MovieAccessors, TheEndIsReadWithoutChange) {
  using L = TypeParam;
  put(this->t.c, L::movie_finished, 1);
  EXPECT_EQ(this->run(L::movie_has_ended), 1u);
  EXPECT_EQ(this->run(L::movie_has_ended), 1u);
  put(this->t.c, L::movie_finished, 0);
  EXPECT_EQ(this->run(L::movie_has_ended), 0u);
}

// Returns the address of the header copy, not its contents.
TEST(MovieAccessorsDos, TheHeaderCopysAddress) {
  GuestHarness t;
  for (const recomp::FunctionEntry& e : dos_function_table()) t.install(static_cast<u32>(e.address), e.function);
  ASSERT_TRUE(t.run(Dos::get_movie_header_address.address));
  EXPECT_EQ(t.c.eax, Dos::movie_header_copy);
}

}  // namespace
}  // namespace kolv
