// The queued record of the state steps; see worker_record.h.
#include "object_types/worker_record.h"

#include <array>

#include "core_services/object_record.h"

namespace kolv {

namespace {

constexpr u32 own_record_size = 64;

std::array<u8, own_record_size>& own_record() {
  // Each thread has its own record, zeroed on first use. What is written to it stays until
  // clear_own_queued_record runs on the same thread.
  thread_local std::array<u8, own_record_size> record{};
  return record;
}

bool is_missing(u32 pointer) { return pointer == 0 || pointer == 0xFFFFFFFFu; }

}  // namespace

u8 QueuedRecordAccess::read8(CpuState& c, u32 offset) const {
  // The modulo keeps every offset inside the 64 bytes: offset 70 lands on byte 6. Guest reads take
  // the offset unchanged.
  return own ? own_record()[offset % own_record_size] : recomp::rd8(c, address + offset);
}

void QueuedRecordAccess::write8(CpuState& c, u32 offset, u32 value) const {
  if (own)
    own_record()[offset % own_record_size] = static_cast<u8>(value);
  else
    recomp::wr8(c, address + offset, value);
}

template <class L>
QueuedRecordAccess queued_record_access(CpuState& c, u32 object) {
  const u32 pointer = recomp::rd32(c, object + ObjectRecord::queued_record);
  // Both 0 and 0xFFFFFFFF count as missing; other pointers are used as they are, without a range
  // check.
  if (!is_missing(pointer)) return {pointer, false};
  if constexpr (L::is_dos)
    return {0, true};
  else
    return {L::default_queued_record, false};
}

void clear_own_queued_record() { own_record().fill(0); }

template QueuedRecordAccess queued_record_access<Dos>(CpuState&, u32);
template QueuedRecordAccess queued_record_access<Win>(CpuState&, u32);

}  // namespace kolv
