// A guest machine with one release's routines and a synthetic object-type
// data block: types with a level per producer kind, a class, a cost rating
// (served by a stub of the rating entry), and structures in regions.
#pragma once

#include <map>
#include <vector>

#include "../core_services/release_harness.h"
#include "ai_shared/production_choice.h"
#include "map/region_record.h"
#include "object_geometry/structure_record.h"
#include "object_types/type_records.h"

namespace kolv::testing {

template <class L>
class ProductionHarness : public ReleaseHarness<L> {
 public:
  static constexpr u32 block = 0x02000000;
  static constexpr u32 class_list = 0x02100000;
  static constexpr u32 structure = 0x02200000;
  static constexpr u32 region = 0x02300000;

  std::map<u8, u32> ratings;  // by type; 0 when not given
  std::vector<u8> rated;      // the types the rating entry was asked for

  ProductionHarness() {
    this->put(L::object_type_data, block);
    this->stub(L::scan_record28_table, {.body =
                                            [this](CpuState& c) {
                                              const u32 r = this->t.calls().back().eax;
                                              const u8 type = (r - block - TYPE_RECORDS_OFFSET) / TYPE_RECORD_SIZE;
                                              rated.push_back(type);
                                              c.eax = ratings.count(type) ? ratings[type] : 0;
                                            },
                                        .kept = kept_registers::all & ~kept_registers::eax});
    set_class_list({});
    this->set_dword(structure + StructureRecord::region, region);
  }

  static constexpr u32 type_record(u32 t) { return block + TYPE_RECORDS_OFFSET + TYPE_RECORD_SIZE * t; }

  // Type t, defined, with its own part and detail records giving `type_class`,
  // available from `level` for the producer kind of `offset`.
  void define_type(u8 t, u32 offset, u8 level, u8 type_class, u32 rating = 0) {
    const u32 r = type_record(t);
    this->set_byte(r + ObjectTypeRecord::defined, 1);
    this->set_word(r + ObjectTypeRecord::part_list, 0xFF00 | t);
    this->set_byte(r + offset, level);
    this->set_byte(block + PART_RECORD_SIZE * t + ObjectPartRecord::detail, t);
    this->set_byte(block + DETAIL_RECORDS_OFFSET + DETAIL_RECORD_SIZE * t + PartDetailRecord::type_class, type_class);
    ratings[t] = rating;
  }
  void set_class_list(std::vector<u8> classes, u32 at = class_list) {
    for (u32 i = 0; i < classes.size(); ++i) this->set_byte(at + i, classes[i]);
    this->set_byte(at + classes.size(), class_list_end);
  }
  std::vector<u8> type_list(u32 n) {
    std::vector<u8> out;
    for (u32 i = 0; i < n; ++i) out.push_back(this->byte(L::producible_type_list + i));
    return out;
  }
  void set_development(u32 value) { this->set_dword(structure + StructureRecord::value, value); }

  // Builds the list for the producer kind of `offset`.
  std::vector<u8> build(u32 offset) {
    auto& c = this->t.c;
    c.ebx = offset;
    c.esi = class_list;
    c.ebp = structure;
    this->run(L::build_producible_type_list);
    EXPECT_EQ(c.ebx, offset);
    EXPECT_EQ(c.esi, class_list);
    EXPECT_EQ(c.ebp, structure);
    EXPECT_EQ(c.edi, L::producible_type_list);
    EXPECT_EQ(c.ecx, this->get(L::type_list_count));
    return type_list(c.ecx);
  }
  void TestBody() override {}
};

}  // namespace kolv::testing
