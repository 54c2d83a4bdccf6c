/*
 * Runs the routines that create movers, search the pool and the spot table for a free record, add
 * spots and list spawn tiles, once for each release in Releases. A test lays out records or map
 * tiles in the machine's memory, loads the registers, runs a routine and compares memory, the
 * carry flag and the registers that must survive. MoverPool puts kind 3 in the kind table and
 * wraps the create call; SpawnTiles builds on it to run the map scan and read its list back.
 */
#include "movers/mover_pool.h"

#include <iterator>
#include <utility>
#include <vector>

#include "mover_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class MoverPool : public MoverHarness<L> {
 public:
  static constexpr u32 kind(u32 k) { return L::mover_kind_table + 16 * k; }
  static constexpr u32 event_routine = 0x00D10000;
  static constexpr u32 draw_record = 0x00D20000;

  MoverPool() {
    // Kind 3: base image 100, 4 frames, byte 3 = 9, images a, b, c, a
    // non-zero word 10, mode 2, word 14.
    const u16 words[] = {100, 0x0904, 500, 600, 700, 1, 0x0302, 0x4444};
    for (u32 k = 0; k < 8; ++k) this->set_word(kind(3) + 2 * k, words[k]);
  }
  // Makes a mover of kind 3 with the given registers; the registers before.
  CpuState create(u32 eax, u32 ebx, u32 ecx, u32 edx, u32 esi, u32 edi) {
    // EBP is not an input; its pattern lets expect_kept notice a change to it.
    this->t.c.eax = eax, this->t.c.ebx = ebx, this->t.c.ecx = ecx, this->t.c.edx = edx;
    this->t.c.esi = esi, this->t.c.edi = edi, this->t.c.ebp = 0x5555AAAA;
    const CpuState before = this->t.c;
    this->run(L::create_mover);
    this->expect_kept(before, kept_registers::all);
    return before;
  }
  // create_mover takes these as further inputs: x gives the direction, y the delay and the low
  // byte of z the draw byte.
  void set_working_point(u16 x, u16 y, u16 z) {
    this->put(L::working_point_x, x);
    this->put(L::working_point_y, y);
    this->put(L::working_point_z, z);
  }
};
TYPED_TEST_SUITE(MoverPool, Releases);

TYPED_TEST(MoverPool, CreateMoverFillsTheFirstFreeSlotFromItsKindAndInputs) {
  using L = TypeParam;
  this->place_mover(0, 10, 10);
  // Slot 1 was used before: its untouched bytes stay.
  for (u32 k = 0; k < MOVER_RECORD_SIZE; ++k) this->set_byte(this->mover(1) + k, 0xA0 + k % 16);
  // The fill above overwrote the slot's first word, which marks a record free, so the mark has to
  // be set after it.
  this->set_word(this->mover(1), free_record);
  this->set_working_point(0x65, 9, 0x1AB);
  // The high halves are noise that must not be stored. AX and BX are -16 and become x and y 16; CL
  // = 3 picks the kind and CH = 7 lands in byte_48; DL = 5 sets the step timer and its delay, DH =
  // 10 the event age. EDI = 0xFFFFFFFF means no draw record.
  this->create(0x1234FFF0, 0x5678FFF0, 0xBEEF0703, 0xCAFE0A05, TestFixture::event_routine, 0xFFFFFFFF);
  EXPECT_EQ(this->t.c.cf, 0);
  const auto f8 = [this](u32 field) { return this->field8(1, field); };
  const auto f16 = [this](u32 field) { return this->field16(1, field); };
  EXPECT_EQ(f16(Mover::x), 16);
  EXPECT_EQ(f16(Mover::y), 16);
  EXPECT_EQ(f16(Mover::start_x), 16);
  EXPECT_EQ(f16(Mover::target_x), 16);
  EXPECT_EQ(f16(Mover::target_y), 16);
  EXPECT_EQ(f16(Mover::kind_word_14), 0x4444);
  EXPECT_EQ(f16(Mover::step_counter), 0);
  EXPECT_EQ(this->dword(this->mover(1) + Mover::event_routine), TestFixture::event_routine);
  // Direction 0x65 lies in eighth 3 (101 / 32) and an eighth has 4 frames: 100 + 3 * 4 = 112, with
  // the end 4 further on.
  EXPECT_EQ(f16(Mover::image), 112);
  EXPECT_EQ(f16(Mover::image_end), 116);
  EXPECT_EQ(f16(Mover::base_image), 100);
  EXPECT_EQ(f16(Mover::kind_image_a), 500);
  EXPECT_EQ(f16(Mover::kind_image_b), 600);
  EXPECT_EQ(f16(Mover::kind_image_c), 700);
  EXPECT_EQ(f8(Mover::kind_byte_3), 9);
  EXPECT_EQ(f8(Mover::frames), 4);
  EXPECT_EQ(f8(Mover::age), 0);
  EXPECT_EQ(f16(Mover::delay), 9);
  EXPECT_EQ(f8(Mover::direction), 0x65);
  EXPECT_EQ(f8(Mover::next_direction), 0x65);
  EXPECT_EQ(f8(Mover::frame), 0);
  EXPECT_EQ(f8(Mover::step_timer), 5);
  EXPECT_EQ(f8(Mover::step_delay), 5);
  EXPECT_EQ(f8(Mover::byte_48), 7);
  EXPECT_EQ(f8(Mover::byte_50), 0);
  EXPECT_EQ(f8(Mover::byte_51), 0);
  EXPECT_EQ(f8(Mover::draw_byte), 0xAB);
  EXPECT_EQ(f8(Mover::flags), mover_flags::one_shot | mover_flags::event_armed);
  EXPECT_EQ(f8(Mover::state_flags), 0);
  EXPECT_EQ(f8(Mover::byte_55), 1);
  EXPECT_EQ(f8(Mover::event_age), 10);
  EXPECT_EQ(f8(Mover::byte_57), 16);
  EXPECT_EQ(f8(Mover::countdown), 0);
  EXPECT_EQ(f8(Mover::mode), 2);
  EXPECT_EQ(this->get(L::working_point_z), 0x0703);
  EXPECT_EQ(this->get(L::mover_y_was_negative), 1);
  // The routine leaves these offsets alone, so a reused slot carries old values there.
  for (const u32 k : {12u, 13u, 14u, 15u, 34u, 41u, 42u, 43u, 44u, 60u, 62u, 63u})
    EXPECT_EQ(this->byte(this->mover(1) + k), 0xA0 + k % 16) << k;
}

// Negative coordinates are stored negated, but 0x8000 has no positive counterpart in 16 bits and
// stays as it is. A negative y sets one_shot, a negative x does not. An event age below 0x80 arms
// the event and stores the routine; an EDI other than 0xFFFFFFFF sets translucent and walks.
TYPED_TEST(MoverPool, SignsEventAgesAndTheDrawRecordDecideTheFlags) {
  using L = TypeParam;
  struct Case {
    u16 x, y;
    u8 event_age;
    u32 edi;
    u16 word_at_edi;
    u16 out_x, out_y;
    u8 flags, byte_51;
    bool routine_stored;
  };
  const u8 armed = mover_flags::event_armed, drawn = mover_flags::translucent | mover_flags::walks;
  // For DOS, byte_51 is the high byte of the word at EDI, 0x3F for 0x3F80 and 0 for 125; elsewhere
  // it is 0.
  const u8 high = L::is_dos ? 0x3F : 0, high_7e = L::is_dos ? 0x7E : 0;
  constexpr u32 draw_record = TestFixture::draw_record;
  for (const Case& k : {Case{0xFFF0, 5, 0xFF, 0xFFFFFFFF, 0, 16, 5, 0, 0, false},
                        Case{0x8000, 5, 127, 0xFFFFFFFF, 0, 0x8000, 5, armed, 0, true},
                        Case{7, 0x8000, 0x80, 0xFFFFFFFF, 0, 7, 0x8000, mover_flags::one_shot, 0, false},
                        Case{7, 5, 0, draw_record, 0x3F80, 7, 5, static_cast<u8>(armed | drawn), high, true},
                        Case{7, 5, 0xFF, draw_record, 125, 7, 5, drawn, 0, false},
                        Case{7, 5, 0xFF, draw_record, 0x7E80, 7, 5, drawn, high_7e, false}}) {
    FreshMachine<MoverPool<L>> f;
    f.set_dword(f.mover(0) + Mover::event_routine, 0x0BADC0DE);
    f.set_word(draw_record, k.word_at_edi);
    f.create(k.x, k.y, 0x0003, u32{k.event_age} << 8 | 1, TestFixture::event_routine, k.edi);
    EXPECT_EQ(f.field16(0, Mover::x), k.out_x) << std::hex << k.x;
    EXPECT_EQ(f.field16(0, Mover::y), k.out_y) << std::hex << k.y;
    EXPECT_EQ(f.field8(0, Mover::flags), k.flags) << std::hex << k.x << " " << k.edi;
    EXPECT_EQ(f.field8(0, Mover::byte_51), k.byte_51) << std::hex << k.word_at_edi;
    EXPECT_EQ(f.dword(f.mover(0) + Mover::event_routine), k.routine_stored ? TestFixture::event_routine : 0x0BADC0DEu);
  }
}

// Carry is set for a full pool but clear when the option is off, so a clear carry alone does not
// prove that a mover was made.
TYPED_TEST(MoverPool, AFullPoolOrTheOptionOffMakeNoMover) {
  using L = TypeParam;
  for (const bool full : {true, false}) {
    FreshMachine<MoverPool<L>> f;
    if (full) {
      for (u32 i = 0; i < MOVER_COUNT; ++i) f.place_mover(i, 100, static_cast<u16>(i));
    } else {
      f.put(L::mover_option, 0);
    }
    // BX is negative and CX is 0x0103 below, so a create that went ahead would change the 3 and
    // the 7 set here.
    f.set_working_point(1, 2, 3);
    f.put(L::mover_y_was_negative, 7);
    f.create(10, 0xFFF0, 0x0103, 0x0505, 0, 0);
    EXPECT_EQ(f.t.c.cf, full ? 1 : 0);
    EXPECT_EQ(f.get(L::working_point_z), 3);
    EXPECT_EQ(f.get(L::mover_y_was_negative), 7);
    for (u32 i = 0; i < MOVER_COUNT; ++i)
      EXPECT_EQ(f.field16(i, Mover::x), full ? 100 : free_record) << i;
  }
}

// The full case has to come second: it fills slots 5 and 9, and the last check relies on its
// result. With 100 records of 64 bytes taken, EDI ends one past the pool.
TYPED_TEST(MoverPool, TheFreeSlotSearchesTakeTheFirstFreeRecordOrReportTheTableFull) {
  using L = TypeParam;
  for (u32 i = 0; i < MOVER_COUNT; ++i) this->place_mover(i, 1, 1);
  this->set_word(this->mover(5), free_record);
  this->set_word(this->mover(9), free_record);
  for (const auto& [free_slot, expected] : {std::pair<bool, u32>{true, 5}, {false, 100}}) {
    if (!free_slot) {
      this->place_mover(5, 1, 1);
      this->place_mover(9, 1, 1);
    }
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(L::find_free_mover_slot);
    EXPECT_EQ(this->t.c.cf, free_slot ? 0 : 1);
    EXPECT_EQ(this->t.c.edi, L::mover_pool + 64 * expected);
    this->expect_kept(before, kept_registers::all & ~kept_registers::edi);
  }
  // A full pool ends at the spot table.
  EXPECT_EQ(this->t.c.edi, L::mover_spot_table);
}

TYPED_TEST(MoverPool, SpotsAreAddedToTheFirstFreeRecordWhileThereIsRoom) {
  using L = TypeParam;
  this->set_spot(0, 1, 1);
  this->t.poison_registers();
  this->t.c.eax = 0xAAAA0123, this->t.c.ebx = 0xBBBB0456, this->t.c.ecx = 0xCCCC0189;
  CpuState before = this->t.c;
  this->run(L::add_mover_spot);
  EXPECT_EQ(this->t.c.cf, 0);
  this->expect_kept(before, kept_registers::all);
  EXPECT_EQ(this->word(this->spot(1) + MoverSpot::x), 0x123);
  EXPECT_EQ(this->word(this->spot(1) + MoverSpot::y), 0x456);
  EXPECT_EQ(this->byte(this->spot(1) + MoverSpot::item_index), 0x89);
  // Spot 1 is overwritten too, so reading 7 there later shows that the failed add did not touch
  // it.
  for (u32 i = 0; i < MOVER_SPOT_COUNT; ++i) this->set_spot(i, 7, 7);
  before = this->t.c;
  this->run(L::add_mover_spot);
  EXPECT_EQ(this->t.c.cf, 1);
  this->expect_kept(before, kept_registers::all);
  EXPECT_EQ(this->word(this->spot(1) + MoverSpot::x), 7);
}

// Runs the spawn tile scan and reads its result. An entry is two bytes, column then row, and
// spawn_tile_count counts entries, not bytes.
template <class L>
class SpawnTiles : public MoverPool<L> {
 public:
  std::vector<std::pair<u8, u8>> listed() {
    std::vector<std::pair<u8, u8>> out;
    for (u32 k = 0; k < this->get(L::spawn_tile_count); ++k)
      out.push_back({this->byte(L::spawn_tile_list + 2 * k), this->byte(L::spawn_tile_list + 2 * k + 1)});
    return out;
  }
  void collect(u16 columns, u16 rows) {
    this->put(L::map_columns, columns);
    this->put(L::map_rows, rows);
    this->t.poison_registers();
    this->run(L::collect_spawn_tiles);
  }
};
TYPED_TEST_SUITE(SpawnTiles, Releases);

TYPED_TEST(SpawnTiles, TilesAreListedFromTheBottomRowUpAndRightToLeft) {
  using L = TypeParam;
  for (u32 row = 0; row < 2; ++row)
    for (u32 column = 0; column < 3; ++column) this->set_code(column, row, 39);
  // Outside the map's size: not looked at.
  this->set_code(3, 0, 9);
  // Six tiles take 12 bytes, so offset 100 is past the result; its old value must still go,
  // because the list is cleared before the scan.
  this->set_dword(L::spawn_tile_list + 100, 0x12345678);
  this->collect(3, 2);
  const std::vector<std::pair<u8, u8>> expected = {{2, 1}, {1, 1}, {0, 1}, {2, 0}, {1, 0}, {0, 0}};
  EXPECT_EQ(this->listed(), expected);
  EXPECT_EQ(this->dword(L::spawn_tile_list + 100), 0u);
  // The working point holds the scan's position and is left at the last tile looked at, here (0,
  // 0).
  EXPECT_EQ(this->get(L::working_point_x), 0);
  EXPECT_EQ(this->get(L::working_point_y), 0);
}

TYPED_TEST(SpawnTiles, OnlyCodesNineThirtyNineAndFortyTwoCountWhateverTheFlagBit) {
  const u8 codes[] = {9, 39, 42, 0x89, 0xA7, 10, 38, 0, 0x80};
  // Raw bytes are written so that bit 7 can be set: 0x89 is 9 and 0xA7 is 39 with that bit.
  for (u32 k = 0; k < std::size(codes); ++k) this->set_byte(this->cell(k, 0), codes[k]);
  this->collect(std::size(codes), 1);
  const std::vector<std::pair<u8, u8>> expected = {{4, 0}, {3, 0}, {2, 0}, {1, 0}, {0, 0}};
  EXPECT_EQ(this->listed(), expected);
}

TYPED_TEST(SpawnTiles, TheMapsSizeIsKeptToTheTileMap) {
  using L = TypeParam;
  this->set_code(127, 127, 9);
  this->set_code(0, 0, 9);
  this->set_code(1, 0, 9);
  // A size of 0 scans one row and column; one past the map scans it whole.
  this->collect(0, 0);
  EXPECT_EQ(this->listed(), (std::vector<std::pair<u8, u8>>{{0, 0}}));
  this->collect(200, 0xFFFF);
  EXPECT_EQ(this->listed(), (std::vector<std::pair<u8, u8>>{{127, 127}, {1, 0}, {0, 0}}));
  EXPECT_EQ(this->get(L::spawn_tile_count), 3);
}

// The map has 128 * 128 = 16384 matching tiles, but the list takes 16383. Counting from (127,
// 127), tile (1, 0) is entry 127 * 128 + 126 = 16382, the last one, and (0, 0) is left out.
TYPED_TEST(SpawnTiles, AFullListEndsTheScan) {
  using L = TypeParam;
  for (u32 row = 0; row < 128; ++row)
    for (u32 column = 0; column < 128; ++column) this->set_code(column, row, 42);
  this->collect(128, 128);
  EXPECT_EQ(this->get(L::spawn_tile_count), 16383);
  // The last entry is (1, 0); the list's last two bytes stay 0.
  EXPECT_EQ(this->byte(L::spawn_tile_list + 2 * 16382), 1);
  EXPECT_EQ(this->byte(L::spawn_tile_list + 2 * 16382 + 1), 0);
  EXPECT_EQ(this->word(L::spawn_tile_list + 2 * 16383), 0);
  EXPECT_EQ(this->get(L::working_point_x), 1);
}

}  // namespace
}  // namespace kolv::testing
