// A guest machine with one release's table and the players' receive areas
// set up as the game's data has them: the pointer tables of the four areas,
// empty rings, and a ring descriptor per player.
#pragma once

#include <string>
#include <vector>

#include "../core_services/release_harness.h"
#include "link_play/link_state.h"

namespace kolv::testing {

template <class L>
class LinkAreas : public ReleaseHarness<L> {
 public:
  // Where the tests put the ring descriptors (game data in the image).
  static constexpr u32 descriptors = 0x60000000;
  static constexpr u32 descriptor_size = 20;

  LinkAreas() {
    for (u32 k = 0; k < link_receive_areas; ++k) {
      this->set_dword(L::link_raw_ring_bases + 4 * k, raw(k));
      this->set_dword(L::link_sync_ring_bases + 4 * k, sync(k));
      this->set_dword(L::link_message_ring_bases + 4 * k, message(k));
      this->set_dword(L::link_raw_ring_write_pointers + 4 * k, raw(k));
      this->set_dword(L::link_raw_ring_read_pointers + 4 * k, raw(k));
      const u32 d = descriptors + k * descriptor_size;
      this->set_dword(L::link_ring_descriptors + 4 * k, d);
      this->set_dword(d + RingDescriptor::raw_ring, raw(k));
      this->set_dword(d + RingDescriptor::sync_ring, sync(k));
      this->set_dword(d + RingDescriptor::raw_write_pointer_cell, L::link_raw_ring_write_pointers + 4 * k);
      this->set_dword(d + RingDescriptor::raw_read_pointer_cell, L::link_raw_ring_read_pointers + 4 * k);
      this->set_dword(d + RingDescriptor::sync_write_index_cell, L::link_sync_ring_write_indexes + 4 * k);
    }
  }

  static constexpr u32 raw(u32 k) { return link_message_area<L>(k) + LinkMessageArea::raw_ring; }
  static constexpr u32 sync(u32 k) { return link_message_area<L>(k) + LinkMessageArea::sync_ring; }
  static constexpr u32 message(u32 k) { return link_message_area<L>(k) + LinkMessageArea::message_ring; }
  u32 raw_write(u32 k) { return this->dword(L::link_raw_ring_write_pointers + 4 * k); }
  u32 raw_read(u32 k) { return this->dword(L::link_raw_ring_read_pointers + 4 * k); }
  u32 message_index(u32 k) { return this->dword(L::link_message_ring_write_indexes + 4 * k); }
  u32 sync_index(u32 k) { return this->dword(L::link_sync_ring_write_indexes + 4 * k); }

  // Bytes that a peer sent, written into area k's raw ring at its write
  // pointer as a transport would, wrapping.
  void arrive(u32 k, const std::vector<u8>& bytes) {
    u32 p = raw_write(k);
    for (u8 b : bytes) {
      this->set_byte(p, b);
      p = next_in_link_raw_ring(raw(k), p);
    }
    this->set_dword(L::link_raw_ring_write_pointers + 4 * k, p);
  }
  // Bytes written into a raw ring from ring position `at` on, wrapping,
  // without moving its pointers.
  void write_raw(u32 k, u32 at, const std::vector<u8>& bytes) {
    for (u32 i = 0; i < bytes.size(); ++i) this->set_byte(raw(k) + ((at + i) & link_raw_ring_mask), bytes[i]);
  }
  std::vector<u8> bytes_at(u32 address, u32 n) {
    std::vector<u8> out;
    for (u32 i = 0; i < n; ++i) out.push_back(this->byte(address + i));
    return out;
  }
  // A zero-terminated text in guest memory.
  void write_text(u32 at, const std::string& s) {
    for (u32 i = 0; i <= s.size(); ++i) this->set_byte(at + i, i < s.size() ? static_cast<u8>(s[i]) : 0);
  }
};

// A fixture made for one case of a table, inside another test.
template <class Fixture>
struct LinkScene : Fixture {
  void TestBody() override {}
};

// Stubs the plain-buffer marker search of fixture `h`: over ECX bytes from
// EDI, the first place of the three marker bytes at ESI; found, the frame
// pointer is set past them and CF raised.
template <class L, class H>
void stub_plain_marker_search(H& h) {
  h.stub(L::search_buffer_for_marker,
         {.body =
              [&h](recomp::CpuState& c) {
                const StubCall& call = h.t.calls().back();
                c.cf = 0;
                for (u32 p = call.edi; p + 3 <= call.edi + call.ecx; ++p) {
                  bool match = true;
                  for (u32 i = 0; i < 3; ++i) match = match && recomp::rd8(c, p + i) == recomp::rd8(c, call.esi + i);
                  if (match) {
                    recomp::put(c, L::received_frame_ptr, p + 3);
                    c.cf = 1;
                    return;
                  }
                }
              },
          .kept = recomp::testing::kept_registers::all});
}

}  // namespace kolv::testing
