/*
 * Runs the guest routines that load the level graphics, load the picture banks and texture the
 * panel, and checks what they leave in guest memory. Archive access goes through the harness's
 * archive_open stub: destination 0 only returns the length, an address also copies the bytes, so a
 * successful load shows as a query followed by a read. LevelGraphics stubs the callees to isolate
 * the load, PictureBanks runs the bank loader itself, and PanelTextures works on pictures written
 * straight into memory. Tests that loop over cases on one fixture clear the recorded calls before
 * each run.
 */
#include <vector>

#include "graphics_fixture.h"

namespace kolv {
namespace {

// 130 pictures make 129 the last number, which the load uses for the alternate bottom bar. Their
// directory of 8 bytes each ends at 8 * 130 = 1040, well below the first picture at 0x1000, so the
// two don't overlap.
constexpr u32 pictures = 130;
constexpr u32 picture_spacing = 0x20;
constexpr u32 first_picture = 0x1000;

// The level graphics load with its callees as stubs: a graphics file of 130
// pictures, picture n at 0x1000 + 0x20 n.
template <class L>
class LevelGraphics : public GraphicsHarness<L> {
 public:
  // Both archives get the same bytes under different names, so only the recorded names tell which
  // resolution was loaded. The stubs' masks name the registers a callee preserves; the load has to
  // save the others itself to pass the register check.
  LevelGraphics() {
    this->set_text(L::level_graphics_archive_name_low, "LOW.ARC");
    this->set_text(L::level_graphics_archive_name_high, "HIGH.ARC");
    this->set_text(L::level_graphics_entry_name_low, "PANEL.LO");
    this->set_text(L::level_graphics_entry_name_high, "PANEL.HI");
    std::vector<u32> offsets;
    for (u32 n = 0; n < pictures; ++n) offsets.push_back(first_picture + picture_spacing * n);
    const std::vector<u8> file = this->picture_file(offsets, first_picture + picture_spacing * pictures);
    this->add_entry("LOW.ARC", "PANEL.LO", file);
    this->add_entry("HIGH.ARC", "PANEL.HI", file);
    for (recomp::Routine r : {L::store_largest_record_byte, L::store_largest_scaled_record_byte})
      this->stub(r, keeping(kept::ebx | kept::edx | kept::ebp));
    for (recomp::Routine r : {L::build_recoloured_pictures, L::apply_panel_textures, L::fill_blend_table,
                              L::load_picture_bank_sets})
      this->stub(r, keeping(kept::none));
    this->stub(L::copy_picture_to_bottom_bar, keeping(kept::eax | kept::ebx | kept::edx | kept::ebp));
    this->stub(L::set_up_overview, keeping(kept::ebp));
    // The bottom bar's row is derived from this: 480 - 32 = 448.
    this->put(L::screen_height, 480);
  }
  // Guest address of picture n once the file is loaded, for example 0x3000000 + 0x1000 + 0x20 *
  // 113 = 0x3001E20 for picture 113.
  static constexpr u32 picture(u32 n) { return GraphicsHarness<L>::graphics_file + first_picture + picture_spacing * n; }
};

TYPED_TEST_SUITE(LevelGraphics, Releases);

TYPED_TEST(LevelGraphics, LoadsTheFileAndLaysOutThePanelPerResolution) {
  using L = TypeParam;
  // Offsets into the panel follow its stride: the overview's 6915 is 144 * 48 + 3 in low
  // resolution, and 27654 is 288 * 96 + 6 in high resolution. The latter agrees with the box's
  // place of top 288 and left 6 expected below.
  struct Case {
    bool high;
    const char *archive, *entry;
    u32 layout0, layout12, layout25, offset, width, height, badge_place, stride, rows;
  };
  for (const Case& k : {Case{false, "LOW.ARC", "PANEL.LO", 1425, 4540, 1547, 6915, 43, 52, 1032, 48, 200},
                        Case{true, "HIGH.ARC", "PANEL.HI", 5570, 18104, 5814, 27654, 86, 104, 4240, 96, 400}}) {
    SCOPED_TRACE(k.high);
    this->t.forget_calls();
    this->opened.clear();
    this->put(L::high_resolution_flag, k.high ? 1 : 0);
    // Marker values: low resolution must leave them as they are, high resolution must replace
    // them.
    this->put(L::overview_box_top, 7);
    this->put(L::overview_box_left, 8);
    // The world type is byte 110 of the current level's 240-byte record, here at 5 * 240 + 110 =
    // 1310 from the start of the records. A wrong level number or record size would read another
    // byte and miss the 3.
    this->put(L::current_level_number, 5);
    this->set_byte(L::level_records + 5 * 240 + 110, 3);
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(L::load_level_graphics);
    this->expect_registers_kept(before);

    // The order matters as much as the set: the file is opened twice, for its length and then for
    // its bytes, before its dimensions are read, and the picture banks are loaded last of all.
    EXPECT_EQ(this->calls(), (std::vector<u32>{L::store_largest_record_byte.address,
                                               L::store_largest_scaled_record_byte.address, L::archive_open.address,
                                               L::archive_open.address, L::read_picture_dimensions.address,
                                               L::build_recoloured_pictures.address,
                                               L::copy_picture_to_bottom_bar.address,
                                               L::apply_panel_textures.address, L::fill_blend_table.address,
                                               L::set_up_overview.address, L::load_picture_bank_sets.address}));
    const u32 file = TestFixture::graphics_file;
    // The first call passes destination 0 and so copies nothing; the length it returns is judged
    // before the second call writes into the buffer.
    EXPECT_EQ(this->opened, (std::vector<ArchiveCall>{{k.archive, k.entry, 0, L::graphics_archive_location},
                                                      {k.archive, k.entry, file, L::graphics_archive_location}}));
    EXPECT_EQ(this->calls_of(L::read_picture_dimensions)[0].esi, file);
    // The badge stub receives the picture number in eax and the place to draw to in edi. Link play
    // is off here, hence picture 67.
    const auto badge = this->calls_of(L::copy_picture_to_bottom_bar)[0];
    EXPECT_EQ(badge.eax, 67u);
    EXPECT_EQ(badge.edi, k.badge_place);

    // A load resets the panel's remembered state: the 23 cached dwords become all ones, and the
    // refresh counters become 3 except for the third, which becomes 1.
    for (u32 i = 0; i < 23; ++i) EXPECT_EQ(this->dword(L::panel_value_cache + 4 * i), 0xFFFFFFFFu) << i;
    const u8 counters[] = {3, 3, 1, 3, 3, 3, 3, 3, 3};
    for (u32 i = 0; i < 9; ++i) EXPECT_EQ(this->byte(L::panel_refresh_counters + i), counters[i]) << i;
    EXPECT_EQ(this->get(L::monitor_composed_key), -1);
    EXPECT_EQ(this->dword(L::panel_layout_offsets), k.layout0);
    EXPECT_EQ(this->dword(L::panel_layout_offsets + 4 * 12), k.layout12);
    EXPECT_EQ(this->dword(L::panel_layout_offsets + 4 * 25), k.layout25);
    // The fit size stays 43 by 52 in both resolutions, while the overview's own width and height
    // double to 86 by 104.
    EXPECT_EQ(this->get(L::overview_fit_height), 52);
    EXPECT_EQ(this->get(L::overview_fit_width), 43);
    EXPECT_EQ(this->get(L::overview_offset), static_cast<i32>(k.offset));
    EXPECT_EQ(this->get(L::overview_width), k.width);
    EXPECT_EQ(this->get(L::overview_height), k.height);
    // The box's place is written in high resolution only.
    EXPECT_EQ(this->get(L::overview_box_top), k.high ? 288 : 7);
    EXPECT_EQ(this->get(L::overview_box_left), k.high ? 6 : 8);
    EXPECT_EQ(this->word(L::shown_subject_key), 0xFFFFu);
    EXPECT_EQ(this->get(L::bottom_bar_row), 448);
    EXPECT_EQ(this->get(L::level_graphics_world_type), 3);
    EXPECT_EQ(this->get(L::side_panel_picture), TestFixture::picture(0));
    EXPECT_EQ(this->get(L::alternate_bottom_bar_picture), TestFixture::picture(129));
    EXPECT_EQ(this->get(L::bottom_bar_picture), TestFixture::picture(113));
    EXPECT_EQ(this->get(L::panel_picture_address), TestFixture::picture(0));
    EXPECT_EQ(this->get(L::panel_stride), static_cast<i32>(k.stride));
    EXPECT_EQ(this->get(L::panel_rows), static_cast<i32>(k.rows));
    EXPECT_EQ(this->get(L::level_graphics_state), 1);
  }
}

// Samples the state from inside four callees, in call order. The old state still stands while the
// record bytes are stored, turns to -1 before the dimensions are read, and is back at 1 before the
// picture banks are loaded, so the banks are not covered by the rebuilding state.
TYPED_TEST(LevelGraphics, TheStateIsRebuildingWhileTheCalleesRun) {
  using L = TypeParam;
  std::vector<i32> seen;
  for (recomp::Routine r : {L::store_largest_scaled_record_byte, L::read_picture_dimensions, L::set_up_overview,
                            L::load_picture_bank_sets})
    this->stub(r, keeping(kept::all, [this, &seen](CpuState&) { seen.push_back(this->get(L::level_graphics_state)); }));
  // Starting from 1 makes the first sample meaningful: it shows that the previous state is still
  // in place at that point.
  this->put(L::level_graphics_state, 1);
  this->run(L::load_level_graphics);
  EXPECT_EQ(seen, (std::vector<i32>{1, -1, -1, 1}));
}

// Without link play the mode makes no difference: bar 113 and badge 67. With it the badge is 66,
// and the bar is 112 for mode 4, 68 for mode 3 and 113 for the other modes tried, 2 and 0.
TYPED_TEST(LevelGraphics, BottomBarAndBadgeByTheSessionMode) {
  using L = TypeParam;
  struct Case {
    u8 linked;
    u16 mode;
    u32 bar, badge;
  };
  for (const Case& k : {Case{0, 4, 113, 67}, Case{0, 3, 113, 67}, Case{1, 4, 112, 66}, Case{1, 3, 68, 66},
                        Case{1, 2, 113, 66}, Case{1, 0, 113, 66}}) {
    SCOPED_TRACE(::testing::Message() << int(k.linked) << " " << k.mode);
    this->t.forget_calls();
    this->put(L::link_play_active, k.linked);
    this->put(L::player_count, k.mode);
    this->run(L::load_level_graphics);
    EXPECT_EQ(this->get(L::bottom_bar_picture), TestFixture::picture(k.bar));
    // The badge is checked through the argument its stub received, since the stub draws nothing.
    // If the call were missing, at(0) would throw instead of reading past an empty list.
    EXPECT_EQ(this->calls_of(L::copy_picture_to_bottom_bar).at(0).eax, k.badge);
  }
}

TYPED_TEST(LevelGraphics, ClearsStateBytesAroundTheOptionsAndRefillsTheResetSet) {
  using L = TypeParam;
  // The whole range is filled with 0xAA first, so that cleared bytes and kept bytes can be told
  // apart: bytes 0 to 3 and the six after the options must become 0, and bytes 4 to 6 must keep
  // 0xAA.
  for (u32 a = L::panel_state_bytes; a < L::panel_state_bytes_after_options + 6; ++a) this->set_byte(a, 0xAA);
  // Two different non-zero bytes, because the flag is cleared as two bytes; clearing just the
  // first would leave the 6.
  this->set_byte(L::link_message_flag.address, 5);
  this->set_byte(L::link_message_flag.address + 1, 6);
  // The templates hold rising values, 0x40 to 0x5A and 0x80 to 0x9A, so a copy that is shifted,
  // short or taken from the wrong template shows. The 0xEE in the targets occurs in neither range.
  for (u32 i = 0; i < 27; ++i) {
    this->set_byte(L::serial_reset_template + i, 0x40 + i);
    this->set_byte(L::serial_reset_set + i, 0xEE);
    // The network names are used under if constexpr so that they are not instantiated for the DOS
    // layout.
    if constexpr (!L::is_dos) {
      this->set_byte(L::network_reset_template + i, 0x80 + i);
      this->set_byte(L::network_reset_set + i, 0xEE);
    }
  }
  this->run(L::load_level_graphics);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(this->byte(L::panel_state_bytes + i), 0) << i;
  for (u32 i = 4; i < 7; ++i) EXPECT_EQ(this->byte(L::panel_state_bytes + i), 0xAA) << i;
  for (u32 i = 0; i < 6; ++i) EXPECT_EQ(this->byte(L::panel_state_bytes_after_options + i), 0) << i;
  EXPECT_EQ(this->byte(L::link_message_flag.address), 0);
  EXPECT_EQ(this->byte(L::link_message_flag.address + 1), 0);
  for (u32 i = 0; i < 27; ++i) {
    if constexpr (L::is_dos) {
      EXPECT_EQ(this->byte(L::serial_reset_set + i), 0x40 + i) << i;
    } else {
      // The Windows release refills its network set; its serial set keeps
      // what it holds.
      EXPECT_EQ(this->byte(L::network_reset_set + i), 0x80 + i) << i;
      EXPECT_EQ(this->byte(L::serial_reset_set + i), 0xEE) << i;
    }
  }
}

// The length query decides: a missing entry or one byte more than 68368 stops the load after one
// open, while exactly 68368 bytes are still accepted and read by a second open.
TYPED_TEST(LevelGraphics, AFileThatCannotBeLoadedEndsTheSession) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u32 size;  // 0: the entry is missing
    size_t opens;
  };
  for (const Case& k : {Case{"missing", 0, 1}, Case{"larger than its buffer", 68368 + 1, 1},
                        Case{"exactly its buffer", 68368, 2}}) {
    SCOPED_TRACE(k.what);
    this->t.forget_calls();
    this->opened.clear();
    // Drops the entries added by the constructor too, so that the first case finds nothing and the
    // stub answers -3.
    this->entries.clear();
    if (k.size != 0) this->add_entry("LOW.ARC", "PANEL.LO", std::vector<u8>(k.size));
    this->put(L::high_resolution_flag, 0);
    // The result tells whether the routine came back to its caller. It must not after the error
    // exit, so the load can't carry on with a buffer it never filled.
    const bool returned = this->t.run(L::load_level_graphics.address);
    EXPECT_EQ(this->opened.size(), k.opens);
    const bool exits = k.opens == 1;
    EXPECT_EQ(this->calls_of(L::session_data_error_exit).size(), exits ? 1u : 0u);
    EXPECT_EQ(this->calls_of(L::read_picture_dimensions).size(), exits ? 0u : 1u);
    if (exits) {
      EXPECT_FALSE(returned);
      // The exit is taken in the middle of the rebuild, so the state stays at -1 and never reaches
      // 1.
      EXPECT_EQ(this->get(L::level_graphics_state), -1);
    }
  }
}

// The picture banks, with the size and name tables of both resolutions.
template <class L>
class PictureBanks : public GraphicsHarness<L> {
 public:
  // Guest memory for the entry names, 16 bytes apiece: the five low ones first, then the five high
  // ones. "H2" lies at 0x3500000 + 16 * (5 + 2) = 0x3500070, and the name tables hold such
  // addresses.
  static constexpr u32 names = 0x3500000;
  PictureBanks() {
    this->set_text(L::level_graphics_archive_name_low, "LOW.ARC");
    this->set_text(L::level_graphics_archive_name_high, "HIGH.ARC");
    for (u32 i = 0; i < 5; ++i) {
      for (int high = 0; high < 2; ++high) {
        const std::string name = std::string(high ? "H" : "L") + char('0' + i);
        const u32 at = names + 16 * (5 * high + i);
        this->set_text(at, name);
        this->set_dword((high ? L::picture_bank_entry_names_high : L::picture_bank_entry_names_low) + 4 * i, at);
        // Sizes of 100 to 104 bytes fit every share, so a test that wants a failure has to replace
        // an entry.
        this->add_entry(high ? "HIGH.ARC" : "LOW.ARC", name, std::vector<u8>(100 + i));
      }
      // The two size tables overlap: the low table's fifth entry is the
      // high table's first.
      if (i < 4) this->set_dword(L::picture_bank_sizes_low + 4 * i, 0x1000 * (i + 1));
      // Its fifth entry is where the archive name begins.
      if (i < 4) this->set_dword(L::picture_bank_sizes_high + 4 * i, 0x3000 * (i + 1));
    }
    this->set_text(L::extra_picture_entry_name_low, "LX");
    this->set_text(L::extra_picture_entry_name_high, "HX");
    // The low file is exactly as large as its limit of 11584 bytes, so the ordinary loads also
    // cover the largest accepted size. The high file is four times that.
    this->add_entry("LOW.ARC", "LX", std::vector<u8>(11584));
    this->add_entry("HIGH.ARC", "HX", std::vector<u8>(46336));
  }
  // The reads (not the length queries) in order.
  std::vector<ArchiveCall> reads() const {
    std::vector<ArchiveCall> out;
    for (const ArchiveCall& k : this->opened)
      if (k.destination != 0) out.push_back(k);
    return out;
  }
};

TYPED_TEST_SUITE(PictureBanks, Releases);

TYPED_TEST(PictureBanks, LowResolutionSharesOneSet) {
  using L = TypeParam;
  const u32 base = TestFixture::set_base, code = L::graphics_archive_location;
  this->put(L::high_resolution_flag, 0);
  // An arbitrary value, to show that a low resolution run doesn't touch this flag; a high
  // resolution run sets it to 1.
  this->put(L::low_resolution_banks_loaded, 7);
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::load_picture_bank_sets);
  this->expect_registers_kept(before);
  EXPECT_EQ(this->reads(), (std::vector<ArchiveCall>{{"LOW.ARC", "L0", base, code},
                                                     {"LOW.ARC", "L1", base + 0x1000, code},
                                                     {"LOW.ARC", "L2", base + 0x3000, code},
                                                     {"LOW.ARC", "L3", base + 0x6000, code},
                                                     {"LOW.ARC", "L4", base + 0xA000, code},
                                                     {"LOW.ARC", "LX", TestFixture::extra_buffer, code}}));
  const auto dimensions = this->calls_of(L::read_picture_dimensions);
  // Five banks and the extra file, in loading order. The assertion has to stop the test on a wrong
  // count, because the next lines index up to 5.
  ASSERT_EQ(dimensions.size(), 6u);
  EXPECT_EQ(dimensions[4].esi, base + 0xA000);
  EXPECT_EQ(dimensions[5].esi, TestFixture::extra_buffer);
  // The first dword of each table is the set's base and the five bank addresses follow from offset
  // 4. In low resolution both tables must hold the same addresses, so one loaded set serves both.
  for (u32 i = 0; i < 5; ++i)
    EXPECT_EQ(this->dword(L::low_resolution_picture_banks.address + 4 + 4 * i),
              this->dword(L::main_picture_banks.address + 4 + 4 * i));
  EXPECT_EQ(this->get(L::low_resolution_extra_picture_file), TestFixture::extra_buffer);
  EXPECT_EQ(this->get(L::extra_picture_file_loaded), 1);
  EXPECT_EQ(this->get(L::low_resolution_banks_loaded), 7);
}

TYPED_TEST(PictureBanks, HighResolutionLoadsTheLowResolutionSetToo) {
  using L = TypeParam;
  const u32 base = TestFixture::set_base, low = TestFixture::low_set_base, code = L::graphics_archive_location;
  // 2 rather than 1 shows two things at once: any non-zero value selects high resolution, and the
  // routine puts back the value it found instead of a plain 1.
  this->put(L::high_resolution_flag, 2);
  this->run(L::load_picture_bank_sets);
  EXPECT_EQ(this->reads(), (std::vector<ArchiveCall>{{"HIGH.ARC", "H0", base, code},
                                                     {"HIGH.ARC", "H1", base + 0x3000, code},
                                                     {"HIGH.ARC", "H2", base + 0x9000, code},
                                                     {"HIGH.ARC", "H3", base + 0x12000, code},
                                                     {"HIGH.ARC", "H4", base + 0x1E000, code},
                                                     {"HIGH.ARC", "HX", TestFixture::extra_buffer, code},
                                                     {"LOW.ARC", "L0", low, code},
                                                     {"LOW.ARC", "L1", low + 0x1000, code},
                                                     {"LOW.ARC", "L2", low + 0x3000, code},
                                                     {"LOW.ARC", "L3", low + 0x6000, code},
                                                     {"LOW.ARC", "L4", low + 0xA000, code},
                                                     {"LOW.ARC", "LX", TestFixture::low_extra_buffer, code}}));
  // Twelve files with a query or a read each make 24 opens in all: six files opened twice with the
  // flag at 2, then six more opened twice with the flag switched to 0 for the low resolution set.
  std::vector<u8> flags(12, 2);
  flags.resize(24, 0);
  EXPECT_EQ(this->flags_seen, flags);
  EXPECT_EQ(this->get(L::high_resolution_flag), 2);
  // The second pass points this slot at the low buffer while it loads; after a complete run the
  // high resolution buffer must be back.
  EXPECT_EQ(this->get(L::extra_picture_file), TestFixture::extra_buffer);
  EXPECT_EQ(this->get(L::low_resolution_extra_picture_file), TestFixture::low_extra_buffer);
  EXPECT_EQ(this->get(L::low_resolution_banks_loaded), 1);
  EXPECT_EQ(this->dword(L::low_resolution_picture_banks.address + 4), low);
  EXPECT_EQ(this->dword(L::main_picture_banks.address + 4), base);
}

// Each case makes one file a single byte too large for its room. The last bank's limit is what
// remains of the buffer behind 0xA000, so with 90944 bytes it has 49984, and 49985 is refused.
TYPED_TEST(PictureBanks, AFileLargerThanItsShareEndsTheSession) {
  using L = TypeParam;
  struct Case {
    const char *what, *entry;
    u32 size;
    bool high;
  };
  // The first file's share is 0x1000 bytes; the last file has what is left
  // of the 90944 (91200) byte buffer; the extra file 11584 bytes.
  const u32 buffer = L::view_buffer_1_size;
  for (const Case& k : {Case{"first", "L0", 0x1001, false}, Case{"last", "L4", buffer - 0xA000 + 1, false},
                        Case{"extra", "LX", 11585, false}, Case{"low set in high resolution", "L1", 0x2001, true}}) {
    SCOPED_TRACE(k.what);
    this->t.forget_calls();
    this->opened.clear();
    this->flags_seen.clear();
    // Replaces the entry of the same name; the end of the loop puts a small one back, so that the
    // next case fails on its own file and not on this one.
    this->add_entry("LOW.ARC", k.entry, std::vector<u8>(k.size));
    this->put(L::high_resolution_flag, k.high ? 1 : 0);
    this->put(L::extra_picture_file, TestFixture::extra_buffer);
    EXPECT_FALSE(this->t.run(L::load_picture_bank_sets.address));
    EXPECT_EQ(this->calls_of(L::session_data_error_exit).size(), 1u);
    EXPECT_EQ(this->opened.back().destination, 0u) << "the entry is never read";
    // The error exit leaves before the flag and the buffer address are restored, which also proves
    // that the failure came in the second, low resolution pass.
    if (k.high) {
      // Left as the second load set them.
      EXPECT_EQ(this->get(L::high_resolution_flag), 0);
      EXPECT_EQ(this->get(L::extra_picture_file), TestFixture::low_extra_buffer);
    }
    this->add_entry("LOW.ARC", k.entry, std::vector<u8>(100));
  }
}

// The panel textures over a graphics file of 120 pictures of 64 bytes each.
template <class L>
class PanelTextures : public GraphicsHarness<L> {
 public:
  static constexpr u32 picture_size = 64;
  PanelTextures() {
    // The directory is written straight into guest memory, with each picture's offset at byte 4 of
    // its 8-byte entry. Nothing is loaded from an archive in these tests.
    for (u32 n = 0; n < 120; ++n) {
      this->set_dword(GraphicsHarness<L>::graphics_file + 8 * n + 4, 0x1000 + picture_size * n);
    }
    // Pictures 114 and 115 are the two textures, with separate value ranges, 0x10 to 0x4F and 0x80
    // to 0xBF, so a filled byte tells both its texture and its position. The other pictures stay
    // zero and can be filled.
    for (u32 b = 0; b < picture_size; ++b) {
      this->set_byte(picture(114) + b, 0x10 + b);
      this->set_byte(picture(115) + b, 0x80 + b);
    }
    // Low words equal their index and high words are twice their index, so a result shows which
    // table was used.
    for (u32 i = 0; i < 16; ++i) {
      this->set_word(L::panel_texture_words_low + 2 * i, i);
      this->set_word(L::panel_texture_words_high + 2 * i, 2 * i);
    }
  }
  static constexpr u32 picture(u32 n) { return GraphicsHarness<L>::graphics_file + 0x1000 + picture_size * n; }
  // Writes one 4-byte script step. start and count are not byte numbers but indices into the word
  // table of the resolution: in high resolution a start of 1 and a count of 2 mean 4 bytes from
  // byte 2 of the texture.
  void step(u32 script, u32 n, u8 kind, u8 target, u8 start, u8 count) {
    this->set_byte(script + 4 * n, kind);
    this->set_byte(script + 4 * n + 1, target);
    this->set_byte(script + 4 * n + 2, start);
    this->set_byte(script + 4 * n + 3, count);
  }
  std::vector<u8> bytes(u32 address, u32 n) {
    std::vector<u8> out;
    for (u32 i = 0; i < n; ++i) out.push_back(this->byte(address + i));
    return out;
  }
};

TYPED_TEST_SUITE(PanelTextures, Releases);

TYPED_TEST(PanelTextures, FillsTheZeroBytesFromTheCurrentTexture) {
  using L = TypeParam;
  const u32 script = L::panel_texture_script_low;
  this->step(script, 0, 0, 1, 0, 4);      // nothing: picture 1 stays
  this->step(script, 1, 9, 2, 1, 4);      // picture 2 from byte 1 of 114
  this->step(script, 2, 254, 0, 0, 0);    // the second texture from here on
  this->step(script, 3, 9, 3, 2, 3);      // picture 3 from byte 2 of 115
  this->step(script, 4, 9, 4, 0, 0);      // a count of 0: nothing
  this->step(script, 5, 255, 0, 0, 0);
  this->step(script, 6, 9, 5, 0, 4);      // past the end
  // The texture moves on under a kept byte: picture 2 takes 0x11, keeps 0x55 where 0x12 would go,
  // and continues with 0x13 and 0x14.
  this->set_byte(TestFixture::picture(2) + 1, 0x55);  // not transparent: kept
  this->put(L::high_resolution_flag, 0);
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::apply_panel_textures);
  // ebx is the one register checked here. The load's own tests stub this routine as preserving
  // none.
  EXPECT_EQ(this->t.c.ebx, before.ebx);
  EXPECT_EQ(this->bytes(TestFixture::picture(1), 4), (std::vector<u8>{0, 0, 0, 0}));
  EXPECT_EQ(this->bytes(TestFixture::picture(2), 5), (std::vector<u8>{0x11, 0x55, 0x13, 0x14, 0}));
  EXPECT_EQ(this->bytes(TestFixture::picture(3), 4), (std::vector<u8>{0x82, 0x83, 0x84, 0}));
  EXPECT_EQ(this->bytes(TestFixture::picture(4), 1), (std::vector<u8>{0}));
  EXPECT_EQ(this->bytes(TestFixture::picture(5), 1), (std::vector<u8>{0}));

  // The next run starts with the first texture again, and high resolution
  // takes its own script and word table.
  const u32 high_script = L::panel_texture_script_high;
  this->step(high_script, 0, 9, 6, 1, 2);  // words: 2 and 4
  this->step(high_script, 1, 255, 0, 0, 0);
  this->put(L::high_resolution_flag, 1);
  this->run(L::apply_panel_textures);
  EXPECT_EQ(this->bytes(TestFixture::picture(6), 5), (std::vector<u8>{0x12, 0x13, 0x14, 0x15, 0}));
}

// The limit applies to each byte and not to the whole fill: the part of a range inside the buffer
// is textured and the rest is left alone, whether the range runs over the end or begins before the
// start.
TYPED_TEST(PanelTextures, AFillStaysInsideTheGraphicsFilesBuffer) {
  using L = TypeParam;
  constexpr u32 file = GraphicsHarness<L>::graphics_file;
  constexpr u32 low = level_graphics_room_low, high = level_graphics_room_high;
  struct Case {
    const char* what;
    bool high;
    u8 picture;
    u32 offset;  // the picture's offset as its directory entry gives it
    u16 count;
  };
  // An offset of 0u - 16 wraps to 0xFFFFFFF0, which is 16 bytes before the buffer: the first 16 of
  // its 64 bytes must stay, and the other 48 fall on the start of the file, where zero bytes are
  // filled.
  const Case cases[] = {
      {"the last picture, to the buffer's end", false, 119, low - 64, 64},
      {"the last picture, to the buffer's end in high resolution", true, 119, high - 64, 64},
      {"a range 32 bytes past the last picture", false, 119, low - 64, 96},
      {"a range past the end in high resolution", true, 119, high - 64, 96},
      {"a picture past the file, near the buffer's end", false, 200, low - 16, 64},
      {"a picture past the file, far outside", false, 200, 0x100000, 64},
      {"a picture that would begin before the buffer", false, 200, 0u - 16, 64},
  };
  constexpr u32 guard = 256;
  for (const Case& k : cases) {
    // A fresh harness for each case, since a fill may change the directory and the case itself
    // moves a picture; neither may reach the next case.
    PanelTextures<L> m;
    const u32 room = k.high ? high : low;
    const u32 script = k.high ? L::panel_texture_script_high : L::panel_texture_script_low;
    const u32 words = k.high ? L::panel_texture_words_high : L::panel_texture_words_low;
    // Word 20 lies beyond the 16 words set up by the constructor, so the count can be chosen
    // freely while word 0 still gives a start of 0.
    m.set_word(words + 2 * 20, k.count);
    m.step(script, 0, 9, k.picture, 0, 20);
    m.step(script, 1, 255, 0, 0, 0);
    m.set_dword(file + 8 * k.picture + 4, k.offset);
    m.put(L::high_resolution_flag, k.high ? 1 : 0);
    // Taken after the directory entry is written and before the run, because a range can cover
    // directory bytes, and those that are not zero have to survive.
    const std::vector<u8> was = m.bytes(file + k.offset, k.count);
    m.run(L::apply_panel_textures);
    // Inside the buffer the zero bytes take the texture (picture 114, then
    // the bytes of 115 that follow it); outside it nothing changes.
    const auto texture = [](u32 b) { return b < 64 ? 0x10 + b : 0x80 + b - 64; };
    for (u32 b = 0; b < k.count; ++b) {
      // The addition wraps as the guest address does: from 0xFFFFFFF0, byte 15 gives 0xFFFFFFFF,
      // outside the room, and byte 16 gives 0, the first byte inside.
      const u32 at = k.offset + b;
      const u32 want = at < room && was[b] == 0 ? texture(b) : was[b];
      ASSERT_EQ(m.byte(file + at), want) << k.what << ": byte " << b << (at < room ? "" : ", outside");
    }
    // The bytes on either side are zero, the value a fill replaces, so a stray write of the
    // texture would show.
    for (u32 i = 0; i < guard; ++i) {
      ASSERT_EQ(m.byte(file - guard + i), 0) << k.what << ": " << guard - i << " before the buffer";
      ASSERT_EQ(m.byte(file + room + i), 0) << k.what << ": " << i << " after the buffer";
    }
  }
}

TYPED_TEST(PanelTextures, AScriptWithoutAnEndStopsAfter256Steps) {
  using L = TypeParam;
  const u32 script = L::panel_texture_script_low;
  for (u32 n = 0; n < 300; ++n) this->step(script, n, 0, 0, 0, 0);
  // Step 255 is the 256th and the last to run; step 256 would fill picture 8 if the limit were one
  // step later. The start is word 0 and the count word 1, so picture 7 takes the single byte 0x10.
  this->step(script, 255, 9, 7, 0, 1);
  this->step(script, 256, 9, 8, 0, 1);
  // A script without its end runs on into the word tables that follow it.
  this->set_word(L::panel_texture_words_low, 0);
  // Both words have to be written after the steps, which may have overwritten them.
  this->set_word(L::panel_texture_words_low + 2, 1);
  this->put(L::high_resolution_flag, 0);
  this->run(L::apply_panel_textures);
  EXPECT_EQ(this->byte(TestFixture::picture(7)), 0x10);
  EXPECT_EQ(this->byte(TestFixture::picture(8)), 0);
}

}  // namespace
}  // namespace kolv
