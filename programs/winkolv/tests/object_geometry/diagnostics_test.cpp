/*
 * Checks two DOS diagnostics, the critical-error prompt and the part table report, by running them
 * on an emulated machine whose print and key routines are stubs. Each test lays out registers and
 * memory, runs the routine, then compares the texts and values recorded by the print stub, so no
 * real output is parsed. Calls pile up in that record, which is why tests with several cases
 * forget them before each one. The last test runs the report's weighting helper on its own.
 */
#include "object_geometry/diagnostics.h"

#include <deque>
#include <string>
#include <vector>

#include "geometry_fixture.h"

namespace kolv::testing {
namespace {

using D = Dos;

// Plays the user at the prompt: a test queues key codes in `keys`, and the stub hands out one per
// read. The queue must hold at least as many codes as the routine will read, since the stub takes
// the front without testing for an empty queue.
class CriticalErrorPrompt : public GeometryHarness<Dos> {
 public:
  CriticalErrorPrompt() {
    stub(D::print_formatted_to_console, keeping(kept_registers::ebx | kept_registers::ecx | kept_registers::edx));
    stub(D::read_key_without_echo, keeping(kept_registers::all & ~kept_registers::eax, [this](CpuState& c) {
           c.eax = keys.front();
           keys.pop_front();
         }));
  }
  // The texts printed, in order.
  std::vector<u32> printed() {
    std::vector<u32> out;
    for (const StubCall& call : calls_of(D::print_formatted_to_console)) out.push_back(call.arguments[0]);
    return out;
  }
  // Passes the error code in edx and returns the action from eax. The other registers get distinct
  // marks so that a lost or swapped one shows up, and the queue must end empty, which proves that
  // the routine read every key it was given.
  u32 ask(u32 code) {
    t.c.edx = code, t.c.ebx = 0xB0, t.c.ecx = 0xC0, t.c.esi = 0x51, t.c.edi = 0xD1, t.c.ebp = 0xBB;
    run(D::ask_critical_error_action);
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(t.c.ebx, 0xB0u);
    EXPECT_EQ(t.c.ecx, 0xC0u);
    EXPECT_EQ(t.c.esi, 0x51u);
    EXPECT_EQ(t.c.edi, 0xD1u);
    EXPECT_EQ(t.c.ebp, 0xBBu);
    return t.c.eax;
  }
  std::deque<u32> keys;
};

TEST_F(CriticalErrorPrompt, TheEightLettersAnswer) {
  struct Case {
    std::vector<u32> keys;
    u32 action;
  };
  // Each entry in `keys` is one read. In {0, 65} the 0 is no answer and the 65 is then taken as
  // plain 'A', hence action 2. In the last case 0x3B is no answer either, so the 'i' is the third
  // read.
  const std::vector<Case> cases = {
      {{'i'}, 0}, {{'I'}, 0}, {{'r'}, 1}, {{'R'}, 1}, {{'a'}, 2}, {{'A'}, 2}, {{'f'}, 3}, {{'F'}, 3},
      {{'x', 'r'}, 1},        // asked again
      {{0, 65}, 2},           // an extended key: 0, then its scan code (F7)
      {{0, 0x3B, 'i'}, 0},  // F1: asked twice more
  };
  for (const Case& k : cases) {
    t.forget_calls();
    keys.assign(k.keys.begin(), k.keys.end());
    EXPECT_EQ(ask(3), k.action);
    // Texts lie in fixed slots of 35 bytes, so code 3 starts 105 bytes into the table.
    const u32 slot = D::critical_error_texts + 3 * 35;
    std::vector<u32> expected;
    // Every key read costs one whole prompt of three texts: {0, 0x3B, 'i'} must print nine.
    for (std::size_t n = 0; n < k.keys.size(); ++n)
      expected.insert(expected.end(), {D::critical_error_lead_in, slot, D::critical_error_question});
    EXPECT_EQ(printed(), expected);
  }
}

TEST_F(CriticalErrorPrompt, TheCodesTextSlot) {
  struct Case {
    u32 code;
    std::vector<u32> texts;
  };
  // Code 12 is the last with a text, its slot ending right where the routine begins. 0xFFFFFFFF
  // must count as past the table too, which a signed comparison with the limit would miss, reading
  // it as -1.
  const std::vector<Case> cases = {
      {0, {D::critical_error_lead_in, 0x10192df, D::critical_error_question}},
      {12, {D::critical_error_lead_in, D::ask_critical_error_action.address - 35, D::critical_error_question}},
      // Past the table there is no text: only the two others.
      {13, {D::critical_error_lead_in, D::critical_error_question}},
      {0xFFFFFFFF, {D::critical_error_lead_in, D::critical_error_question}},
  };
  for (const Case& k : cases) {
    t.forget_calls();
    keys = {'r'};
    EXPECT_EQ(ask(k.code), 1u);
    EXPECT_EQ(printed(), k.texts) << k.code;
  }
}

constexpr u32 parts = 0x39000000;
constexpr u32 details = 0x39100000;
constexpr u32 row = 0x39200000;

// Builds the chain that leads from a part to its weights: byte 34 of the 44-byte part record picks
// a 42-byte detail record, byte 1 of that gives a class, and the class picks a pointer to a row of
// seven weights. Here that is detail 6, class 2, `row`.
class PartReport : public GeometryHarness<Dos> {
 public:
  PartReport() {
    stub(D::print_formatted_to_stream, keeping(kept_registers::ebx | kept_registers::edx | kept_registers::ebp));
    const u32 labels[] = {D::print_part_kind_0, D::print_part_kind_1, D::print_part_kind_2, D::print_part_kind_3,
                          D::print_part_kind_4};
    // Only kinds 0 to 4 have an entry in this jump table.
    for (u32 k = 0; k < 5; ++k) set_dword(D::part_kind_name_jumps + 4 * k, labels[k]);
    set_page_length(100);
    // Class 2 uses the test's row of weights.
    set_dword(D::class_weight_rows + 4 * 2, row);
    set_byte(details + 42 * 6 + 1, 2);
  }
  // The length sits in the upper half of the dword. The 0x1234 below it is a mark that would spoil
  // the page breaks if the routine read the wrong half.
  void set_page_length(u16 lines) { set_dword(D::report_page_length_dword.address, u32{lines} << 16 | 0x1234); }
  // Record `index` in use, of detail 6, with its seven levels.
  void set_part(u32 index, u8 kind, const std::vector<u8>& levels) {
    const u32 r = parts + 44 * index;
    set_byte(r, 1);
    set_byte(r + 1, kind);
    set_byte(r + 34, 6);
    // The seventh level stands apart from the other six because byte 34 holds the detail number.
    const u32 offsets[] = {28, 29, 30, 31, 32, 33, 36};
    for (u32 k = 0; k < 7; ++k) set_byte(r + offsets[k], levels[k]);
  }
  void set_weights(const std::vector<u8>& weights) {
    for (u32 k = 0; k < 7; ++k) set_byte(row + k, weights[k]);
  }
  struct Print {
    u32 text;
    std::vector<u32> values;
    bool operator==(const Print&) const = default;
  };
  // Argument 0 is the stream, 1 the text and 2 to 4 the values. Three values are taken whatever
  // the text uses, so the surplus ones are leftovers and tests should compare only those the text
  // takes.
  std::vector<Print> prints() {
    std::vector<Print> out;
    for (const StubCall& call : calls_of(D::print_formatted_to_stream)) {
      EXPECT_EQ(call.arguments[0], D::report_stream);
      out.push_back({call.arguments[1], {call.arguments[2], call.arguments[3], call.arguments[4]}});
    }
    return out;
  }
  std::vector<u32> texts() {
    std::vector<u32> out;
    for (const Print& p : prints()) out.push_back(p.text);
    return out;
  }
  void report() {
    t.c.eax = parts, t.c.edx = details, t.c.ebx = 0xB0, t.c.ecx = 0xC0, t.c.ebp = 0xBB;
    run(D::print_part_table_report);
    EXPECT_EQ(t.c.ebx, 0xB0u);
    EXPECT_EQ(t.c.ecx, 0xC0u);
    EXPECT_EQ(t.c.ebp, 0xBBu);
  }
  // The texts of one record in print order, for a record whose seven levels all have a weight.
  // Pass 0 for a kind without a name.
  static std::vector<u32> record_texts(u32 kind_name) {
    std::vector<u32> out = {D::report_index_text, D::report_kind_lead_text};
    if (kind_name != 0) out.push_back(kind_name);
    out.push_back(D::report_name_text);
    const u32 levels[] = {D::report_level_1_text, D::report_level_2_text, D::report_level_3_text,
                          D::report_level_4_text, D::report_level_5_text, D::report_level_6_text};
    for (const u32 text : levels) out.insert(out.end(), {text, D::report_weighting_text});
    out.insert(out.end(), {D::report_detail_text, D::report_picture_text, D::report_level_7_text,
                           D::report_weighting_text, D::report_total_text, D::report_average_text,
                           D::report_separator_text});
    return out;
  }
};

TEST_F(PartReport, AnEmptyTablePrintsTheHeaderOnly) {
  set_page_length(3);
  report();
  EXPECT_EQ(texts(), std::vector<u32>{D::report_header_text});
}

// Large enough to expose narrow arithmetic: 200 x 200 = 40000 overflows a signed 16-bit value, and
// seven of them, 280000, any 16-bit one. Dividing by the 7 weighted levels gives 40000 again.
TEST_F(PartReport, ARecordsLinesWeightsTotalAndAverage) {
  set_part(5, 2, {200, 200, 200, 200, 200, 200, 200});
  set_weights({200, 200, 200, 200, 200, 200, 200});
  report();
  std::vector<u32> expected = {D::report_header_text};
  const auto record = record_texts(D::part_kind_name_2);
  expected.insert(expected.end(), record.begin(), record.end());
  EXPECT_EQ(texts(), expected);
  // Print 0 is the header, so the record's index is 1, its kind lead-in and name 2 and 3, its own
  // name 4, and level 1 with its weighting 5 and 6. The total and average are counted from the
  // end, before the separator.
  const auto p = prints();
  EXPECT_EQ(p[1].values[0], 5u);                     // the index
  EXPECT_EQ(p[4].values[0], parts + 44 * 5 + 2);     // the name
  EXPECT_EQ(p[6], (Print{D::report_weighting_text, {200, 200, 40000}}));
  EXPECT_EQ(p[p.size() - 3].values[0], 280000u);     // total
  EXPECT_EQ(p[p.size() - 2].values[0], 40000u);      // average
  EXPECT_EQ(get(D::report_weighted_total), 280000u);
}

// 255 means no weight, while 0 is a weight and still counts in the divisor: 210 / 2 = 105, not 210
// / 1.
TEST_F(PartReport, UnweightedLevelsAndWeightsOf0) {
  // Only levels 1 and 7 weighted, one of them by 0: (10 x 0 + 70 x 3) / 2.
  set_part(0, 9, {10, 20, 30, 40, 50, 60, 70});
  set_weights({0, 255, 255, 255, 255, 255, 3});
  report();
  const auto p = prints();
  std::vector<u32> no_weights;
  for (const Print& line : p)
    if (line.text == D::report_no_weight_text) no_weights.push_back(line.text);
  EXPECT_EQ(no_weights.size(), 5u);
  EXPECT_EQ(p[p.size() - 3].values[0], 210u);
  EXPECT_EQ(p[p.size() - 2].values[0], 105u);
  // Kind 9 has no name: the line after the lead-in is the name line.
  EXPECT_EQ(p[3].text, D::report_name_text);
}

TEST_F(PartReport, PageBreaks) {
  struct Case {
    u16 page_length;
    std::vector<bool> break_before;  // per printed record
  };
  // Lengths 20 and 21 lie on either side of the limit for the first record; at 38 the second fits
  // on the same page as well.
  for (const Case& k : std::vector<Case>{{20, {true, true}}, {21, {false, true}}, {38, {false, false}}}) {
    t.forget_calls();
    set_page_length(k.page_length);
    set_part(1, 0, {1, 1, 1, 1, 1, 1, 1});
    set_part(2, 1, {1, 1, 1, 1, 1, 1, 1});
    set_weights({1, 1, 1, 1, 1, 1, 1});
    report();
    std::vector<bool> breaks;
    const auto all = texts();
    // Starts at 1 because the header comes first, so there is always a text before the one
    // examined.
    for (std::size_t n = 1; n < all.size(); ++n)
      if (all[n] == D::report_index_text) breaks.push_back(all[n - 1] == D::report_page_break_text);
    EXPECT_EQ(breaks, k.break_before) << k.page_length;
  }
}

// With all weights 255 the count of weighted levels is 0, and the average divides by it. The
// routine is run directly, as it ends in a panic and `report` checks registers after a normal
// return.
TEST_F(PartReport, NoWeightedLevelIsAZeroDivisor) {
  set_part(0, 0, {1, 2, 3, 4, 5, 6, 7});
  set_weights({255, 255, 255, 255, 255, 255, 255});
  t.c.eax = parts, t.c.edx = details;
  EXPECT_EQ(panic_message([this] { t.run(D::print_part_table_report.address); }), "attempt to divide by zero");
}

TEST_F(PartReport, AWeightedAttributeKeepsEveryRegisterButEax) {
  struct Case {
    u32 level, weight, result;
    std::vector<Print> prints;
  };
  // eax comes back as 1 for a weighted level, even at weight 0, and as 0 for 255.
  const std::vector<Case> cases = {
      {7, 255, 0, {{D::report_no_weight_text, {0, 0, 0}}}},
      {7, 0, 1, {{D::report_weighting_text, {7, 0, 0}}}},
      {200, 100, 1, {{D::report_weighting_text, {200, 100, 20000}}}},
  };
  for (const Case& k : cases) {
    t.forget_calls();
    // Starting from 5 shows that the product is added and not stored: 200 x 100 must leave 20005,
    // and a weight of 0 or 255 must leave 5.
    put(D::report_weighted_total, 5);
    t.c.eax = k.level, t.c.edx = k.weight, t.c.ebx = 0xB0, t.c.esi = 0x51, t.c.ebp = 0xBB;
    run(D::print_weighted_attribute);
    EXPECT_EQ(t.c.eax, k.result);
    EXPECT_EQ(t.c.edx, k.weight);
    EXPECT_EQ(t.c.esi, 0x51u);
    EXPECT_EQ(t.c.ebp, 0xBBu);
    EXPECT_EQ(get(D::report_weighted_total), 5 + k.level * (k.weight == 255 ? 0 : k.weight));
    auto p = prints();
    ASSERT_EQ(p.size(), 1u);
    if (k.weight == 255) p[0].values = {0, 0, 0};  // no values: the stack beyond is not compared
    EXPECT_EQ(p, k.prints);
  }
}

}  // namespace
}  // namespace kolv::testing
