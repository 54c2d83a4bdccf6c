// Counting the service points that a routine's loops pass: a loop of n turns
// passes one at each jump back to its start (n - 1) or one on every turn (n).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <utility>

#include "../core_services/release_harness.h"

namespace kolv::testing {

// The count of `turns` turns summed over `loops` loops that each ran at
// least once: between one fewer per loop and one per turn.
inline ::testing::AssertionResult passes_each_turn(std::size_t counted, std::size_t turns, std::size_t loops = 1) {
  const std::size_t least = turns > loops ? turns - loops : 0;
  if (counted >= least && counted <= turns) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << counted << " service points for " << turns << " turns of " << loops
                                       << " loop(s); expected " << least << " to " << turns;
}

// Runs routine `r` with the service points counted (and `each` run at each
// one) and returns their count; the counting ends with the run.
template <class H>
std::size_t count_service_points_of(H& h, recomp::Routine r, std::function<void(CpuState&)> each = nullptr) {
  h.t.count_service_points(std::move(each));
  h.run(r);
  const std::size_t counted = h.t.service_points();
  h.t.stop_counting_service_points();
  return counted;
}

}  // namespace kolv::testing
