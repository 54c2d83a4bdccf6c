// Counting the service points that a routine's loops pass: a loop of n turns
// passes one at each jump back to its start (n - 1) or one on every turn (n).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "guest_harness.h"
#include "cpu/translated.h"

namespace kolv::testing {

// The count of `turns` turns summed over `loops` loops that each ran at
// least once: between one fewer per loop and one per turn.
inline ::testing::AssertionResult passes_each_turn(std::size_t counted, std::size_t turns, std::size_t loops = 1) {
  const std::size_t least = turns > loops ? turns - loops : 0;
  if (counted >= least && counted <= turns) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << counted << " service points for " << turns << " turns of " << loops
                                       << " loop(s); expected " << least << " to " << turns;
}

// Expects the count of one loop that went round `passes` times.
inline void expect_back_edges(std::size_t counted, std::size_t passes) {
  EXPECT_TRUE(passes_each_turn(counted, passes));
}

// Expects `n` within [low, high].
inline void expect_between(std::size_t n, std::size_t low, std::size_t high, const std::string& what = "") {
  EXPECT_GE(n, low) << what;
  EXPECT_LE(n, high) << what;
}

// Runs `f` with the service points of `t` counted (and `each` run at each
// one) and returns their count; the counting ends with the run.
template <class F>
std::size_t service_points_during(recomp::testing::GuestHarness& t, F&& f,
                                  std::function<void(recomp::CpuState&)> each = nullptr) {
  t.count_service_points(std::move(each));
  std::forward<F>(f)();
  const std::size_t counted = t.service_points();
  t.stop_counting_service_points();
  return counted;
}

// The same for one run of routine `r` on fixture `h`.
template <class H>
std::size_t count_service_points_of(H& h, recomp::Routine r, std::function<void(recomp::CpuState&)> each = nullptr) {
  return service_points_during(h.t, [&] { h.run(r); }, std::move(each));
}

}  // namespace kolv::testing
