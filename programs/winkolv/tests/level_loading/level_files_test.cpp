// The level's files: the level table and its add-on files, the name fields
// copied from the level record, the level's blocks read through
// open_data_file and the checksum of each.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "level_loading/level_data.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;
using recomp::testing::StubCall;

// A guest machine whose open_data_file serves named files from memory: it
// writes the whole file at EBX and leaves its length in the data-file
// layer, as the real one does.
template <class L>
class LevelFiles : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  struct Open {
    std::string name;
    u32 destination, size, category;
    bool operator==(const Open&) const = default;
  };
  std::map<std::string, std::vector<u8>> files;
  std::vector<Open> opens;

  LevelFiles() {
    this->stub(L::open_data_file, {.body =
                                       [this](CpuState& c) {
                                         const StubCall& k = this->t.calls().back();
                                         const std::string name = text(k.edx);
                                         opens.push_back({name, k.ebx, k.ecx, k.ebp});
                                         const auto f = files.find(name);
                                         ASSERT_NE(f, files.end()) << name;
                                         recomp::copy_to_guest(c, k.ebx, f->second.data(), f->second.size());
                                         recomp::put(c, L::data_file_size, static_cast<u32>(f->second.size()));
                                         c.cf = 0;
                                       },
                                   .kept = kept::ebx | kept::edx | kept::ebp | kept::esi | kept::edi});
    // A CRC table of the game's kind: any table serves, the test computes
    // with the same one.
    for (u32 i = 0; i < 256; ++i) this->set_word(L::crc16_table + 2 * i, table_entry(i));
  }

  static u16 table_entry(u32 i) {
    u16 v = static_cast<u16>(i);
    for (int b = 0; b < 8; ++b) v = (v & 1) ? static_cast<u16>((v >> 1) ^ 0xA001) : static_cast<u16>(v >> 1);
    return v;
  }
  u16 crc(u32 address, u32 length) {
    u16 dx = 0;
    for (u32 i = 0; i < length; ++i)
      dx = static_cast<u16>((dx >> 8) ^ table_entry((this->byte(address + i) ^ dx) & 0xFF));
    return dx;
  }
  std::string text(u32 address) {
    std::string s;
    for (u32 i = 0; i < 64; ++i) {
      const u8 b = this->byte(address + i);
      if (b == 0) break;
      s.push_back(static_cast<char>(b));
    }
    return s;
  }
  void set_text(u32 address, const std::string& s) {
    for (u32 i = 0; i <= s.size(); ++i) this->set_byte(address + i, i < s.size() ? s[i] : 0);
  }
  void fill(u32 address, u32 length, u32 seed) {
    for (u32 i = 0; i < length; ++i) this->set_byte(address + i, (i * 7 + seed * 13 + (i >> 5)) & 0xFF);
  }
  static std::vector<u8> bytes(u32 length, u8 first) {
    std::vector<u8> v(length);
    for (u32 i = 0; i < length; ++i) v[i] = static_cast<u8>(first + i);
    return v;
  }
  void stub_compose() {
    if constexpr (L::is_dos)
      this->stub(L::compose_drive_path_dos);
    else
      this->stub(L::compose_drive_path, keeping(kept::none));
  }
  static constexpr recomp::Routine compose() { return L::is_dos ? L::compose_drive_path_dos : L::compose_drive_path; }
};

TYPED_TEST_SUITE(LevelFiles, Releases);

// Each checksum routine clears its dword and stores the block's CRC there,
// leaving the other dwords alone.
TYPED_TEST(LevelFiles, ChecksumsOfTheLevelBlocks) {
  using L = TypeParam;
  struct Case {
    recomp::Routine routine;
    u32 block, length, dword;
  };
  const Case cases[] = {
      {L::checksum_placement_list, L::placement_list, 1500, 8},
      {L::checksum_level_block_628, L::level_block_628, 628, 28},
      {L::checksum_structure_table, L::structure_records, 2800, 4},
      {L::checksum_map_area_table, L::map_area_table, L::is_dos ? 312u : 520u, 24},
  };
  u32 seed = 1;
  for (const Case& k : cases) {
    for (u32 d = 0; d < 8; ++d) this->set_dword(L::level_checksums + 4 * d, 0xC0DE0000u + d);
    this->fill(k.block, k.length + 8, seed++);
    const u16 expected = this->crc(k.block, k.length);
    ASSERT_NE(expected, this->crc(k.block, k.length + 1)) << "the length matters";
    this->run(k.routine);
    for (u32 d = 0; d < 8; ++d)
      EXPECT_EQ(this->dword(L::level_checksums + 4 * d), 4 * d == k.dword ? expected : 0xC0DE0000u + d)
          << std::hex << k.routine.address << " dword " << d;
    EXPECT_EQ(this->t.c.edx, expected);
  }
}

// The map's checksum is the sum of the two layers' CRCs (more than 16 bits
// where they are large); the Windows release adds the map block's own
// checksum into the second in 16 bits first.
TYPED_TEST(LevelFiles, MapChecksumAddsTheTwoLayers) {
  using L = TypeParam;
  for (u32 seed : {3u, 11u, 40u}) {
    this->fill(L::tile_map, 0x8000, seed);
    if constexpr (!L::is_dos) recomp::put(this->t.c, L::level_block_checksum, 0x1234FFF0u + seed);
    const u32 first = this->crc(L::tile_map, 0x4000);
    u32 second = this->crc(L::tile_map + 0x4000, 0x4000);
    if constexpr (!L::is_dos) second = (second + 0x1234FFF0u + seed) & 0xFFFF;
    this->set_dword(L::level_checksums, 0xFFFFFFFF);
    this->run(L::checksum_tile_map);
    EXPECT_EQ(this->dword(L::level_checksums), first + second);
  }
}

TYPED_TEST(LevelFiles, MapChecksumCanPassSixteenBits) {
  using L = TypeParam;
  // Two layers whose CRCs are both above 0x8000: find such fillings.
  u32 seed = 0;
  for (;; ++seed) {
    this->fill(L::tile_map, 0x4000, seed);
    if (this->crc(L::tile_map, 0x4000) > 0x8000) break;
  }
  std::vector<u8> layer(0x4000);
  recomp::copy_from_guest(this->t.c, L::tile_map, layer.data(), layer.size());
  recomp::copy_to_guest(this->t.c, L::tile_map + 0x4000, layer.data(), layer.size());
  if constexpr (!L::is_dos) recomp::put(this->t.c, L::level_block_checksum, 0u);
  this->run(L::checksum_tile_map);
  EXPECT_GT(this->dword(L::level_checksums), 0xFFFFu);
  EXPECT_EQ(this->dword(L::level_checksums), 2u * this->crc(L::tile_map, 0x4000));
}

// The table loaders: each opens its name buffer into its table with the
// expected size and category, after the level's folder is composed, and
// keeps EBP.
TYPED_TEST(LevelFiles, TableLoadersReadTheirFiles) {
  using L = TypeParam;
  struct Case {
    recomp::Routine routine;
    u32 name, table, size, category;
    bool composes;
  };
  const u32 map_areas = L::is_dos ? 312 : 520;
  const Case cases[] = {
      {L::load_placement_list, L::placement_file_name, L::placement_list, 1500, 4, true},
      {L::load_level_block_628, L::block628_file_name, L::level_block_628, 628, 3, false},
      {L::load_structure_table, L::structure_file_name, L::structure_records, 2800, 4, true},
      {L::load_map_area_table, L::map_area_file_name, L::map_area_table, map_areas, 4, true},
  };
  this->stub_compose();
  this->stub(L::clear_structure_records, keeping(kept::all & ~(kept::eax | kept::ecx | kept::edi)));
  int n = 0;
  for (const Case& k : cases) {
    const std::string name = "TABLE" + std::to_string(n++) + ".DAT";
    this->set_text(k.name, name);
    this->files[name] = this->bytes(k.size, static_cast<u8>(n));
    this->opens.clear();
    this->t.forget_calls();
    this->t.c.ebp = 0x5EB05EB0;
    this->run(k.routine);
    ASSERT_EQ(this->opens.size(), 1u);
    EXPECT_EQ(this->opens[0], (typename TestFixture::Open{name, k.table, k.size, k.category}));
    EXPECT_EQ(this->t.c.ebp, 0x5EB05EB0u);
    EXPECT_EQ(this->byte(k.table + k.size - 1), static_cast<u8>(n + k.size - 1));
    EXPECT_EQ(this->calls_of(TestFixture::compose()).size(), k.composes ? 1u : 0u) << name;
  }
  // The structure table is cleared before the folder and the read.
  this->t.forget_calls();
  this->run(L::load_structure_table);
  const std::vector<u32> order = {L::clear_structure_records.address, TestFixture::compose().address,
                                  L::open_data_file.address};
  EXPECT_EQ(this->calls(), order);
}

// A short map area file: the Windows table is cleared first, so the rest
// reads 0; the DOS table keeps what it held.
TYPED_TEST(LevelFiles, ShortMapAreaFile) {
  using L = TypeParam;
  this->stub_compose();
  this->set_text(L::map_area_file_name, "AREAS.DAT");
  this->files["AREAS.DAT"] = this->bytes(26, 1);
  recomp::fill_guest(this->t.c, L::map_area_table, 0x77, 520);
  this->run(L::load_map_area_table);
  EXPECT_EQ(this->byte(L::map_area_table + 25), 26);
  EXPECT_EQ(this->byte(L::map_area_table + 26), L::is_dos ? 0x77 : 0);
  EXPECT_EQ(this->byte(L::map_area_table + 519), L::is_dos ? 0x77 : 0);
}

// The side tables: four files of each pattern, the side digit 0-3 in the
// name's eighth character, which reads '3' afterwards; a second call
// starts again at '0'.
TYPED_TEST(LevelFiles, SideTablesReadFourFilesOfEachPattern) {
  using L = TypeParam;
  this->set_text(L::side_table_name_a, "SIDEA__X.DAT");
  this->set_text(L::side_table_name_b, "SIDEB__X.DAT");
  for (const char* p : {"SIDEA__", "SIDEB__"})
    for (char d = '0'; d <= '3'; ++d) this->files[std::string(p) + d + ".DAT"] = this->bytes(1280, d);
  for (int pass = 0; pass < 2; ++pass) {
    this->opens.clear();
    this->t.c.ebp = 0x1234;
    this->run(L::load_side_tables);
    ASSERT_EQ(this->opens.size(), 8u);
    for (u32 k = 0; k < 8; ++k) {
      const char digit = static_cast<char>('0' + k % 4);
      const u32 table = (k < 4 ? L::side_tables_a : L::side_tables_b) + 1280 * (k % 4);
      EXPECT_EQ(this->opens[k], (typename TestFixture::Open{std::string(k < 4 ? "SIDEA__" : "SIDEB__") + digit + ".DAT",
                                                             table, 1280, 3}));
      EXPECT_EQ(this->byte(table), static_cast<u8>(digit));
    }
    EXPECT_EQ(this->byte(L::side_table_name_a + 7), '3');
    EXPECT_EQ(this->byte(L::side_table_name_b + 7), '3');
    EXPECT_EQ(this->t.c.ebp, 0x1234u);
  }
}

// The region file is optional: missing, nothing is read and CF is set;
// present, it is read with loose files preferred from then on.
TYPED_TEST(LevelFiles, RegionFileWhenPresentAndWhenMissing) {
  using L = TypeParam;
  this->stub(L::copy_level_texts, keeping(kept::ebx | kept::edx | kept::ebp));
  this->stub_compose();
  bool present = false;
  if constexpr (L::is_dos) {
    this->stub(L::data_file_exists_dos, {.body = [&present](CpuState& c) { c.eax = present ? 5 : 0xFFFF; },
                                         .kept = kept::none});
  } else {
    this->stub(L::data_file_exists_win, {.body = [&present](CpuState& c) { c.eax = present ? 1 : 0; },
                                         .kept = kept::callee_saved});
  }
  this->set_text(L::region_file_name, "REGIONS.DAT");
  this->files["REGIONS.DAT"] = this->bytes(1920, 9);
  for (const bool p : {false, true}) {
    present = p;
    this->t.forget_calls();
    this->opens.clear();
    recomp::put(this->t.c, L::side_unit_limit, 7);
    recomp::put(this->t.c, L::loose_file_flag, 0);
    this->t.c.ebp = 0xEB;
    this->t.c.cf = !p;
    this->run(L::load_region_file);
    EXPECT_EQ(this->t.c.cf, p ? 0 : 1);
    EXPECT_EQ(this->t.c.ebp, 0xEBu);
    const StubCall exists = this->calls_of(L::is_dos ? L::data_file_exists_dos : L::data_file_exists_win).at(0);
    if constexpr (L::is_dos) {
      EXPECT_EQ(exists.eax, L::region_file_name);
      EXPECT_EQ(exists.edx, 4u);
    } else {
      EXPECT_EQ(exists.arguments[0], L::region_file_name);
      EXPECT_EQ(exists.arguments[1], 4u);
    }
    const std::vector<u32> first = {L::copy_level_texts.address, TestFixture::compose().address};
    const std::vector<u32> made = this->calls();
    ASSERT_GE(made.size(), 2u);
    EXPECT_EQ(std::vector<u32>(made.begin(), made.begin() + 2), first);
    if (!p) {
      EXPECT_TRUE(this->opens.empty());
      EXPECT_EQ(this->get(L::side_unit_limit), 7);
      EXPECT_EQ(this->get(L::loose_file_flag), 0);
    } else {
      ASSERT_EQ(this->opens.size(), 1u);
      EXPECT_EQ(this->opens[0].name, "REGIONS.DAT");
      EXPECT_EQ(this->opens[0].destination, L::region_records);
      EXPECT_EQ(this->opens[0].category, 4u);
      EXPECT_EQ(this->get(L::side_unit_limit), 50);
      EXPECT_EQ(this->get(L::loose_file_flag), 1);
    }
  }
}

// The level's loading: the steps in order (the DOS release composes the
// level's folder first); the Windows release loads nothing for a level that
// is not available but still shows the loading screen.
TYPED_TEST(LevelFiles, LoadLevelRunsItsStepsInOrder) {
  using L = TypeParam;
  const recomp::Routine steps[] = {
      L::load_region_file,     L::load_object_type_data,    L::load_level_map,       L::checksum_tile_map,
      L::load_placement_list,  L::checksum_placement_list,  L::load_level_block_628, L::checksum_level_block_628,
      L::load_structure_table, L::checksum_structure_table, L::load_map_area_table,  L::checksum_map_area_table,
      L::load_side_tables,
  };
  std::vector<u32> expected;
  if constexpr (L::is_dos) expected.push_back(L::compose_drive_path_dos.address);
  expected.push_back(L::show_level_loading_screen.address);
  for (const recomp::Routine r : steps) {
    this->stub(r, keeping(kept::none));
    expected.push_back(r.address);
  }
  this->stub(L::show_level_loading_screen, keeping(kept::none));
  if constexpr (L::is_dos) this->stub(L::compose_drive_path_dos);
  recomp::put(this->t.c, L::current_level, 7);
  if constexpr (!L::is_dos) this->set_byte(L::level_available + 7, 1);
  this->run(L::load_level);
  EXPECT_EQ(this->calls(), expected);
  if constexpr (!L::is_dos) {
    EXPECT_EQ(this->calls_of(L::show_level_loading_screen)[0].eax, 0u);
    this->set_byte(L::level_available + 7, 0);
    this->t.forget_calls();
    this->run(L::load_level);
    EXPECT_EQ(this->calls(), std::vector<u32>{L::show_level_loading_screen.address});
  }
}

// The current record's name fields go to the loaders' buffers: nine in the
// DOS release, five in the Windows release, whose type-data and 628-byte
// block names stay fixed; then the world type's two file names.
TYPED_TEST(LevelFiles, LevelTextsCopyTheNameFields) {
  using L = TypeParam;
  const u8 level = 3;
  recomp::put(this->t.c, L::current_level, level);
  const u32 record = L::level_table + 240 * level;
  for (u32 i = 0; i < 240; ++i) this->set_byte(record + i, 0x40 + i % 50);
  this->set_byte(record + 110, 2);
  for (u32 i = 0; i < 26 * 5; ++i) this->set_byte(L::world_type_files + i, i);
  struct Field {
    u32 offset, buffer;
    bool copied;
  };
  const Field fields[] = {
      {20, L::map_file_name, true},        {33, L::object_type_file_name, L::is_dos},
      {46, L::region_file_name, true},     {97, L::placement_file_name, true},
      {111, L::block628_file_name, L::is_dos}, {132, L::structure_file_name, true},
      {145, L::map_area_file_name, true},
  };
  for (const Field& f : fields) recomp::fill_guest(this->t.c, f.buffer, 0xEE, 14);
  if constexpr (L::is_dos) {
    recomp::fill_guest(this->t.c, L::session_file_1_name, 0xEE, 13);
    recomp::fill_guest(this->t.c, L::session_file_2_name, 0xEE, 13);
  }
  this->t.c.edx = 0xD0D0D0D0;
  this->run(L::copy_level_texts);
  // The buffers lie side by side: a fixed name that is not copied keeps at
  // least its first nine bytes.
  for (const Field& f : fields)
    for (u32 i = 0; i < (f.copied ? 13u : 9u); ++i)
      EXPECT_EQ(this->byte(f.buffer + i), f.copied ? this->byte(record + f.offset + i) : 0xEE) << f.offset;
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->byte(L::session_file_1_name), this->byte(record + 59));
    EXPECT_EQ(this->byte(L::session_file_2_name + 12), this->byte(record + 72 + 12));
  } else {
    EXPECT_EQ(this->t.c.edx, 0xD0D0D0D0u);
  }
  for (u32 i = 0; i < 26; ++i) EXPECT_EQ(this->byte(L::tile_image_file_name + i), 52 + i);
  EXPECT_EQ(this->t.c.esi, L::world_type_files + 3 * 26);
  EXPECT_EQ(this->t.c.ecx, 0u);
}

TYPED_TEST(LevelFiles, TextFieldCopyKeepsItsRegisters) {
  using L = TypeParam;
  this->set_text(0x3000000 + 17, "MAPFILE.MAP");
  this->t.c.esi = 0x3000000;
  this->t.c.eax = 17;
  this->t.c.ecx = 13;
  this->t.c.edi = 0x3001000;
  const CpuState before = this->t.c;
  this->run(L::copy_level_text_field);
  EXPECT_EQ(this->text(0x3001000), "MAPFILE.MAP");
  this->expect_registers_kept(before);
}

// The DOS level table: the file read whole into the table, then the names,
// the table's checksum and the sides' set-up.
TEST(LevelFilesDos, LevelDataReadsTheTableFile) {
  LevelFiles<Dos> f;
  using L = Dos;
  f.set_text(L::level_table_file_name, "LEVELS.DAT");
  f.files["LEVELS.DAT"] = LevelFiles<Dos>::bytes(12240, 5);
  for (const recomp::Routine r : {L::copy_level_texts, L::checksum_level_table, L::set_up_level_sides})
    f.stub(r, keeping(kept::none));
  f.run(L::load_level_data);
  ASSERT_EQ(f.opens.size(), 1u);
  EXPECT_EQ(f.opens[0].destination, L::level_table);
  EXPECT_EQ(f.opens[0].category, 3u);
  const std::vector<u32> order = {L::open_data_file.address, L::copy_level_texts.address,
                                  L::checksum_level_table.address, L::set_up_level_sides.address};
  EXPECT_EQ(f.calls(), order);
}

// The Windows level table and the add-on level files of level 0 and levels
// 100-159, served by the platform layer's stand-ins.
class LevelFilesWin : public LevelFiles<Win> {
 public:
  using L = Win;
  std::map<u32, std::vector<u8>> add_ons;
  std::vector<u32> reads;
  u32 open_stream_level = 0;

  LevelFilesWin() {
    set_text(L::level_table_file_name, "LEVELS.DAT");
    files["LEVELS.DAT"] = std::vector<u8>(160 * 240, 0x11);
    stub(L::compose_drive_path, keeping(kept::none));
    stub(L::format_drive_path, {.body = [this](CpuState&) {
                                  set_text(L::level_name_text, "LEVEL" + std::to_string(get(L::current_level)));
                                },
                                .kept = kept::none});
    stub(L::data_file_exists_win, {.body = [this](CpuState& c) { c.eax = add_on(t.calls().back()) ? 1 : 0; },
                                   .kept = kept::callee_saved});
    stub(L::open_data_file_win, {.body =
                                     [this](CpuState& c) {
                                       const u32* level = add_on(t.calls().back());
                                       open_stream_level = level ? *level : 0;
                                       c.eax = level ? 0x30000000u + *level : 0;
                                     },
                                 .kept = kept::callee_saved});
    stub(L::read_from_data_file, {.body = [this](CpuState& c) {
                                    const StubCall& k = t.calls().back();
                                    reads.push_back(k.edx);
                                    const auto& bytes = add_ons.at(open_stream_level);
                                    const u32 n = std::min<u32>(k.ecx, static_cast<u32>(bytes.size()));
                                    recomp::copy_to_guest(c, k.edx, bytes.data(), n);
                                  }});
    stub(L::close_current_data_file);
    for (const recomp::Routine r : {L::copy_level_texts, L::checksum_level_table, L::set_up_level_sides})
      stub(r, keeping(kept::none));
  }
  // The add-on level named by the call's path argument, if it has a file.
  const u32* add_on(const StubCall& k) {
    EXPECT_EQ(k.arguments[0], L::level_name_text);
    EXPECT_EQ(k.arguments[1], 4u);
    const std::string name = text(k.arguments[0]);
    for (const auto& [level, bytes] : add_ons)
      if (name == "LEVEL" + std::to_string(level)) return &level;
    return nullptr;
  }
  static std::vector<u8> record(u8 fill, u8 playable, u8 value) {
    std::vector<u8> r(240, fill);
    r[158] = playable;
    r[160] = value;
    return r;
  }
};

TEST_F(LevelFilesWin, WithoutAddOnFilesLevelsOneToNinetyNineArePlayable) {
  recomp::put(t.c, L::current_level, 42);
  recomp::fill_guest(t.c, L::level_available, 0xAA, 160);
  run(L::load_level_data);
  for (u32 n = 0; n < 160; ++n) EXPECT_EQ(byte(L::level_available + n), n >= 1 && n <= 99 ? 1 : 0) << n;
  EXPECT_EQ(get(L::level_record_size), 240u);
  EXPECT_EQ(get(L::current_level), 42);
  // Level 0, then 100-159, each asked for once.
  const auto asked = calls_of(L::data_file_exists_win);
  EXPECT_EQ(asked.size(), 61u);
  EXPECT_EQ(calls_of(L::open_data_file_win).size(), 0u);
  const std::vector<u32> last = {L::compose_drive_path.address, L::copy_level_texts.address,
                                 L::checksum_level_table.address, L::set_up_level_sides.address};
  const std::vector<u32> all = calls();
  EXPECT_EQ(std::vector<u32>(all.end() - 4, all.end()), last);
  EXPECT_EQ(get(L::cd_redraw_byte), 0);
}

TEST_F(LevelFilesWin, AddOnFilesReplaceTheirSlots) {
  add_ons[0] = record(0x20, 1, 7);
  add_ons[100] = record(0x21, 0, 9);
  add_ons[159] = record(0x22, 3, 200);
  set_word(L::structure_value_table + 2 * 100, 0x4444);
  set_word(L::structure_value_table + 2 * 159, 0x4444);
  run(L::load_level_data);
  EXPECT_EQ(reads, (std::vector<u32>{L::level_table, L::level_table + 100 * 240, L::level_table + 159 * 240}));
  // Level 0 is available only through its add-on file.
  EXPECT_EQ(byte(L::level_available), 1);
  EXPECT_EQ(word(L::structure_value_table), 7);
  // A record that isn't playable still replaces the slot.
  EXPECT_EQ(byte(L::level_table + 100 * 240 + 5), 0x21);
  EXPECT_EQ(byte(L::level_available + 100), 0);
  EXPECT_EQ(word(L::structure_value_table + 2 * 100), 0x4444);
  EXPECT_EQ(byte(L::level_available + 159), 1);
  EXPECT_EQ(word(L::structure_value_table + 2 * 159), 200);
  // The slots without a file keep the level table's bytes.
  EXPECT_EQ(byte(L::level_table + 101 * 240), 0x11);
  EXPECT_EQ(calls_of(L::close_current_data_file).size(), 3u);
}

// The add-on level's five file names are edited by the file layer, one
// call each with the name's address; all registers but ESI are kept.
TEST_F(LevelFilesWin, AddOnFileNamesAreFixedInPlace) {
  stub(L::fix_level_file_name, keeping(kept::callee_saved));
  recomp::put(t.c, L::current_level, 120);
  t.poison_registers();
  const CpuState before = t.c;
  run(L::fix_level_file_names);
  const u32 record = L::level_table + 120 * 240;
  const auto fixes = calls_of(L::fix_level_file_name);
  ASSERT_EQ(fixes.size(), 5u);
  const u32 offsets[] = {20, 46, 97, 132, 145};
  for (u32 i = 0; i < 5; ++i) {
    EXPECT_EQ(fixes[i].arguments[0], record + offsets[i]);
    EXPECT_EQ(fixes[i].eax, record + offsets[i]);
    EXPECT_EQ(fixes[i].edx, record + offsets[i]);
  }
  EXPECT_EQ(t.c.esi, record);
  expect_registers_kept(before, kept::esi);
}

}  // namespace
}  // namespace kolv
