// A guest machine for the tests of the object update module: one object with
// its queued record, and the callees of other modules as recording stubs.
#pragma once

#include <initializer_list>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "object_update/update_records.h"

namespace kolv::testing {

template <class L>
class UpdateFixture : public ReleaseHarness<L> {
 public:
  static constexpr u32 object = ReleaseHarness<L>::record(12);
  static constexpr u32 queued = 0x02000000;
  // Four update handlers, entries 0 to 3 of the handler table.
  static constexpr recomp::Routine handler(u32 n) { return {0x02100000 + 16 * n}; }

  UpdateFixture() {
    this->set_dword(object + ObjectRecord::queued_record, queued);
    this->t.c.ebp = object;
    for (u32 n = 0; n < 4; ++n) this->set_dword(L::object_update_handler_table + 4 * n, handler(n).address);
    put(this->t.c, L::current_group_record, 0xFFFFFFFFu);
  }

  // Stubs that keep every register and change nothing.
  void stub_all(std::initializer_list<recomp::Routine> routines) {
    for (const recomp::Routine r : routines) this->stub(r);
  }
  // A stub whose results are DH = `index` and DL = `distance`.
  void stub_find(recomp::Routine r, u8 index, u8 distance) {
    this->stub(r, {.body = [index, distance](CpuState& c) {
                 recomp::set_dh(c, index);
                 recomp::set_dl(c, distance);
               }});
  }

  std::vector<u32> addresses(std::initializer_list<recomp::Routine> rs) {
    std::vector<u32> out;
    for (const recomp::Routine r : rs) out.push_back(r.address);
    return out;
  }
  // The calls the stubs saw, other than those of `ignored`.
  std::vector<u32> calls_without(std::initializer_list<recomp::Routine> ignored) {
    std::vector<u32> out;
    for (const u32 a : this->calls()) {
      bool skip = false;
      for (const recomp::Routine r : ignored) skip = skip || r.address == a;
      if (!skip) out.push_back(a);
    }
    return out;
  }

  void TestBody() override {}

  u8 object_byte(u32 offset) { return this->byte(object + offset); }
  void set_object_byte(u32 offset, u32 v) { this->set_byte(object + offset, v); }
  u8 queued_byte(u32 offset) { return this->byte(queued + offset); }
  void set_queued_byte(u32 offset, u32 v) { this->set_byte(queued + offset, v); }
};

}  // namespace kolv::testing

namespace kolv {
namespace kept_registers = recomp::testing::kept_registers;
}
