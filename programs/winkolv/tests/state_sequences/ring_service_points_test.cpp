#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sequence_fixture.h"

namespace kolv {
namespace {

using testing::Sequences;

constexpr u32 end_marker = 0x87654321u;

// Each walk over a ring passes one service point for every further part it
// steps to.
template <class L>
class RingServicePoints : public Sequences<L> {
 public:
  RingServicePoints() { this->stand_in_for_state_services(); }

  // A closed ring of `n` parts (objects 1..n), each in state 25, ready, of
  // ring kind 0.
  std::vector<u32> ring(u32 n) {
    std::vector<u32> parts;
    for (u32 i = 1; i <= n; ++i) parts.push_back(this->object(i));
    for (size_t k = 0; k < parts.size(); ++k) {
      this->set_dword(parts[k] + F::ring_link, parts[(k + 1) % parts.size()]);
      this->set_byte(parts[k] + F::state, 25);
      this->set_byte(parts[k] + F::ring_flags, 0);
      this->set_word(parts[k] + F::state_param, 0);
    }
    return parts;
  }
  std::size_t walk(recomp::Routine r, u32 start) {
    this->t.c.ecx = 0;
    this->t.count_service_points();
    this->run_on(r, start);
    const std::size_t n = this->t.service_points();
    this->t.stop_counting_service_points();
    return n;
  }
};
TYPED_TEST_SUITE(RingServicePoints, testing::Releases);

TYPED_TEST(RingServicePoints, EachWalkPassesOneAFurtherPart) {
  using L = TypeParam;
  std::vector<recomp::Routine> setters = {L::set_ring_byte_field, L::set_ring_word_field};
  if (L::set_ring_dword_field.exists()) setters.push_back(L::set_ring_dword_field);
  for (u32 n : {1u, 2u, 4u, 5u, 6u, 8u}) {
    SCOPED_TRACE(::testing::Message() << n << " parts");
    for (recomp::Routine setter : setters) {
      const std::vector<u32> parts = this->ring(n);
      this->t.c.eax = 0, this->t.c.ebx = 150;
      EXPECT_EQ(this->walk(setter, parts[0]), std::min(n - 1, 5u));  // the start and at most five more
    }
    std::vector<u32> parts = this->ring(n);
    EXPECT_EQ(this->walk(L::test_ring_in_state_25, parts[0]), std::min(n - 1, 3u));
    parts = this->ring(n);
    EXPECT_EQ(this->walk(L::check_ring_ready, parts[0]), std::min(n - 1, 3u));
    parts = this->ring(n);
    EXPECT_EQ(this->walk(L::set_ring_base_frames, parts[0]), n - 1);
    parts = this->ring(n);
    EXPECT_EQ(this->walk(L::set_ring_idle, parts[0]), 9 * std::min(n - 1, 5u));  // nine setter walks
  }
}

// A chain left open: one step of the readiness walk, then one step of the
// detaching walk before the end marker stops it.
TYPED_TEST(RingServicePoints, ABrokenChainIsDetachedPartByPart) {
  using L = TypeParam;
  const std::vector<u32> parts = this->ring(2);
  this->set_dword(parts[1] + F::ring_link, end_marker);
  EXPECT_EQ(this->walk(L::check_ring_ready, parts[0]), 2u);
  EXPECT_TRUE(this->t.c.cf);
}

}  // namespace
}  // namespace kolv
