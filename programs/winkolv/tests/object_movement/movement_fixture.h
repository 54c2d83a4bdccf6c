// A release's routines installed, with one object on the map and the path
// node pool at hand, for the tests of the movement routines.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "../object_state/machine.h"
#include "object_movement/movement_records.h"

namespace kolv::testing {

template <class L>
class Movement : public ReleaseHarness<L> {
 public:
  Movement() { this->t.c.ebp = object(); }
  // Fixtures of these tests are also built per case inside a test.
  void TestBody() override {}

  static constexpr u32 object() { return ReleaseHarness<L>::record(12); }
  static constexpr u32 node(u32 index) { return L::path_nodes + index * PATH_NODE_SIZE; }
  static constexpr u32 pool_end() { return node(PATH_NODE_COUNT); }

  void place(u16 x, u16 y) {
    this->set_word(object() + ObjectRecord::x, x);
    this->set_word(object() + ObjectRecord::y, y);
  }
  // A path of the given nodes (pool indexes) through the given points, each
  // stored 8 more than the point to reach; returns the first node.
  u32 make_path(std::initializer_list<std::pair<u32, std::pair<u16, u16>>> nodes) {
    u32 previous = 0;
    u32 first = 0;
    for (const auto& [index, point] : nodes) {
      const u32 n = node(index);
      this->set_word(n + PathNode::x, point.first + node_offset);
      this->set_word(n + PathNode::y, point.second + node_offset);
      this->set_dword(n + PathNode::next, 0);
      if (previous != 0) this->set_dword(previous + PathNode::next, n);
      if (first == 0) first = n;
      previous = n;
    }
    return first;
  }
  u8 field(u32 offset) { return this->byte(object() + offset); }
  void set_field(u32 offset, u32 v) { this->set_byte(object() + offset, v); }
};

}  // namespace kolv::testing
