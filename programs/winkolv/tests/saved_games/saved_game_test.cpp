// Saving and loading a game through both releases' layouts: the pointer
// tables' routine pairs, a round trip of a synthetic game, truncated files
// and a disk that fills up during a save.
#include "panic_message.h"
#include "saved_games_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class SavedGames : public SavedGameFixture<L> {};
TYPED_TEST_SUITE(SavedGames, Releases);

constexpr u32 description_buffer = 0x35000000u;

// File offsets of two blocks, by release.
template <class L>
constexpr u32 object_table_offset = L::is_dos ? 412002u : 457079u;
template <class L>
constexpr u32 pointer_block_41_offset = L::is_dos ? 206241u : 251316u;
template <class L>
constexpr u32 camera_block_offset = L::is_dos ? 221u : 243u;

// Reads a little-endian dword; the caller must keep offset + 3 inside the file. The top byte is
// widened to u32 before the shift because a u8 is promoted to int, where a byte of 0x80 or more
// shifted by 24 would reach the sign bit.
u32 file_dword(const std::vector<u8>& f, u32 offset) {
  return f[offset] | f[offset + 1] << 8 | f[offset + 2] << 16 | static_cast<u32>(f[offset + 3]) << 24;
}

// Pointers are stored as offsets from the data base B, while 0, 0xFFFFFFFF and the structure
// marker pass through both ways unchanged. A few values therefore do not survive the round trip,
// which is why the table has its own column for the way back: B itself is stored as 0 and returns
// as 0, and B - 1 is stored as 0xFFFFFFFF and returns as that.
TYPED_TEST(SavedGames, DataPointersKeepNoneAndFreeAndTheStructureMarker) {
  using L = TypeParam;
  constexpr u32 B = data_base<L>;
  const u32 r0 = L::object_table, r1 = r0 + SAVED_OBJECT_RECORD_SIZE;
  // {field, pointer form, offset form, pointer form after the way back}
  const struct {
    u32 address, value, stored, back;
  } cases[] = {
      {r0 + 8, 0, 0, 0},
      {r0 + 12, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {r0 + 16, B, 0, 0},
      {r0 + 20, B - 1, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {r0 + 24, B + 0x1234, 0x1234, B + 0x1234},
      {r0 + 166, B + 0x40, 0x40, B + 0x40},
      {r0 + 40, STRUCTURE_PTR_MARKER, STRUCTURE_PTR_MARKER, STRUCTURE_PTR_MARKER},
      {r1 + 40, B + STRUCTURE_PTR_MARKER, STRUCTURE_PTR_MARKER, STRUCTURE_PTR_MARKER},
      {r1 + 36, L::structure_records, L::structure_records - B, L::structure_records},
      {r0 + 44, 0x12345678u, 0x12345678u, 0x12345678u},  // not a pointer field
  };
  for (const auto& k : cases) this->set_dword(k.address, k.value);
  // A recognisable value in EAX, compared after the first walk, shows that the conversion leaves
  // the register as it found it.
  this->t.c.eax = 0xCAFEF00Du;
  this->run(L::object_pointers_to_offsets);
  for (const auto& k : cases) EXPECT_EQ(this->dword(k.address), k.stored) << std::hex << k.address - r0;
  // ESI just behind the table and ECX counted down to 0 show that the walk covered every saved
  // object record, not only the two that hold test values.
  EXPECT_EQ(this->t.c.esi, L::object_table + SAVED_OBJECT_RECORD_COUNT * SAVED_OBJECT_RECORD_SIZE);
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->t.c.eax, 0xCAFEF00Du);
  this->run(L::object_offsets_to_pointers);
  for (const auto& k : cases) EXPECT_EQ(this->dword(k.address), k.back) << std::hex << k.address - r0;
}

// Unlike the data pointers, these fields have no special values: the base is subtracted even from
// 0, and the result wraps around 32 bits. In the DOS mover case 0 is stored as 0xFEF8A52C, which
// is 0 - 0x01075AD4, and adding the base again gives 0. A check for 0 in just one of the two
// directions would break the pair.
TYPED_TEST(SavedGames, RoutineAddressesAreRebasedWhateverTheyHold) {
  using L = TypeParam;
  struct Case {
    recomp::Routine to_offsets, to_pointers;
    u32 field;
    u32 stored_zero;
  };
  const Case cases[] = {
      {L::mover_pointers_to_offsets, L::mover_offsets_to_pointers, L::mover_records + 18,
       L::is_dos ? 0xFEF8A52Cu : 0xFFB84ABFu},
      {L::map_sprite_pointers_to_offsets, L::map_sprite_offsets_to_pointers, L::map_sprite_table + 12,
       L::is_dos ? 0xFEFE424Cu : 0xFFB7A1E8u},
      {L::second_pool_pointers_to_offsets, L::second_pool_offsets_to_pointers, L::roamer_table + 10,
       L::is_dos ? 0xFEF8A52Cu : 0xFFB84ABFu},
      {L::effect_pointers_to_offsets, L::effect_offsets_to_pointers, L::effect_table + 20,
       L::is_dos ? 0xFEFA58C6u : 0xFFB7D956u},
  };
  for (const Case& k : cases) {
    this->set_dword(k.field, 0);
    this->run(k.to_offsets);
    EXPECT_EQ(this->dword(k.field), k.stored_zero) << std::hex << k.field;
    this->run(k.to_pointers);
    EXPECT_EQ(this->dword(k.field), 0u) << std::hex << k.field;
  }
}

// The first dword is stored relative to the type block T, or relative to the pool S with
// POOL_TYPE_MARK set to tell the two apart on the way back: S + 246 becomes 246 with the mark, T +
// 18082 becomes plain 18082. The second dword is relative to T in both cases. A cleared record
// does not survive: its 0 is taken for a pool type, so it comes back as POOL_TYPE_MARK and T
// instead of two zeros.
TYPED_TEST(SavedGames, GroupTypesAreKeptAgainstTheTypeBlockOrThePool) {
  using L = TypeParam;
  constexpr u32 T = type_block<L>, S = L::group_type_copies;
  const auto group = [](u32 g) { return L::group_table + g * SAVED_GROUP_RECORD_SIZE; };
  // {+0, +4} in pointer form, stored, and back.
  const struct {
    u32 type, second, stored_type, stored_second, back_type, back_second;
  } cases[] = {
      {0, 0, (0u - S) | POOL_TYPE_MARK, 0, POOL_TYPE_MARK, T},  // a cleared record
      {T + 18000 + 82, 0, 18000 + 82, 0, T + 18000 + 82, 0},
      {S + 3 * 82, T + 8, 3 * 82 | POOL_TYPE_MARK, 8, S + 3 * 82, T + 8},
      {T + 100, 0xFFFFFFFFu, 100, 0xFFFFFFFFu - T, T + 100, 0xFFFFFFFFu},
  };
  for (u32 g = 0; g < std::size(cases); ++g) {
    this->set_dword(group(g), cases[g].type);
    this->set_dword(group(g) + 4, cases[g].second);
  }
  this->run(L::group_pointers_to_offsets);
  for (u32 g = 0; g < std::size(cases); ++g) {
    EXPECT_EQ(this->dword(group(g)), cases[g].stored_type) << g;
    EXPECT_EQ(this->dword(group(g) + 4), cases[g].stored_second) << g;
  }
  this->run(L::group_offsets_to_pointers);
  for (u32 g = 0; g < std::size(cases); ++g) {
    EXPECT_EQ(this->dword(group(g)), cases[g].back_type) << g;
    EXPECT_EQ(this->dword(group(g) + 4), cases[g].back_second) << g;
  }
  // The way back leaves its two bases in EAX and EBX.
  EXPECT_EQ(this->t.c.eax, T);
  EXPECT_EQ(this->t.c.ebx, S);
}

// The same pointer, B + 0x50, is planted in the last entry of each table and, for the areas and
// the nodes, also just behind the end. After the walks the last entries must hold 0x50, while the
// dwords behind must still hold B + 0x50. A walk one entry short or one too long fails on one side
// or the other.
TYPED_TEST(SavedGames, WalksStopAtTheirTablesEnds) {
  using L = TypeParam;
  constexpr u32 B = data_base<L>;
  // The number of area records the walk covers is the release's own constant, so both the last
  // record and the one behind it are derived from it.
  const u32 walked = L::map_area_records_rebased;
  const u32 last_area = L::level_area_list + (walked - 1) * MAP_AREA_RECORD_SIZE + 21;
  const u32 behind_areas = L::level_area_list + walked * MAP_AREA_RECORD_SIZE + 21;
  const u32 second_node = L::second_path_nodes + (PATH_NODE_COUNT - 1) * PATH_NODE_SIZE + 4;
  const u32 behind_nodes = L::second_path_nodes + PATH_NODE_COUNT * PATH_NODE_SIZE;
  const u32 second_reference = L::second_reference_entries + 239 * REFERENCE_ENTRY_SIZE + 4;
  const u32 tile_change = tile_change_block + (TILE_CHANGE_ENTRY_COUNT - 1) * TILE_CHANGE_ENTRY_SIZE;
  for (u32 a : {last_area, behind_areas, second_node, behind_nodes, second_reference, tile_change})
    this->set_dword(a, B + 0x50);
  this->run(L::map_area_pointers_to_offsets);
  EXPECT_EQ(this->t.c.esi, L::level_area_list + walked * MAP_AREA_RECORD_SIZE);
  this->run(L::path_node_pointers_to_offsets);
  EXPECT_EQ(this->t.c.esi, behind_nodes);
  this->run(L::reference_entry_pointers_to_offsets);
  this->run(L::tile_change_pointers_to_offsets);
  EXPECT_EQ(this->t.c.esi, tile_change_block + TILE_CHANGE_ENTRY_COUNT * TILE_CHANGE_ENTRY_SIZE);
  for (u32 a : {last_area, second_node, second_reference, tile_change}) EXPECT_EQ(this->dword(a), 0x50u) << std::hex << a;
  for (u32 a : {behind_areas, behind_nodes}) EXPECT_EQ(this->dword(a), B + 0x50) << std::hex << a;
}

// Saves, overwrites the state, loads, and compares with a snapshot taken before the save. save()
// and load() return true on failure, hence the ASSERT_FALSE around them.
TYPED_TEST(SavedGames, ASavedGameLoadsBackAsItWas) {
  using L = TypeParam;
  this->fill_game_state(36);
  // The zero at byte 5 lies inside the 40-byte description, so a copy that stopped at the end of a
  // string would lose the rest. Behind the format byte it lands at file offset 6.
  for (u32 i = 0; i < 40; ++i) this->set_byte(description_buffer + i, i == 5 ? 0 : 'a' + i % 26);
  const std::vector<u8> before = this->snapshot();
  std::vector<u8> code_text(8), display(4);
  for (u32 i = 0; i < 8; ++i) code_text[i] = this->byte(L::saved_code_text + i);
  for (u32 i = 0; i < 4; ++i) display[i] = this->byte(L::high_resolution_flag.address + i);
  const u32 object_pointer = this->dword(L::object_table + 8);

  ASSERT_FALSE(this->save(3, 0, description_buffer));
  EXPECT_EQ(this->name_at(this->get(L::save_file_name)), "SLOT3.SAV");
  const std::vector<u8> file = this->disk.at("SLOT3.SAV");
  ASSERT_EQ(file.size(), L::saved_game_size);
  EXPECT_EQ(this->snapshot(), before) << "the running game goes on unchanged";
  EXPECT_EQ(this->closes, 1);
  EXPECT_EQ(file[0], 7);
  EXPECT_EQ(file[6], 0) << "the description is stored as it is";
  EXPECT_EQ(file[41] | file[42] << 8, 0x0311);
  const u32 B = data_base<L>;
  // The filled state may hold one of the two values that are kept as they are, so the expected
  // offset depends on what the field held before the save.
  EXPECT_EQ(file_dword(file, object_table_offset<L> + 8),
            object_pointer == 0 || object_pointer == 0xFFFFFFFFu ? object_pointer : object_pointer - B);
  EXPECT_EQ(file_dword(file, camera_block_offset<L> + 32), this->dword(L::camera_view_block + 32) - B);
  EXPECT_EQ(file_dword(file, pointer_block_41_offset<L>), this->dword(L::saved_pointer_block_41) - B);

  // Without this the load could pass by leaving memory alone. The two header fields are cleared as
  // well, so that they too have to come from the file.
  this->scramble();
  this->set_byte(L::save_format_byte.address, 0);
  this->set_word(L::current_level_number.address, 0);
  const u32 description_copy = description_buffer + 0x100;
  ASSERT_FALSE(this->load(3, 0, description_copy));
  // Three header reads, then 54 and 18 more, and one extra on Windows: 75 in the DOS release and
  // 76 in the Windows one.
  EXPECT_EQ(this->read_sizes.size(), 3 + 54 + !L::is_dos + 18u);
  EXPECT_EQ(this->closes, 2);
  for (u32 i = 0; i < 40; ++i) EXPECT_EQ(this->byte(description_copy + i), this->byte(description_buffer + i));
  // The text inside the code and the live display flag stay; their saved
  // bytes land beside them.
  for (u32 i = 0; i < 8; ++i) {
    EXPECT_EQ(this->byte(L::saved_code_text + i), 0xA5);
    EXPECT_EQ(this->byte(L::loaded_text_scratch + i), code_text[i]);
    // Put back by hand because the load leaves 0xA5 here on purpose, and the snapshot comparison
    // below expects the state from before the save.
    this->set_byte(L::saved_code_text + i, code_text[i]);
  }
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(this->byte(L::high_resolution_flag.address + i), 0xA5);
    EXPECT_EQ(this->byte(L::high_resolution_flag_copy.address + i), display[i]);
    this->set_byte(L::high_resolution_flag.address + i, display[i]);
  }
  EXPECT_EQ(this->snapshot(), before) << "every table is back in pointer form";
  EXPECT_EQ(this->get(L::start_of_game_refresh_byte), 1);
  EXPECT_EQ(this->get(L::start_of_game_level_byte), 255);
  for (u32 i = 0; i < 4; ++i) {
    // The source holds four pairs of words. The load splits them into two arrays, first words here
    // and second words in the other: for i = 2 the sources are at +8 and +10, and both copies go
    // to +4.
    EXPECT_EQ(this->word(L::word_pair_first_copies + 2 * i), this->word(L::special_tile_points + 4 * i));
    EXPECT_EQ(this->word(L::word_pair_second_copies + 2 * i), this->word(L::special_tile_points + 4 * i + 2));
  }
  EXPECT_EQ(this->count(L::draw_text_line_at), 0u);
  EXPECT_EQ(this->count(L::load_world_record), 1u);
  EXPECT_EQ(this->count(L::apply_level_list), 1u);
  EXPECT_EQ(this->count(L::is_dos ? L::init_mouse_dos : L::init_mouse_for_game_screen), 1u);
}

// The length is checked once the 43 header bytes (1 + 40 + 2) are read and before the first block,
// so a file that is a single byte short must leave the tables as they were. A file of exactly 43
// bytes has a whole header and still fails.
TYPED_TEST(SavedGames, ShortFilesFailBeforeAnyBlockIsRead) {
  using L = TypeParam;
  this->fill_game_state(7);
  ASSERT_FALSE(this->save(0, 0, description_buffer));
  const std::vector<u8> file = this->disk.at("SLOT0.SAV");
  const struct {
    std::size_t size;
    bool suppress_mark;
  } cases[] = {{43, false}, {file.size() - 1, false}, {file.size() - 1, true}, {100, false}};
  for (const auto& k : cases) {
    this->disk["SLOT0.SAV"] = std::vector<u8>(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(k.size));
    this->scramble();
    const std::vector<u8> scrambled = this->snapshot();
    this->put(L::mark_suppress_byte, k.suppress_mark ? 1 : 0);
    // Read sizes, closes and calls add up over the whole test, so each case starts them afresh.
    this->read_sizes.clear();
    this->closes = 0;
    this->t.forget_calls();
    EXPECT_TRUE(this->load(0, 0, description_buffer)) << k.size;
    EXPECT_EQ(this->read_sizes, (std::vector<u32>{1, 40, 2})) << k.size;
    EXPECT_EQ(this->closes, 1);
    // The header fields are loaded (the level word lies inside plain block
    // 2); nothing else is.
    EXPECT_EQ(this->byte(L::save_format_byte.address), 7);
    EXPECT_EQ(this->word(L::current_level_number.address), 0x0311);
    // The header fields did change, so they are set back to their scrambled values. What is left
    // of the comparison then concerns the blocks alone.
    this->set_byte(L::save_format_byte.address, scrambled[0]);
    this->set_word(L::current_level_number.address, 0xA5A5);
    const std::vector<u8> after = this->snapshot();
    ASSERT_EQ(after.size(), scrambled.size());
    // Looking for the first differing byte makes a failure report its position instead of printing
    // two whole snapshots.
    std::size_t first_difference = 0;
    while (first_difference < after.size() && after[first_difference] == scrambled[first_difference]) ++first_difference;
    EXPECT_EQ(first_difference, after.size()) << "nothing behind the header is read";
    EXPECT_EQ(this->count(L::draw_text_line_at), k.suppress_mark ? 0u : 1u);
    EXPECT_EQ(this->count(L::load_world_record), 0u);
  }
  // Bytes behind the game are never read.
  std::vector<u8> longer = file;
  // The length is a minimum: five surplus bytes do not make the load fail.
  longer.resize(file.size() + 5, 0xEE);
  this->disk["SLOT0.SAV"] = longer;
  EXPECT_FALSE(this->load(0, 0, description_buffer));
}

TYPED_TEST(SavedGames, AMissingFileIsNeitherReadNorClosed) {
  using L = TypeParam;
  // A handle left from earlier shows that the failed open overwrites it with 0xFFFFFFFF. Nothing
  // was opened, so a close here would act on a handle the load does not own.
  this->put(L::slot_file_handle, 0x1234);
  EXPECT_TRUE(this->load(4, 1, description_buffer));
  EXPECT_TRUE(this->read_sizes.empty());
  EXPECT_EQ(this->closes, 0);
  EXPECT_EQ(this->get(L::slot_file_handle), 0xFFFFFFFFu);
  EXPECT_EQ(this->count(L::draw_text_line_at), 1u);
  // The second list's name was asked for.
  const recomp::Routine open = L::is_dos ? L::open_data_file_dos : L::open_data_file_win;
  const StubCall call = this->calls_of(open).at(0);
  EXPECT_EQ(this->name_at(L::is_dos ? call.eax : call.arguments[0]), "LIST4.SAV");
}

// Saving turns the tables in live memory into offset form before they are written, so a failed
// write must still turn them back, or the running game would go on with offsets in place of
// pointers. Whatever the point of failure, the snapshot has to match and the file has to be closed
// once.
TYPED_TEST(SavedGames, AFullDiskLeavesTheGameAsItWas) {
  using L = TypeParam;
  this->fill_game_state(99);
  const std::vector<u8> before = this->snapshot();
  // The limits fall inside the description, inside three blocks that hold pointers, and one byte
  // before the end, so that failures early, midway and at the last write are covered.
  const u32 fails_at[] = {20, camera_block_offset<L> + 10, pointer_block_41_offset<L> + 4,
                          object_table_offset<L> + 100, L::saved_game_size - 1};
  for (const u32 room : fails_at) {
    this->disk.clear();
    this->disk_room = room;
    this->closes = 0;
    EXPECT_TRUE(this->save(9, 0, description_buffer)) << room;
    EXPECT_EQ(this->disk.at("SLOT9.SAV").size(), room);
    EXPECT_EQ(this->closes, 1);
    EXPECT_EQ(this->snapshot(), before) << "disk full after " << room << " bytes";
  }
  // The file is created to replace the old one only when it is closed whole,
  // and the file layer is back to plain creates after the call.
  EXPECT_EQ(this->creates_replacing, std::vector<bool>(std::size(fails_at), true));
  EXPECT_FALSE(this->t.machine.replace_created_files);
}

TYPED_TEST(SavedGames, TheFixedNameAndAFailedCreate) {
  using L = TypeParam;
  // With 1 as the second argument the fixed name is used and the slot number 7 plays no part in
  // it.
  ASSERT_FALSE(this->save(7, 1, description_buffer));
  EXPECT_TRUE(this->disk.contains("FIXED.SAV"));
  EXPECT_EQ(this->get(L::save_file_name), L::fixed_save_name);

  this->create_fails = true;
  this->write_sizes.clear();
  this->closes = 0;
  // The name is set before the create, so it already reads SLOT2.SAV although no file came into
  // being. There is then nothing to write to or to close.
  EXPECT_TRUE(this->save(2, 0, description_buffer));
  EXPECT_TRUE(this->write_sizes.empty());
  EXPECT_EQ(this->closes, 0);
  EXPECT_EQ(this->get(L::save_file_handle), 0xFFFFFFFFu);
  EXPECT_EQ(this->name_at(this->get(L::save_file_name)), "SLOT2.SAV");
}

}  // namespace
}  // namespace kolv::testing

namespace kolv::testing {
namespace {

TYPED_TEST(SavedGames, TheLoadRebuildsTheLevelInTheReleasesOrder) {
  using L = TypeParam;
  this->fill_game_state(5);
  ASSERT_FALSE(this->save(1, 0, description_buffer));
  this->put(L::game_mode, 1);
  this->t.forget_calls();
  ASSERT_FALSE(this->load(1, 2, description_buffer)) << "any AH but 1 takes the first list";
  std::vector<u32> order;
  // Reads are left out, as are the calls recorded at 0x21, so that the list shows the order of the
  // rebuild steps alone.
  for (const StubCall& call : this->t.calls())
    if (call.address != L::read_from_data_file.address && call.address != 0x21) order.push_back(call.address);
  const u32 slot_18 = slot_stub_base + slot::refresh_after_setup, slot_20 = slot_stub_base + 20;
  std::vector<u32> expected;
  // The order differs between the releases and must not be merged: DOS applies the level list
  // after the palette is read and the file is closed, Windows before both.
  if constexpr (L::is_dos) {
    expected = {L::require_data_archive.address, L::wait_display_frames.address, slot_20,
                L::open_data_file_dos.address, L::load_world_record.address, slot_18,
                L::reset_marker_table.address, L::apply_list_entry.address, L::apply_byte_list.address,
                L::apply_world_settings.address, L::read_palette_from_data_file.address, L::close_file_dos.address,
                L::apply_level_list.address, L::init_mouse_dos.address};
  } else {
    // A linked game skips the CD-drive lookup.
    expected = {L::clear_mouse_flag.address, L::present_frame_twice.address, L::open_data_file_win.address,
                L::get_data_file_size.address, L::load_world_record.address, slot_18,
                L::reset_marker_table.address, L::apply_level_list.address, L::apply_world_settings.address,
                L::read_palette_from_data_file.address, L::close_data_file.address,
                L::init_mouse_for_game_screen.address};
  }
  EXPECT_EQ(order, expected);
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->calls_of(L::wait_display_frames).at(0).ecx & 0xFFFF, 3u);
    EXPECT_EQ(this->calls_of(L::apply_list_entry).at(0).eax, 0u);
    EXPECT_EQ(this->calls_of(L::apply_byte_list).at(0).esi, L::saved_byte_list);
  }
  EXPECT_EQ(this->calls_of(L::apply_level_list).at(0).eax, 0x11u) << "the level number of the level word";
  const StubCall open = this->calls_of(L::is_dos ? L::open_data_file_dos : L::open_data_file_win).at(0);
  EXPECT_EQ(this->name_at(L::is_dos ? open.eax : open.arguments[0]), "SLOT1.SAV");
}

TYPED_TEST(SavedGames, TheFailureMarkIsDrawnOnTheOtherPage) {
  using L = TypeParam;
  // The page has to be caught while the text is drawn, since the load puts the old value back
  // afterwards. Before that moment the drawing page is 0x1111 and the other one 0x2222.
  u32 page_during = 0;
  if constexpr (L::is_dos) {
    this->put(L::draw_page_segment, 0x1111);
    this->put(L::shown_page_segment, 0x2222);
    this->stub(L::draw_text_line_at, {.body = [&](CpuState& c) { page_during = recomp::get(c, L::draw_page_segment); }});
  } else {
    this->put(L::draw_target, 0x1111);
    this->put(L::draw_target_second, 0x3333);
    this->put(L::draw_target_screen, 0x2222);
    this->stub(L::draw_text_line_at, {.body = [&](CpuState& c) { page_during = recomp::get(c, L::draw_target); }});
  }
  // No save was made in this test, so the load fails at the open and goes straight to the mark.
  EXPECT_TRUE(this->load(6, 0, description_buffer));
  const StubCall call = this->calls_of(L::draw_text_line_at).at(0);
  EXPECT_EQ(call.eax & 0xFFFF, 8u);
  EXPECT_EQ(call.ebx & 0xFFFF, 190u);
  EXPECT_EQ(call.ecx & 0xFFFF, 0xFF00u);
  EXPECT_EQ(call.esi, L::failure_mark_text);
  EXPECT_EQ(this->byte(L::failure_mark_text), 90);
  EXPECT_EQ(this->byte(L::failure_mark_text + 1), 0);
  EXPECT_EQ(page_during, 0x2222u);
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->get(L::draw_page_segment), 0x1111);
  } else {
    EXPECT_EQ(this->get(L::draw_target), 0x1111u);
    // The second target holds a value of its own, 0x3333, so a restore that wrote the first
    // target's value to both would show.
    EXPECT_EQ(this->get(L::draw_target_second), 0x3333u);
  }
}

}  // namespace
}  // namespace kolv::testing

namespace kolv::testing {
namespace {

// A close that reports failure makes the whole save or load fail, but it still counts as the one
// close: the failure path must not close the handle again.
TYPED_TEST(SavedGames, AFailedCloseFailsWithoutASecondClose) {
  using L = TypeParam;
  this->fill_game_state(11);
  ASSERT_FALSE(this->save(8, 0, description_buffer));
  this->close_result = 1;
  this->closes = 0;
  EXPECT_TRUE(this->save(8, 0, description_buffer));
  EXPECT_EQ(this->closes, 1);
  // Brings the file to full length whatever the failed save left, so that the load passes the
  // length check and gets as far as its own close.
  this->disk["SLOT8.SAV"].resize(L::saved_game_size);
  this->closes = 0;
  EXPECT_TRUE(this->load(8, 0, description_buffer));
  EXPECT_EQ(this->closes, 1);
  EXPECT_EQ(this->count(L::load_world_record), 1u) << "the rebuild has run before the close";
  EXPECT_EQ(this->count(L::draw_text_line_at), 1u);
}

}  // namespace
}  // namespace kolv::testing

namespace kolv::testing {
namespace {

using recomp::testing::panic_message;

class WindowsLoaderEntries : public SavedGameFixture<Win> {};

// Entering at this store skips the one before it and uses the entrant's AX in place of the word
// the loader would have fetched. The source words are 0x100 to 0x107, so a whole run would copy
// 0x100, 0x102, 0x104 and 0x106. Here the first copy keeps 0xBEEF, the second becomes 0x7777, and
// the last two are copied as usual.
TEST_F(WindowsLoaderEntries, TheWordPairEntryStoresTheEntrantsAxAndRunsOn) {
  for (u32 i = 0; i < 8; ++i) set_word(Win::special_tile_points + 2 * i, 0x100 + i);
  set_word(Win::word_pair_first_copies, 0xBEEF);
  t.c.eax = 0x7777;
  run(Win::load_game_at_word_pair_store);
  EXPECT_EQ(word(Win::word_pair_first_copies), 0xBEEF) << "the first store is not run";
  EXPECT_EQ(word(Win::word_pair_first_copies + 2), 0x7777);
  EXPECT_EQ(word(Win::word_pair_first_copies + 4), 0x104);
  EXPECT_EQ(word(Win::word_pair_first_copies + 6), 0x106);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(word(Win::word_pair_second_copies + 2 * i), 0x101 + 2 * i);
  EXPECT_EQ(count(Win::init_mouse_for_game_screen), 1u);
  // This entry lies behind the close, so none may happen.
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(get(Win::start_of_game_level_byte), 0);
  EXPECT_EQ(t.c.cf, 0);
}

TEST_F(WindowsLoaderEntries, ThePaletteEntryCopiesClosesAndFinishes) {
  for (u32 i = 0; i < 768; ++i) set_byte(Win::working_palette + i, i * 7);
  put(Win::slot_file_handle, 0x30000000u);
  put(Win::event_jump_timer, 5);
  // The loader's saved registers lie where its own path leaves them: the
  // entrant's return address is popped with them, and the RET takes the
  // dword above.
  recomp::push32(t.c, recomp::testing::sentinel_return_address);
  // Seven fillers and the return address above them on the run's stack make the eight dwords that
  // the loader's exit pops. The RET then takes the sentinel pushed first, and ESP ends where it
  // started. One filler more or less would make the RET take the wrong dword.
  for (u32 i = 0; i < 7; ++i) recomp::push32(t.c, 0x1000 + i);
  ASSERT_TRUE(t.run(Win::load_game_at_palette_read.address));
  EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
  EXPECT_EQ(count(Win::read_palette_from_data_file), 1u);
  // The expected byte wraps as the source did: for i = 37, 259 is kept as 3. ASSERT stops at the
  // first mismatch instead of reporting up to 768 of them.
  for (u32 i = 0; i < 768; ++i) ASSERT_EQ(byte(Win::game_screen_palette + i), static_cast<u8>(i * 7)) << i;
  EXPECT_EQ(get(Win::event_jump_timer), 0u);
  EXPECT_EQ(calls_of(Win::close_data_file).at(0).arguments[0], 0x30000000u);
  EXPECT_EQ(get(Win::start_of_game_refresh_byte), 1);
  EXPECT_EQ(t.c.cf, 0);
}

// An address in the middle of an instruction has no code of its own to run, so entering there must
// end in a panic with a message and not return quietly.
TEST_F(WindowsLoaderEntries, EntriesInsideInstructionsStop) {
  for (recomp::Routine r : {Win::load_game_inside_470010, Win::load_game_inside_4700a4})
    EXPECT_NE(panic_message([&] { t.run(r.address); }), "");
}

}  // namespace
}  // namespace kolv::testing

namespace kolv::testing {
namespace {

class DosSaverLabel : public SavedGameFixture<Dos> {};

TEST_F(DosSaverLabel, TheLabelBehindBlockTwoComparesItsCountAndGoesOn) {
  fill_game_state(3);
  const std::vector<u8> before = snapshot();
  // The entry lies behind the create and the first writes, so the handle and the count of the last
  // write have to be supplied by hand.
  put(Dos::save_file_handle, 5);
  put(Dos::bytes_written, Dos::core_globals_block_size - 1);
  run(Dos::save_game_after_core_globals);
  // One byte short counts as a failed write: carry is set, nothing further is written and the file
  // is closed.
  EXPECT_EQ(t.c.cf, 1);
  EXPECT_TRUE(write_sizes.empty());
  EXPECT_EQ(closes, 1);

  put(Dos::bytes_written, Dos::core_globals_block_size);
  run(Dos::save_game_after_core_globals);
  EXPECT_EQ(t.c.cf, 0);
  EXPECT_EQ(write_sizes.at(0), Dos::camera_view_block_size);
  // Only the rest of the game is written from here: the full size less the 43 header bytes, the 8
  // bytes that follow them and the core globals block, whose count was just compared.
  EXPECT_EQ(disk.at("").size(), Dos::saved_game_size - 43 - 8 - Dos::core_globals_block_size);
  // Both runs must leave the tables in pointer form, the failed one as well as the complete one.
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
}  // namespace kolv::testing
