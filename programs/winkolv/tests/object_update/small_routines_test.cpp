// The empty routines, the object pointer test and the current-object test.
#include "update_fixture.h"

namespace kolv {
namespace {

using testing::UpdateFixture;

// Runs the small routines on the fixture's machine and judges them by registers and flags alone.
// Both releases share the tests of the two empty routines and of the pointer in EBP; the test for
// the current object runs on the DOS release only, with a new machine for each case.
template <class L>
class SmallRoutines : public UpdateFixture<L> {};
TYPED_TEST_SUITE(SmallRoutines, Releases);

TYPED_TEST(SmallRoutines, EmptyRoutinesChangeNothing) {
  using L = TypeParam;
  for (const recomp::Routine r : {L::null_object_routine, L::null_update_step}) {
    this->t.poison_registers();
    this->t.c.cf = true;
    const CpuState before = this->t.c;
    this->run(r);
    EXPECT_EQ(this->t.c.eax, before.eax);
    EXPECT_EQ(this->t.c.ebx, before.ebx);
    EXPECT_EQ(this->t.c.edi, before.edi);
    EXPECT_TRUE(this->t.c.cf);
  }
}

TYPED_TEST(SmallRoutines, PointerTestSetsZeroAndSignFromEbp) {
  using L = TypeParam;
  struct Case {
    u32 ebp;
    bool zf, sf;
  };
  for (const Case& k : {Case{UpdateFixture<L>::object, false, false}, Case{0, true, false},
                        Case{0x80000000u, false, true}}) {
    this->t.c.ebp = k.ebp;
    // Carry and overflow are set before each run, so finding both clear shows that the routine
    // clears them itself.
    this->t.c.cf = true;
    this->t.c.of = true;
    this->run(L::test_object_pointer);
    EXPECT_EQ(this->t.c.zf, k.zf) << std::hex << k.ebp;
    EXPECT_EQ(this->t.c.sf, k.sf) << std::hex << k.ebp;
    EXPECT_FALSE(this->t.c.cf);
    EXPECT_FALSE(this->t.c.of);
    EXPECT_EQ(this->t.c.ebp, k.ebp);
  }
}

TEST(SmallRoutinesDos, CurrentObjectTest) {
  using F = UpdateFixture<Dos>;
  struct Case {
    const char* name;
    u8 link;
    u16 current_id;
    u32 ebp;
    bool zf;
  };
  // ZF is the answer. With the link flag at 1 it stays clear even for the object that id 12
  // matches. With the flag at 0 and id 0, a record in EBP gives no match, but EBP 0 does.
  const Case cases[] = {
      {"link play", 1, 12, F::object, false},
      {"no current object", 0, 0, F::object, false},
      {"no current object, EBP 0", 0, 0, 0, true},
      {"the current object", 0, 12, F::object, true},
      {"another object", 0, 5, F::object, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    F f;
    f.put(Dos::link_session_flag, k.link);
    f.put(Dos::current_object_id, k.current_id);
    f.t.c.ebp = k.ebp;
    f.t.c.eax = 0xAAAA;
    f.t.c.ecx = 0xCCCC;
    f.t.c.edx = 0xDDDD;
    f.run(Dos::is_current_object);
    EXPECT_EQ(f.t.c.zf, k.zf);
    EXPECT_EQ(f.t.c.ebp, k.ebp);
    EXPECT_EQ(f.t.c.eax, 0xAAAAu);
    EXPECT_EQ(f.t.c.ecx, 0xCCCCu);
  }
}

}  // namespace
}  // namespace kolv
