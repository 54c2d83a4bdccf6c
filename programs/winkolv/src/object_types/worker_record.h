// The record queued for an object as the state steps read and write it. The
// Windows copies take the game's default record in place of a pointer of 0
// or -1; the DOS game's data has no such record, so its copies take a record
// of our own there (host memory, never guest address 0 or -1 plus an offset).
#pragma once

#include "layout/layout.h"

namespace kolv {

// Field offsets of the queued record that the state steps use.
namespace QueuedRecord {
inline constexpr u32 work_rate = 6;   // high nibble: work per frame
inline constexpr u32 direction = 21;  // 0-7
inline constexpr u32 flags = 23;      // bits 0 and 1
}  // namespace QueuedRecord

struct QueuedRecordAccess {
  u32 address;  // the record's guest address, or 0 for our own record
  bool own;     // the DOS copies' stand-in for a missing record

  u8 read8(CpuState& c, u32 offset) const;
  void write8(CpuState& c, u32 offset, u32 value) const;
};

// The queued record of the object at `object` (its +8).
template <class L>
QueuedRecordAccess queued_record_access(CpuState& c, u32 object);

// Our own stand-in record of the DOS copies, cleared (for the tests).
void clear_own_queued_record();

}  // namespace kolv
