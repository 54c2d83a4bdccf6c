// Motion visuals. Every draw comes from the second random stream; how many
// a call makes depends on the draws themselves and is part of the game's
// behaviour (linked play and replays run the same sequence).
#include "effects/motion_visuals.h"

#include "effects/draw_list.h"
#include "effects/object_fields.h"

namespace kolv {
namespace {

using recomp::return_point;
using recomp::rd16;
using recomp::rd8;
using recomp::wr8;
using T = MotionVisualTables;

// A kind's table block and the working-point offset of its burst particles.
struct KindVisuals {
  u32 tables;
  u16 point_x, point_y;
  // False only for the default row. emit_plain then leaves the working point as it was.
  bool listed;
};

inline constexpr u16 default_point = 12;
inline constexpr u8 unscattered_kind = 8;
inline constexpr u8 pair_b_less_kind = 34;
inline constexpr u8 mark_and_bank_b_kind = 34;
inline constexpr u8 bank_b_kind = 38;

// The kinds in the order the game compares them.
template <class L>
KindVisuals kind_visuals(u8 kind) {
  switch (kind) {
    case 24: return {L::motion_visuals_kind_24, 10, 10, true};
    case 30: return {L::motion_visuals_kind_30, 7, 12, true};
    case 25: return {L::motion_visuals_kind_25, 12, 12, true};
    case 32: return {L::motion_visuals_kind_32, 10, 10, true};
    case 34: return {L::motion_visuals_kind_34, 8, 8, true};
    case 36: return {L::motion_visuals_kind_36, 10, 10, true};
    case 38: return {L::motion_visuals_kind_38, 8, 8, true};
    default: return {L::motion_visuals_default, default_point, default_point, false};
  }
}

// spawn_burst_particle adds this point to the object's position, so it has to be set before that
// call.
template <class L>
void set_working_point(CpuState& c, u16 x, u16 y) {
  put(c, L::working_point_x, x);
  put(c, L::working_point_y, y);
}

// The drawn number arrives in AX. On a false result the callers return at once, without their own
// guest_return.
template <class L>
[[nodiscard]] bool draw(CpuState& c, recomp::Routine self, u32 call_site) {
  return recomp::call_guest(c, L::random_second_stream, return_point(self, call_site));
}

// Pair a or b: a draw with bit 0 set takes pair a; otherwise pair b, which
// kind 34 never uses.
template <class L>
[[nodiscard]] bool pair_a_or_b(CpuState& c, recomp::Routine self, u32 call_site, recomp::Routine a,
                               recomp::Routine b) {
  // Uses three call sites in a row, from call_site to call_site + 2, so a caller's next own number
  // must lie beyond them.
  GUEST_GO_ON_OR(draw<L>(c, self, call_site), false);
  if ((recomp::ax(c) & 1u) != 0) return recomp::call_guest(c, a, return_point(self, call_site + 1));
  // The test comes after the draw, so kind 34 uses up a random number even when it leaves no mark.
  if (rd8(c, c.ebp + ObjectRecord::kind) == pair_b_less_kind) return true;
  return recomp::call_guest(c, b, return_point(self, call_site + 2));
}

// The two plain-mark emitters: one chance in four, then pair a or b.
template <class L>
void emit_plain(CpuState& c, recomp::Routine self, bool with_point) {
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::random_second_stream, return_point(self, 1));
  // Three calls in four end here after a single draw. The remaining ones make a second draw to
  // choose the pair.
  if ((recomp::ax(c) & 3u) != 0) return recomp::guest_return(c);
  const KindVisuals k = kind_visuals<L>(rd8(c, c.ebp + ObjectRecord::kind));
  // The mark routines read their offsets through ESI, so it must be set before either pair is
  // called.
  c.esi = k.tables + T::mark_offsets;
  if (with_point && k.listed) set_working_point<L>(c, k.point_x, k.point_y);
  if (!pair_a_or_b<L>(c, self, 2, L::add_plain_mark_a, L::add_plain_mark_b)) return;
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void emit_plain_marks_with_point(CpuState& c) {
  emit_plain<L>(c, L::emit_plain_marks_with_point, true);
}

template <class L>
void emit_plain_marks(CpuState& c) {
  emit_plain<L>(c, L::emit_plain_marks, false);
}

// Makes two independent tests: one chance in eight of a burst particle, then one in four of a
// mark. The second draw is made whatever the first one gave, and a mark costs a further draw for
// its pair.
template <class L>
void emit_two_stage_marks(CpuState& c) {
  constexpr recomp::Routine self = L::emit_two_stage_marks;
  recomp::function_entry(c, self);
  const KindVisuals k = kind_visuals<L>(rd8(c, c.ebp + ObjectRecord::kind));
  // Unlike emit_plain, this sets the point for unlisted kinds too, which get 12, 12.
  set_working_point<L>(c, k.point_x, k.point_y);
  c.esi = k.tables + T::mark_offsets;
  GUEST_CALL(c, L::random_second_stream, return_point(self, 1));
  // The spawner restores ESI, so the mark offsets set above are still in place for the pair below.
  if ((recomp::ax(c) & 7u) == 0) GUEST_CALL(c, L::spawn_burst_particle, return_point(self, 2));
  GUEST_CALL(c, L::random_second_stream, return_point(self, 3));
  if ((recomp::ax(c) & 3u) != 0) return recomp::guest_return(c);
  if (!pair_a_or_b<L>(c, self, 4, L::add_two_stage_mark_a, L::add_two_stage_mark_b)) return;
  recomp::guest_return(c);
}

// The tests for drifting and two-stage marks are separate, so one call can leave both, either or
// neither. Drifting marks have one chance in four, two-stage marks three in four.
template <class L>
void emit_drifting_and_two_stage_marks(CpuState& c) {
  constexpr recomp::Routine self = L::emit_drifting_and_two_stage_marks;
  recomp::function_entry(c, self);
  const u8 kind = rd8(c, c.ebp + ObjectRecord::kind);
  const KindVisuals k = kind_visuals<L>(kind);
  // The point is that of the object's own kind. Only the mark offsets are exchanged for kind 25.
  set_working_point<L>(c, k.point_x, k.point_y);
  // Kind 25 takes the kind-30 offsets here.
  c.esi = (kind == 25 ? kind_visuals<L>(30).tables : k.tables) + T::mark_offsets;
  GUEST_CALL(c, L::random_second_stream, return_point(self, 1));
  if ((recomp::ax(c) & 15u) == 0) GUEST_CALL(c, L::spawn_burst_particle, return_point(self, 2));
  GUEST_CALL(c, L::random_second_stream, return_point(self, 3));
  if ((recomp::ax(c) & 3u) == 0 && !pair_a_or_b<L>(c, self, 4, L::add_drifting_mark_a, L::add_drifting_mark_b))
    return;
  // Site 7 follows the three sites, 4 to 6, that the drifting pair may use. The drifting routines
  // restore all registers, so ESI still points at the offsets for the two-stage pair.
  GUEST_CALL(c, L::random_second_stream, return_point(self, 7));
  if ((recomp::ax(c) & 3u) != 0 && !pair_a_or_b<L>(c, self, 8, L::add_two_stage_mark_a, L::add_two_stage_mark_b))
    return;
  recomp::guest_return(c);
}

void draw_facing_image(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::draw_facing_image);
  recomp::push_all_registers(c);
  const u8 direction = rd8(c, c.ebp + ObjectRecord::direction);
  const u32 offsets = L::facing_image_offsets + 2u * direction;
  // The offset bytes are signed and widened to 16 bits before the sum: 0xFE becomes 0xFFFE, which
  // moves the image by -2.
  const u16 dx = static_cast<u16>(static_cast<i8>(rd8(c, offsets)));
  const u16 dy = static_cast<u16>(static_cast<i8>(rd8(c, offsets + 1)));
  // Hands the driver a screen position in AX and BX and the image in CX. The registers pushed
  // above are restored after the call.
  recomp::set_ax(c, dx + rd16(c, c.ebp + ObjectRecord::x) - get(c, L::camera_x));
  recomp::set_bx(c, dy + rd16(c, c.ebp + ObjectRecord::y) - get(c, L::camera_y));
  recomp::set_cx(c, L::facing_image);
  GUEST_CALL_INDIRECT(c, recomp::rd32(c, L::render_driver_table + driver_slot::draw_image),
                      return_point(L::draw_facing_image, 1));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Spawns particles, steps the animation counter and then picks a mark emitter from two words of
// the queued record. Only EAX to EDX are restored for the caller; ESI and EDI are not.
template <class L>
void step_object_motion_visuals(CpuState& c) {
  constexpr recomp::Routine self = L::step_object_motion_visuals;
  recomp::function_entry(c, self);
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ebx);
  recomp::push32(c, c.ecx);
  recomp::push32(c, c.edx);
  const auto done = [&] {
    c.edx = recomp::pop32(c);
    c.ecx = recomp::pop32(c);
    c.ebx = recomp::pop32(c);
    c.eax = recomp::pop32(c);
    recomp::guest_return(c);
  };
  const u32 object = c.ebp;
  // Leaving here comes before the first draw, so an object skipped by these bits does not advance
  // the random stream.
  if ((rd8(c, object + ObjectRecord::side_flags) & 0x40u) != 0 ||
      (rd8(c, object + EffectObject::flags111) & 1u) != 0)
    return done();
  c.edi = recomp::rd32(c, object + ObjectRecord::queued_record);
  // The words at offsets 8 and 10 of this record are read further down, so a pointer of 0 or all
  // ones is replaced by a default record first.
  if constexpr (!L::is_dos)
    if (c.edi == 0 || c.edi == 0xFFFFFFFFu) c.edi = L::default_queued_record;
  const u32 queued = c.edi;
  const u8 kind = rd8(c, object + ObjectRecord::kind);
  const KindVisuals k = kind_visuals<L>(kind);
  GUEST_CALL(c, L::random_second_stream, return_point(self, 1));
  bool step_counter = true;
  // About half of the calls spawn here. For kind 8 that also skips the counter and goes straight
  // to the choice of emitter, while other kinds continue with the counter.
  if ((recomp::ax(c) & 1u) != 0) {
    if (kind == unscattered_kind) {
      c.esi = L::motion_visuals_default + T::drift;
      GUEST_CALL(c, L::spawn_particle_pair, return_point(self, 2));
      step_counter = false;
    } else {
      c.esi = k.tables + T::drift;
      GUEST_CALL(c, L::spawn_drift_particles, return_point(self, 3));
    }
  }
  if (step_counter) {
    const u32 counter_at = object + ObjectRecord::frame_counter;
    u8 counter = rd8(c, counter_at);
    if (kind == mark_and_bank_b_kind || kind == bank_b_kind) {
      // Runs 0, 1, 2, 3, 0 and never returns early, so these two kinds spawn a bank b pair on
      // every call.
      counter = static_cast<u8>((counter + 1u) & 3u);
    } else if (kind == 32 || kind == 36 || kind == 24 ||
               (rd8(c, object + ObjectRecord::direction) & 4u) != 0) {
      // Counts 0, 1, 2 and back to 0. Until it wraps, the routine returns at once, which skips the
      // emitters below as well as the pair.
      counter = static_cast<u8>(counter + 1u);
      if (static_cast<i8>(counter) < 3) {
        wr8(c, counter_at, counter);
        return done();
      }
      counter = 0;
    } else {
      // Counts down 2, 1, 0. The step below 0 gives 0xFF, whose bit 7 marks the wrap back to 2, so
      // this direction also goes on only at every third step.
      counter = static_cast<u8>(counter - 1u);
      if ((counter & 0x80u) == 0) {
        wr8(c, counter_at, counter);
        return done();
      }
      counter = 2;
    }
    wr8(c, counter_at, counter);
    if (kind == mark_and_bank_b_kind) {
      // For kind 34 the counter is 0 on one call in four, and only then is a plain mark added
      // before the pair.
      if (counter == 0) {
        c.esi = k.tables + T::mark_offsets;
        GUEST_CALL(c, L::add_plain_mark_a, return_point(self, 4));
      }
      c.esi = k.tables + T::pairs;
      GUEST_CALL(c, L::spawn_particle_pair_bank_b, return_point(self, 5));
    } else if (kind == bank_b_kind) {
      c.esi = k.tables + T::pairs;
      GUEST_CALL(c, L::spawn_particle_pair_bank_b, return_point(self, 6));
    } else {
      c.esi = k.tables + T::pairs;
      GUEST_CALL(c, L::spawn_particle_pair, return_point(self, 7));
    }
  }
  // Adding a plain mark above can leave EDI at a mark record, so the queued record is put back.
  c.edi = queued;
  // The division drops the remainder. With 100 at offset 10 a fifth is 20, so a value up to 20
  // picks the first emitter, 21 to 40 the second, 41 to 60 the third and 61 to 80 the fourth. With
  // less than 5 there, only a value of 0 picks one.
  const u16 fifth = static_cast<u16>(rd16(c, queued + 10) / 5u);
  const u16 value = rd16(c, queued + 8);
  recomp::Routine emitter{0};
  if (value <= fifth) {
    emitter = L::emit_drifting_and_two_stage_marks;
  } else if (value <= static_cast<u16>(fifth * 2u)) {
    emitter = L::emit_two_stage_marks;
  } else if (value <= static_cast<u16>(fifth * 3u)) {
    emitter = L::emit_plain_marks;
  } else if (value <= static_cast<u16>(fifth * 4u)) {
    emitter = L::emit_plain_marks_with_point;
  }
  // A value above four fifths leaves the routine number at 0, and no emitter is called.
  if (emitter.exists()) GUEST_CALL(c, emitter, return_point(self, 8));
  done();
}

KOLV_FOR_BOTH_RELEASES(step_object_motion_visuals)
KOLV_FOR_BOTH_RELEASES(emit_plain_marks_with_point)
KOLV_FOR_BOTH_RELEASES(emit_plain_marks)
KOLV_FOR_BOTH_RELEASES(emit_two_stage_marks)
KOLV_FOR_BOTH_RELEASES(emit_drifting_and_two_stage_marks)

}  // namespace kolv
