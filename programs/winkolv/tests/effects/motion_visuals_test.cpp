/*
 * Checks how a moving object leaves particles and marks behind it. The fixture replaces the called
 * routines with stubs that append to one list, so a test can compare the order of calls, their ESI
 * and the working point with a table of cases. The emitters run for real in the first test and
 * become stubs where the step routine that chooses among them is run. Random draws are scripted
 * for each run, and their count shows where a routine stopped. The last test follows an image
 * drawn beside its object.
 */
#include "effects/motion_visuals.h"

#include "effects/object_fields.h"
#include "effects_harness.h"

namespace kolv::testing {
namespace {

using T = MotionVisualTables;

// What a spawner or mark routine was called with.
struct Visual {
  u32 routine;
  u32 esi;
  u16 point_x, point_y;
  bool operator==(const Visual&) const = default;
};

// An object of a chosen kind; its queued record at 0x00E00000; the
// spawners, mark routines and emitters as recording stubs.
template <class L>
class MotionVisuals : public EffectsHarness<L> {
 protected:
  static constexpr u32 object = L::object_table;
  static constexpr u32 queued = 0x00E00000;
  MotionVisuals() {
    this->set_dword(object + ObjectRecord::queued_record, queued);
    this->script_second_random({});
  }
  // Each stub captures its routine by value because it runs after the loop has ended. All stubs
  // append to `seen`, so calls to different routines keep their common order.
  void record_calls_of(std::initializer_list<recomp::Routine> routines) {
    for (recomp::Routine r : routines)
      this->stub(r, {.body = [this, r](CpuState& c) {
                       seen.push_back({r.address, c.esi, this->get(L::working_point_x), this->get(L::working_point_y)});
                     }});
  }
  void stub_marks_and_particles() {
    record_calls_of({L::spawn_particle_pair, L::spawn_particle_pair_bank_b, L::spawn_drift_particles,
                     L::spawn_burst_particle, L::add_plain_mark_a, L::add_plain_mark_b, L::add_two_stage_mark_a,
                     L::add_two_stage_mark_b, L::add_drifting_mark_a, L::add_drifting_mark_b});
  }
  void stub_emitters() {
    record_calls_of({L::emit_plain_marks_with_point, L::emit_plain_marks, L::emit_two_stage_marks,
                     L::emit_drifting_and_two_stage_marks});
  }
  void set_object(u8 kind, u8 direction, u8 counter) {
    this->set_byte(object + ObjectRecord::kind, kind);
    this->set_byte(object + ObjectRecord::direction, direction);
    this->set_byte(object + ObjectRecord::frame_counter, counter);
  }
  // Writes the value at offset 8 and the full amount at offset 10. The step routine picks its
  // emitter from the ratio of the two.
  void set_level(u32 record, u16 value, u16 full) {
    this->set_word(record + 8, value);
    this->set_word(record + 10, full);
  }
  // Drops the calls of the preceding case, so a test can loop over its cases with one fixture. EBP
  // carries the object's address into the routine.
  void run_on_object(recomp::Routine r, std::vector<u16> draws) {
    seen.clear();
    this->script_second_random(std::move(draws));
    this->t.c.ebp = object;
    this->run(r);
  }
  std::vector<Visual> seen;
};
TYPED_TEST_SUITE(MotionVisuals, Releases);

// For a plain mark the first draw decides whether there is one and the second picks the routine: 1
// takes a, while 0 and 2 take b. Kind 34 still spends the second draw on b but calls nothing.
// emit_plain_marks_with_point sets the point only once the first draw has passed, whereas the
// two-stage emitter sets it even when no mark follows, as 12, 12 after draws 1, 1 shows.
TYPED_TEST(MotionVisuals, TheEmitters) {
  using L = TypeParam;
  this->stub_marks_and_particles();
  const u32 marks_24 = L::motion_visuals_kind_24 + T::mark_offsets;
  const u32 marks_25 = L::motion_visuals_kind_25 + T::mark_offsets;
  const u32 marks_30 = L::motion_visuals_kind_30 + T::mark_offsets;
  const u32 marks_34 = L::motion_visuals_kind_34 + T::mark_offsets;
  const u32 marks_default = L::motion_visuals_default + T::mark_offsets;
  struct Case {
    const char* name;
    recomp::Routine routine;
    u8 kind;
    std::vector<u16> draws;
    u32 draws_made;
    std::vector<Visual> calls;
    u16 point_x, point_y;  // afterwards, 99 when untouched
  };
  // In the drifting emitter, draws 16, 0, 1, 1, 0 mean: 16 gives a burst, 0 allows the drifting
  // mark, 1 picks its routine a, 1 allows the two-stage mark and 0 picks its routine b. The
  // two-stage test is reversed here: 1 and 3 pass and 0 fails, while in emit_two_stage_marks 0
  // passes and 1 fails.
  const Case cases[] = {
      {"with point: first draw fails", L::emit_plain_marks_with_point, 24, {1}, 1, {}, 99, 99},
      {"with point: pair a", L::emit_plain_marks_with_point, 24, {0, 1}, 2,
       {{L::add_plain_mark_a.address, marks_24, 10, 10}}, 10, 10},
      {"with point: kind 8 keeps the point", L::emit_plain_marks_with_point, 8, {4, 2}, 2,
       {{L::add_plain_mark_b.address, marks_default, 99, 99}}, 99, 99},
      {"with point: unlisted kind", L::emit_plain_marks_with_point, 77, {0, 0}, 2,
       {{L::add_plain_mark_b.address, marks_default, 99, 99}}, 99, 99},
      {"with point: kind 34 never takes pair b", L::emit_plain_marks_with_point, 34, {0, 0}, 2, {}, 8, 8},
      {"plain: no point", L::emit_plain_marks, 30, {0, 1}, 2, {{L::add_plain_mark_a.address, marks_30, 99, 99}}, 99,
       99},
      {"two-stage: burst and pair a", L::emit_two_stage_marks, 30, {8, 0, 1}, 3,
       {{L::spawn_burst_particle.address, marks_30, 7, 12}, {L::add_two_stage_mark_a.address, marks_30, 7, 12}}, 7,
       12},
      {"two-stage: second draw fails", L::emit_two_stage_marks, 99, {1, 1}, 2, {}, 12, 12},
      {"two-stage: kind 25 keeps its offsets", L::emit_two_stage_marks, 25, {1, 0, 0}, 3,
       {{L::add_two_stage_mark_b.address, marks_25, 12, 12}}, 12, 12},
      {"drifting: all five draws, kind 25 at the kind-30 offsets", L::emit_drifting_and_two_stage_marks, 25,
       {16, 0, 1, 1, 0}, 5,
       {{L::spawn_burst_particle.address, marks_30, 12, 12},
        {L::add_drifting_mark_a.address, marks_30, 12, 12},
        {L::add_two_stage_mark_b.address, marks_30, 12, 12}},
       12, 12},
      {"drifting: neither mark", L::emit_drifting_and_two_stage_marks, 34, {1, 1, 0}, 3, {}, 8, 8},
      {"drifting: kind 34 pair b is skipped", L::emit_drifting_and_two_stage_marks, 34, {1, 0, 0, 1, 0}, 5, {}, 8,
       8},
      {"drifting: two-stage only", L::emit_drifting_and_two_stage_marks, 34, {1, 1, 3, 1}, 4,
       {{L::add_two_stage_mark_a.address, marks_34, 8, 8}}, 8, 8},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // 99 matches none of the points the emitters set, so it survives only if the routine leaves
    // the point alone.
    this->put(L::working_point_x, 99);
    this->put(L::working_point_y, 99);
    this->set_object(k.kind, 0, 0);
    this->run_on_object(k.routine, k.draws);
    EXPECT_EQ(this->second_draws, k.draws_made);
    EXPECT_EQ(this->seen, k.calls);
    EXPECT_EQ(this->get(L::working_point_x), k.point_x);
    EXPECT_EQ(this->get(L::working_point_y), k.point_y);
    EXPECT_EQ(this->t.c.ebp, this->object);
  }
}

// For kinds 24, 32 and 5 the counter runs through 0, 1 and 2, and the wrap releases a pair: 2 goes
// to 0 when counting up, 0 goes to 2 when counting down. Kinds 34 and 38 release a bank b pair
// without a wrap too, and 34 goes from 3 to 0, where it adds a mark before the pair. Side bit 0x40
// or a set flags111 ends the step before the draw and the counter.
TYPED_TEST(MotionVisuals, TheCounterAndThePairs) {
  using L = TypeParam;
  this->stub_marks_and_particles();
  this->stub_emitters();
  this->set_level(this->queued, 1000, 100);  // above four fifths: no emitter
  const auto tables = [](u32 block, u32 part) { return block + part; };
  struct Case {
    const char* name;
    u8 kind, direction, counter, side_flags, flags111;
    u16 draw;
    u32 draws_made;
    u8 counter_after;
    std::vector<u32> calls;  // routines, with their ESI in `tables_seen`
    std::vector<u32> tables_seen;
  };
  // Counter 0x7F must go to 0x80 without a pair; an unsigned check for values above 2 would reset
  // it to 0 and spawn. Draw 1 brings drift particles for kind 24 and for kind 5 facing 4, and
  // makes kind 8 scatter a pair from the drift table.
  const Case cases[] = {
      {"hidden side bit", 32, 0, 2, 0x40, 0, 0, 0, 2, {}, {}},
      {"flags 111", 32, 0, 2, 0, 1, 0, 0, 2, {}, {}},
      {"kind 8 scatters and skips the counter", 8, 0, 1, 0, 0, 1, 1, 1,
       {L::spawn_particle_pair.address}, {tables(L::motion_visuals_default, T::drift)}},
      {"kind 32 counter 1", 32, 0, 1, 0, 0, 0, 1, 2, {}, {}},
      {"kind 32 counter 2 wraps", 32, 0, 2, 0, 0, 0, 1, 0,
       {L::spawn_particle_pair.address}, {tables(L::motion_visuals_kind_32, T::pairs)}},
      {"kind 32 counter 0x7F", 32, 0, 0x7F, 0, 0, 0, 1, 0x80, {}, {}},
      {"kind 24 drifts and counts up", 24, 0, 2, 0, 0, 1, 1, 0,
       {L::spawn_drift_particles.address, L::spawn_particle_pair.address},
       {tables(L::motion_visuals_kind_24, T::drift), tables(L::motion_visuals_kind_24, T::pairs)}},
      {"other kind downwards from 0", 5, 3, 0, 0, 0, 0, 1, 2,
       {L::spawn_particle_pair.address}, {tables(L::motion_visuals_default, T::pairs)}},
      {"other kind downwards from 2", 5, 3, 2, 0, 0, 0, 1, 1, {}, {}},
      {"other kind facing bit 2 counts up", 5, 4, 2, 0, 0, 1, 1, 0,
       {L::spawn_drift_particles.address, L::spawn_particle_pair.address},
       {tables(L::motion_visuals_default, T::drift), tables(L::motion_visuals_default, T::pairs)}},
      {"kind 34 at 0 leaves a mark", 34, 0, 3, 0, 0, 0, 1, 0,
       {L::add_plain_mark_a.address, L::spawn_particle_pair_bank_b.address},
       {tables(L::motion_visuals_kind_34, T::mark_offsets), tables(L::motion_visuals_kind_34, T::pairs)}},
      {"kind 34 at 1", 34, 0, 0, 0, 0, 0, 1, 1,
       {L::spawn_particle_pair_bank_b.address}, {tables(L::motion_visuals_kind_34, T::pairs)}},
      {"kind 38", 38, 0, 1, 0, 0, 0, 1, 2,
       {L::spawn_particle_pair_bank_b.address}, {tables(L::motion_visuals_kind_38, T::pairs)}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    this->set_object(k.kind, k.direction, k.counter);
    this->set_byte(this->object + ObjectRecord::side_flags, k.side_flags);
    this->set_byte(this->object + EffectObject::flags111, k.flags111);
    this->t.poison_registers();
    // The snapshot precedes the loading of EBP, so EBP is compared with the object's address
    // instead. ESI and EDI are left out of the check; the tests below find the queued record's
    // address in EDI.
    const CpuState before = this->t.c;
    this->run_on_object(L::step_object_motion_visuals, {k.draw});
    EXPECT_EQ(this->second_draws, k.draws_made);
    EXPECT_EQ(this->byte(this->object + ObjectRecord::frame_counter), k.counter_after);
    std::vector<u32> calls, esis;
    for (const Visual& v : this->seen) {
      calls.push_back(v.routine);
      esis.push_back(v.esi);
    }
    EXPECT_EQ(calls, k.calls);
    EXPECT_EQ(esis, k.tables_seen);
    for (u32 CpuState::*reg : {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx})
      EXPECT_EQ(this->t.c.*reg, before.*reg);
    EXPECT_EQ(this->t.c.ebp, this->object);
  }
}

// The emitter changes at each fifth of the full level, and the bound itself belongs to the lower
// band: 20 of 100 still gives the drifting and two-stage emitter, 21 gives the next. With a full
// level of 0, value 0 falls in the lowest band and 1 lies above them all, so the routine must not
// divide by it.
TYPED_TEST(MotionVisuals, TheEmitterByFifths) {
  using L = TypeParam;
  this->stub_marks_and_particles();
  this->stub_emitters();
  struct Case {
    u16 value, full;
    recomp::Routine emitter;  // 0: none
  };
  // The rows with 65535 need more than 16 bits: four fifths of it is exactly 52428, and a product
  // such as 5 * 52429 = 262145 would shrink to 1 in a word and look like a low level.
  const Case cases[] = {
      {20, 100, L::emit_drifting_and_two_stage_marks}, {21, 100, L::emit_two_stage_marks},
      {40, 100, L::emit_two_stage_marks},              {41, 100, L::emit_plain_marks},
      {60, 100, L::emit_plain_marks},                  {61, 100, L::emit_plain_marks_with_point},
      {80, 100, L::emit_plain_marks_with_point},       {81, 100, {0}},
      {0, 0, L::emit_drifting_and_two_stage_marks},    {1, 0, {0}},
      {52428, 65535, L::emit_plain_marks_with_point},  {52429, 65535, {0}},
      {13107, 65535, L::emit_drifting_and_two_stage_marks},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value);
    SCOPED_TRACE(k.full);
    // Kind 38 spawns a bank b pair before the emitter is called, so the last entry in `seen` is
    // the emitter or, if none is chosen, the pair.
    this->set_object(38, 0, 0);
    this->set_level(this->queued, k.value, k.full);
    this->run_on_object(L::step_object_motion_visuals, {0});
    ASSERT_FALSE(this->seen.empty());
    if (k.emitter.exists()) {
      EXPECT_EQ(this->seen.back().routine, k.emitter.address);
    } else {
      EXPECT_EQ(this->seen.back().routine, L::spawn_particle_pair_bank_b.address);
    }
    EXPECT_EQ(this->t.c.edi, this->queued);
  }
}

// 0xFFFFFFFF in the queued record field means that there is none. Kind 8 with draw 1 scatters one
// pair, and a level of 0 out of 0 falls in the lowest band, which makes the two expected calls.
TYPED_TEST(MotionVisuals, AnObjectWithoutQueuedRecord) {
  using L = TypeParam;
  this->stub_marks_and_particles();
  this->stub_emitters();
  // The Windows copy reads its default record; the DOS copy reads through
  // -1 + 8, which wraps to guest address 7.
  const u32 read_from = L::is_dos ? 0xFFFFFFFFu : static_cast<u32>(L::default_queued_record);
  this->set_level(read_from, 0, 0);
  this->set_object(8, 0, 0);
  this->set_dword(this->object + ObjectRecord::queued_record, 0xFFFFFFFFu);
  this->run_on_object(L::step_object_motion_visuals, {1});
  ASSERT_EQ(this->seen.size(), 2u);
  EXPECT_EQ(this->seen[1].routine, L::emit_drifting_and_two_stage_marks.address);
  EXPECT_EQ(this->t.c.edi, read_from);
}

class FacingImage : public EffectsHarness<Dos> {};

// The table holds one signed byte pair for each direction, x before y: 400 - 300 - 3 gives 97 and
// 600 - 500 + 9 gives 109. Read as unsigned, the -3 would be 253 and the image would land at 353.
TEST_F(FacingImage, DrawnBesideTheObjectAtItsFacingsOffset) {
  using L = Dos;
  stub_drawing();
  set_byte(L::facing_image_offsets + 2 * 6, static_cast<u8>(-3));
  set_byte(L::facing_image_offsets + 2 * 6 + 1, 9);
  set_word(L::object_table + ObjectRecord::x, 400);
  set_word(L::object_table + ObjectRecord::y, 600);
  set_byte(L::object_table + ObjectRecord::direction, 6);
  put(L::camera_x, 300);
  put(L::camera_y, 500);
  t.poison_registers();
  const CpuState before = t.c;
  t.c.ebp = L::object_table;
  run(L::draw_facing_image);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].address, draw_image);
  EXPECT_EQ(drawn[0].ax, 97);
  EXPECT_EQ(drawn[0].bx, 109);
  EXPECT_EQ(drawn[0].cx, 1831);
  EXPECT_EQ(t.c.eax, before.eax);
  EXPECT_EQ(t.c.ecx, before.ecx);
  EXPECT_EQ(t.c.ebp, L::object_table);
}

}  // namespace
}  // namespace kolv::testing
