// A guest machine for the event log's tests: log entries written by the
// test, and the callees of the playback as recording stubs.
#pragma once

#include <array>

#include "../core_services/release_harness.h"
#include "ai_tasks/event_log.h"
#include "map/region_record.h"
#include "object_geometry/structure_record.h"

namespace kolv::testing {

template <class L>
class EventLogHarness : public ReleaseHarness<L> {
 public:
  static constexpr u32 slot(u32 index) { return L::event_log_entries + index * EVENT_LOG_ENTRY_SIZE; }
  static constexpr u32 structure(u32 index) { return L::structure_records + index * STRUCTURE_RECORD_SIZE; }

  // An entry at slot `index`.
  void entry(u32 index, u8 code, i32 tick, u32 record = 0, u16 x = 0, u16 y = 0, u16 z = 0) {
    const u32 e = slot(index);
    this->set_byte(e + EventLogEntry::code, code);
    this->set_dword(e + EventLogEntry::record, record);
    this->set_word(e + EventLogEntry::point_x, x);
    this->set_word(e + EventLogEntry::point_y, y);
    this->set_word(e + EventLogEntry::point_z, z);
    this->set_dword(e + EventLogEntry::tick, static_cast<u32>(tick));
  }
  void scroll_entry(u32 index, i32 tick, u32 x, u32 y) {
    entry(index, event_code_scroll, tick);
    this->set_dword(slot(index) + EventLogEntry::scroll_x, x);
    this->set_dword(slot(index) + EventLogEntry::scroll_y, y);
  }
  void end_marker(u32 index) { this->set_dword(slot(index) + EventLogEntry::tick, event_log_end_marker); }
  u32 pointer() { return this->get(L::event_log_pointer); }
};

}  // namespace kolv::testing
