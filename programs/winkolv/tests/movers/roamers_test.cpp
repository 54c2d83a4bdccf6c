/*
 * Runs the roamer routines of each release on a simulated machine and checks the memory, carry
 * flag and registers they leave. The fixture switches roamers on, fills the heading step table
 * with uneven test values and replaces the random source and the object state routine with stubs.
 * Most tests clear roamer 0, set the few fields that matter, call one routine with ESI on the
 * record, then compare positions and state. In the landing, standing and take-off routines a set
 * carry ends the roamer's work for that call, while a clear one reports no such phase or a
 * take-off just completed.
 */
#include "movers/roamers.h"

#include <deque>
#include <iterator>
#include <utility>
#include <vector>

#include "core_services/object_record.h"
#include "mover_fixture.h"

namespace kolv::testing {
namespace {

// Shared setup for the tests below. The short helpers such as f8 and s16 act on roamer 0 alone;
// tests that need other records address them through roamer().
template <class L>
class Roamers : public MoverHarness<L> {
 public:
  static constexpr u32 roamer(u32 i) { return roamer_record<L>(i); }
  static constexpr u32 r0 = roamer_record<L>(0);
  // x and y steps by octant; byte 8 is read as the y step of octant 7.
  static constexpr i8 steps[9] = {1, 5, 2, -3, 4, -6, 7, 8, -9};

  // Both settings are needed before a roamer can be created: with the option at 0 or the detail
  // level at 2, create_roamer writes nothing. The nine table bytes differ in size, so a step taken
  // from the wrong octant or the wrong axis shows up in the position.
  Roamers() {
    this->put(L::roamers_option, 1);
    this->put(L::detail_level, 3);
    for (u32 k = 0; k < 9; ++k) this->set_byte(L::heading_step_table + k, static_cast<u8>(steps[k]));
    this->stub(L::random_next, {.body =
                                    [this](CpuState& c) {
                                      // An empty queue answers 0 instead of failing, so a test
                                      // that queues no numbers still runs predictably. Only AX is
                                      // set, and EAX is the one register the stub doesn't promise
                                      // to keep.
                                      recomp::set_ax(c, randoms.empty() ? 0 : randoms.front());
                                      if (!randoms.empty()) randoms.pop_front();
                                    },
                                .kept = kept_registers::all & ~kept_registers::eax});
    // The empty body leaves the object as it was; a call shows only in the harness's call list.
    // Four registers are declared as not kept, so a caller that must preserve everything has to
    // save them itself.
    this->stub(L::start_object_state_43,
               {.body = {},
                .kept = kept_registers::all & ~kept_registers::eax & ~kept_registers::ebx & ~kept_registers::edx &
                        ~kept_registers::esi});
  }
  u8 f8(u32 field) { return this->byte(r0 + field); }
  u16 f16(u32 field) { return this->word(r0 + field); }
  void s8(u32 field, u32 v) { this->set_byte(r0 + field, v); }
  void s16(u32 field, u32 v) { this->set_word(r0 + field, v); }
  // Roamer 0 at (x, y) with the heading, every other byte 0.
  void place(u16 x, u16 y, u8 heading) {
    for (u32 k = 0; k < ROAMER_RECORD_SIZE; ++k) this->set_byte(r0 + k, 0);
    s16(Roamer::x, x);
    s16(Roamer::y, y);
    s8(Roamer::heading, heading);
  }
  // The returned state is taken after ESI and AX are set, so a later expect_kept compares with the
  // real inputs. Poisoning the other registers first keeps a routine from passing thanks to a
  // leftover value.
  CpuState run_on_roamer(recomp::Routine r, u16 ax = 0) {
    this->t.poison_registers();
    this->t.c.esi = r0;
    recomp::set_ax(this->t.c, ax);
    const CpuState before = this->t.c;
    this->run(r);
    return before;
  }
  // The object travels in EBP, so the EBP of each recorded call tells which record was chosen, in
  // the order of the calls.
  std::vector<u32> state_43_objects() {
    std::vector<u32> out;
    for (const StubCall& call : this->t.calls())
      if (call.address == L::start_object_state_43.address) out.push_back(call.ebp);
    return out;
  }
  std::deque<u16> randoms;
};
TYPED_TEST_SUITE(Roamers, Releases);

// A record is free when its first word is free_record. The search must return the lowest free
// record with carry clear, or the address just past the last record with carry set. No register is
// given as input, since all are poisoned before the call.
TYPED_TEST(Roamers, TheFreeRecordSearchTakesTheFirstAndEndsAtTheTable) {
  using L = TypeParam;
  struct Case {
    std::vector<u32> free;
    u32 edi;
    u8 cf;
  };
  const u32 end = L::roamer_table + ROAMER_COUNT * ROAMER_RECORD_SIZE;
  for (const Case& k : {Case{{0, 5}, this->roamer(0), 0}, Case{{5, 31}, this->roamer(5), 0}, Case{{}, end, 1}}) {
    // Taking every record first clears what the previous case left free.
    for (u32 i = 0; i < ROAMER_COUNT; ++i) this->set_word(this->roamer(i), 0);
    for (u32 i : k.free) this->set_word(this->roamer(i), free_record);
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(L::find_word_in_record_table);
    EXPECT_EQ(this->t.c.edi, k.edi);
    EXPECT_EQ(this->t.c.cf, k.cf);
    this->expect_kept(before, kept_registers::all & ~kept_registers::edi);
  }
}

// Three refusals: detail level too low, option off, and no free record. The whole table is
// compared byte by byte, so a partly written record would fail too.
TYPED_TEST(Roamers, CreateRoamerWritesNothingWhenOffOrFull) {
  using L = TypeParam;
  struct Case {
    u16 option;
    u8 detail;
    bool full;
  };
  for (const Case& k : {Case{1, 2, false}, Case{0, 3, false}, Case{1, 3, true}}) {
    FreshMachine<Roamers<L>> f;
    f.put(L::roamers_option, k.option);
    f.put(L::detail_level, k.detail);
    for (u32 i = 0; k.full && i < ROAMER_COUNT; ++i) f.set_word(f.roamer(i), 0);
    std::vector<u8> table(ROAMER_COUNT * ROAMER_RECORD_SIZE);
    for (u32 b = 0; b < table.size(); ++b) table[b] = f.byte(L::roamer_table + b);
    // A creation that goes ahead stores CX here, which would be 0x0101, so an unchanged 0x1234
    // shows that the routine gave up before that store.
    f.put(L::working_point_z, 0x1234);
    f.t.c.eax = 100, f.t.c.ebx = 200, f.t.c.ecx = 0x0101, f.t.c.edx = 3, f.t.c.esi = 0xFFFFFFFF;
    f.run(L::create_roamer);
    for (u32 b = 0; b < table.size(); ++b) ASSERT_EQ(f.byte(L::roamer_table + b), table[b]) << b;
    EXPECT_EQ(f.get(L::working_point_z), 0x1234);
  }
}

// Checks where each field of a new record comes from: AX and BX give the position, CL the kind, CH
// the creator byte, DL the tick and its reload, and the low byte of working_point_x the heading
// (0x1C1 gives 0xC1). ESI is either 0xFFFFFFFF for no script or the address of a script word.
TYPED_TEST(Roamers, CreateRoamerFillsTheFirstFreeRecordFromItsKind) {
  using L = TypeParam;
  constexpr u32 script_word = 0x00D60000;
  struct Case {
    u32 esi;
    u16 word;  // at the script address
    u8 motion, spin;
    u32 script;  // what the DOS copy stores; the Windows copy stores none
  };
  const u32 untouched = 0xA5A5A5A5;
  // With a script both releases set the motion flags to 0x44. The DOS copy also takes 5, the high
  // byte of 0x0540, as the spin and stores the address past that word; for 125 it leaves the spin
  // 0 and stores the address unadvanced.
  for (const Case& k : {Case{0xFFFFFFFF, 0, 0, 0, untouched}, Case{script_word, 0x0540, 0x44, 5, script_word + 2},
                        Case{script_word, 125, 0x44, 0, script_word}}) {
    FreshMachine<Roamers<L>> f;
    // A reused record: its speed was -2, its script word set.
    for (u32 k2 = 0; k2 < ROAMER_RECORD_SIZE; ++k2) f.set_byte(f.r0 + k2, 0x5A);
    f.s16(Roamer::speed, 0xFFFE);
    f.set_dword(f.r0 + Roamer::script, untouched);
    f.s16(Roamer::x, free_record);
    if (k.esi != 0xFFFFFFFF) f.set_word(k.esi, k.word);
    const u32 kind = L::roamer_kind_table + 16;
    // The second word serves twice: its low byte 4 is the frames per quadrant, and the whole word,
    // 260, added to the first image 300 gives the loop end 560.
    const u16 entry[] = {300, 0x0104, 400, 500, 600};
    for (u32 w = 0; w < 5; ++w) f.set_word(kind + 2 * w, entry[w]);
    f.put(L::working_point_x, 0x1C1);
    // The upper halves hold junk that must neither reach the record nor be lost, as the routine
    // returns with every register unchanged.
    f.t.c.eax = 0xAAAA0064, f.t.c.ebx = 0xBBBB00C8, f.t.c.ecx = 0xCCCC0701, f.t.c.edx = 0xDDDD0009;
    f.t.c.esi = k.esi, f.t.c.edi = 0x77777777, f.t.c.ebp = 0x66666666;
    const CpuState before = f.t.c;
    f.run(L::create_roamer);
    f.expect_kept(before, kept_registers::all);
    EXPECT_EQ(f.get(L::working_point_z), 0x0701);
    EXPECT_EQ(f.f16(Roamer::x), 100);
    EXPECT_EQ(f.f16(Roamer::y), 200);
    EXPECT_EQ(f.f16(Roamer::delay), 0);
    EXPECT_EQ(f.f8(Roamer::heading), 0xC1);
    EXPECT_EQ(f.f16(Roamer::loop_first), 300);
    EXPECT_EQ(f.f16(Roamer::base_image), 300);
    EXPECT_EQ(f.f8(Roamer::frames_per_quadrant), 4);
    EXPECT_EQ(f.f16(Roamer::loop_end), 560);
    EXPECT_EQ(f.f16(Roamer::ground_image), 400);
    EXPECT_EQ(f.f16(Roamer::phase20_image), 500);
    EXPECT_EQ(f.f16(Roamer::glide_image), 600);
    EXPECT_EQ(f.f8(Roamer::state_flags), 0);
    EXPECT_EQ(f.f8(Roamer::counter), 8);
    EXPECT_EQ(f.f8(Roamer::frame), 0);
    EXPECT_EQ(f.f8(Roamer::half_step), 0);
    EXPECT_EQ(f.f8(Roamer::tick), 9);
    EXPECT_EQ(f.f8(Roamer::tick_reload), 9);
    EXPECT_EQ(f.f8(Roamer::creator_byte), 7);
    EXPECT_EQ(f.f8(Roamer::byte_47), 0);
    EXPECT_EQ(f.f8(Roamer::shade), 0);
    // Only the low byte of the speed is cleared, so the former 0xFFFE reads 0xFF00.
    EXPECT_EQ(f.f16(Roamer::speed), 0xFF00);
    EXPECT_EQ(f.f8(Roamer::motion_flags), k.motion);
    EXPECT_EQ(f.f8(Roamer::spin), L::is_dos ? k.spin : 0);
    EXPECT_EQ(f.dword(f.r0 + Roamer::script), L::is_dos ? k.script : untouched);
    // Fields that the previous occupant left.
    EXPECT_EQ(f.f8(Roamer::target_heading), 0x5A);
    EXPECT_EQ(f.f8(Roamer::counter_reload), 0x5A);
  }
}

// The count in AX selects a speed of 1 to 3; x then moves by that many steps and y by one fewer,
// and BX ends at the number of y steps. In phase 08 the speed falls with the count, and 0xFFFF
// acts as -1 and gives 1. In phase 10 the scale differs: 5 already gives 3, and so does 0xFFF5.
TYPED_TEST(Roamers, TheMovesChooseTheSpeedFromTheCount) {
  using L = TypeParam;
  struct Case {
    recomp::Routine routine;
    u16 ax;
    u16 speed;
  };
  // Heading 64: x steps of 2, y steps of -3 (down the map).
  for (const Case& k : {Case{L::move_roamer_phase_08, 8, 3}, Case{L::move_roamer_phase_08, 7, 2},
                        Case{L::move_roamer_phase_08, 4, 2}, Case{L::move_roamer_phase_08, 3, 1},
                        Case{L::move_roamer_phase_08, 0xFFFF, 1}, Case{L::move_roamer_phase_10, 4, 2},
                        Case{L::move_roamer_phase_10, 5, 3}, Case{L::move_roamer_phase_10, 0xFFF5, 3}}) {
    this->place(1000, 1000, 64);
    const CpuState before = this->run_on_roamer(k.routine, k.ax);
    EXPECT_EQ(this->f16(Roamer::x), 1000 + 2 * k.speed) << k.ax;
    // The y step is subtracted, so a step of -3 raises y: at speed 3 the roamer goes from 1000 to
    // 1006, at speed 1 it stays.
    EXPECT_EQ(this->f16(Roamer::y), 1000 + 3 * (k.speed - 1)) << k.ax;
    EXPECT_EQ(recomp::bx(this->t.c), k.speed - 1) << k.ax;
    this->expect_kept(before, kept_registers::all & ~kept_registers::eax & ~kept_registers::ebx &
                                  ~kept_registers::edx);
  }
  // Octant 7 reads its y step from the byte after the table's eight.
  this->place(1000, 1000, 0xE0);
  this->run_on_roamer(L::move_roamer_phase_08, 8);
  // Heading 0xE0 divided by 32 is octant 7: three x steps of 8 give 1024, two y steps of -9 give
  // 1018.
  EXPECT_EQ(this->f16(Roamer::x), 1000 + 3 * 8);
  EXPECT_EQ(this->f16(Roamer::y), 1000 + 2 * 9);
}

// Heading 64 lies in the second quadrant, whose frames are 4 to 7. Three calls advance the frame;
// the fourth wraps it to 4, changes the state to standing and draws the new count from the random
// source.
TYPED_TEST(Roamers, LandingSlowsOverFourFramesAndStandsWithARandomCount) {
  using L = TypeParam;
  this->place(1000, 1000, 64);
  this->s8(Roamer::frame, 4);
  this->s8(Roamer::counter, 1);
  this->s8(Roamer::state_flags, roamer_state::landing);
  this->randoms = {0xFFFC};
  for (u8 frame : {5, 6, 7}) {
    this->run_on_roamer(L::run_roamer_phase_08);
    EXPECT_EQ(this->t.c.cf, 1);
    EXPECT_EQ(this->f8(Roamer::frame), frame);
  }
  this->run_on_roamer(L::run_roamer_phase_08);
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_EQ(this->f8(Roamer::frame), 4);
  EXPECT_EQ(this->f8(Roamer::state_flags), roamer_state::standing);
  EXPECT_EQ(this->f8(Roamer::counter), 15);
  EXPECT_EQ(this->f8(Roamer::shade), 4);
  // Speed 1: one x step a call, and the one pixel down at the end.
  EXPECT_EQ(this->f16(Roamer::x), 1000 + 4 * 2);
  EXPECT_EQ(this->f16(Roamer::y), 1001);
  // Out of the phase: nothing done.
  this->run_on_roamer(L::run_roamer_phase_08);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(this->f16(Roamer::x), 1008);

  // At speed 2 x moves by three steps: two of the move and one more.
  this->place(1000, 1000, 64);
  // A count of 5 falls in the range 4 to 7 and so gives speed 2, with one y step of 3.
  this->s8(Roamer::counter, 5);
  this->s8(Roamer::state_flags, roamer_state::landing);
  this->run_on_roamer(L::run_roamer_phase_08);
  EXPECT_EQ(this->f16(Roamer::x), 1000 + 3 * 2);
  EXPECT_EQ(this->f16(Roamer::y), 1000 + 3);
}

// While the count lasts, standing loops over the quadrant's frames; when it runs out, the roamer
// begins to take off with its count taken from counter_reload.
TYPED_TEST(Roamers, StandingRestartsItsFramesAtRandomAndStepsAsideAtTheEnd) {
  using L = TypeParam;
  // Mid-phase: the last frame restarts at the first or third at random.
  for (const auto& [r, frame] : {std::pair<u16, u8>{0, 4}, {2, 6}, {0xFFFD, 4}}) {
    this->place(1000, 1000, 64);
    this->s8(Roamer::frame, 6);
    this->s8(Roamer::counter, 2);
    this->s8(Roamer::state_flags, roamer_state::standing);
    // Bit 1 of the random number picks the restart: 2 has it and gives frame 4 + 2, while 0 and
    // 0xFFFD lack it and give frame 4.
    this->randoms = {r};
    this->run_on_roamer(L::run_roamer_phase_20);
    EXPECT_EQ(this->t.c.cf, 1);
    EXPECT_EQ(this->f8(Roamer::frame), frame) << r;
    EXPECT_EQ(this->f8(Roamer::counter), 1);
  }
  // Only the exact headings 64 and 192 step aside, by 2 pixels right or left. The distance isn't
  // the heading's table step, which for 192 (octant 6) would be 7.
  for (const auto& [heading, dx] : {std::pair<u8, int>{64, 2}, {192, -2}, {63, 0}, {65, 0}, {0, 0}, {128, 0}}) {
    // The last of the quadrant's four frames: heading 192 gives 12 | 3 = 15, heading 63 gives 3.
    const u8 last = (heading >> 4) | 3;
    this->place(1000, 1000, heading);
    this->s8(Roamer::frame, last - 1);
    this->s8(Roamer::counter, 1);
    this->s8(Roamer::counter_reload, 6);
    this->s8(Roamer::state_flags, roamer_state::standing);
    this->run_on_roamer(L::run_roamer_phase_20);
    EXPECT_EQ(this->t.c.cf, 1);
    EXPECT_EQ(this->f16(Roamer::x), 1000 + dx) << +heading;
    EXPECT_EQ(this->f8(Roamer::state_flags), roamer_state::taking_off);
    EXPECT_EQ(this->f8(Roamer::counter), 6);
    EXPECT_EQ(this->f8(Roamer::frame), last);
  }
}

// On its last count the phase still moves the roamer, then returns with carry clear, the same
// answer as when no phase applies. Only the taking_off bit goes; a turn in progress carries on.
TYPED_TEST(Roamers, TakingOffEndsWithTheFlightStepInTheSameCall) {
  using L = TypeParam;
  // Count 1: AX = 8, speed 3: x by 3 steps of 1, y up by 2 steps of 5.
  for (const auto& [heading, dy] : {std::pair<u8, int>{0, -10 - 3}, {1, -10}}) {
    this->place(1000, 1000, heading);
    this->s8(Roamer::frame, 1);
    this->s8(Roamer::counter, 1);
    this->s8(Roamer::shade, static_cast<u8>(-2));
    this->s8(Roamer::state_flags, roamer_state::taking_off | roamer_state::turning);
    this->run_on_roamer(L::run_roamer_phase_10);
    EXPECT_EQ(this->t.c.cf, 0);
    EXPECT_EQ(this->f16(Roamer::x), 1003);
    EXPECT_EQ(this->f16(Roamer::y), 1000 + dy) << +heading;
    EXPECT_EQ(this->f8(Roamer::shade), static_cast<u8>(-3));
    EXPECT_EQ(this->f8(Roamer::counter), 20);
    EXPECT_EQ(this->f8(Roamer::frame), 0);
    EXPECT_EQ(this->f8(Roamer::tick), 1);
    EXPECT_EQ(this->f8(Roamer::state_flags), roamer_state::turning);
  }
  // Mid-phase: frames run down; CF set.
  this->place(1000, 1000, 64);
  this->s8(Roamer::frame, 7);
  // AX is 9 less the count: 6 gives 3 here, and the count of 1 above gives 8.
  this->s8(Roamer::counter, 6);
  this->s8(Roamer::state_flags, roamer_state::taking_off);
  this->run_on_roamer(L::run_roamer_phase_10);
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_EQ(this->f8(Roamer::frame), 6);
  EXPECT_EQ(this->f16(Roamer::x), 1000 + 2 * 2);  // AX = 3: speed 2
}

// An edge takes effect at 64 pixels or less on the left and top, and at 96 or less before the
// width or height on the right and bottom: 2048 - 96 = 1952. A turn only sets the target heading
// and the flags; the position and heading aren't expected to move here.
TYPED_TEST(Roamers, TheEdgesTurnOnlyOutwardHeadings) {
  using L = TypeParam;
  this->put(L::map_pixel_width, 2048);
  this->put(L::map_pixel_height, 2048);
  struct Case {
    u16 x, y;
    u8 heading;
    u8 cf, target;
  };
  // The x value 0xFFFB counts as -5, beyond the left edge; read as unsigned it would lie past the
  // right edge, whose target is 0 and not 128. At the top, lowering heading 10 runs through 0 to
  // reach 192.
  const Case cases[] = {
      {1952, 1000, 128, 1, 0},   // right edge
      {1951, 1000, 128, 0, 0},   // not yet
      {1952, 1000, 0, 0, 0},     // right edge, heading up: alone
      {64, 1000, 200, 1, 128},   // left edge
      {65, 1000, 200, 0, 0},
      {0xFFFB, 1000, 129, 1, 128},
      {64, 1000, 128, 0, 0},
      {10, 10, 0, 0, 0},         // the left edge decides; the top is not looked at
      {1000, 64, 10, 1, 192},    // top
      {1000, 64, 64, 0, 0},
      {1000, 1952, 64, 0, 0},    // bottom
      {1000, 1952, 65, 1, 64},
      {1000, 1000, 65, 0, 0},    // no edge
  };
  for (const Case& k : cases) {
    this->place(k.x, k.y, k.heading);
    // A marker that no edge uses as its target, so a routine that reports no turn must also have
    // left the field alone.
    this->s8(Roamer::target_heading, 0x77);
    const CpuState before = this->run_on_roamer(L::turn_roamer_at_map_edge);
    SCOPED_TRACE(::testing::Message() << k.x << " " << k.y << " " << +k.heading);
    EXPECT_EQ(this->t.c.cf, k.cf);
    EXPECT_EQ(this->f8(Roamer::target_heading), k.cf ? k.target : 0x77);
    EXPECT_EQ(this->f8(Roamer::state_flags), k.cf ? roamer_state::turning | roamer_state::turn_lowers_heading : 0);
    this->expect_kept(before, kept_registers::all);
  }
}

// An object qualifies when its squared distance is at most 256, its side flags contain 4, its mode
// is 0 or 3 and its state is 0 or 1. The first object passes with 12 * 12 + 9 * 9 = 225; the
// second fails with 144 + 121 = 265.
TYPED_TEST(Roamers, NearbyObjectsGoIntoState43OnFiveCallsOf128) {
  using L = TypeParam;
  struct Object {
    u16 x, y;
    u8 side_flags, mode, state;
  };
  // Around (500, 500): 225 and 256 squared pixels are close enough, 265
  // not; the mode, the state and the side flags rule the others out.
  const Object objects[] = {{488, 491, 4, 0, 1}, {488, 489, 4, 0, 0}, {516, 500, 4, 0, 0}, {500, 500, 4, 2, 0},
                            {500, 500, 4, 1, 0}, {500, 500, 4, 0, 2}, {500, 500, 3, 0, 0}, {505, 495, 7, 3, 0}};
  // Using every third record makes the search pass over the records between them; objects 0, 2 and
  // 7 of the list become records 0, 6 and 21.
  for (u32 i = 0; i < std::size(objects); ++i) {
    const u32 o = object_record<L>(3 * i);
    this->set_word(o + ObjectRecord::x, objects[i].x);
    this->set_word(o + ObjectRecord::y, objects[i].y);
    this->set_byte(o + ObjectRecord::side_flags, objects[i].side_flags);
    this->set_byte(o + ObjectRecord::mode, objects[i].mode);
    this->set_byte(o + ObjectRecord::state, objects[i].state);
  }
  this->put(L::roamer_contact_x, 7);
  // Only the low seven bits count, and values 0 to 4 let the search run: 0x85 gives 5 and stops
  // it, 0x84 gives 4. A stopped call leaves the contact point alone too.
  this->randoms = {0x85};
  this->t.poison_registers();
  recomp::set_ax(this->t.c, 500);
  recomp::set_bx(this->t.c, 500);
  CpuState before = this->t.c;
  this->run(L::start_state_43_near_roamer);
  EXPECT_EQ(this->state_43_objects(), (std::vector<u32>{}));
  EXPECT_EQ(this->get(L::roamer_contact_x), 7);
  this->expect_kept(before, kept_registers::all);

  this->randoms = {0x84};
  this->run(L::start_state_43_near_roamer);
  EXPECT_EQ(this->state_43_objects(),
            (std::vector<u32>{object_record<L>(0), object_record<L>(6), object_record<L>(21)}));
  EXPECT_EQ(this->get(L::roamer_contact_x), 500);
  EXPECT_EQ(this->get(L::roamer_contact_y), 500);
  // The first run kept every register, so the same saved state serves for the second. This run
  // calls the state 43 stub, which keeps neither EAX, EBX, EDX nor ESI, so the routine has to
  // restore them.
  this->expect_kept(before, kept_registers::all);
}

}  // namespace
}  // namespace kolv::testing
