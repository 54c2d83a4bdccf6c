/*
 * Runs the DOS release's two walks over the list of object indexes, one that spares the caller's
 * side and one that does not. The impact routine is a stub whose sign flag says whether an object
 * is left below zero, and that flag decides whether the walk goes on to a removal. The tests
 * compare the objects passed to the impact and to the removal, in call order.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "handler_world.h"

namespace kolv::testing {
namespace {

// The DOS release's walks of the listed objects, with the impact's result
// chosen per object: the objects in `below_zero` are left below zero.
class ImpactWalks : public HandlerWorld<Dos> {
 public:
  ImpactWalks() {
    // EBP is turned back into a table index, since records are 184 bytes long, and SF is set if
    // that index is in below_zero. The set is read at each call, so tests fill it after
    // construction.
    stub(Dos::set_object_after_impact, {.body = [this](CpuState& c) {
                                           c.sf = below_zero.count((c.ebp - Dos::object_table) / 184) != 0;
                                         },
                                         .kept = kept_registers::all & ~kept_registers::ecx});
    // The removals promise no register, so a walk has to keep its own place in the list across
    // them.
    for (recomp::Routine r : {Dos::step_object_orders_saving_registers, Dos::remove_object_now})
      stub(r, {.body = {}, .kept = kept_registers::none});
  }
  // Writes the indexes as bytes and ends them with 255, which therefore cannot be used as an
  // index. An empty list is just that end mark.
  void list(std::initializer_list<u8> indexes) {
    u32 at = Dos::listed_object_indexes;
    for (u8 i : indexes) set_byte(at++, i);
    set_byte(at, 255);
  }
  std::vector<u32> hit(recomp::Routine r) {
    std::vector<u32> out;
    for (const auto& call : calls_of(r)) out.push_back((call.ebp - Dos::object_table) / 184);
    return out;
  }
  std::set<u32> below_zero;
};

TEST_F(ImpactWalks, AnEmptyListChangesNothing) {
  list({});
  t.c.ebp = object;
  run(Dos::apply_impact_to_listed_objects_by_side);
  EXPECT_EQ(t.c.ebp, object);
  run(Dos::apply_impact_to_listed_objects);
  EXPECT_TRUE(calls().empty());
}

TEST_F(ImpactWalks, TheSparedSideAndTheObjectsLeftBelowZero) {
  // The caller (index 5) is side 2 and in play: 6 (side 2, in play) is
  // spared; 7 (side 2, out of play) and 8 (side 1) are hit.
  set_byte(object + 49, 4 | 2);
  set_byte(object_at(6) + 49, 4 | 2);
  set_byte(object_at(7) + 49, 2);
  set_byte(object_at(8) + 49, 4 | 1);
  set_byte(object_at(9) + 49, 4 | 1);
  below_zero = {7, 8};
  list({5, 6, 7, 8, 9});
  t.c.ebp = object;
  // Only DH carries meaning in: the impact must see 0x50 still there and DL = 0xB8, which is 184.
  t.c.edx = 0x5000;
  run(Dos::apply_impact_to_listed_objects_by_side);
  EXPECT_EQ(hit(Dos::set_object_after_impact), (std::vector<u32>{7, 8, 9}));
  for (const auto& call : calls_of(Dos::set_object_after_impact)) EXPECT_EQ(call.edx, 0x50B8u) << "DH and DL 184";
  EXPECT_EQ(hit(Dos::step_object_orders_saving_registers), (std::vector<u32>{8})) << "7 is out of play already";
  // The walk leaves EBP on the last listed object and does not restore the caller's, unlike the
  // empty list above.
  EXPECT_EQ(t.c.ebp, object_at(9));
}

TEST_F(ImpactWalks, TheListWalkWithoutASparedSideTakesTheShortRemoval) {
  // Object 5 is listed and hit here like the others, as this walk compares no sides.
  for (u32 i : {3u, 4u, 5u}) set_byte(object_at(i) + 49, 4);
  below_zero = {3, 5};
  list({3, 4, 5});
  t.c.edx = 0x5000;
  run(Dos::apply_impact_to_listed_objects);
  EXPECT_EQ(hit(Dos::set_object_after_impact), (std::vector<u32>{3, 4, 5}));
  EXPECT_EQ(hit(Dos::remove_object_now), (std::vector<u32>{3, 5}));
}

}  // namespace
}  // namespace kolv::testing
