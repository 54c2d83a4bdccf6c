/*
 * Checks the routines that hand out, remove and count blocks in one sound data area, and the file
 * loader built on them. The block tests write the guest table with `set_blocks`, run a routine and
 * read the table back with `blocks`, so they check the order of the entries as well as their
 * contents. Entries stay sorted by address without holes, and a new block goes into the first gap
 * behind an existing block that is large enough. The load tests use the fixture's files and expect
 * a failed load to leave neither a block nor an open stream. Clearing the effect channels and
 * music slots is covered too.
 */
#include "sound_data_fixture.h"

namespace kolv::testing {
namespace {

using namespace sound_data_test;
// Unless a test changes the size, the area runs from here to B + 1000.
constexpr u32 B = area;

// One request against a prepared table. A refusal is a `result` of 0 with `after` equal to
// `before`.
struct AllocationCase {
  const char* what;
  u32 base;
  std::vector<SoundDataFixture::Block> before;
  u32 length;
  u32 result;
  std::vector<SoundDataFixture::Block> after;
};

TEST_F(SoundDataFixture, AllocationTakesTheFirstGapThatFits) {
  // With blocks at B (100 bytes) and B + 300 (50 bytes) the gap between is 200 and the tail 1000 -
  // 350 = 650. So 200 goes to B + 100, 201 has to go behind the last block at B + 350, and 651
  // fits nowhere.
  const AllocationCase cases[] = {
      {"the whole area", B, {}, 1000, B, {{B, 1000}}},
      {"more than the area", B, {}, 1001, 0, {}},
      {"an exact fit between two blocks", B, {{B, 100}, {B + 300, 50}}, 200, B + 100,
       {{B, 100}, {B + 100, 200}, {B + 300, 50}}},
      {"behind the last block", B, {{B, 100}, {B + 300, 50}}, 201, B + 350, {{B, 100}, {B + 300, 50}, {B + 350, 201}}},
      {"the tail exactly", B, {{B, 100}, {B + 300, 50}}, 650, B + 350, {{B, 100}, {B + 300, 50}, {B + 350, 650}}},
      {"nothing fits", B, {{B, 100}, {B + 300, 50}}, 651, 0, {{B, 100}, {B + 300, 50}}},
      {"no area", 0, {}, 10, 0, {}},
      {"length 0", B, {}, 0, 0, {}},
      {"a length with the top bit set", B, {{B, 100}}, 0x80000000u, 0, {{B, 100}}},
  };
  for (const AllocationCase& k : cases) {
    SCOPED_TRACE(k.what);
    put(t.c, Dos::sound_data_area_base, k.base);
    set_blocks(k.before);
    t.poison_registers();
    t.c.eax = k.length;
    // The routine is started directly, not through `run`, which would replace the poison in EDX,
    // EBX and ECX with its arguments.
    const u32 ebx = t.c.ebx, ecx = t.c.ecx, edx = t.c.edx, esi = t.c.esi, edi = t.c.edi, ebp = t.c.ebp;
    EXPECT_TRUE(t.run(Dos::allocate_sound_block_dos.address));
    EXPECT_EQ(t.c.eax, k.result);
    EXPECT_EQ(blocks(), k.after);
    EXPECT_EQ((std::vector<u32>{t.c.ebx, t.c.ecx, t.c.edx, t.c.esi, t.c.edi, t.c.ebp}),
              (std::vector<u32>{ebx, ecx, edx, esi, edi, ebp}));
  }
}

TEST_F(SoundDataFixture, SpaceInFrontOfTheFirstBlockIsNeitherCountedNorReused) {
  set_blocks({{B, 100}, {B + 100, 100}, {B + 200, 100}});
  EXPECT_EQ(run(Dos::sound_data_free_bytes_dos), 700u);
  // The entries behind close up, and the 100 bytes at B are lost to the count: counting begins at
  // the first block left, B + 100, so the free space stays at 700.
  run(Dos::remove_sound_block_dos, B);
  EXPECT_EQ(blocks(), (std::vector<Block>{{B + 100, 100}, {B + 200, 100}}));
  EXPECT_EQ(run(Dos::sound_data_free_bytes_dos), 700u);
  // The free 50 bytes at B are passed over for the tail, which then shrinks from 700 to 650.
  EXPECT_EQ(run(Dos::allocate_sound_block_dos, 50), B + 300);
  EXPECT_EQ(run(Dos::sound_data_free_bytes_dos), 650u);
  // The gaps between blocks count as well as the tail.
  set_blocks({{B, 100}, {B + 300, 50}});
  EXPECT_EQ(run(Dos::sound_data_free_bytes_dos), 200u + 650u);
  set_blocks({});
  // An empty table counts as 0 free bytes, although an allocation of the whole area would succeed.
  EXPECT_EQ(run(Dos::sound_data_free_bytes_dos), 0u);
}

TEST_F(SoundDataFixture, AFullTableRefusesEveryAllocationUntilABlockGoes) {
  // Enlarged so that the refusal of a single byte comes from the full table and not from a lack of
  // room.
  put(t.c, Dos::sound_data_area_size, 100000);
  std::vector<Block> full;
  for (u32 i = 0; i < dos_sound::sound_block_entries; ++i) full.push_back({B + 10 * i, 10});
  set_blocks(full);
  EXPECT_EQ(run(Dos::allocate_sound_block_dos, 1), 0u);
  EXPECT_EQ(blocks(), full);
  run(Dos::remove_sound_block_dos, B + 10 * 5);
  EXPECT_EQ(blocks().size(), dos_sound::sound_block_entries - 1);
  // Entry 5 was B + 50; the later entries have moved down by one, so it is now B + 60.
  EXPECT_EQ(blocks()[5], (Block{B + 60, 10}));
  // The hole is an exact fit, and the entry is inserted at its old place, which makes the table
  // equal to `full` again.
  EXPECT_EQ(run(Dos::allocate_sound_block_dos, 10), B + 50);
  EXPECT_EQ(blocks(), full);
}

TEST_F(SoundDataFixture, RemovingAnUnknownBlockOrFreeingNoneChangesNothing) {
  const std::vector<Block> two{{B, 100}, {B + 300, 50}};
  set_blocks(two);
  // B + 1 lies inside the first block; only a block's exact start address removes it.
  run(Dos::remove_sound_block_dos, B + 1);
  run(Dos::remove_sound_block_dos, 0);
  run(Dos::free_sound_block_dos, 0);
  EXPECT_EQ(blocks(), two);
  run(Dos::free_sound_block_dos, B + 300);
  EXPECT_EQ(blocks(), (std::vector<Block>{{B, 100}}));
}

TEST_F(SoundDataFixture, InitSetsTheAreaAndEmptiesTheTable) {
  set_blocks({{B, 100}, {B + 300, 50}});
  const u32 edx = 0x4000;
  run(Dos::init_sound_data_area_dos, 0x00900000, edx);
  EXPECT_EQ(get(t.c, Dos::sound_data_area_base), 0x00900000u);
  EXPECT_EQ(get(t.c, Dos::sound_data_area_size), 0x4000u);
  EXPECT_TRUE(blocks().empty());
  EXPECT_EQ(t.c.edx, edx);
}

TEST_F(SoundDataFixture, ClearsTheEffectChannelsAndTheMusicSlotsDataWords) {
  // Eight bytes more than the 192 that get cleared, so that a fill that runs too far shows.
  for (u32 i = 0; i < 200; ++i) recomp::wr8(t.c, Dos::effect_channel_table + i, 0xAA);
  for (u32 i = 0; i < 8 * 12 + 4; ++i) recomp::wr8(t.c, Dos::music_slot_table + i, 0xBB);
  // Fills memory for real, since the bytes are checked below: address in EAX, value in EDX, count
  // in EBX. It keeps no registers, so the routine itself has to bring back EDX, EBX and ECX.
  t.stub(Dos::memset.address, {.body = [this](CpuState& c) {
                                 const StubCall& call = t.calls().back();
                                 for (u32 i = 0; i < call.ebx; ++i) recomp::wr8(c, call.eax + i, static_cast<u8>(call.edx));
                                 c.eax = call.eax;
                               },
                               .kept = kept::none});
  run(Dos::clear_effect_channels_dos, 0, 0x11, 0x22, 0x33);
  ASSERT_EQ(t.calls().size(), 1u);
  EXPECT_EQ(t.calls()[0].eax, Dos::effect_channel_table);
  EXPECT_EQ(t.calls()[0].edx, 0u);
  EXPECT_EQ(t.calls()[0].ebx, 192u);
  EXPECT_EQ(recomp::rd8(t.c, Dos::effect_channel_table + 191), 0u);
  EXPECT_EQ(recomp::rd8(t.c, Dos::effect_channel_table + 192), 0xAAu);
  EXPECT_EQ((std::vector<u32>{t.c.edx, t.c.ebx, t.c.ecx}), (std::vector<u32>{0x11, 0x22, 0x33}));

  run(Dos::clear_music_slots_dos);
  for (u32 slot = 0; slot < 8; ++slot) {
    EXPECT_EQ(recomp::rd32(t.c, Dos::music_slot_table + 12 * slot), 0u);
    // Only the first word of each 12-byte slot is cleared; the word after it keeps its old bytes.
    EXPECT_EQ(recomp::rd32(t.c, Dos::music_slot_table + 12 * slot + 4), 0xBBBBBBBBu);
  }
  EXPECT_EQ(recomp::rd32(t.c, Dos::music_slot_table + 96), 0xBBBBBBBBu);
}

struct FileCase {
  const char* what;
  bool present;
  std::string content;
  u32 short_by;
  u32 area_size;
  bool loaded;
  u32 length_word;  // after the call
};

TEST_F(SoundDataFixture, LoadsAWholeFileIntoANewBlockOrLeavesNoBlock) {
  // The length word tells how far a load came: untouched when the file does not open, but filled
  // in with the file's size when it is empty, too large (1001) or read short (10), though no block
  // remains.
  const FileCase cases[] = {
      {"a file that fits", true, "RIFF-data", 0, 1000, true, 9},
      {"no such file", false, "", 0, 1000, false, 0xCAFEF00D},
      {"an empty file", true, "", 0, 1000, false, 0},
      {"more than the area holds", true, std::string(1001, 'x'), 0, 1000, false, 1001},
      {"a short read", true, "0123456789", 1, 1000, false, 10},
  };
  for (const FileCase& k : cases) {
    SCOPED_TRACE(k.what);
    files.clear();
    set_blocks({});
    // The checks below take record 0 for the opener's call, so the records of the previous case
    // have to go.
    t.forget_calls();
    put(t.c, Dos::sound_data_area_size, k.area_size);
    if (k.present) add_file("SOUND\\A.RAW", k.content, k.short_by);
    const u32 length_word = 0x00610000;
    recomp::wr32(t.c, length_word, 0xCAFEF00D);
    t.poison_registers();
    const u32 esi = t.c.esi, edi = t.c.edi, ebp = t.c.ebp;
    const u32 result = run(Dos::load_sound_file_dos, name(0, "SOUND\\A.RAW"), length_word, 0x1234, 0x5678);
    EXPECT_EQ((std::vector<u32>{t.c.ebx, t.c.ecx, t.c.esi, t.c.edi, t.c.ebp}),
              (std::vector<u32>{0x1234, 0x5678, esi, edi, ebp}));
    EXPECT_EQ(recomp::rd32(t.c, length_word), k.length_word);
    // Holds for the failed cases too: a file that was opened is closed again on each path.
    EXPECT_FALSE(any_open());
    ASSERT_FALSE(t.calls().empty());
    EXPECT_EQ(t.calls()[0].ebx, 5u);  // the sound files' folder category
    EXPECT_EQ(text(t.calls()[0].edx), "rb");
    if (k.loaded) {
      EXPECT_EQ(result, B);
      EXPECT_EQ(blocks(), (std::vector<Block>{{B, static_cast<u32>(k.content.size())}}));
      // The loader adds no closing 0, so the text read from the block may run on past the file;
      // only the file's length is compared.
      EXPECT_EQ(text(B).substr(0, k.content.size()), k.content);
    } else {
      EXPECT_EQ(result, 0u);
      EXPECT_TRUE(blocks().empty());
    }
  }
}

TEST_F(SoundDataFixture, OpensSoundFilesInTheirFolderCategoryKeepingEbx) {
  add_file("A.RAW", "x");
  EXPECT_EQ(run(Dos::open_sound_file_dos, name(0, "A.RAW"), Dos::sound_file_open_mode, 0x1234), first_stream);
  // The routine puts the category into EBX for the opener, which does not keep it, and must still
  // return the caller's 0x1234.
  EXPECT_EQ(t.calls().back().ebx, 5u);
  EXPECT_EQ(t.c.ebx, 0x1234u);
  // B.RAW was never added; the opener's 0 comes back as the answer.
  EXPECT_EQ(run(Dos::open_sound_file_dos, name(1, "B.RAW"), Dos::sound_file_open_mode), 0u);
}

}  // namespace
}  // namespace kolv::testing
