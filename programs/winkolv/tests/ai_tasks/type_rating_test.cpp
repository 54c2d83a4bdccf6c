// The object type rating over a small type data block, over both releases.
#include <gtest/gtest.h>

#include <array>

#include "../core_services/release_harness.h"
#include "ai_tasks/type_rating.h"

namespace kolv {
namespace {

using namespace kolv::testing;

constexpr u32 block = 0x2000000;
constexpr u32 descriptors = 0x2100000;  // 16 bytes per descriptor

template <class L>
class ObjectTypeRating : public ReleaseHarness<L> {
 protected:
  ObjectTypeRating() {
    this->put(L::object_type_data, block);
    // Type 3: slots 2, 9 and 20 used, the others empty.
    for (u32 i = 0; i < OBJECT_TYPE_SLOT_COUNT; ++i) this->set_word(type(3) + object_type_slots + 2 * i, 0xFFFF);
    this->set_byte(type(3), 1);
    this->set_word(type(3) + object_type_slots + 2 * 2, 0x0105);  // slot record 5 (the low byte)
    this->set_word(type(3) + object_type_slots + 2 * 9, 0x0007);
    this->set_word(type(3) + object_type_slots + 2 * 20, 0x0008);

    // Slot record 5 -> class record 2 (strength class 3).
    slot(5, 2, {10, 99, 20, 99, 99, 99, 7});
    klass(2, 3);
    this->set_byte(class_record(2) + 4, 9);
    this->set_byte(class_record(2) + 36, 5);
    descriptor(3, {2, 255, 3, 255, 255, 255, 1}, {255, 4, 255, 255, 255, 255, 2, 255, 255, 255, 3});
    // Slot record 7 -> class record 0 (strength class 4): only the second
    // average, 1201 / 2 = 600, times 10.
    slot(7, 0, {50, 50, 50, 50, 50, 50, 50});
    klass(0, 4);
    this->set_word(class_record(0) + 2, 1001);
    this->set_byte(class_record(0) + 5, 4);
    descriptor(4, {255, 255, 255, 255, 255, 255, 255}, {1, 255, 2, 255, 255, 255, 255, 255, 255, 255, 10});
    // Slot record 8 -> class record 1 (strength class 5): every weight 255.
    slot(8, 1, {200, 200, 200, 200, 200, 200, 200});
    klass(1, 5);
    descriptor(5, {255, 255, 255, 255, 255, 255, 255}, {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 9});
  }
  static constexpr u32 type(u32 n) { return block + OBJECT_TYPE_RECORDS_OFFSET + n * OBJECT_TYPE_RECORD_SIZE_FOR_RATING; }
  static constexpr u32 slot_record(u32 n) { return block + n * TYPE_SLOT_RECORD_SIZE; }
  static constexpr u32 class_record(u32 n) { return block + SLOT_CLASS_RECORDS_OFFSET + n * SLOT_CLASS_RECORD_SIZE; }
  // The values +28..+33 and +36 of a slot record, and its class record.
  void slot(u32 n, u8 class_index, std::array<u8, 7> values) {
    const u32 offsets[] = {28, 29, 30, 31, 32, 33, 36};
    for (u32 k = 0; k < 7; ++k) this->set_byte(slot_record(n) + offsets[k], values[k]);
    this->set_byte(slot_record(n) + type_slot_class, class_index);
  }
  void klass(u32 n, u8 strength_class) { this->set_byte(class_record(n) + slot_class_strength_class, strength_class); }
  void descriptor(u32 strength_class, std::array<u8, 7> first, std::array<u8, 11> second) {
    const u32 d1 = descriptors + 32 * strength_class;
    const u32 d2 = d1 + 16;
    this->set_dword(L::first_strength_descriptors + 4 * strength_class, d1);
    this->set_dword(L::second_strength_descriptors + 4 * strength_class, d2);
    for (u32 k = 0; k < 7; ++k) this->set_byte(d1 + k, first[k]);
    for (u32 k = 0; k < 11; ++k) this->set_byte(d2 + k, second[k]);
  }
  u32 rate(u32 record) {
    this->t.poison_registers();
    this->t.c.eax = record;
    const CpuState before = this->t.c;
    this->run(L::rate_object_type);
    this->expect_registers_kept(before, kept_registers::eax);
    return this->t.c.eax;
  }
};
TYPED_TEST_SUITE(ObjectTypeRating, Releases);

TYPED_TEST(ObjectTypeRating, EachUsedSlotAddsItsTwoAverages) {
  using L = TypeParam;
  // Slot 2: first (2x10 + 3x20 + 1x7) / 3 = 29, second (4x9 + 2x5x8) / 2 = 58
  // times 3; slot 9: 600 x 10, the multiplier after the division (6005
  // before it); slot 20: every weight 255.
  EXPECT_EQ(this->rate(this->type(3)), 29u + 58u * 3 + 6000u);
  EXPECT_EQ(this->get(L::type_rating_total), 6203u);
}

TYPED_TEST(ObjectTypeRating, AnUnusedTypeOrAnEmptyOneRatesZero) {
  using L = TypeParam;
  this->put(L::type_rating_total, 0x4444);
  this->set_byte(this->type(3), 0);
  EXPECT_EQ(this->rate(this->type(3)), 0u);
  EXPECT_EQ(this->get(L::type_rating_total), 0x4444u) << "left alone";

  this->set_byte(this->type(3), 1);
  for (u32 i = 0; i < OBJECT_TYPE_SLOT_COUNT; ++i)
    this->set_word(this->type(3) + object_type_slots + 2 * i, 0xFFFF);
  EXPECT_EQ(this->rate(this->type(3)), 0u);
  EXPECT_EQ(this->get(L::type_rating_total), 0u);
}

TEST(ObjectTypeRatingDos, TheEntryByTypeNumberRatesTheSameRecord) {
  struct Harness : ObjectTypeRating<Dos> {
    void TestBody() override {}
  } h;
  h.t.c.eax = 3;
  h.run(Dos::rate_object_type_by_index);
  EXPECT_EQ(h.t.c.eax, 6203u);
}

}  // namespace
}  // namespace kolv
