// A guest machine with one release's routines for the computer player's unit
// tasks: groups of side-1 units, their computer-player records, territories.
#pragma once

#include "../ai_decisions/ai_fixture.h"
#include "../core_services/core_services_fixture.h"
#include "ai_tasks/deferred_orders.h"
#include "map/region_record.h"
#include "object_actions/group_record.h"

namespace kolv::testing {

namespace kept = recomp::testing::kept_registers;

template <class L>
class UnitTaskHarness : public AiHarness<L> {
 public:
  static constexpr u32 entry(u32 i) { return L::deferred_order_table + i * DEFERRED_ORDER_SIZE; }
  static constexpr u32 shadow(u32 i) { return L::deferred_order_shadow_table + i * DEFERRED_ORDER_SIZE; }
  static constexpr u32 object(u32 index) { return L::object_table + index * OBJECT_RECORD_SIZE; }

  // Group `g` with the 0-based objects `members` of `side` in its first slots.
  void make_group(u32 g, std::initializer_list<u8> members, u8 side = 1) {
    const u32 r = this->group(g);
    for (u32 s = 0; s < GROUP_MEMBER_SLOTS; ++s) this->set_byte(r + GroupRecord::first_member + s, empty_member);
    u32 s = 0;
    for (const u8 m : members) {
      this->set_byte(r + GroupRecord::first_member + s++, m);
      this->set_byte(object(m) + ObjectRecord::side_flags, present_on_map | side);
      this->set_byte(object(m) + ObjectRecord::group_index, g);
      this->set_byte(object(m) + ObjectRecord::group_link, 1);
    }
    this->set_byte(r + GroupRecord::member_count, static_cast<u8>(members.size()));
  }
  void free_all_entries() {
    for (u32 i = 0; i < DEFERRED_ORDER_COUNT; ++i) this->set_byte(entry(i) + DeferredOrder::code, deferred_order_free);
  }
  // Entry i (and its shadow) holding an order for group g.
  void set_entry(u32 i, u32 g, i32 countdown, u8 code = 7, u32 point = 0x00400030, u16 third = 9) {
    for (const u32 e : {entry(i), shadow(i)}) {
      this->set_dword(e + DeferredOrder::countdown, static_cast<u32>(countdown));
      this->set_dword(e + DeferredOrder::group, this->group(g));
      this->set_dword(e + DeferredOrder::point, point);
      this->set_word(e + DeferredOrder::third_word, third);
      this->set_byte(e + DeferredOrder::code, code);
    }
  }
  bool used(u32 i) { return this->byte(entry(i) + DeferredOrder::code) != deferred_order_free; }
  i32 countdown(u32 i) { return static_cast<i32>(this->dword(entry(i) + DeferredOrder::countdown)); }
  // An order of the object at `index` to (x, y, third) with `code`.
  void order(u32 index, u8 code, u16 x, u16 y, u16 third = 0) {
    this->put(L::order_object, object(index));
    this->put(L::order_code, code);
    this->put(L::order_args_x, x);
    this->put(L::order_args_y, y);
    this->put(L::order_args_z, third);
  }
};

}  // namespace kolv::testing
