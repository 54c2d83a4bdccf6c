// The side comparison, the reminder notice, the start-area test and the
// level-start reset of the kind list.
#include <vector>

#include "../object_state/machine.h"
#include "upkeep_fixture.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;
using testing::regions_base;

using testing::Upkeep;

// Checks four small services by their flags, memory and kept registers: the comparison of two
// objects' sides, the reminder notice, the test of a point against the sides' start areas, and the
// rebuilding of the kind list. Most tests fill the registers with distinct values, copy the CPU
// state, run the routine and compare, so an unexpected register change fails even where the answer
// is right. The typed tests run for every release; entries found only in the Windows release have
// a test or branch of their own.
template <class L>
class SideServices : public Upkeep<L> {};
TYPED_TEST_SUITE(SideServices, Releases);

// Carry and zero are both set when the second object is refused and both clear when it is
// accepted. The low two bits of the flags are the side and 0x04 means targetable; only the second
// object needs that bit. So 0x00 against 0x06 is accepted (sides 0 and 2), while 0x04 against 0x03
// is refused although the sides differ.
TYPED_TEST(SideServices, SideComparisonCases) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u8 first_flags, second_flags;
    bool same_object;
    u8 cf, zf;
  };
  const Case cases[] = {
      {"sides 0 and 3, both targetable", 0x04, 0x07, false, 0, 0},
      {"sides differ, other bits ignored", 0xF8 | 0x04 | 1, 0x30 | 0x04 | 2, false, 0, 0},
      {"same side", 0x05, 0xFD, false, 1, 1},
      {"second not targetable", 0x04, 0x03, false, 1, 1},
      {"first not targetable still compares", 0x00, 0x06, false, 0, 0},
      {"the object itself", 0x06, 0x06, true, 1, 1},
      {"the object itself, not targetable", 0x02, 0x02, true, 1, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const u32 first = this->record(10), second = this->record(200);
    this->set_byte(first + ObjectRecord::side_flags, k.first_flags);
    this->set_byte(second + ObjectRecord::side_flags, k.second_flags);
    auto& c = this->t.c;
    c.eax = 0x11111111, c.ebx = 0x22222222, c.ecx = 0x33333333, c.esi = 0x55555555, c.edi = 0x66666666;
    // The second object is named by its index in dh, one less than the number given to `record`:
    // 199 selects `record(200)` and makes edx 0x4444C744. For the object itself dh is 9, which
    // leads back to the record in ebp.
    c.edx = 0x44440044 | (u32{k.same_object ? 9u : 199u} << 8);
    c.ebp = first;
    const CpuState before = c;
    this->run(L::compare_object_sides);
    EXPECT_EQ(c.cf, k.cf);
    EXPECT_EQ(c.zf, k.zf);
    this->expect_registers_kept(before);
  }
}

TYPED_TEST(SideServices, EmptyHooksChangeNothing) {
  using L = TypeParam;
  auto& c = this->t.c;
  c.eax = 1, c.ebx = 2, c.ecx = 3, c.edx = 4, c.esi = 5, c.edi = 6, c.ebp = 7, c.cf = 1;
  const CpuState before = c;
  this->run(L::empty_ai_hook);
  this->expect_registers_kept(before);
  EXPECT_EQ(c.cf, 1);
  // The names inside exist for Windows only; `if constexpr` drops the branch for DOS before they
  // are looked up.
  if constexpr (!L::is_dos) {
    this->run(L::empty_call_target);
    this->expect_registers_kept(before);
    EXPECT_EQ(L::no_op_routine.address, L::empty_call_target.address);
  }
}

// A slot is three dwords, and a first dword other than 0 means it is taken. The pending notice 136
// must survive unchanged; once that dword is 0, all three are written.
TYPED_TEST(SideServices, ReminderNoticeOnlyIntoAnEmptySlot) {
  using L = TypeParam;
  auto& c = this->t.c;
  const u32 slot = L::notice_slot.address;
  this->set_dword(slot, 136);
  this->set_dword(slot + 4, 0xABCD);
  this->set_dword(slot + 8, 0x1234);
  c.eax = 1, c.ebx = 2, c.ecx = 3, c.edx = 4, c.esi = 5, c.edi = 6, c.ebp = 7;
  const CpuState before = c;
  this->run(L::post_reminder_notice);
  EXPECT_EQ(this->dword(slot), 136u);
  EXPECT_EQ(this->dword(slot + 4), 0xABCDu);
  EXPECT_EQ(this->dword(slot + 8), 0x1234u);

  this->set_dword(slot, 0);
  this->run(L::post_reminder_notice);
  EXPECT_EQ(this->dword(slot), 221u);
  EXPECT_EQ(this->dword(slot + 4), L::reminder_notice_kind);
  EXPECT_EQ(this->dword(slot + 8), 1234u);
  // Compared with the state from before the first run, so this covers both the refused and the
  // accepted notice.
  this->expect_registers_kept(before);
}

// Each area starts at its side's point and reaches 160 further in both directions, edges included:
// side 0's runs from (560, 128) to (720, 288). The default state is the widest one, with game mode
// 1, four sides and all side states 0, and each test narrows it from there.
template <class L>
struct StartAreas : Upkeep<L> {
  // Side s's start point; the rectangle test is the game's own contract.
  StartAreas() {
    const u16 points[4][2] = {{560, 128}, {1000, 1000}, {2000, 100}, {100, 2000}};
    for (u32 s = 0; s < 4; ++s) {
      this->set_word(L::side_point + 4 * s, points[s][0]);
      this->set_word(L::side_point + 4 * s + 2, points[s][1]);
      this->set_byte(L::side_state + s, 0);
    }
    put(this->t.c, L::game_mode_byte, 1);
    put(this->t.c, L::sides_in_play, 4);
    this->stub(L::point_in_rectangle, {.body = [](CpuState& c) {
                                         const auto s = [](u32 v) { return static_cast<i32>(v); };
                                         // The comparison is signed and inclusive on all four
                                         // edges. Corners come in eax, ebx and ecx, edx, the point
                                         // in esi, edi.
                                         c.cf = s(c.eax) <= s(c.esi) && s(c.esi) <= s(c.ecx) && s(c.ebx) <= s(c.edi) &&
                                                s(c.edi) <= s(c.edx);
                                       },
                                       .kept = kept::all});
  }
  // The carry for the point, with every register checked kept.
  u8 test(u16 x, u16 y) {
    auto& c = this->t.c;
    // The upper halves hold filler, since the point is only 16 bits wide. Passed on unmasked,
    // 0xAAAA0230 would be negative in the signed comparison and lie outside every area.
    c.eax = 0xAAAA0000u | x, c.ebx = 0xBBBB0000u | y, c.ecx = 3, c.edx = 4, c.esi = 5, c.edi = 6, c.ebp = 7;
    const CpuState before = c;
    this->t.forget_calls();
    this->run(L::point_in_live_start_area);
    this->expect_registers_kept(before);
    return c.cf;
  }
  void TestBody() override {}
};

template <class L>
class StartAreaTest : public StartAreas<L> {};
TYPED_TEST_SUITE(StartAreaTest, Releases);

TYPED_TEST(StartAreaTest, EdgesOfSideZerosArea) {
  struct Case {
    u16 x, y;
    u8 cf;
  };
  const Case cases[] = {{560, 128, 1}, {720, 288, 1}, {721, 200, 0}, {600, 289, 0}, {559, 200, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.x << "," << k.y);
    EXPECT_EQ(this->test(k.x, k.y), k.cf);
  }
  // The point reached the rectangle test zero-extended.
  this->test(560, 128);
  const auto calls = this->calls_of(TypeParam::point_in_rectangle);
  // Side 0's area held the point, so no further area was tried.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].esi, 560u);
  EXPECT_EQ(calls[0].edi, 128u);
  EXPECT_EQ(calls[0].ecx, 720u);
  EXPECT_EQ(calls[0].edx, 288u);
}

// For the first two sides the states are crossed: area 0 sets the carry only while side 1's state
// is 0, and area 1 only while side 0's is. State 3 for side 0 therefore leaves area 0 alone but
// clears the answer for (1050, 1050).
TYPED_TEST(StartAreaTest, AreasArePairedWithTheOtherSidesState) {
  using L = TypeParam;
  this->set_byte(L::side_state + 0, 3);
  EXPECT_EQ(this->test(600, 200), 1) << "side 0's area follows side 1's state";
  this->set_byte(L::side_state + 1, 2);
  EXPECT_EQ(this->test(600, 200), 0);
  EXPECT_EQ(this->test(1050, 1050), 0) << "side 1's area follows side 0's state";
  this->set_byte(L::side_state + 0, 0);
  EXPECT_EQ(this->test(1050, 1050), 1);
}

// Side 1's area now starts at (600, 200), so (650, 250) lies in both. Area 1 would set the carry,
// because side 0's state is 0, but area 0 comes first and its clear answer is final after one
// rectangle test.
TYPED_TEST(StartAreaTest, FirstAreaHoldingThePointDecides) {
  using L = TypeParam;
  this->set_word(L::side_point + 4, 600);
  this->set_word(L::side_point + 6, 200);
  this->set_byte(L::side_state + 1, 1);  // side 0's area answers clear
  EXPECT_EQ(this->test(650, 250), 0);
  EXPECT_EQ(this->calls_of(L::point_in_rectangle).size(), 1u);
}

TYPED_TEST(StartAreaTest, LaterAreasOnlyInAGameOfSeveralPlayers) {
  using L = TypeParam;
  EXPECT_EQ(this->test(2050, 150), 1);
  EXPECT_EQ(this->test(150, 2050), 1);
  put(this->t.c, L::sides_in_play, 3);
  EXPECT_EQ(this->test(2050, 150), 1);
  EXPECT_EQ(this->test(150, 2050), 0) << "side 3's area untested with three sides";
  EXPECT_EQ(this->calls_of(L::point_in_rectangle).size(), 3u);
  put(this->t.c, L::sides_in_play, 4);
  // Area 3 is not crossed with another side: its own state clears the answer.
  this->set_byte(L::side_state + 3, 1);
  EXPECT_EQ(this->test(150, 2050), 0);
  // With mode 0 only the first two areas are tested, even with four sides in play, hence the two
  // calls below.
  put(this->t.c, L::game_mode_byte, 0);
  this->set_byte(L::side_state + 3, 0);
  EXPECT_EQ(this->test(2050, 150), 0);
  EXPECT_EQ(this->test(150, 2050), 0);
  EXPECT_EQ(this->calls_of(L::point_in_rectangle).size(), 2u);
}

template <class L>
class KindTableReset : public Upkeep<L> {};
TYPED_TEST_SUITE(KindTableReset, Releases);

// Only the branch for the given release is compiled, so the other release's table name need not
// exist.
template <class L>
u32 kind_list_address() {
  if constexpr (L::is_dos)
    return L::kind_list_table;
  else
    return L::side_table_b;
}

// Bit 0 of a site's second byte enables it: 1, 3 and 0xFF count, 0xFE does not. Sites 5, 7 and 25
// are enabled with kinds 9, 255 and 40 + 25 = 65. Site 7's kind equals the empty mark, so its
// entry looks like an unused one. The other entries must be 255, including those past the 26
// sites, so the old fill has to be wiped over all 120 bytes.
TYPED_TEST(KindTableReset, EnabledSitesGiveTheirKinds) {
  using L = TypeParam;
  const u32 list = kind_list_address<L>();
  for (u32 i = 0; i < 120; ++i) this->set_byte(list + i, i);  // as another fill left it
  for (u32 s = 0; s < 26; ++s) {
    this->set_byte(L::map_site_table + 10 * s, 40 + s);
    this->set_byte(L::map_site_table + 10 * s + 1, 0xFE);  // disabled
  }
  this->set_byte(L::map_site_table + 50, 9);
  this->set_byte(L::map_site_table + 51, 1);
  this->set_byte(L::map_site_table + 70, 255);
  this->set_byte(L::map_site_table + 71, 3);
  this->set_byte(L::map_site_table + 251, 0xFF);  // the last site, kind 65
  put(this->t.c, L::ai_object_scan_pointer, 0x1234);
  put(this->t.c, L::ai_object_scan_remaining, 60);
  auto& c = this->t.c;
  c.ebx = 0xB, c.edx = 0xD, c.ebp = 0xE;
  const CpuState before = c;
  this->run(L::reset_kind_table_and_scan);
  for (u32 i = 0; i < 120; ++i) {
    const u8 expected = i == 5 ? 9 : i == 25 ? 65 : 255;
    EXPECT_EQ(this->byte(list + i), expected) << i;
  }
  // The same routine restarts the object scan: back to the first record, with all 240 still to do.
  EXPECT_EQ(this->get(L::ai_object_scan_pointer), L::object_table);
  EXPECT_EQ(this->get(L::ai_object_scan_remaining), 240u);
  EXPECT_EQ(c.ecx, 0u);
  // 26 records of 10 bytes have been read and 26 list bytes written; al still holds the last kind.
  EXPECT_EQ(c.esi, L::map_site_table + 260);
  EXPECT_EQ(c.edi, list + 26);
  EXPECT_EQ(c.eax & 0xFF, 65u);
  this->expect_registers_kept(before, kept::eax | kept::ecx | kept::esi | kept::edi);
}

TYPED_TEST(KindTableReset, NoSiteEnabledLeavesAnEmptyList) {
  using L = TypeParam;
  this->run(L::reset_kind_table_and_scan);
  for (u32 i = 0; i < 120; ++i) EXPECT_EQ(this->byte(kind_list_address<L>() + i), 255) << i;
}

// A disabled record writes 255 itself, so entry 1 changes from 7 to 255. Entry 3 lies past the
// three records and keeps its 7, because this entry skips the fill of the whole list.
TEST(KindTableResetWindows, SecondEntryCopiesTheCallersRecords) {
  testing::Machine<Win> m;
  const u32 list = Win::side_table_b;
  for (u32 i = 0; i < 120; ++i) m.set_byte(list + i, 7);
  const u32 records = 0x00710000;
  m.set_byte(records + 0, 11), m.set_byte(records + 1, 1);
  m.set_byte(records + 10, 12), m.set_byte(records + 11, 0);
  m.set_byte(records + 20, 13), m.set_byte(records + 21, 1);
  m.t.c.esi = records;
  m.t.c.ecx = 3;
  m.run(Win::reset_kind_table_copy_entry);
  EXPECT_EQ(m.byte(list + 0), 11);
  EXPECT_EQ(m.byte(list + 1), 255);
  EXPECT_EQ(m.byte(list + 2), 13);
  EXPECT_EQ(m.byte(list + 3), 7) << "no fill first";
  EXPECT_EQ(m.get(Win::ai_object_scan_remaining), 240u);

  // A count of 0 stops at the list's end.
  m.t.c.esi = records;
  m.t.c.ecx = 0;
  m.run(Win::reset_kind_table_copy_entry);
  EXPECT_EQ(m.t.c.edi, list + 120);
  // The byte just after the list's 120 entries must stay untouched.
  EXPECT_EQ(m.byte(list + 120), 0);
}

}  // namespace
}  // namespace kolv
