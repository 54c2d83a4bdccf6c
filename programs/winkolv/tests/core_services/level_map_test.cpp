#include <algorithm>
#include <vector>

#include "core_services_fixture.h"

namespace kolv {
namespace {

using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;
namespace kept = recomp::testing::kept_registers;

constexpr u32 block = 0x900000;
constexpr u32 extra_buffer = 0xA00000;
constexpr u32 slot_8_routine = 0x402000;
// What the block held before the file was read into it, and the bytes after
// the block.
constexpr u8 held = 0xC3, past_block = 0xEE;

// The byte at offset `offset` of the test files.
constexpr u8 file_byte(u32 offset) { return static_cast<u8>(offset * 7 + 3); }

template <class L>
class LevelMap : public ReleaseHarness<L> {
 protected:
  LevelMap() {
    auto& t = this->t;
    t.stub(L::is_dos ? L::allocate_memory_block.address : L::allocate_large_file_buffer.address,
           keeping(kept::none, [](CpuState& c) { put(c, L::memory_block_address, block); }));
    // The Windows release saves all registers around the path composition;
    // the DOS release relies on its copy keeping them.
    t.stub(L::is_dos ? L::compose_drive_path_dos.address : L::compose_drive_path.address,
           keeping(L::is_dos ? kept::all : kept::none));
    t.stub(L::open_data_file.address, keeping(kept::none, [this](CpuState& c) {
             const auto& entry = this->t.calls().back();
             opened_name = entry.edx;
             opened_category = entry.ebp;
             for (u32 k = 0; k < file.size(); ++k) wr8(c, entry.ebx + k, file[k]);
             put(c, L::data_file_size, file.size());
           }));
    t.stub(L::fill_map_table_a.address,
           keeping(kept::eax | kept::ebx | kept::edx | kept::esi | kept::ebp, [](CpuState& c) {
             for (u32 k = 0; k < 1360; ++k) wr8(c, L::map_table_a + k, 0xFF);
           }));
    t.stub(L::release_memory_block.address);
    t.stub(L::set_up_level_map.address, keeping(kept::none));
    t.stub(slot_8_routine, keeping(kept::none));
    wr32(t.c, L::render_driver_table + 32, slot_8_routine);
    put(t.c, L::level_extra_buffer, extra_buffer);
    if constexpr (!L::is_dos) {
      t.stub(L::checksum_block.address, keeping(kept::all & ~kept::edx, [](CpuState& c) { c.edx = 0xBEEF; }));
      t.stub(L::special_level_module.address, keeping(kept::none));
      t.stub(L::special_level_follow_up.address, keeping(kept::none));
    }
    t.stub(error_exit());
  }

  // A file of format `format` and `size` bytes of the test pattern.
  void make_file(u8 format, u32 size) {
    file.resize(size);
    for (u32 k = 0; k < size; ++k) file[k] = file_byte(k);
    file[0] = format;
  }
  static u32 file_size(u8 format) {
    const int f = static_cast<i8>(format);
    u32 size = 1 + 32800 + 480;
    if (f <= -6) size += 6656;
    if (f == -5 || f == -6) size += 20 * 136;
    if (f <= -7) size += 2760;
    if (f == -3) size += 880;
    if (f <= -4) size += 680;
    if (f <= -9) size += L::is_dos ? 13056 : 54825;
    return size;
  }
  void load(u8 format) {
    make_file(format, file_size(format));
    this->run(L::load_level_map);
  }
  std::vector<u32> called() { return this->t.called_addresses(); }
  static u32 error_exit() { return L::is_dos ? L::abort_on_data_file_error.address : L::data_file_error_exit.address; }
  // The map header and both layers hold the file from `offset` on.
  void expect_map_from(u32 offset) {
    auto& c = this->t.c;
    for (const u32 k : {0u, 31u, 32u, 0x4000u + 32, 32799u})
      EXPECT_EQ(rd8(c, L::map_header + k), file_byte(offset + k)) << k;
  }

  std::vector<u8> file;
  u32 opened_name = 0, opened_category = 0;
};

TYPED_TEST_SUITE(LevelMap, Releases);

TYPED_TEST(LevelMap, AFileWithoutTablesHoldsOnlyTheMap) {
  using L = TypeParam;
  auto& c = this->t.c;
  wr8(c, L::map_table_a, 0x11);
  this->load(0x00);
  this->expect_map_from(1);
  EXPECT_EQ(rd8(c, L::map_table_a), 0x11);  // no table A: left as it was
  EXPECT_EQ(rd8(c, L::map_end), 0);         // nothing past the map
  EXPECT_EQ(this->opened_name, L::map_file_name);
  EXPECT_EQ(this->opened_category, 4u);
  std::vector<u32> expected = {L::is_dos ? L::allocate_memory_block.address : L::allocate_large_file_buffer.address,
                               L::is_dos ? L::compose_drive_path_dos.address : L::compose_drive_path.address,
                               L::open_data_file.address,
                               L::release_memory_block.address,
                               L::set_up_level_map.address,
                               slot_8_routine};
  EXPECT_EQ(this->called(), expected);
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->t.calls()[0].ebx, 4178u);
  }
  EXPECT_EQ(this->t.calls()[1].edx, L::map_file_name);
  EXPECT_EQ(this->t.calls()[1].ebx, block);
}

TYPED_TEST(LevelMap, FormatFDHasTableAWithLongRecords) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->load(0xFD);
  this->expect_map_from(881);
  for (u32 k = 0; k < 20; ++k)
    for (const u32 b : {0u, 33u}) EXPECT_EQ(rd8(c, L::map_table_a + 34 * k + b), file_byte(1 + 44 * k + b));
  for (u32 b = 0; b < 10; ++b) EXPECT_EQ(rd8(c, L::map_table_a + 680 + b), file_byte(1 + 44 * 19 + 34 + b));
  EXPECT_EQ(rd8(c, L::map_table_a + 690), 0xFF);  // the rest of the area is cleared to 0xFF
  EXPECT_EQ(rd8(c, L::map_table_a + 1359), 0xFF);
}

TYPED_TEST(LevelMap, FormatF7HasEverySection) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->load(0xF7);
  this->expect_map_from(10097);
  EXPECT_EQ(rd8(c, L::map_table_b), file_byte(6657));
  EXPECT_EQ(rd8(c, L::map_table_b + 2759), file_byte(6657 + 2759));
  EXPECT_EQ(rd8(c, L::map_table_a), file_byte(9417));
  EXPECT_EQ(rd8(c, L::map_table_a + 679), file_byte(9417 + 679));
  EXPECT_EQ(rd8(c, L::map_table_a + 680), 0xFF);
  // The last section lands in the level buffer (in the DOS release over
  // block 6656's copy).
  const u32 last = L::is_dos ? 13056 : 54825;
  EXPECT_EQ(rd8(c, extra_buffer), file_byte(43377));
  EXPECT_EQ(rd8(c, extra_buffer + last - 1), file_byte(43377 + last - 1));
  if constexpr (L::is_dos) {
    EXPECT_EQ(rd8(c, extra_buffer + last), 0);
  } else {
    EXPECT_EQ(rd8(c, L::level_block_area), file_byte(1));
    EXPECT_EQ(rd8(c, L::level_block_area + 6655), file_byte(6656));
    EXPECT_EQ(get(c, L::level_block_checksum), 0xBEEFu);
    EXPECT_EQ(get(c, L::level_block_byte), file_byte(1));
  }
}

TYPED_TEST(LevelMap, FormatFAUnpacksTableB) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->load(0xFA);
  // Block 6656 at 1, packed table B at 6657, table A at 9377, the map at 10057.
  this->expect_map_from(10057);
  for (u32 k : {0u, 19u}) {
    const u32 to = L::map_table_b + 138 * k, from = 6657 + 136 * k;
    for (u32 b = 0; b < 6; ++b) EXPECT_EQ(rd8(c, to + b), file_byte(from + b));
    EXPECT_EQ(rd32(c, to + 6), 0u);
    EXPECT_EQ(rd8(c, to + 10), file_byte(from + 8));
    EXPECT_EQ(rd8(c, to + 137), file_byte(from + 135));
  }
  EXPECT_EQ(rd8(c, L::map_table_a), file_byte(9377));
  if constexpr (L::is_dos) {
    EXPECT_EQ(rd8(c, extra_buffer), file_byte(1));  // block 6656 in the level buffer
  }
}

// The sections are taken from the block as the format byte says: where a
// short file ends, they hold what the block held, and the level goes on.
TYPED_TEST(LevelMap, AShortFileLoadsWithWhatTheBlockHeld) {
  using L = TypeParam;
  auto& c = this->t.c;
  const u32 block_end = block + 16 * (L::is_dos ? 4178 : 6789);
  struct Case {
    u8 format;
    u32 size;
    u32 map_offset;
  };
  for (const Case k : {Case{0x00, 1 + 100, 1}, Case{0xFD, 400, 881}, Case{0xF7, 10097 + 200, 10097}}) {
    SCOPED_TRACE(int{k.format});
    const std::size_t before = this->t.calls().size();
    for (u32 a = block; a < block_end; ++a) wr8(c, a, held);
    for (u32 a = block_end; a < block_end + 16; ++a) wr8(c, a, past_block);
    this->make_file(k.format, k.size);
    this->run(L::load_level_map);
    const std::vector<u32> all = this->called();
    const std::vector<u32> calls(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    EXPECT_EQ(std::count(calls.begin(), calls.end(), this->error_exit()), 0);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[calls.size() - 3], L::release_memory_block.address);
    EXPECT_EQ(calls[calls.size() - 2], L::set_up_level_map.address);
    EXPECT_EQ(calls.back(), slot_8_routine);
    // The map from its offset: the file's bytes while they last, then the
    // block's.
    for (const u32 m : {0u, 31u, 32u, 0x4000u + 32, 32799u}) {
      const u32 offset = k.map_offset + m;
      EXPECT_EQ(rd8(c, L::map_header + m), offset < k.size ? file_byte(offset) : held) << m;
    }
    if (k.format == 0xF7) {
      EXPECT_EQ(rd8(c, L::map_header + 199), file_byte(10097 + 199));
      EXPECT_EQ(rd8(c, L::map_header + 200), held);
      // The last section ends inside the block.
      const u32 last = L::is_dos ? 13056 : 54825;
      EXPECT_EQ(rd8(c, extra_buffer), held);
      EXPECT_EQ(rd8(c, extra_buffer + last - 1), held);
    }
  }
}

// The Windows release loads the DOS layout's map data (56433 bytes, format
// F7, its last section the DOS path-zone table) as its own, then rebuilds
// the path zones.
TYPED_TEST(LevelMap, TheDosLayoutsMapRunsThePathZoneRebuildInTheWindowsRelease) {
  using L = TypeParam;
  if constexpr (!L::is_dos) {
    auto& c = this->t.c;
    for (u32 a = block; a < block + 16 * 6789; ++a) wr8(c, a, held);
    this->make_file(0xF7, 56433);
    this->run(L::load_level_map);
    const std::vector<u32> expected = {L::allocate_large_file_buffer.address,
                                       L::compose_drive_path.address,
                                       L::open_data_file.address,
                                       L::fill_map_table_a.address,
                                       L::checksum_block.address,
                                       L::special_level_module.address,
                                       L::special_level_follow_up.address,
                                       L::release_memory_block.address,
                                       L::set_up_level_map.address,
                                       slot_8_routine};
    EXPECT_EQ(this->called(), expected);
    const auto rebuild = this->t.calls()[5];
    EXPECT_EQ(rebuild.arguments[0], 56433u);
    EXPECT_EQ(get(c, L::level_special_flag), 0);
    this->expect_map_from(10097);
    // The DOS table's 13056 bytes, then what the block held up to the
    // Windows table's length.
    EXPECT_EQ(rd8(c, extra_buffer), file_byte(43377));
    EXPECT_EQ(rd8(c, extra_buffer + 13055), file_byte(56432));
    EXPECT_EQ(rd8(c, extra_buffer + 13056), held);
    EXPECT_EQ(rd8(c, extra_buffer + 54824), held);
    EXPECT_EQ(get(c, L::level_block_byte), file_byte(43377));
  }
}

TYPED_TEST(LevelMap, TheSpecialLevelRunsItsModule) {
  using L = TypeParam;
  if constexpr (!L::is_dos) {
    auto& c = this->t.c;
    // The rebuild goes by the size of the read alone.
    for (const u32 value : {56433u, 56432u, 98202u}) {
      put(c, L::largest_side_total, 56433);
      const std::size_t before = this->t.calls().size();
      this->make_file(0xF7, value);
      this->run(L::load_level_map);
      std::vector<u32> module_calls;
      for (std::size_t i = before; i < this->t.calls().size(); ++i)
        if (this->t.calls()[i].address == L::special_level_module.address ||
            this->t.calls()[i].address == L::special_level_follow_up.address)
          module_calls.push_back(this->t.calls()[i].address);
      if (value == 56433) {
        EXPECT_EQ(module_calls,
                  (std::vector<u32>{L::special_level_module.address, L::special_level_follow_up.address}));
        EXPECT_EQ(get(c, L::level_block_byte), file_byte(43377));
      } else {
        EXPECT_TRUE(module_calls.empty());
      }
      EXPECT_EQ(get(c, L::level_special_flag), 0);
    }
  }
}

TYPED_TEST(LevelMap, SkipMapBlock560) {
  using L = TypeParam;
  if constexpr (L::is_dos) {
    auto& c = this->t.c;
    for (const u8 format : {0xF7, 0xF8, 0x00}) {
      wr8(c, block, format);
      c.ebx = block;
      c.esi = 1000;
      this->run(L::skip_map_block_560);
      EXPECT_EQ(c.esi, format == 0xF7 ? 1560u : 1000u);
    }
  }
}

}  // namespace
}  // namespace kolv
