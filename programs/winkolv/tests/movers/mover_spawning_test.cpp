/*
 * Runs the spawning routines in each release of the type list with scripted random numbers and
 * with stubs in place of the routines that make movers, roamers and sprites. A test writes level,
 * tile, item and table data into the machine's memory, queues the numbers to be drawn, runs one
 * routine and reads back what it left. Both random stubs write to one log, and `asked` keeps what
 * reached create_mover. The order of draws is therefore part of what is tested: one draw more or
 * less shifts every number after it. Where cases change memory, each gets a fresh machine.
 */
#include "movers/mover_spawning.h"

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "mover_fixture.h"
#include "object_geometry/map_item_record.h"

namespace kolv::testing {
namespace {

// A mover that a spawner asked for: the point, the registers and the words
// of `working_point`.
struct Asked {
  u16 x, y;
  u8 kind, ch;
  u16 dx;
  u32 esi, edi;
  // Filled from working_point_x, _y and _z in that order. The stub and the expected values are
  // brace lists, so the members must keep their order.
  u16 heading, delay, draw;
  // Lets a whole vector of requests be compared at once, which checks their number and order too.
  bool operator==(const Asked&) const = default;
};
// The unary plus prints the byte fields as numbers instead of characters.
std::ostream& operator<<(std::ostream& o, const Asked& m) {
  return o << "(" << m.x << ", " << m.y << ") kind " << +m.kind << " ch " << +m.ch << " dx " << std::hex << m.dx
           << " esi " << m.esi << " edi " << m.edi << std::dec << " heading " << m.heading << " delay " << m.delay
           << " draw " << m.draw;
}

template <class L>
class MoverSpawning : public MoverHarness<L> {
 public:
  static constexpr u32 descriptors = 0x00D70000;
  static constexpr u32 listed_id = 500;
  static constexpr u32 item(u32 i) { return map_item_record<L>(i); }

  // Starts from a state in which the frame spawner may run and no map item is in use, so a test
  // sees only the items it places itself.
  MoverSpawning() {
    this->put(L::frame_spawn_option, 1);
    for (u32 i = 0; i < MAP_ITEM_COUNT; ++i) this->set_word(item(i), free_map_item);
    // The listed id stands in the first word of entry 9 only. A lookup that stops early or steps
    // by the wrong size finds the filler 0x7777 instead.
    for (u32 k = 0; k < 16; ++k) this->set_word(L::spawn_item_id_table + 4 * k, k == 9 ? listed_id : 0x7777);
    // The low byte of a word is the mover's kind: draw 1 picks 0x0B08 and so kind 8. The high
    // bytes differ from the kinds, so a mixed-up byte would show.
    const u16 variants[] = {0x0A07, 0x0B08, 0x0C09, 0x0D0A};
    for (u32 k = 0; k < 4; ++k) this->set_word(L::mover_variant_table + 2 * k, variants[k]);
    this->stub(L::random_next, {.body =
                                    [this](CpuState& c) {
                                      // Only the low word of eax is set, so a test can't rely on
                                      // its high half.
                                      recomp::set_ax(c, take(randoms));
                                      log.push_back("next");
                                    },
                                .kept = kept_registers::all & ~kept_registers::eax});
    this->stub(L::random_between, {.body =
                                       [this](CpuState& c) {
                                         // The bounds as the call brought them.
                                         const StubCall& call = this->t.calls().back();
                                         const u16 lo = call.ebx & 0xFFFF, hi = call.ecx & 0xFFFF;
                                         log.push_back("between " + std::to_string(lo) + " " + std::to_string(hi));
                                         // Without a queued number the answer is the lower bound,
                                         // which lies within any range asked for. A "between 1
                                         // 100" then gives 1, low enough for the frame spawner to
                                         // go on.
                                         recomp::set_ax(c, betweens.empty() ? lo : take(betweens));
                                       },
                                   .kept = kept_registers::all & ~kept_registers::eax & ~kept_registers::ecx &
                                           ~kept_registers::edx});
    // The working point has to be read during the call, because the next mover of a group writes
    // its own delay there.
    this->stub(L::create_mover, {.body = [this](CpuState& c) {
      asked.push_back({recomp::ax(c), recomp::bx(c), recomp::cl(c), recomp::ch(c), recomp::dx(c), c.esi, c.edi,
                       this->get(L::working_point_x), this->get(L::working_point_y), this->get(L::working_point_z)});
    }});
    this->stub(L::create_roamer);
    this->stub(L::spawn_map_sprite);
  }
  // The entry creators and the world-3 sprite, as recording stubs.
  void stub_creators() {
    // Kept out of the constructor because one test runs spawn_world3_sprite itself and needs the
    // real routine.
    for (const recomp::Routine r : creators()) this->stub(r, {.body = {}, .kept = kept_registers::none});
  }
  // Serves both for stubbing and for checking that no second creator was called. A creator that
  // the spawner can reach must be added here, or it is neither stubbed nor counted.
  static std::vector<recomp::Routine> creators() {
    return {L::start_chain_a,   L::place_quadrant_mover_a, L::place_mover_pair,  L::start_chain_b,
            L::start_chain_c,   L::place_quadrant_mover_c, L::place_kind1_mover, L::place_kind38_or_40_mover,
            L::spawn_world3_sprite};
  }
  // An empty queue gives 0 and no failure. A test that queues too few numbers goes on with zeros,
  // and only the log shows the extra draws.
  static u16 take(std::deque<u16>& q) {
    if (q.empty()) return 0;
    const u16 v = q.front();
    q.pop_front();
    return v;
  }
  // Returns copies in call order, so the result stays valid when the routine is run again.
  std::vector<StubCall> calls_of(recomp::Routine r) {
    std::vector<StubCall> out;
    for (const StubCall& call : this->t.calls())
      if (call.address == r.address) out.push_back(call);
    return out;
  }
  // Level records are 240 bytes long with the world type at offset 110. Using level 2 and not 0
  // makes a wrong record size show up.
  void set_world(u8 world) {
    this->put(L::current_level_number, 2);
    this->set_byte(L::level_records + 2 * 240 + 110, world);
  }
  void place_item(u32 i, u16 x, u16 y, u16 id) {
    this->set_word(item(i) + MapItem::x, x);
    this->set_word(item(i) + MapItem::y, y);
    // Each item gets a descriptor of its own, 32 bytes after the one before, and its id is read
    // through that pointer. Item 4 points to 0x00D70080.
    this->set_dword(item(i) + MapItem::descriptor, descriptors + 32 * i);
    this->set_word(descriptors + 32 * i, id);
    // All bits start set, so a test can tell which of them a routine cleared.
    this->set_byte(item(i) + MapItem::flags, 0xFF);
  }
  // One spawn tile at (column, row).
  void one_tile(u8 column, u8 row) {
    // The list holds pairs of column and row bytes. Tiles are 16 pixels wide and high, so (3, 4)
    // stands for the point (48, 64).
    this->set_byte(L::spawn_tile_list, column);
    this->set_byte(L::spawn_tile_list + 1, row);
    this->put(L::spawn_tile_count, 1);
  }

  std::deque<u16> randoms, betweens;
  std::vector<std::string> log;
  std::vector<Asked> asked;
};
TYPED_TEST_SUITE(MoverSpawning, Releases);

TYPED_TEST(MoverSpawning, TheFrameSpawnerStopsEarlyWithoutDrawing) {
  using L = TypeParam;
  this->stub_creators();
  this->set_world(1);
  // A value that is no world type used here; it shows whether the spawner got as far as copying
  // the type.
  this->set_byte(L::world_type_copy.address, 0x55);
  // No spawn tiles: nothing at all changes.
  this->t.poison_registers();
  CpuState before = this->t.c;
  this->run(L::spawn_mover_each_frame);
  this->expect_kept(before, kept_registers::all);
  EXPECT_TRUE(this->log.empty());
  // The option off.
  this->one_tile(3, 4);
  this->put(L::frame_spawn_option, 0);
  this->run(L::spawn_mover_each_frame);
  EXPECT_TRUE(this->log.empty());
  EXPECT_EQ(this->byte(L::world_type_copy.address), 0x55);
  // A first draw over 10: one draw, the world type copied, nothing made.
  this->put(L::frame_spawn_option, 1);
  // 11 is the smallest first draw that stops the spawner; the next test goes on with a 10.
  this->betweens = {11};
  before = this->t.c;
  this->run(L::spawn_mover_each_frame);
  EXPECT_EQ(this->log, (std::vector<std::string>{"between 1 100"}));
  EXPECT_EQ(this->byte(L::world_type_copy.address), 1);
  EXPECT_TRUE(this->calls_of(L::start_chain_a).empty());
  // The random stub may change eax, ecx and edx, so the spawner has to restore them itself.
  this->expect_kept(before, kept_registers::eax | kept_registers::ebx | kept_registers::ecx | kept_registers::edx);
}

TYPED_TEST(MoverSpawning, TheWorldTypePicksTheCreator) {
  using L = TypeParam;
  struct Case {
    u8 world;
    std::vector<u16> randoms;
    recomp::Routine creator;
    // The expected cx, or 0xFFFF where it isn't checked.
    u16 cx;
  };
  // In worlds 1, 2 and 4 the expected cx is half the first draw, 6 giving 3, and one bit of the
  // second picks the creator: 0xFFFD lacks only bit 1, 0xFFF7 only bit 3. World 0 draws once and
  // uses the low two bits: 4 gives 0, and 3 leads to place_kind1_mover. Worlds 5 and 200 are
  // treated like world 2.
  const Case cases[] = {
      {4, {0x0006, 0x0002}, L::place_mover_pair, 3},       {4, {0x0006, 0xFFFD}, L::start_chain_b, 3},
      {3, {}, L::spawn_world3_sprite, 0xFFFF},             {1, {0x0002, 0x0008}, L::place_quadrant_mover_a, 1},
      {1, {0x0002, 0xFFF7}, L::start_chain_a, 1},          {0, {0x0001}, L::place_kind38_or_40_mover, 1},
      {0, {0x0002}, L::place_kind38_or_40_mover, 2},       {0, {0x0004}, L::place_kind38_or_40_mover, 0},
      {0, {0x0003}, L::place_kind1_mover, 3},              {2, {0x0004, 0x0008}, L::place_quadrant_mover_c, 2},
      {2, {0x0004, 0x0000}, L::start_chain_c, 2},          {5, {0x0004, 0x0000}, L::start_chain_c, 2},
      {200, {0x0004, 0x0008}, L::place_quadrant_mover_c, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << +k.world << " " << (k.randoms.empty() ? 0 : k.randoms.back()));
    FreshMachine<MoverSpawning<L>> f;
    f.stub_creators();
    f.set_world(k.world);
    f.one_tile(3, 4);
    // The index loop draws from 0 to 2 until it gets the only entry.
    f.betweens = {10, 2, 1, 0};
    f.randoms.assign(k.randoms.begin(), k.randoms.end());
    f.run(L::spawn_mover_each_frame);
    // One chance draw, three index draws of which 2 and 1 are turned down because the list has one
    // tile, then exactly as many plain draws as the case queued.
    std::vector<std::string> draws = {"between 1 100", "between 0 2", "between 0 2", "between 0 2"};
    for (std::size_t n = 0; n < k.randoms.size(); ++n) draws.push_back("next");
    EXPECT_EQ(f.log, draws);
    for (const recomp::Routine r : f.creators()) {
      const auto calls = f.calls_of(r);
      // Has to stop the test on a mismatch, since calls[0] is read below.
      ASSERT_EQ(calls.size(), r.address == k.creator.address ? 1u : 0u) << r.address;
      if (calls.empty()) continue;
      EXPECT_EQ(calls[0].eax & 0xFFFF, 48u);
      EXPECT_EQ(calls[0].ebx & 0xFFFF, 64u);
      if (k.cx != 0xFFFF) {
        EXPECT_EQ(calls[0].ecx & 0xFFFF, u32{k.cx});
      }
    }
  }
}

TYPED_TEST(MoverSpawning, AMoverWithin32PixelsBlocksTheTile) {
  using L = TypeParam;
  // A distance of exactly 32 still blocks. At (72, 88) both offsets are 24, each under 32, yet the
  // tile is free, so the test isn't a simple box: 24² + 24² is 1152, over 32² = 1024.
  struct Case {
    u16 x, y;
    u8 cf;
  };
  // The point (48, 64); a slot whose first word is 0xFFFF never counts.
  for (const Case& k : {Case{80, 64, 1}, Case{80, 65, 0}, Case{16, 64, 1}, Case{48, 96, 1}, Case{72, 88, 0},
                        Case{0xFFFF, 64, 0}}) {
    FreshMachine<MoverSpawning<L>> f;
    f.stub_creators();
    f.place_mover(7, k.x, k.y);
    f.t.poison_registers();
    recomp::set_ax(f.t.c, 48);
    recomp::set_bx(f.t.c, 64);
    recomp::set_cx(f.t.c, 32);
    const CpuState before = f.t.c;
    f.run(L::mover_near_point);
    // Carry set means that a mover is near.
    EXPECT_EQ(f.t.c.cf, k.cf) << k.x << " " << k.y;
    f.expect_kept(before, kept_registers::all);
    EXPECT_EQ(f.get(L::mover_near_radius), 32);

    // The frame spawner makes nothing on a blocked tile.
    f.set_world(1);
    // Tile (3, 4) is the point (48, 64) again, so the same case value tells whether the spawner
    // may go on.
    f.one_tile(3, 4);
    f.betweens = {1, 0};
    f.randoms = {0, 0};
    f.run(L::spawn_mover_each_frame);
    EXPECT_EQ(f.calls_of(L::start_chain_a).size(), k.cf ? 0u : 1u);
  }
}

TYPED_TEST(MoverSpawning, TheWorld3SpriteNeedsOpenGroundAroundTheTile) {
  using L = TypeParam;
  for (const u8 code : {9, 17}) {
    FreshMachine<MoverSpawning<L>> f;
    for (u32 row = 3; row <= 5; ++row)
      for (u32 column = 2; column <= 4; ++column) f.set_code(column, row, 9);
    // Tile (4, 4) is the right-hand neighbour of the sprite's own tile (3, 4). One neighbour with
    // another code is enough to refuse the sprite.
    f.set_code(4, 4, code);
    // A nonzero start value proves that the 0 expected below was written by the routine.
    f.put(L::working_point_w, 0x4444);
    recomp::set_ax(f.t.c, 48);
    recomp::set_bx(f.t.c, 64);
    f.run(L::spawn_world3_sprite);
    const auto calls = f.calls_of(L::spawn_map_sprite);
    ASSERT_EQ(calls.size(), code == 9 ? 1u : 0u);
    if (calls.empty()) continue;
    EXPECT_EQ(calls[0].eax & 0xFFFF, 48u);
    EXPECT_EQ(calls[0].ebx & 0xFFFF, 64u);
    EXPECT_EQ(calls[0].ecx & 0xFFFF, 0u);
    EXPECT_EQ(calls[0].edx & 0xFFFF, 2u);
    EXPECT_EQ(f.get(L::working_point_x), L::is_dos ? 2666 : 2677);
    EXPECT_EQ(f.get(L::working_point_y), 1);
    EXPECT_EQ(f.get(L::working_point_z), 7);
    EXPECT_EQ(f.get(L::working_point_w), 0);
  }
}

TYPED_TEST(MoverSpawning, TheFollowUpMoverStandsOnTheTileCornerOfGroundZero) {
  using L = TypeParam;
  for (const u8 code : {0x80, 9}) {
    FreshMachine<MoverSpawning<L>> f;
    // Code 0x80 is ground 0 with the high bit set, which must not matter. The point (37, 50) lies
    // in tile (2, 3), whose corner is (32, 48).
    f.set_byte(f.cell(2, 3), code);
    f.put(L::working_point_z, 0x1234);
    recomp::set_ax(f.t.c, 37);
    recomp::set_bx(f.t.c, 50);
    recomp::set_cx(f.t.c, 45);
    f.run(L::spawn_follow_up_mover);
    if (code != 0x80) {
      EXPECT_TRUE(f.asked.empty());
      continue;
    }
    // The cx of the call, 45, becomes the delay. Of working_point_z only the low byte is cleared,
    // so 0x1234 arrives as 0x1200.
    EXPECT_EQ(f.asked, (std::vector<Asked>{{32, 48, 6, 0, 0x7F02, L::create_kind5_and_kind12_event.address,
                                            0xFFFFFFFF, 0, 45, 0x1200}}));
  }
}

TYPED_TEST(MoverSpawning, ALevelStartsWithTwentyRoamers) {
  using L = TypeParam;
  for (const u8 world : {2, 4}) {
    FreshMachine<MoverSpawning<L>> f;
    f.set_world(world);
    f.randoms = {0xFFFF};
    // Four numbers per roamer and one besides. Cut to ten bits, 0xFFFF gives the expected x of
    // 1023 and 0xFC00 the y of 0, while k comes back in the low bit of cl and, for the last
    // roamer, as working_point_x 19.
    for (u16 k = 0; k < 20; ++k) f.randoms.insert(f.randoms.end(), {static_cast<u16>(0xFFC0 | k), k, 0xFC00, 0xFFFF});
    f.run(L::spawn_movers_at_level_start);
    // 1 + 4 * 20 draws. The item tests below count on this number to find the first draw made for
    // an item.
    EXPECT_EQ(f.log.size(), 81u);
    const auto roamers = f.calls_of(L::create_roamer);
    ASSERT_EQ(roamers.size(), 20u);
    for (u32 k = 0; k < 20; ++k) {
      EXPECT_EQ(roamers[k].eax & 0xFFFF, 1023u);
      EXPECT_EQ(roamers[k].ebx & 0xFFFF, 0u);
      EXPECT_EQ(roamers[k].ecx & 0xFFFF, 0xFF00u | (k & 1));
      EXPECT_EQ(roamers[k].edx & 0xFF, world == 2 ? 1u : 2u);
      EXPECT_EQ(roamers[k].esi, u32{world});
    }
    EXPECT_EQ(f.get(L::working_point_x), 19);
  }
}

TYPED_TEST(MoverSpawning, AListedItemGetsAGroupAndASpot) {
  using L = TypeParam;
  this->place_item(4, 37, 50, TestFixture::listed_id);
  this->set_byte(this->cell(2, 3), 0x85);
  // Used up by the twenty roamers, which come before the items.
  this->randoms.assign(81, 0);
  // Four tries make their movers; the fifth is refused by its test; the
  // sixth passes with the mask left at 31.
  this->randoms.insert(this->randoms.end(), {1, 2, 3, 0, 1, 32, 1});
  // These become the delays of the five movers in order. The refused try takes none, so 37 belongs
  // to the sixth.
  this->betweens = {33, 34, 35, 36, 37};
  this->run(L::spawn_movers_at_level_start);
  std::vector<std::string> group(this->log.begin() + 81, this->log.end());
  EXPECT_EQ(group, (std::vector<std::string>{"between 32 42", "next", "between 32 42", "next", "between 32 42", "next",
                                             "between 32 42", "next", "next", "next", "between 32 42", "next"}));
  const auto mover = [](u8 kind, u16 delay) {
    return Asked{37, 50, kind, 0xFF, 0xFF02, 0, L::mover_variant_table, 128, delay, 6};
  };
  // The value of esi isn't part of this test, so it is blanked before the comparison.
  for (Asked& a : this->asked) a.esi = 0;
  EXPECT_EQ(this->asked, (std::vector<Asked>{mover(8, 33), mover(9, 34), mover(10, 35), mover(7, 36), mover(8, 37)}));
  // The sixth try passed because 32 has none of the low five bits in common with 31; the mask then
  // grew by one bit.
  EXPECT_EQ(this->get(L::extra_spawn_mask), 63);
  // Only the high bit is cleared, and the item keeps its place on the map.
  EXPECT_EQ(this->byte(TestFixture::item(4) + MapItem::flags), 0x7F);
  EXPECT_EQ(this->word(TestFixture::item(4) + MapItem::x), 37);
  // The code 5 is replaced by 17 while the high bit of the cell survives.
  EXPECT_EQ(this->byte(this->cell(2, 3)), 0x80 | 17);
  EXPECT_EQ(this->word(this->spot(0) + MoverSpot::x), 37);
  EXPECT_EQ(this->word(this->spot(0) + MoverSpot::y), 50);
  EXPECT_EQ(this->byte(this->spot(0) + MoverSpot::item_index), 4);
}

TYPED_TEST(MoverSpawning, ItemsOfTheReplacedIdGiveWayToAFollowUpMover) {
  using L = TypeParam;
  constexpr u16 replaced = L::is_dos ? 2285 : 2296;
  struct Case {
    u8 code;
    bool listed;
    u16 x_after;
    std::size_t asked;
  };
  // Off ground 0 the item still goes, but no mover follows. If the id is also in the table, the
  // lookup wins: the item stays, and with every draw 0 all six tries make a mover.
  for (const Case& k : {Case{0, false, 0xFFFF, 1}, Case{9, false, 0xFFFF, 0}, Case{0, true, 37, 6}}) {
    FreshMachine<MoverSpawning<L>> f;
    if (k.listed) f.set_word(L::spawn_item_id_table + 4 * 15, replaced);
    f.place_item(0, 37, 50, replaced);
    f.set_byte(f.cell(2, 3), k.code);
    f.betweens = {77};
    f.run(L::spawn_movers_at_level_start);
    EXPECT_EQ(f.word(TestFixture::item(0)), k.x_after) << +k.code << k.listed;
    ASSERT_EQ(f.asked.size(), k.asked) << +k.code << k.listed;
    if (!k.listed && k.asked) {
      // Entry 81 is the first draw after those of the roamers.
      EXPECT_EQ(f.log[81], "between 20 80");
      EXPECT_EQ(f.asked[0].x, 32);
      EXPECT_EQ(f.asked[0].y, 48);
      EXPECT_EQ(f.asked[0].delay, 77);
    }
  }
}

TYPED_TEST(MoverSpawning, TheIdLookupCoversAllSixteenEntries) {
  using L = TypeParam;
  this->set_word(L::spawn_item_id_table + 4 * 15, 1234);
  // The second word of an entry is no id, so 4321 must not be found.
  this->set_word(L::spawn_item_id_table + 4 * 15 + 2, 4321);
  for (const auto& [id, cf] : {std::pair<u16, u8>{500, 1}, {1234, 1}, {4321, 0}, {0x7776, 0}}) {
    this->t.poison_registers();
    recomp::set_ax(this->t.c, id);
    const CpuState before = this->t.c;
    this->run(L::find_spawn_item_id);
    EXPECT_EQ(this->t.c.cf, cf) << id;
    // edx is the one register that the lookup may change.
    this->expect_kept(before, kept_registers::all & ~kept_registers::edx);
  }
}

}  // namespace
}  // namespace kolv::testing
