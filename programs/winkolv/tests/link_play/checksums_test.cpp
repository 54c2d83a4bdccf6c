// The 16-bit CRC of a memory block over both releases, against a bitwise
// reference over a table the test lays into the image.
#include <gtest/gtest.h>

#include "../core_services/release_harness.h"

namespace kolv {
namespace {

using namespace kolv::testing;

constexpr u32 block = 0x3000000;
constexpr u16 polynomial = 0xA001;  // any reflected polynomial does

u16 table_entry(u8 i) {
  u16 v = i;
  for (int k = 0; k < 8; ++k) v = (v & 1) != 0 ? static_cast<u16>((v >> 1) ^ polynomial) : static_cast<u16>(v >> 1);
  return v;
}

u16 reference(const std::vector<u8>& bytes) {
  u16 crc = 0;
  for (const u8 b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) != 0 ? static_cast<u16>((crc >> 1) ^ polynomial) : static_cast<u16>(crc >> 1);
  }
  return crc;
}

template <class L>
class Crc16 : public ReleaseHarness<L> {
 protected:
  Crc16() {
    for (u32 i = 0; i < 256; ++i) this->set_word(L::crc16_table + 2 * i, table_entry(static_cast<u8>(i)));
  }
  u16 crc(const std::vector<u8>& bytes, u32 ecx) {
    for (u32 i = 0; i < bytes.size(); ++i) this->set_byte(block + i, bytes[i]);
    this->t.poison_registers();
    this->t.c.esi = block;
    this->t.c.ecx = ecx;
    this->t.c.edx = 0xDEAD0000u;
    const CpuState before = this->t.c;
    this->run(L::crc16_block);
    this->expect_registers_kept(before, kept_registers::edx);
    EXPECT_EQ(this->t.c.edx >> 16, 0u);
    return static_cast<u16>(this->t.c.edx);
  }
};
TYPED_TEST_SUITE(Crc16, Releases);

TYPED_TEST(Crc16, TheBlocksBytesInAscendingOrderFromZero) {
  const std::vector<u8> text = {'K', 'o', 'l', 'v', 0, 255, 17, 99, 3};
  EXPECT_EQ(this->crc(text, text.size()), reference(text));
  // One byte folds its table entry in; the upper half of ECX is ignored.
  EXPECT_EQ(this->crc({0x5A}, 0x00010001u), table_entry(0x5A));
  // With entry 0 at 0, a block of zero bytes gives 0 whatever its length.
  EXPECT_EQ(this->crc(std::vector<u8>(300, 0), 300), 0);
}

TYPED_TEST(Crc16, ACountOfZeroCoversSixtyFiveThousandBytes) {
  std::vector<u8> bytes(65536);
  for (u32 i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<u8>(i * 31 + (i >> 8));
  EXPECT_EQ(this->crc(bytes, 0), reference(bytes));
}

}  // namespace
}  // namespace kolv
