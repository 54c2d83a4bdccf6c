// The computer player's scans of its group records, over both releases.
#include <gtest/gtest.h>

#include "ai_fixture.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// Drives the two table scans through the CPU registers and checks what they hand back:
// scan_ai_unit_records answers with CF and ai_found_group, find_ai_group_by_state with CF and EAX.
// Both helpers take their register snapshot after loading the inputs, so the inputs are among the
// registers compared afterwards. A test lays out records with set_group and reads the found record
// before the next scan replaces it.
template <class L>
class AiGroupScans : public AiHarness<L> {
 protected:
  // Claim and post differ, so a scan that compared the wrong field of a record would miss. The
  // tests add 30 to either one to get a near miss.
  static constexpr u32 claim = 0x00C0FFEEu;
  static constexpr u32 post = 0x00B0A000u;

  // scan_ai_unit_records: CF and the found record.
  bool scan(u8 state, u32 asking, u32 sought = claim) {
    this->t.poison_registers();
    // The state travels in AL alone. The upper bytes hold junk, so state 2 arrives as 0xAB00CD02
    // and a routine that compared more than the low byte would find nothing.
    this->t.c.eax = 0xAB00CD00u | state;
    this->t.c.ebx = sought;
    this->t.c.esi = asking;
    const CpuState before = this->t.c;
    this->run(L::scan_ai_unit_records);
    this->expect_registers_kept(before);
    return this->t.c.cf != 0;
  }
  // find_ai_group_by_state: CF, with EAX the record.
  bool find(u8 state, u32 sought) {
    this->t.poison_registers();
    this->t.c.eax = 0xAB00CD00u | state;
    this->t.c.ebx = sought;
    const CpuState before = this->t.c;
    this->run(L::find_ai_group_by_state);
    // EAX is exempt here because a hit returns the record in it. On a miss it must come back as it
    // went in, which the next check covers.
    this->expect_registers_kept(before, kept_registers::eax);
    if (this->t.c.cf == 0) {
      EXPECT_EQ(this->t.c.eax, before.eax);
    }
    return this->t.c.cf != 0;
  }
};
TYPED_TEST_SUITE(AiGroupScans, Releases);

TYPED_TEST(AiGroupScans, ScanNeverReportsTheAskingRecord) {
  using L = TypeParam;
  this->set_group(7, 2, this->claim);
  this->put(L::ai_found_group, 0x12345678u);
  EXPECT_FALSE(this->scan(2, this->ai(7)));
  EXPECT_EQ(this->get(L::ai_found_group), 0x12345678u);  // unchanged by a miss
  EXPECT_TRUE(this->scan(2, ai_none));
  EXPECT_EQ(this->get(L::ai_found_group), this->ai(7));

  // Now records 7 and 200 both match. Asked by 7, the scan passes over it and reports 200; with no
  // asking record it stops at the lower index.
  this->set_group(200, 2, this->claim);
  EXPECT_TRUE(this->scan(2, this->ai(7)));
  EXPECT_EQ(this->get(L::ai_found_group), this->ai(200));
  EXPECT_TRUE(this->scan(2, ai_none));
  EXPECT_EQ(this->get(L::ai_found_group), this->ai(7));  // the first of the table
}

TYPED_TEST(AiGroupScans, OnlyActiveBoundAndCommittedRecordsCount) {
  using L = TypeParam;
  struct Case {
    u8 flags, active;
    bool counts;
  };
  // Dropping either flag bit or the active byte makes the record invisible. The last case shows
  // that further flag bits do no harm and that an active byte of 0x80 serves as well as 1.
  for (const Case k : {Case{ai_group_bound | ai_group_committed, 1, true}, Case{ai_group_bound, 1, false},
                       Case{ai_group_committed, 1, false}, Case{ai_group_bound | ai_group_committed, 0, false},
                       Case{0xFF, 0x80, true}}) {
    SCOPED_TRACE(::testing::Message() << "flags " << int{k.flags} << " active " << int{k.active});
    // Record 239 is the last of the table, so a hit also proves that the scan reaches the end.
    // Rewriting the same record in each turn leaves nothing behind from the case before.
    this->set_group(239, 3, this->claim, this->post, k.flags, k.active);
    EXPECT_EQ(this->scan(3, ai_none), k.counts);
    EXPECT_EQ(this->find(3, this->post), k.counts);
    EXPECT_EQ(this->find(3, ai_none), k.counts);
    if (k.counts) {
      EXPECT_EQ(this->t.c.eax, this->ai(239));
    }
  }
  (void)sizeof(L);
}

TYPED_TEST(AiGroupScans, ScanMatchesStateAndClaim) {
  this->set_group(3, 2, this->claim + 30);  // another claim
  this->set_group(4, 1, this->claim);       // another state
  EXPECT_FALSE(this->scan(2, ai_none));
  EXPECT_FALSE(this->scan(0, ai_none));  // records not set up are inactive
  EXPECT_TRUE(this->scan(1, ai_none));
  EXPECT_TRUE(this->scan(2, ai_none, this->claim + 30));
}

TYPED_TEST(AiGroupScans, FindByPostRegionOrAny) {
  // The wildcard belongs to the request, not to the record: asking for a given post must pass over
  // record 10, whose post is ai_none, and record 11, whose post is 0, and return 12.
  this->set_group(10, 4, 0, ai_none);
  this->set_group(11, 4, 0, 0);
  this->set_group(12, 4, 0, this->post);
  EXPECT_TRUE(this->find(4, ai_none));  // any post region, also -1
  EXPECT_EQ(this->t.c.eax, this->ai(10));
  EXPECT_TRUE(this->find(4, this->post));
  EXPECT_EQ(this->t.c.eax, this->ai(12));
  EXPECT_FALSE(this->find(4, this->post + 30));
  EXPECT_FALSE(this->find(5, ai_none));
}

TYPED_TEST(AiGroupScans, RepeatStepReturnsOccupyingGroupsToClaimAssigned) {
  using L = TypeParam;
  // Three matches, one of them in the last record, show that the step goes on after its first hit.
  // Setting a group to state 0 takes it out of the next scan for state 1, which is what lets the
  // loop end.
  for (u32 i : {5u, 90u, 239u}) this->set_group(i, 1, this->claim, this->post);
  this->set_group(100, 1, this->claim, this->post + 30);  // posted elsewhere
  this->set_group(101, 3, this->claim, this->post);       // another state
  this->t.poison_registers();
  this->t.c.esi = this->post;
  const CpuState before = this->t.c;
  this->run(L::ai_repeat_step);
  this->expect_registers_kept(before);
  EXPECT_FALSE(this->t.c.cf);
  for (u32 i : {5u, 90u, 239u}) {
    EXPECT_EQ(this->byte(this->ai(i) + AiGroupRecord::state), 0);
    EXPECT_EQ(this->dword(this->ai(i) + AiGroupRecord::post_region), this->post);
  }
  EXPECT_EQ(this->byte(this->ai(100) + AiGroupRecord::state), 1);
  EXPECT_EQ(this->byte(this->ai(101) + AiGroupRecord::state), 3);
}

TYPED_TEST(AiGroupScans, RepeatStepScansUntilNoneIsLeft) {
  using L = TypeParam;
  // A stand-in scan that counts its calls and reports the records in turn.
  std::vector<u32> found = {this->ai(1), this->ai(2)};
  // EAX and ESI are declared as not kept, so the step has to load the state anew for each scan and
  // hold on to its own ESI across the call.
  this->stub(L::find_ai_group_by_state, {.body = [&found](CpuState& c) {
                                           c.cf = !found.empty();
                                           if (!found.empty()) {
                                             c.eax = found.front();
                                             found.erase(found.begin());
                                           }
                                         },
                                         .kept = kept_registers::all & ~kept_registers::eax & ~kept_registers::esi});
  // The stub does not look at the state, so it is set to 1 here to make the change to 0 visible.
  this->set_byte(this->ai(1) + AiGroupRecord::state, 1);
  this->set_byte(this->ai(2) + AiGroupRecord::state, 1);
  this->t.c.esi = this->post;
  this->run(L::ai_repeat_step);
  const auto calls = this->calls_of(L::find_ai_group_by_state);
  ASSERT_EQ(calls.size(), 3u);  // n groups cost n + 1 scans
  for (const auto& call : calls) {
    EXPECT_EQ(call.eax & 0xFF, 1u);
    EXPECT_EQ(call.ebx, this->post);
  }
  EXPECT_EQ(this->byte(this->ai(1) + AiGroupRecord::state), 0);
  EXPECT_EQ(this->byte(this->ai(2) + AiGroupRecord::state), 0);
  EXPECT_EQ(this->t.c.esi, this->post);
}

}  // namespace
}  // namespace kolv
