/*
 * The level reset runs on an emulated CPU for the releases in the Releases list, and its effects
 * are read back from registers and memory. One fixture replaces the routines the reset calls with
 * recording stubs, so call order, arguments, start values and the credit rescaling can be checked
 * apart from the table fills. The other fixture runs the real border, group record and fill
 * routines and checks what they write, what they must leave alone and the registers they end with.
 */
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "ai_decisions/ai_records.h"
#include "core_services/object_record.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

// The reset with every callee a recording stub that keeps no register.
template <class L>
class LevelReset : public ReleaseHarness<L> {
 public:
  // GoogleTest leaves TestBody pure virtual; this empty body lets a test build the fixture as a
  // plain object, as the second entry test does.
  void TestBody() override {}
  // The list is both the set of routines to stub and the expected call sequence, so order and
  // repeats matter: clear_impact_marks stands four times because the reset calls it for four
  // tables. A routine added to the reset has to be added here at its place.
  static std::vector<recomp::Routine> callees() {
    std::vector<recomp::Routine> all = {
        L::clear_removal_marks,     L::clear_point_list,       L::clear_shot_table,         L::clear_shot_trail_table,
        L::reset_impact_marks,      L::clear_ground_marks,     L::clear_map_items,          L::clear_queued_records,
        L::clear_object_table,      L::clear_screen_messages,  L::clear_group_records,      L::zero_dword_table_12,
        L::clear_effect_table,      L::zero_word_table_150,    L::zero_pointed_block_400,   L::clear_map_marks,
        L::fill_word_table_1500,    L::clear_line_shots,       L::clear_map_sprites,        L::clear_mover_pool,
        L::clear_mover_spots,       L::clear_roamer_table,     L::clear_group_detail_table, L::clear_deferred_orders,
        L::clear_elimination_queue, L::clear_group_cooldowns,  L::reset_sequence_steps,     L::clear_impact_marks,
        L::clear_impact_marks,      L::clear_impact_marks,     L::clear_impact_marks,       L::set_up_base_damage_marks,
        L::reset_ai_group_records,  L::mark_map_border,        L::clear_panel_hotspots};
    if constexpr (!L::is_dos) all.insert(all.begin(), L::set_mode_flag_bytes);
    return all;
  }
  LevelReset() {
    // Since the stubs keep no register, the reset passes only if it reloads what it needs after a
    // call, such as EDI for clear_impact_marks.
    for (const recomp::Routine r : callees()) this->stub(r, keeping(kept::none));
    // The reset divides by this value and panics on 0, so tests that don't look at the credit
    // total still need a divisor.
    this->put(L::scaled_divisor, 442u);
  }
  std::vector<u32> addresses(const std::vector<recomp::Routine>& routines) {
    std::vector<u32> out;
    for (const recomp::Routine r : routines) out.push_back(r.address);
    return out;
  }
};

TYPED_TEST_SUITE(LevelReset, Releases);

TYPED_TEST(LevelReset, CallsEveryTableResetInOrder) {
  using L = TypeParam;
  this->run(L::reset_level_tables);
  EXPECT_EQ(this->calls(), this->addresses(TestFixture::callees()));
  const auto marks = this->calls_of(L::clear_impact_marks);
  ASSERT_EQ(marks.size(), 4u);
  // The table comes in EDI, at offsets 0, 900, 1800 and 2700 from base_damage_marks.
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(marks[k].edi, L::base_damage_marks + k * 900) << k;
  if constexpr (!L::is_dos) {
    EXPECT_EQ(this->calls_of(L::set_mode_flag_bytes)[0].eax, 0xFFFFFFFFu);
    // The return address of this call is the second entry, which pins that entry to the
    // instruction right after the call.
    EXPECT_EQ(this->calls_of(L::clear_queued_records)[0].return_address, L::reset_level_tables_from_object_table.address);
  }
}

TEST(LevelResetWindows, SecondEntryRunsOnFromTheObjectTable) {
  LevelReset<Win> h;
  h.run(Win::reset_level_tables_from_object_table);
  std::vector<recomp::Routine> rest = LevelReset<Win>::callees();
  // In the Windows list clear_queued_records has index 8, so dropping nine entries leaves
  // clear_object_table as the first expected call.
  rest.erase(rest.begin(), rest.begin() + 9);
  EXPECT_EQ(h.calls(), h.addresses(rest));
}

TYPED_TEST(LevelReset, StoresTheStartValuesOfTheLevelGlobals) {
  using L = TypeParam;
  struct Store {
    u32 address;
    unsigned width;
    u32 value;
  };
  // Widths are in bytes. product_exit_offsets holds adjacent words, 32, 50 and 48 at offsets 0, 2
  // and 4. level_dword_4d6a34 starts one record before object_table, so adding OBJECT_RECORD_SIZE
  // gives the first record.
  std::vector<Store> stores = {
      {L::product_exit_offsets + 4, 2, 48},    {L::product_exit_offsets, 2, 32},
      {L::product_exit_offsets + 2, 2, 50},    {L::clock_order_due.address, 4, 5100},
      {L::local_side_defeated.address, 1, 0},  {L::two_line_message_state.address, 1, 0},
      {L::two_line_message_state_b.address, 1, 0}, {L::anim_phase_6.address, 1, 0},
      {L::anim_phase_8.address, 1, 0},         {L::anim_phase_16.address, 4, 0},
      {L::anim_phase_32.address, 4, 0},        {L::panel_subject_code.address, 4, 0},
      {L::selected_group_record.address, 4, 0xFFFFFFFF}, {L::frame_parity.address, 1, 0},
      {L::anim_phase_4.address, 2, 0},         {L::anim_countdown_23.address, 1, 0},
      {L::start_pass_byte_a.address, 1, 0},    {L::start_pass_byte_b.address, 1, 0},
      {L::link_phase.address, 1, 0},           {L::remark_made_flag.address, 1, 0},
      {L::level_dword_4d6a60.address, 4, 0xFFFFFFFF},
      {L::level_dword_4d6a34.address, 4, L::object_table - OBJECT_RECORD_SIZE},
      {L::tracked_object_id.address, 2, 0},    {L::current_object_id.address, 2, 0},
      {L::last_selected_object_id.address, 2, 0}, {L::select_any_side.address, 1, 0},
      {L::level_reset_dword_10e41c0.address, 4, 0}, {L::level_reset_byte_11eb12c.address, 1, 0},
      {L::idle_remark_countdown.address, 1, 0}, {L::followed_structure.address, 4, 0},
      {L::second_button_highlight.address, 1, 0}, {L::main_button_highlight.address, 1, 0},
      {L::event_jump_timer.address, 4, 0},     {L::side_reference_bytes, 4, 0xFFFFFFFF},
      {L::panel_no_subject_icons, 1, 0xFF},    {L::panel_no_subject_icons + 2, 1, 0xFF},
      {L::group_table_cursor_a.address, 4, L::group_table}, {L::group_table_cursor_b.address, 4, L::group_table},
      {L::structure_table_cursor.address, 4, L::structure_records},
  };
  if constexpr (L::is_dos) {
    stores.insert(stores.end(), {{L::option_byte_1125281.address, 1, 0x3C},
                                 {L::alarm_end_countdown.address, 1, 0},
                                 {L::level_reset_byte_10ef20b.address, 1, 0},
                                 {L::link_desync_count.address, 1, 0},
                                 {L::largest_side_total.address, 4, 0}});
  } else {
    stores.insert(stores.end(), {{L::alliance_message_sides, 4, 0xFFFFFFFF},
                                 {L::internal_order_flag.address, 1, 0},
                                 {L::map_pointer_mode.address, 1, 0},
                                 {L::alarm_end_countdown.address, 1, 0},
                                 {L::session_byte_4e1e48.address, 1, 0},
                                 {L::link_silence_counter.address, 1, 0},
                                 {L::largest_side_total.address, 4, 0},
                                 {L::side_out_flags, 4, 0},
                                 {L::loop_byte_58c553.address, 1, 0xFF}});
    for (u32 k = 0; k < 4; ++k) {
      stores.push_back({L::view_bookmarks + 4 * k, 4, 0xFFFFFFFF});
      stores.push_back({L::alliance_table + 4 * k, 4, 0xFFFFFFFF});
    }
  }
  // A start value of 0 would also match untouched memory, so the targets are first filled with
  // 0xA5. A dword the reset skips then reads back as 0xA5A5A5A5 and fails.
  for (const Store& s : stores) {
    for (unsigned b = 0; b < s.width; ++b) this->set_byte(s.address + b, 0xA5);
  }
  if constexpr (L::is_dos) this->set_word(L::level_start_copy_word.address, 0x773C);
  this->run(L::reset_level_tables);
  for (const Store& s : stores) {
    const u32 got = s.width == 1 ? this->byte(s.address) : s.width == 2 ? this->word(s.address) : this->dword(s.address);
    EXPECT_EQ(got, s.value) << std::hex << s.address;
  }
}

// The new total is the old one times 221 divided by scaled_divisor, rounded down: 1000 * 221 / 442
// = 500, and 100 * 221 / 8 = 22100 / 8 = 2762 with 4 left over.
TYPED_TEST(LevelReset, RescalesTheCreditTotalByTheScaledDivisor) {
  using L = TypeParam;
  struct Case {
    u32 value, divisor, result, remainder;
  };
  // The last case needs a 64-bit product: 0xFFFFFFFF * 221 doesn't fit in 32 bits, yet dividing by
  // 221 must give the old value back.
  for (const Case k : {Case{1000, 442, 500, 0}, Case{0, 442, 0, 0}, Case{100, 8, 2762, 4},
                       Case{0xFFFFFFFF, 221, 0xFFFFFFFF, 0}}) {
    this->put(L::production_credit_total, k.value);
    this->put(L::scaled_divisor, k.divisor);
    this->run(L::reset_level_tables);
    EXPECT_EQ(this->get(L::production_credit_total), k.result) << k.value;
    // Quotient and remainder are still in EAX and EDX on return, so nothing after the division may
    // disturb them.
    EXPECT_EQ(this->t.c.eax, k.result);
    EXPECT_EQ(this->t.c.edx, k.remainder);
  }
  this->put(L::scaled_divisor, 0u);
  EXPECT_NE(panic_message([&] { this->t.run(L::reset_level_tables.address); }), "");
}

// The map border and the small fills, with the real routines.
template <class L>
class LevelFills : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
};

TYPED_TEST_SUITE(LevelFills, Releases);

TYPED_TEST(LevelFills, BorderCodeOnTheEdgesOfTheUsedRectangle) {
  using L = TypeParam;
  struct Case {
    u16 width, height;
    u32 marked_width, marked_height;  // 0: nothing marked
  };
  // A width of 300 is cut to the 128 cells of a map row. With 300 x 2 both rows are edges, so all
  // 256 of their cells get the code.
  for (const Case k : {Case{100, 80, 100, 80}, Case{128, 128, 128, 128}, Case{1, 1, 1, 1}, Case{0, 5, 0, 0},
                       Case{7, 0, 0, 0}, Case{300, 2, 128, 2}}) {
    SCOPED_TRACE(::testing::Message() << k.width << " x " << k.height);
    for (u32 i = 0; i < 128 * 128; ++i) this->set_byte(L::tile_map_layer_2 + i, (i * 7) & 0xFF);
    // Guard bytes on both sides of the 16384-byte layer catch a line that starts early or runs
    // past the end.
    this->set_byte(L::tile_map_layer_2 - 1, 0x42);
    this->set_byte(L::tile_map_layer_2 + 128 * 128, 0x42);
    this->put(L::map_width_cells, k.width);
    this->put(L::map_height_cells, k.height);
    this->run(L::mark_map_border);
    u32 wrong = 0;
    for (u32 i = 0; i < 128 * 128; ++i) {
      const u32 row = i / 128, column = i % 128;
      const bool border = k.marked_width != 0 && row < k.marked_height && column < k.marked_width &&
                          (row == 0 || column == 0 || row == k.marked_height - 1 || column == k.marked_width - 1);
      const u8 before = (i * 7) & 0xFF;
      // The code 19 replaces the low seven bits and bit 7 survives: 0x07 becomes 0x13 and 0x87
      // becomes 0x93.
      const u8 expected = border ? static_cast<u8>((before & 0x80) | 19) : before;
      if (this->byte(L::tile_map_layer_2 + i) != expected && ++wrong < 5) ADD_FAILURE() << "cell " << i;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(this->byte(L::tile_map_layer_2 - 1), 0x42);
    EXPECT_EQ(this->byte(L::tile_map_layer_2 + 128 * 128), 0x42);
  }
}

TYPED_TEST(LevelFills, BorderLineKeepsBitSevenAndAdvances) {
  using L = TypeParam;
  const u32 at = L::tile_map_layer_2 + 500;
  this->set_byte(at, 0x85);
  this->set_byte(at + 3, 0x13);
  // ESI is the first cell, ECX the cell count and EDX the step in bytes. The two cells are at and
  // at + 3, and ESI ends one step past the last. AL is left with the last byte written, the rest
  // of EAX as it was.
  this->t.c.esi = at, this->t.c.ecx = 2, this->t.c.edx = 3, this->t.c.eax = 0x11223344;
  this->run(L::mark_border_line);
  EXPECT_EQ(this->byte(at), 0x93);
  EXPECT_EQ(this->byte(at + 3), 0x13);
  EXPECT_EQ(this->t.c.esi, at + 6);
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->t.c.eax, 0x11223313u);
  // A count of 0 writes nothing.
  this->t.c.esi = at + 1, this->t.c.ecx = 0;
  this->run(L::mark_border_line);
  // The first run stepped over this byte, so it is still 0; a routine that wrote before testing
  // its count would show here.
  EXPECT_EQ(this->byte(at + 1), 0);
  EXPECT_EQ(this->t.c.esi, at + 1);
}

TYPED_TEST(LevelFills, AiGroupRecordsAreUnbound) {
  using L = TypeParam;
  const u32 size = AI_GROUP_COUNT * AI_GROUP_RECORD_SIZE;
  // 0x5A differs from both values the reset stores, so changed and kept fields can be told apart.
  // The four extra bytes guard the end of the table.
  for (u32 i = 0; i < size + 4; ++i) this->set_byte(L::ai_group_records + i, 0x5A);
  this->t.c.ecx = 0x12345678;
  this->run(L::reset_ai_group_records);
  for (u32 g = 0; g < AI_GROUP_COUNT; ++g) {
    const u32 r = L::ai_group_records + g * AI_GROUP_RECORD_SIZE;
    // The reset sets region and flags but leaves strength and active as they were, so those two
    // can't be taken as cleared afterwards.
    ASSERT_EQ(this->dword(r + AiGroupRecord::region), 0xFFFFFFFFu) << g;
    ASSERT_EQ(this->byte(r + AiGroupRecord::flags), 0) << g;
    ASSERT_EQ(this->byte(r + AiGroupRecord::strength), 0x5A) << g;
    ASSERT_EQ(this->byte(r + AiGroupRecord::active), 0x5A) << g;
  }
  EXPECT_EQ(this->dword(L::ai_group_records + size), 0x5A5A5A5Au);
  EXPECT_EQ(this->t.c.esi, L::ai_group_records + size);
  EXPECT_EQ(this->t.c.ecx, 0x12345600u);
}

TYPED_TEST(LevelFills, EachFillStoresItsValueOverItsTableOnly) {
  using L = TypeParam;
  constexpr u32 pointed_block = 0x300000;
  // zero_pointed_block_400 takes its target from work_buffer_8, so the pointer has to be in place
  // before the run.
  this->put(L::work_buffer_8, pointed_block);
  struct Case {
    recomp::Routine routine;
    u32 destination;
    unsigned width;
    u32 count, value;
    u32 eax;  // EAX afterwards, from 0x12345678 before
  };
  // Counts are in units of width, so 1500 words cover 3000 bytes. The eax column shows how much of
  // the register the routine loads: from 0x12345678, a byte load leaves 0x123456FF, a word load
  // 0x1234FFFF and a full load 0xFFFFFFFF.
  std::vector<Case> cases = {
      {L::clear_structure_records, L::structure_records, 2, 1400, 0xFFFF, 0xFFFFFFFF},
      {L::fill_word_table_1500, L::particle_table, 2, 1500, 0xFFFF, 0x1234FFFF},
      {L::clear_map_marks, L::map_marks, 1, 120, 0xFF, 0x123456FF},
      {L::zero_word_table_150, L::crush_mark_table, 2, 150, 0, 0x12340000},
      {L::clear_tile_animation_records, L::tile_animation_records, 2, 340, 0xFFFF, 0xFFFFFFFF},
      {L::zero_pointed_block_400, pointed_block, 4, 400, 0, 0},
      {L::zero_dword_table_12, L::dword_table_12, 4, 12, 0, 0},
      {L::clear_object_table, L::object_table, 4, 11040, 0, 0},
  };
  if constexpr (L::is_dos) {
    cases.push_back({L::fill_word_table_100, L::word_table_100, 2, 100, 0xFFFF, 0xFFFFFFFF});
    cases.push_back({L::fill_path_node_table, L::path_nodes, 4, 14400, 0xFFFFFFFF, 0xFFFFFFFF});
  }
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.routine.address);
    const u32 size = k.width * k.count;
    for (u32 i = 0; i < size + 2; ++i) this->set_byte(k.destination - 1 + i, 0x6B);
    // These start values are unrelated to the tables, so a routine has to load its own count and
    // destination.
    this->t.c.eax = 0x12345678, this->t.c.ecx = 77, this->t.c.edi = 5;
    this->run(k.routine);
    u32 wrong = 0;
    for (u32 i = 0; i < size; ++i)
      if (this->byte(k.destination + i) != ((k.value >> (8 * (i % k.width))) & 0xFF)) ++wrong;
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(this->byte(k.destination - 1), 0x6B);
    EXPECT_EQ(this->byte(k.destination + size), 0x6B);
    // EDI just past the table and ECX at 0 are the state a rep stos leaves.
    EXPECT_EQ(this->t.c.edi, k.destination + size);
    EXPECT_EQ(this->t.c.ecx, 0u);
    EXPECT_EQ(this->t.c.eax, k.eax);
  }
}

}  // namespace
}  // namespace kolv
