// The debug displays of the in-game frame, over both releases.
#include <gtest/gtest.h>

#include <string>

#include "../core_services/release_harness.h"
#include "ai_decisions/ai_records.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// All ones; the debug number test expects EBP to hold this value on return.
constexpr u32 none = 0xFFFFFFFFu;

// One call of the text routine as its stub saw it: x from AX, y from BX, the text address from ESI
// and the colour from CH. The defaulted equality lets a test compare a whole list of calls, order
// included.
struct Drawn {
  u16 x, y;
  u32 text;
  u8 colour;
  bool operator==(const Drawn&) const = default;
};

// Sets up a known camera and view with no led groups, and replaces the called routines by stubs
// that answer from the emulated memory. A test then adds units with unit(), runs a display routine
// and reads back the calls, the `drawn` list or the text bytes.
template <class L>
class DebugDisplays : public ReleaseHarness<L> {
 protected:
  // Screen positions are map positions less the camera, so a unit at map (1010, 2020) shows at
  // (10, 20).
  static constexpr u16 camera_x = 1000, camera_y = 2000, width = 320, height = 200;
  DebugDisplays() {
    // Marks every group as having no leader, so that a display meets just the groups a test fills
    // through unit().
    for (u32 g = 0; g < GROUP_COUNT; ++g) this->set_byte(this->group(g) + GroupRecord::first_member, empty_member);
    this->put(L::camera_x, camera_x);
    this->put(L::camera_y, camera_y);
    this->put(L::view_width, width);
    this->put(L::view_height, height);
    // The statistics line is drawn only while this flag is 0.
    this->put(L::high_resolution_flag, 0);
    // Gives each of the 256 byte values its own text address, so the address that reaches the draw
    // stub tells which entry was chosen: entry 5 is 0x3000050.
    for (u32 k = 0; k < 256; ++k) this->set_dword(L::unit_debug_task_texts + 4 * k, 0x3000000 + 16 * k);
    // The strength of group g is 1000 + g.
    this->stub(L::refresh_unit_record,
               {.body = [this](CpuState& c) {
                  // The recorded call holds the registers as they were on entry, so EAX is still
                  // the group's address here. Its distance from the table start gives the index:
                  // group 3 yields 1003.
                  c.eax = 1000 + (this->t.calls().back().eax - L::group_table) / GROUP_RECORD_SIZE;
                },
                .kept = kept_registers::all & ~kept_registers::eax});
    // Finds the object index from the address in EBP and returns the record of the same index in
    // EAX. Carry set means that the record is not active, which is how a test makes a unit unknown
    // to the computer player.
    this->stub(L::get_ai_unit_record, {.body =
                                           [this](CpuState& c) {
                                             const u32 index = (this->t.calls().back().ebp - L::object_table) /
                                                               OBJECT_RECORD_SIZE;
                                             c.eax = ai(index);
                                             c.cf = this->byte(ai(index) + AiGroupRecord::active) == 0;
                                           },
                                       .kept = kept_registers::all & ~kept_registers::eax});
    // Only records its arguments; the colour is the second byte of ECX, hence the shift by 8.
    this->stub(L::draw_text_line_at, {.body = [this](CpuState& c) {
                                        drawn.push_back({recomp::ax(c), recomp::bx(c), c.esi,
                                                         static_cast<u8>(c.ecx >> 8)});
                                      }});
    // The formatters write the digits of EDX into the number text.
    this->stub(L::format_decimal_32, {.body =
                                          [this](CpuState& c) {
                                            // EDX is the number and the low word of ECX the count
                                            // of digits, both taken from the recorded entry state.
                                            const StubCall& call = this->t.calls().back();
                                            write_number(std::to_string(call.edx), call.ecx & 0xFFFF);
                                            c.esi = L::number_text;
                                          },
                                      .kept = kept_registers::eax | kept_registers::ebx | kept_registers::ecx |
                                              kept_registers::ebp});
    // The minus sign takes one of the places asked for: with a count of 8, a negative number gets
    // seven digits and a positive one eight.
    this->stub(L::format_signed_decimal, {.body = [this](CpuState& c) {
                                            const StubCall& call = this->t.calls().back();
                                            const i32 v = static_cast<i32>(call.edx);
                                            const u32 digits = call.ecx & 0xFFFF;
                                            if (v < 0) {
                                              // Widened before it is negated, because -2^31 has no
                                              // positive counterpart in 32 bits.
                                              write_number(std::to_string(-static_cast<long long>(v)), digits - 1, "-");
                                            } else {
                                              write_number(std::to_string(v), digits);
                                            }
                                          }});
  }
  // Pads with zeros on the left up to `count` digits, then keeps the last `count`, so a wide
  // number loses its leading digits: 63161283 in five places becomes "61283". The prefix goes on
  // after the cut and adds to the length.
  void write_number(std::string digits, u32 count, std::string prefix = "") {
    while (digits.size() < count) digits.insert(digits.begin(), '0');
    digits = prefix + digits.substr(digits.size() - count);
    for (u32 k = 0; k < digits.size(); ++k) this->set_byte(L::number_text + k, digits[k]);
    // The closing zero byte matters, since the number text is reused and a shorter number would
    // otherwise run on into the digits of a longer one.
    this->set_byte(L::number_text + digits.size(), 0);
  }
  // Records of the computer player are indexed by object, not by group.
  static constexpr u32 ai(u32 index) { return L::ai_group_records + index * AI_GROUP_RECORD_SIZE; }
  // Group `g` led by object index `member` of `side` at (camera + dx, camera + dy).
  void unit(u32 g, u8 member, u8 side, i16 dx, i16 dy) {
    // The member index ties three records together: the group's leader, the object and the record
    // of the computer player. All are filled in here, so a test that wants one of them different
    // must change it after this call.
    this->set_byte(this->group(g) + GroupRecord::first_member, member);
    const u32 object = L::object_table + member * OBJECT_RECORD_SIZE;
    this->set_byte(object + ObjectRecord::side_flags, present_on_map | side);
    // Negative offsets are allowed; a dx of -1 gives map x 999, one pixel left of the view.
    this->set_word(object + ObjectRecord::x, static_cast<u16>(camera_x + dx));
    this->set_word(object + ObjectRecord::y, static_cast<u16>(camera_y + dy));
    this->set_byte(ai(member) + AiGroupRecord::active, 1);
  }
  // Reads exactly `length` bytes and does not stop at a zero, so a comparison can include the
  // terminator.
  std::string text(u32 address, u32 length) {
    std::string s;
    for (u32 k = 0; k < length; ++k) s += static_cast<char>(this->byte(address + k));
    return s;
  }
  // Filled by the draw stub in call order and not emptied between runs; a test that runs a display
  // several times clears it itself.
  std::vector<Drawn> drawn;
};
TYPED_TEST_SUITE(DebugDisplays, Releases);

TYPED_TEST(DebugDisplays, WithTheSwitchesOffNothingIsShown) {
  using L = TypeParam;
  this->put(L::unit_debug_display_on, 0);
  this->put(L::debug_number_display_on, 0);
  this->put(L::statistics_display_on, 0);
  // A unit of side 1 inside the view, which would be labelled with the switch on, so the empty
  // call list is due to the switch.
  this->unit(3, 5, 1, 10, 20);
  // A value other than 0, so that a reset of the colour can be told from no change.
  this->put(L::text_colour, 7);
  this->t.poison_registers();
  const CpuState before = this->t.c;
  for (const recomp::Routine r : {L::draw_unit_debug_display, L::format_debug_number, L::draw_statistics_line}) {
    this->run(r);
  }
  this->expect_registers_kept(before);
  EXPECT_TRUE(this->calls().empty());
  // The Windows copy leaves its unit display through the colour reset.
  EXPECT_EQ(this->get(L::text_colour), L::is_dos ? 7 : 0);
  this->run(L::empty_frame_step_b);
  this->expect_registers_kept(before);
}

TYPED_TEST(DebugDisplays, UnitsOfSideOneInViewGetTheirTaskTexts) {
  using L = TypeParam;
  // The last positions that still count as in view: 320 - 48 = 272 and 200 - 37 = 163. Both limits
  // are inclusive, so unit 9 at (272, 163) passes and one pixel more on either axis fails.
  const u16 right = TestFixture::width - 48, bottom = TestFixture::height - 37;
  this->put(L::unit_debug_display_on, 1);
  this->unit(3, 5, 1, 10, 20);        // labelled: takes part in the tasks, task 4
  this->unit(7, 8, 0, 30, 40);        // side 0: refreshed only
  this->unit(9, 9, 1, right, bottom);  // at the edge, but without a record of the computer player
  this->unit(10, 10, 1, right + 1, 5);  // one pixel too far right
  this->unit(11, 11, 1, -1, 5);
  this->unit(12, 12, 1, 5, bottom + 1);
  this->unit(20, 13, 1, 0, 0);        // labelled: idle (255), not in the tasks
  // Committed and bound together select the member text; the bound flag alone, as for object 13
  // below, selects the other text.
  this->set_byte(TestFixture::ai(5) + AiGroupRecord::flags, ai_group_committed | ai_group_bound);
  this->set_byte(TestFixture::ai(5) + AiGroupRecord::state, 4);
  // The Windows release turns the claim into a region index. The first region has index 0, for
  // which no number is formatted.
  this->set_dword(TestFixture::ai(5) + AiGroupRecord::claim, L::is_dos ? 0 : L::region_table);
  this->set_byte(TestFixture::ai(9) + AiGroupRecord::active, 0);
  this->set_byte(TestFixture::ai(13) + AiGroupRecord::flags, ai_group_bound);
  // The task text is picked by the state plus one, taken as a byte: state 4 uses entry 5, and 255
  // wraps round to entry 0.
  this->set_byte(TestFixture::ai(13) + AiGroupRecord::state, 255);
  // Region records are 30 bytes apart, so this is region 7, the number expected in the last
  // formatter call.
  this->set_dword(TestFixture::ai(13) + AiGroupRecord::claim, L::is_dos ? 0 : L::region_table + 30 * 7);
  this->run(L::draw_unit_debug_display);

  const u32 refresh = L::refresh_unit_record.address, ai = L::get_ai_unit_record.address,
            draw = L::draw_text_line_at.address, number = L::format_decimal_32.address;
  // The lists run in group order: 3, 7, 9, 10, 11, 12, 20. Groups 10 to 12 are out of view and add
  // a refresh alone. Group 7 is in view but of side 0, so its record is not asked for; group 9
  // asks for its record, finds it inactive and draws nothing.
  std::vector<u32> expected;
  if constexpr (L::is_dos) {
    expected = {refresh, ai, draw, draw, refresh, refresh, ai, refresh, refresh, refresh, refresh, ai, draw, draw};
  } else {
    // The strength of every unit in view and the index of a task region
    // above the first go to the number text only.
    expected = {refresh, number, ai, draw, draw, refresh, number, refresh, number, ai, refresh,
                refresh,  refresh, refresh, number, ai, draw, draw, number};
  }
  EXPECT_EQ(this->calls(), expected);
  // Each label has two lines, 9 and 18 pixels below the unit's y: the unit at y 20 gets 29 and 38.
  EXPECT_EQ(this->drawn, (std::vector<Drawn>{{10, 29, L::unit_debug_task_member_text, 255},
                                             {10, 38, 0x3000000 + 16 * 5, 255},
                                             {0, 9, L::unit_debug_other_text, 255},
                                             {0, 18, 0x3000000, 255}}));
  // Every led group is refreshed, from its own record.
  const auto refreshed = this->calls_of(L::refresh_unit_record);
  ASSERT_EQ(refreshed.size(), 7u);
  EXPECT_EQ(refreshed[0].eax, this->group(3));
  EXPECT_EQ(refreshed[6].eax, this->group(20));
  EXPECT_EQ(this->calls_of(L::get_ai_unit_record)[0].ebp, L::object_table + 5 * OBJECT_RECORD_SIZE);
  if constexpr (!L::is_dos) {
    const auto numbers = this->calls_of(L::format_decimal_32);
    EXPECT_EQ(numbers[0].edx, 1003u);
    // The strength is written with six digits, the region index below with two.
    EXPECT_EQ(numbers[0].ecx, 6u);
    EXPECT_EQ(numbers[1].edx, 1007u);
    EXPECT_EQ(numbers.back().edx, 7u);
    EXPECT_EQ(numbers.back().ecx, 2u);
  }
  // The colour is cleared at the end, but the side keeps the value of the last unit shown.
  EXPECT_EQ(this->get(L::text_colour), 0);
  EXPECT_EQ(this->get(L::text_colour_side), 1);
}

TYPED_TEST(DebugDisplays, TheColourFollowsTheSideOfTheUnitBeingShown) {
  using L = TypeParam;
  this->put(L::unit_debug_display_on, 1);
  this->unit(0, 4, 2, 10, 10);
  // Side 9 belongs to neither unit, so a stub that never ran would be noticed.
  u8 colour = 0, side = 9;
  // Takes the place of the fixture's stub and notes the colour state on entry. Each call
  // overwrites the last, so what remains is what the second group's refresh found, before its own
  // side was set.
  this->stub(L::refresh_unit_record, {.body = [&](CpuState& c) {
                                        colour = recomp::get(c, L::text_colour);
                                        side = recomp::get(c, L::text_colour_side);
                                      },
                                      .kept = kept_registers::all & ~kept_registers::eax});
  this->unit(1, 6, 3, 10, 10);
  this->run(L::draw_unit_debug_display);
  // Seen from the second group's refresh: the first group's side 2.
  EXPECT_EQ(colour, 22 + 16 * 2);
  EXPECT_EQ(side, 2);
  EXPECT_EQ(this->get(L::text_colour_side), 3);
  EXPECT_EQ(this->get(L::text_colour), 0);
}

TYPED_TEST(DebugDisplays, TheDebugNumberIsFormattedAsTwoDigits) {
  using L = TypeParam;
  this->put(L::debug_number_display_on, 1);
  this->put(L::debug_number, 42);
  this->t.poison_registers();
  this->run(L::format_debug_number);
  // The formatter is the sole call: this routine prepares the text and draws nothing itself.
  ASSERT_EQ(this->calls(), (std::vector<u32>{L::format_decimal_32.address}));
  EXPECT_EQ(this->calls_of(L::format_decimal_32)[0].edx, 42u);
  EXPECT_EQ(this->t.c.esi, L::number_text);
  // The formatter's stub keeps EAX, EBX, ECX and EBP, so these are the values the routine loaded
  // before the call and leaves for its caller.
  EXPECT_EQ(this->t.c.eax, 128u);
  EXPECT_EQ(this->t.c.ebx, 16u);
  EXPECT_EQ(this->t.c.ecx, 2u);
  EXPECT_EQ(this->t.c.ebp, none);
  // The explicit length of 3 makes the zero byte part of the expected string.
  EXPECT_EQ(this->text(L::number_text, 3), std::string("42\0", 3));
}

TYPED_TEST(DebugDisplays, TheStatisticsLineShowsTheScaledCreditsAndTheRate) {
  using L = TypeParam;
  // The two releases read the reference total from different variables.
  constexpr recomp::Global<u32> reference = L::is_dos ? L::statistics_reference_total : L::frame_dword_5d3a10;
  struct Case {
    u32 credits, scale, reference;
    const char* dos;
    const char* windows;
  };
  // The first number is credits * scale / 221, so a scale of 221 leaves the credits as they are.
  // The rate is the credits divided by how far the reference exceeds them, then by 17; it stays
  // blank when the reference is equal or lower. Both releases format eight places, but the DOS
  // line shows just the first four characters of the first number.
  const Case cases[] = {
      // 1234567 / 1000 = 1234, / 17 = 72.
      {1234567, 221, 1234567 + 1000, "0123  00072", "01234567  00072"},
      {1234567, 221, 1234567, "0123  ", "01234567  "},
      {1234567, 221, 1234567 - 5, "0123  ", "01234567  "},
      // Quotients of 2^31 and above are shown as the signed formatter writes
      // them.
      {0x80000000u, 221, 0x80000002u, "-748  61283", "-7483648  61283"},
      {0xF0000000u, 221, 0xF0000001u, "-843  -0320", "-8435456  -0320"},
  };
  this->put(L::statistics_display_on, 1);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.dos);
    this->drawn.clear();
    this->t.forget_calls();
    // Filler that differs from zero, so the check one byte past the text proves that the
    // terminator was written by this run.
    for (u32 i = 0; i < 20; ++i) this->set_byte(L::statistics_text + i, 'x');
    this->put(L::production_credit_total, k.credits);
    this->put(L::build_time_divisor, k.scale);
    this->put(reference, k.reference);
    this->run(L::draw_statistics_line);
    const std::string want = L::is_dos ? k.dos : k.windows;
    EXPECT_EQ(this->text(L::statistics_text, want.size() + 1), want + '\0');
    EXPECT_EQ(this->drawn, (std::vector<Drawn>{{64, 8, L::statistics_text, 255}}));
    EXPECT_EQ(this->calls_of(L::format_signed_decimal)[0].ecx, 8u);
  }
  // A product whose quotient is too wide for 32 bits keeps its low bits.
  this->put(L::production_credit_total, 0xFFFFFFFFu);
  this->put(L::build_time_divisor, 0xFFFFFFFFu);
  // A reference below the credits leaves the rate out.
  this->put(reference, 0);
  this->t.forget_calls();
  this->run(L::draw_statistics_line);
  // The product of two 32-bit values fits in 64 bits, so this computes the full quotient before
  // the cast drops its upper half.
  const u64 quotient = (u64{0xFFFFFFFFu} * 0xFFFFFFFFu) / 221;
  EXPECT_EQ(this->calls_of(L::format_signed_decimal)[0].edx, static_cast<u32>(quotient));

  // In high resolution the line is not drawn.
  this->put(L::high_resolution_flag, 1);
  this->t.forget_calls();
  this->run(L::draw_statistics_line);
  EXPECT_TRUE(this->calls().empty());
}

}  // namespace
}  // namespace kolv
