/*
 * Runs the guest routines that turn numbers into text and checks the text, the sign flag and the
 * registers they leave. The fixture's format() fills the text buffer, passes the value in EDX and
 * the digit count in CX, runs one routine and reads the text back. Most cases run for both
 * releases; the last two tests are for Dos alone. The grid test puts a recording stub in place of
 * the decimal formatter, so it checks the arguments of each call and not any text.
 */
#include <string>
#include <vector>

#include "core_services_fixture.h"

namespace kolv {
namespace {

using recomp::rd8;
using recomp::wr8;
namespace kept = recomp::testing::kept_registers;

template <class L>
class NumberFormat : public ReleaseHarness<L> {
 protected:
  // Runs a formatter over a buffer full of 'x' and returns its text up to
  // the zero byte.
  std::string format(recomp::Routine r, u32 value, u16 count) {
    auto& c = this->t.c;
    for (u32 k = 0; k < 12; ++k) wr8(c, L::number_text + k, 'x');
    this->t.poison_registers();
    c.edx = value;
    // The upper half of ECX holds junk, so a routine that took its count from more than CX would
    // fail here.
    c.ecx = 0xABCD0000u | count;
    this->run(r);
    std::string text;
    for (u32 k = 0; k < 12 && rd8(c, L::number_text + k) != 0; ++k)
      text += static_cast<char>(rd8(c, L::number_text + k));
    // The zero byte must follow the last digit, at offset 8 at the latest: a count of 12 still
    // writes eight digits and puts the zero at offset 8.
    EXPECT_EQ(rd8(c, L::number_text + std::min<u32>(count, 8)), 0);
    return text;
  }
};

TYPED_TEST_SUITE(NumberFormat, Releases);

TYPED_TEST(NumberFormat, TheLowestDigitsRightAligned) {
  using L = TypeParam;
  struct Case {
    recomp::Routine routine;
    u32 value;
    u16 count;
    std::string text;
  };
  // Digits beyond the count are cut from the left: 0xFFFFFFFF is 4294967295, so a count of 8
  // leaves "94967295". write_hex_digits uses K to P for ten to fifteen. The minus sign takes one
  // place of the count: -2147483648 in 8 places is the sign and the seven digits 7483648.
  const Case cases[] = {
      {L::format_decimal_32, 1234567, 4, "4567"},
      {L::format_decimal_32, 1234567, 8, "01234567"},
      {L::format_decimal_32, 12345, 3, "345"},
      {L::format_decimal_32, 7, 3, "007"},
      {L::format_decimal_32, 0xFFFFFFFF, 8, "94967295"},
      {L::format_decimal_16, 0, 3, "000"},
      {L::format_decimal_16, 0xFFFF0000 | 65535, 6, "065535"},  // only DX counts
      {L::write_hex_digits, 0xABC, 3, "KLM"},
      {L::write_hex_digits, 0x1F, 2, "1P"},
      {L::write_hex_digits, 0xA, 1, "K"},
      {L::write_hex_digits, 0xDEADBEEF, 8, "NOKNLOOP"},  // the whole 32-bit value
      {L::format_signed_decimal, 0xFFFFFFFB, 2, "-5"},
      {L::format_signed_decimal, 0xFFFFFFFB, 3, "-05"},
      {L::format_signed_decimal, 5, 2, "05"},
      {L::format_signed_decimal, 7, 3, "007"},
      {L::format_signed_decimal, 0x80000000, 8, "-7483648"},
      {L::format_decimal_32, 42, 12, "00000042"},  // never past the buffer
      {L::format_decimal_32, 42, 0, ""},
      {L::format_signed_decimal, 0xFFFFFFFF, 1, "-"},
  };
  for (const Case& k : cases)
    EXPECT_EQ(this->format(k.routine, k.value, k.count), k.text) << std::hex << k.routine.address << " " << k.value;
}

TYPED_TEST(NumberFormat, TheSignFlag) {
  using L = TypeParam;
  // The negative value comes first, so the later runs pass only if the routine also clears the
  // flag.
  for (const u32 value : {0xFFFFFFFBu, 5u, 0u}) {
    this->format(L::format_signed_decimal, value, 3);
    EXPECT_EQ(get(this->t.c, L::number_sign_flag), static_cast<i32>(value) < 0);
  }
}

TYPED_TEST(NumberFormat, RegistersAfterwards) {
  using L = TypeParam;
  auto& c = this->t.c;
  for (const auto r : {L::format_decimal_16, L::write_hex_digits, L::format_signed_decimal}) {
    this->t.poison_registers();
    c.edx = 123;
    c.ecx = 3;
    const auto before = c;
    this->run(r);
    EXPECT_EQ(c.eax, before.eax);
    EXPECT_EQ(c.ebx, before.ebx);
    EXPECT_EQ(c.ecx, before.ecx);
    EXPECT_EQ(c.edx, before.edx);
    EXPECT_EQ(c.esi, before.esi);
    EXPECT_EQ(c.edi, before.edi);
    EXPECT_EQ(c.ebp, before.ebp);
  }
  this->t.poison_registers();
  c.edx = 123;
  c.ecx = 3;
  const auto before = c;
  this->run(L::format_decimal_32);
  // Unlike the three routines above, this one returns with ESI at the start of the text. EDX and
  // EDI are left unchecked.
  EXPECT_EQ(c.esi, L::number_text);
  EXPECT_EQ(c.eax, before.eax);
  EXPECT_EQ(c.ebx, before.ebx);
  EXPECT_EQ(c.ecx, before.ecx);
  EXPECT_EQ(c.ebp, before.ebp);
}

template <class L>
class NumberFormatDos : public NumberFormat<L> {};
TYPED_TEST_SUITE(NumberFormatDos, ::testing::Types<Dos>);

TYPED_TEST(NumberFormatDos, Hex32UsesTheLettersAToF) {
  using L = TypeParam;
  EXPECT_EQ(this->format(L::format_hex_32, 0xBEEF, 6), "00BEEF");
  EXPECT_EQ(this->t.c.esi, L::number_text);
}

TYPED_TEST(NumberFormatDos, TheNumberGridFormatsSixteenWords) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->t.stub(L::format_decimal_32.address, keeping(kept::none));
  for (u32 k = 0; k < 16; ++k) recomp::wr16(c, L::number_grid_values + 2 * k, 100 + k);
  this->t.poison_registers();
  const auto before = c;
  this->run(L::format_number_grid);
  ASSERT_EQ(this->t.calls().size(), 16u);
  // Four values to a row: k = 6 is column 2 of row 1, so its call has value 106, EAX 16 + 48 = 64
  // and EBX 140 + 10 = 150.
  for (u32 k = 0; k < 16; ++k) {
    const auto& call = this->t.calls()[k];
    EXPECT_EQ(call.edx, 100 + k);
    EXPECT_EQ(call.ecx & 0xFFFF, 2u);
    EXPECT_EQ(call.eax, 16 + 24 * (k % 4));
    EXPECT_EQ(call.ebx, 140 + 10 * (k / 4));
    EXPECT_EQ(call.ebp, 255u);
  }
  EXPECT_EQ(c.esi, before.esi);
}

}  // namespace
}  // namespace kolv
