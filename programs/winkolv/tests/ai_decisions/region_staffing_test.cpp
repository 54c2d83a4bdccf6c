// Staffing a territory from the job list: the order helper, the staffing
// with the take-over of the least worth holder, the DOS release's recruit of
// a group in mode 2 with its nudge, and the Windows entries inside the
// staffing code's instructions.
#include <map>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "ai_decisions/ai_records.h"
#include "ai_decisions/group_passes.h"
#include "map/region_record.h"
#include "panic_message.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;
using recomp::testing::StubCall;

// Idle groups 0 (strength 30) and 1 (strength 20) are fit for the target,
// territory 3; group 5 holds territory 7 with strength 40. The need is
// scripted; the job list's own routines (add, find) run as they are.
template <class L>
class Staffing : public ReleaseHarness<L> {
 public:
  static constexpr u32 ai(u32 i) { return ai_group_address<L>(i); }
  static constexpr u32 region(u32 i) { return region_record<L>(i); }
  static constexpr u32 target = region_record<L>(3);
  static constexpr u32 held = region_record<L>(7);
  static constexpr u32 holder = ai_group_address<L>(5);

  Staffing() {
    set_group(0, AiGroupState::idle, 30);
    set_group(1, AiGroupState::idle, 20);
    set_group(5, AiGroupState::holding, 40);
    this->set_dword(holder + AiGroupRecord::post_region, held);
    this->set_dword(held + Region::worth, 300);
    // Equal worths are the limit case: at 300 against 300 the holder may still be taken over, so
    // the default setup allows it.
    this->set_dword(target + Region::worth, 300);
    // A recognisable old value, so a test can tell whether the need was written at all.
    this->put(L::ai_job_need, 0x1234u);
    // Stands in for the check that fills the job list: one entry of 8 bytes per group with the
    // group's address first, then the count. The carry is set when no group is fit. The list is
    // rewritten on each call, so nothing carries over from an earlier run.
    this->stub(L::check_ai_job_units, keeping(kept::none, [this](CpuState& c) {
                 for (u32 i = 0; i < fit.size(); ++i) this->set_dword(L::ai_job_list + 8 * i, ai(fit[i]));
                 this->put(L::ai_job_count, static_cast<u32>(fit.size()));
                 c.cf = fit.empty();
               }));
    this->stub(L::scan_ai_jobs, keeping(kept::none));
    this->stub(L::ai_entry_value, keeping(kept::all & ~kept::eax, [this](CpuState& c) { c.eax = need; }));
    this->stub(L::find_lowest_worth_holder, keeping(kept::none, [this](CpuState& c) {
                 c.cf = !has_holder;
                 // Without a holder EAX gets a junk address, so code that went on despite the
                 // carry would not add a plausible group.
                 c.eax = has_holder ? holder : 0xEEEEEEEEu;
               }));
    this->stub(L::dispatch_ai_jobs, keeping(kept::none));
  }
  void set_group(u32 i, u8 state, u32 strength) {
    this->set_byte(ai(i) + AiGroupRecord::active, 1);
    this->set_byte(ai(i) + AiGroupRecord::flags, ai_group_bound | ai_group_committed);
    this->set_byte(ai(i) + AiGroupRecord::state, state);
    this->set_dword(ai(i) + AiGroupRecord::strength, strength);
  }
  // Reads the group addresses back from the real list, up to the current count.
  std::vector<u32> listed() {
    std::vector<u32> out;
    for (u32 i = 0; i < this->get(L::ai_job_count); ++i) out.push_back(this->dword(L::ai_job_list + 8 * i));
    return out;
  }
  // Runs the order helper for the target; its carry.
  bool staff() {
    // The territory goes in through ESI. The result is true when the carry is set, which means
    // that nobody was sent.
    this->t.c.esi = target;
    this->run(L::computer_player_order_helper);
    return this->t.c.cf;
  }

  // The defaults make the idle groups fall short and the holder tip the balance: 30 + 20 = 50 is
  // below the need of 80, and 50 + 40 = 90 meets it.
  std::vector<u32> fit = {0, 1};
  u32 need = 80;
  bool has_holder = true;
};

TYPED_TEST_SUITE(Staffing, Releases);

TYPED_TEST(Staffing, NoFitGroupStopsBeforeTheSortAndTheNeed) {
  using L = TypeParam;
  this->fit.clear();
  EXPECT_TRUE(this->staff());
  EXPECT_EQ(this->t.c.esi, this->target);
  EXPECT_EQ(this->calls(), std::vector<u32>{L::check_ai_job_units.address});
  // The old value is still there, so the need was neither worked out nor stored.
  EXPECT_EQ(this->get(L::ai_job_need), 0x1234u);
}

TYPED_TEST(Staffing, EnoughIdleStrengthSendsTheNearestGroupsOnly) {
  using L = TypeParam;
  // The first group's 30 already covers a need of 1, so one group is sent although two are listed,
  // and the search for a holder does not run.
  this->need = 1;
  EXPECT_FALSE(this->staff());
  EXPECT_EQ(this->get(L::ai_job_need), 1u);
  const std::vector<u32> expected = {L::check_ai_job_units.address, L::scan_ai_jobs.address,
                                     L::ai_entry_value.address, L::dispatch_ai_jobs.address};
  EXPECT_EQ(this->calls(), expected);
  EXPECT_EQ(this->calls_of(L::ai_entry_value)[0].eax, this->target);
  const StubCall sent = this->calls_of(L::dispatch_ai_jobs)[0];
  EXPECT_EQ(sent.esi, this->target);
  // AL holds how many groups from the front of the list are to go.
  EXPECT_EQ(sent.eax & 0xFF, 1u);
}

TYPED_TEST(Staffing, AHolderOfNoMoreWorthIsTakenOverWhenTheIdleGroupsFallShort) {
  using L = TypeParam;
  EXPECT_FALSE(this->staff());
  EXPECT_EQ(this->get(L::ai_job_need), 80u);
  // The holder is appended behind the idle groups, so it counts only after their strength has been
  // used up.
  EXPECT_EQ(this->listed(), (std::vector<u32>{this->ai(0), this->ai(1), this->holder}));
  const auto sent = this->calls_of(L::dispatch_ai_jobs);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].esi, this->target);
  EXPECT_EQ(sent[0].eax & 0xFF, 3u);  // the holder last
}

TYPED_TEST(Staffing, AHolderWorthMoreThanTheTargetStays) {
  using L = TypeParam;
  // One less than the holder's 300 is enough to refuse the take-over, and the holder is then not
  // added to the list either.
  this->set_dword(this->target + Region::worth, 299);
  EXPECT_TRUE(this->staff());
  EXPECT_EQ(this->t.c.esi, this->target);
  EXPECT_EQ(this->listed(), (std::vector<u32>{this->ai(0), this->ai(1)}));
  EXPECT_TRUE(this->calls_of(L::dispatch_ai_jobs).empty());
  // The worths are compared unsigned.
  this->set_dword(this->held + Region::worth, 0x80000000u);
  // Read as signed, 0x80000000 would be negative and thus below 5, and the holder would be taken
  // over.
  this->set_dword(this->target + Region::worth, 5);
  EXPECT_TRUE(this->staff());
  EXPECT_TRUE(this->calls_of(L::dispatch_ai_jobs).empty());
}

TYPED_TEST(Staffing, StillShortWithTheHolderSendsNobodyAndKeepsItListed) {
  using L = TypeParam;
  // Now 30 + 20 + 20 = 70 stays below 80 even with the holder. It has already been added by then
  // and is not removed again, but its state does not change.
  this->set_dword(this->holder + AiGroupRecord::strength, 20);
  EXPECT_TRUE(this->staff());
  EXPECT_EQ(this->t.c.esi, this->target);
  EXPECT_EQ(this->listed(), (std::vector<u32>{this->ai(0), this->ai(1), this->holder}));
  EXPECT_TRUE(this->calls_of(L::dispatch_ai_jobs).empty());
  EXPECT_EQ(this->byte(this->holder + AiGroupRecord::state), AiGroupState::holding);
  // Without any holder it stops at the search.
  this->has_holder = false;
  // The check refills the list at the start of this run, so the holder added by the run before is
  // gone.
  EXPECT_TRUE(this->staff());
  EXPECT_EQ(this->listed(), (std::vector<u32>{this->ai(0), this->ai(1)}));
}

// --- The DOS release's recruit ----------------------------------------------

// Group 8 (strength 25, lead unit 41 at (300, 500)) is the nearest in mode 2;
// the list holds group 0 (strength 30).
class Recruit : public Staffing<Dos> {
 public:
  static constexpr u32 recruit = ai(8);
  static constexpr u32 lead = Dos::object_table + 41 * OBJECT_RECORD_SIZE;
  Recruit() {
    set_group(8, AiGroupState::idle, 25);
    // The flags start at 0, unlike those of the other groups, so a test can see the recruit being
    // bound and committed.
    set_byte(recruit + AiGroupRecord::flags, 0);
    set_word(lead + ObjectRecord::x, 300);
    set_word(lead + ObjectRecord::y, 500);
    set_byte(target + Region::flags24, 0x01);
    set_byte(target + Region::target_tile_x, 12);
    set_byte(target + Region::target_tile_y, 7);
    // The list and the need are filled in by hand, because the recruit routine is run directly
    // here, without the check and the need calculation before it. The strengths come to 30 + 25 =
    // 55 against a need of 50.
    set_dword(Dos::ai_job_list, ai(0));
    put(Dos::ai_job_count, 1u);
    put(Dos::ai_job_need, 50u);
    stub(Dos::find_nearest_mode_two_group, keeping(kept::all & ~kept::eax, [this](CpuState& c) {
           c.cf = !found;
           // A failed search returns all ones, an address that must not be used.
           c.eax = found ? recruit : 0xFFFFFFFFu;
         }));
    stub(Dos::ai_record_unit_on_side_one, keeping(kept::all & ~kept::eax, [this](CpuState& c) {
           c.eax = lead;
           c.cf = !lead_of_side_one;
         }));
    stub(Dos::order_object_to_point, keeping(kept::none));
  }
  bool run_recruit() {
    t.c.esi = target;
    run(Dos::recruit_unit_for_region);
    if (t.c.cf) { EXPECT_EQ(t.c.esi, target); }  // after sending, as the dispatch leaves it
    return t.c.cf;
  }
  bool found = true;
  bool lead_of_side_one = true;
};

TEST_F(Recruit, TheNearestGroupInModeTwoJoinsAndTheListIsSent) {
  EXPECT_FALSE(run_recruit());
  const StubCall search = calls_of(Dos::find_nearest_mode_two_group).at(0);
  // The search starts from the territory's target tile, converted to pixels: (192, 112).
  EXPECT_EQ(search.eax, 12u * 16);
  EXPECT_EQ(search.ebx, 7u * 16);
  EXPECT_EQ(byte(recruit + AiGroupRecord::flags), ai_group_bound | ai_group_committed);
  EXPECT_EQ(listed(), (std::vector<u32>{ai(0), recruit}));
  EXPECT_EQ(get(Dos::ai_job_need), 50u);  // the need as it was found
  const StubCall nudge = calls_of(Dos::order_object_to_point).at(0);
  EXPECT_EQ(nudge.ebp, lead);
  EXPECT_EQ(nudge.eax & 0xFFFF, 300u);
  // The nudge orders the lead unit to its own x and to 10 pixels further down, 500 + 10.
  EXPECT_EQ(nudge.ebx & 0xFFFF, 510u);
  const StubCall sent = calls_of(Dos::dispatch_ai_jobs).at(0);
  EXPECT_EQ(sent.esi, target);
  // Group 0's 30 misses the need of 50, and the recruit brings it to 55, so both are sent.
  EXPECT_EQ(sent.eax & 0xFF, 2u);
  // The order matters: the recruit gets its nudge before the list is dispatched.
  const std::vector<u32> expected = {Dos::find_nearest_mode_two_group.address, Dos::ai_record_unit_on_side_one.address,
                                     Dos::order_object_to_point.address, Dos::dispatch_ai_jobs.address};
  EXPECT_EQ(calls(), expected);
}

TEST_F(Recruit, AShortListKeepsTheRecruitFlaggedListedAndNudged) {
  // 55 falls short of 100, but the strength is added up only after the recruit has been flagged,
  // listed and nudged, and none of that is undone.
  put(Dos::ai_job_need, 100u);
  EXPECT_TRUE(run_recruit());
  EXPECT_EQ(byte(recruit + AiGroupRecord::flags), ai_group_bound | ai_group_committed);
  EXPECT_EQ(listed(), (std::vector<u32>{ai(0), recruit}));
  EXPECT_EQ(calls_of(Dos::order_object_to_point).size(), 1u);
  EXPECT_TRUE(calls_of(Dos::dispatch_ai_jobs).empty());
}

TEST_F(Recruit, OnlyTerritoriesWithBitZeroOrOneRecruit) {
  // Each bit except 0 and 1 is set, and the routine gives up without making a single call.
  set_byte(target + Region::flags24, 0xFC);
  EXPECT_TRUE(run_recruit());
  EXPECT_TRUE(calls().empty());
  // Bit 1 alone lets the search run; when it finds nobody, the list stays as it was.
  set_byte(target + Region::flags24, 0x02);
  found = false;
  EXPECT_TRUE(run_recruit());
  EXPECT_EQ(calls(), std::vector<u32>{Dos::find_nearest_mode_two_group.address});
  EXPECT_EQ(listed(), std::vector<u32>{ai(0)});
}

TEST_F(Recruit, TheNudgeKeepsEveryRegisterAndWrapsInSixteenBits) {
  set_word(lead + ObjectRecord::x, 0x1234);
  // 0xFFFA + 10 is 0x10004, and the sum is kept to 16 bits, which gives y = 4 with no carry into
  // the upper half of EBX.
  set_word(lead + ObjectRecord::y, 0xFFFA);
  // The nudge takes the group in EAX; the other registers hold distinct values to show that they
  // come back unchanged.
  t.c.eax = recruit;
  t.c.ebx = 0xB0B0B0B0u;
  t.c.ecx = 0xC1;
  t.c.edx = 0xD1;
  t.c.esi = 0x51;
  t.c.edi = 0xE1;
  t.c.ebp = 0xBB;
  const CpuState before = t.c;
  run(Dos::nudge_job_unit);
  expect_registers_kept(before);
  const StubCall nudge = calls_of(Dos::order_object_to_point).at(0);
  EXPECT_EQ(nudge.ebp, lead);
  EXPECT_EQ(nudge.eax & 0xFFFF, 0x1234u);
  EXPECT_EQ(nudge.ebx, 0xB0B00004u);  // y + 10 in BX, the upper half kept
  // A group without a lead unit of side 1 gets no order.
  lead_of_side_one = false;
  // The registers still hold the values saved before the first run, so the same snapshot serves
  // again. The calls were not forgotten either: a count of 1 means that this run added no order.
  run(Dos::nudge_job_unit);
  expect_registers_kept(before);
  EXPECT_EQ(calls_of(Dos::order_object_to_point).size(), 1u);
}

// Entering at this address is not supported and has to end in a panic that says why, rather than
// run on.
TEST_F(Recruit, TheNearestGroupSearchsSecondEntryStops) {
  const std::string message =
      recomp::testing::panic_message([&] { t.run(Dos::find_nearest_mode_two_group_second_entry.address); });
  EXPECT_NE(message.find("inside another routine"), std::string::npos) << message;
}

// --- Windows entries inside the instructions --------------------------------

using WindowsStaffing = Staffing<Win>;

TEST_F(WindowsStaffing, TheEntriesInTheHelpersTailAddAndReturn) {
  // The first entry adds AL to BH: 0x20 + 0xF0 = 0x110, which leaves 0x10 in BH and sets the
  // carry. EBX thus goes from 0x2222F022 to 0x22221022. The second entry starts behind that
  // addition and only returns.
  t.c.eax = 0x11111120u;
  t.c.ebx = 0x2222F022u;
  t.c.esi = 0x33u;
  run(Win::computer_player_order_helper_inside_49);
  EXPECT_EQ(t.c.ebx, 0x22221022u);
  EXPECT_TRUE(t.c.cf);
  EXPECT_EQ(t.c.eax, 0x11111120u);
  const CpuState before = t.c;
  run(Win::computer_player_order_helper_inside_4b);
  expect_registers_kept(before);
  EXPECT_TRUE(calls().empty());
}

TEST_F(WindowsStaffing, TheEntriesInTheNeedCallsOperandRunOnIntoTheStaffing) {
  // Two bytes into the operand: ADD [EAX], AL, the store of the need, then
  // the pop of the territory, which takes the caller's return address; the
  // RET at the end finds another.
  set_dword(Win::ai_job_list, ai(0));
  put(Win::ai_job_count, 1u);
  // EAX is used both as an address and as a value. The addition puts 0x07 + 0x14 = 0x1B at address
  // 0x14, and then the same 0x14, decimal 20, is stored as the need.
  set_byte(0x14, 0x07);
  t.c.eax = 0x14;
  EXPECT_FALSE(t.run(Win::staff_region_job_inside_54.address));
  EXPECT_EQ(byte(0x14), 0x1B);
  EXPECT_EQ(get(Win::ai_job_need), 0x14u);
  // The run starts behind the call that works out the need, so the value has to come from EAX
  // alone.
  EXPECT_TRUE(calls_of(Win::ai_entry_value).empty());
  const auto sent = calls_of(Win::dispatch_ai_jobs);
  ASSERT_EQ(sent.size(), 1u);  // the need of 20 is met by the first group
  // The pop has taken the return address as the territory, and the dispatch receives it in ESI
  // unchanged.
  EXPECT_EQ(sent[0].esi, recomp::testing::sentinel_return_address);
  EXPECT_EQ(sent[0].eax & 0xFF, 1u);
}

TEST_F(WindowsStaffing, TheOperandsFirstByteWritesThePortAndAddsFirst) {
  // One value serves three steps: AL goes to the port in DX, the whole of EAX is added to the
  // dword it points to, and AH is added to a byte addressed through EBX.
  const u32 at = 0x00300520u;  // AL = 0x20, AH = 0x05
  set_dword(at, 0x10u);
  set_byte(Win::ai_job_need.address + 0x40, 0x01);
  t.c.eax = at;
  t.c.ebx = 0x40;
  t.c.edx = 0x0378;
  t.forget_ports();
  EXPECT_FALSE(t.run(Win::staff_region_job_inside_52.address));
  ASSERT_FALSE(t.ports().empty());
  EXPECT_EQ(t.ports()[0], (recomp::testing::PortAccess{0x0378, 1, true, 0x20}));
  // The old 0x10 plus the address itself: 0x00300520 + 0x10.
  EXPECT_EQ(dword(at), 0x00300530u);
  // EBX is the offset 0x40 from the need's address, where 0x01 plus the 0x05 in AH gives 0x06.
  EXPECT_EQ(byte(Win::ai_job_need.address + 0x40), 0x06);
  EXPECT_TRUE(calls_of(Win::ai_entry_value).empty());
  EXPECT_EQ(calls_of(Win::find_lowest_worth_holder).size(), 1u);  // the empty list falls short
}

}  // namespace
}  // namespace kolv
