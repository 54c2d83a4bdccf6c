/*
 * Checks, in both the Dos and the Win release, when an object may advance its sequence and what
 * the advance writes. The fixture lays out one object with its start and step blocks in guest
 * memory and puts recording stubs in place of the three step routines. One test runs the turn
 * check and learns from the recorded calls whether an advance followed; the other runs the advance
 * directly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "handler_world.h"

namespace kolv::testing {
namespace {

template <class L>
class SequenceTurns : public HandlerWorld<L> {
 public:
  static constexpr u32 start = 0x00E20000, step = 0x00E20100, probe = 0x00E20200;
  static constexpr u8 column = 3;
  SequenceTurns() {
    this->set_dword(this->object + 24, start);
    this->set_dword(this->object + 28, step);
    this->set_byte(this->object + 97, column);
    // 0x77 differs from both the 0 and the 255 that the advance writes, so an untouched byte stays
    // recognisable. The furthest marked byte is column 3 + 55 = 58, inside these 68.
    for (u32 i = 0; i < 68; ++i) this->set_byte(step + i, 0x77);
    this->stub(L::sequence_step_check, {.body = [](CpuState& c) { c.cf = false; }});
    this->stub(L::run_sequence_step, {.body = [this](CpuState& c) { step_argument = recomp::rd32(c, c.esp + 4); },
                                      .kept = kept_registers::ebp});
    this->stub(L::finish_sequence_step, {.body = [this](CpuState& c) {
                                           finish_argument = recomp::rd32(c, c.esp + 4);
                                           // Sampled during the call because the advance
                                           // overwrites the same five bytes with 255 afterwards.
                                           for (u32 o : {0u, 45u, 53u, 54u, 55u})
                                             bytes_while_finishing.push_back(recomp::rd8(c, finish_argument + o));
                                           c.cf = finish_carry;
                                           // It moves the current step on; the advance puts it back.
                                           recomp::wr32(c, c.ebp + 28, step + 68);
                                         },
                                         .kept = kept_registers::ebp});
  }
  // A negative value leaves that probe pointer null. Otherwise the pointed-to byte holds an index
  // with bit 7 set: 0x80 | 10 must lead to start + 10, so the bit has to be dropped before
  // indexing.
  void probes(int first, int second) {
    this->put(L::sequence_probe_first, first < 0 ? 0u : probe);
    this->put(L::sequence_probe_second, second < 0 ? 0u : probe + 1);
    this->set_byte(probe, 0x80 | 10);
    this->set_byte(probe + 1, 0x80 | 11);
    this->set_byte(start + 10, static_cast<u8>(first));
    this->set_byte(start + 11, static_cast<u8>(second));
  }
  bool advanced() const { return !this->calls_of(L::run_sequence_step).empty(); }
  u32 step_argument = 0, finish_argument = 0;
  std::vector<u8> bytes_while_finishing;
  bool finish_carry = true;
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(SequenceTurns, Releases);

TYPED_TEST(SequenceTurns, WhoseTurnItIs) {
  using L = TypeParam;
  struct Case {
    int first, second;
    bool advance;
  };
  // With column 3, the first probe matches on 3 or 4, the second on 3 alone. Bit 7 is not dropped
  // from the value found: 0x83 fails as a first value, yet the second probe is still tried.
  const Case cases[] = {
      {-1, -1, false}, {3, -1, true}, {4, -1, true},   {5, -1, false}, {-1, 3, true},
      {-1, 4, false},  {4, 3, true},  {0x83, 3, true}, {0x83, -1, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.first << " " << k.second);
    TestFixture t;
    t.probes(k.first, k.second);
    t.run_on_object(L::check_object_sequence_turn);
    EXPECT_EQ(t.advanced(), k.advance);
    EXPECT_EQ(t.t.c.cf != 0, k.advance) << "the finishing step's carry, or none";
    if (!k.advance) {
      EXPECT_EQ(t.byte(TestFixture::step + TestFixture::column), 0x77);
    }
  }
}

TYPED_TEST(SequenceTurns, TheAdvanceMarksTheObjectsColumn) {
  using L = TypeParam;
  // Both start at 1 so that the zeros expected below can only come from the advance.
  this->put(L::sequence_step_refused, 1);
  this->put(L::sequence_step_result, 1);
  this->finish_carry = false;
  this->run_on_object(L::advance_object_sequence);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->step_argument, TestFixture::step);
  EXPECT_EQ(this->finish_argument, TestFixture::step + TestFixture::column);
  EXPECT_EQ(this->bytes_while_finishing, (std::vector<u8>{0, 0, 0, 0, 0}));
  for (u32 o : {0u, 45u, 53u, 54u, 55u}) EXPECT_EQ(this->byte(TestFixture::step + TestFixture::column + o), 255);
  EXPECT_EQ(this->byte(TestFixture::step + TestFixture::column + 1), 0x77) << "other columns stay";
  EXPECT_EQ(this->byte(TestFixture::step + TestFixture::column - 1), 0x77);
  EXPECT_EQ(this->dword(this->object + 28), TestFixture::step);
  EXPECT_EQ(this->get(L::sequence_step_refused), 0);
  EXPECT_EQ(this->get(L::sequence_step_result), 0);
  EXPECT_EQ(this->calls(), (std::vector<u32>{L::sequence_step_check.address, L::run_sequence_step.address,
                                             L::finish_sequence_step.address}));
}

}  // namespace
}  // namespace kolv::testing
