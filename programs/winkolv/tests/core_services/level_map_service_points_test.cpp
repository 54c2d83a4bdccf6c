// The service points of the level map loader's loops: the dword copy of
// the two layers, table A's long records and table B's packed records.
#include <string>
#include <vector>

#include "core_services_fixture.h"

namespace kolv {
namespace {

using recomp::wr32;
using recomp::wr8;
namespace kept = recomp::testing::kept_registers;

constexpr u32 block = 0x900000;
constexpr u32 extra_buffer = 0xA00000;
constexpr u32 slot_8_routine = 0x402000;

template <class L>
class LevelMapServicePoints : public ReleaseHarness<L> {
 protected:
  LevelMapServicePoints() {
    auto& t = this->t;
    t.stub(L::is_dos ? L::allocate_memory_block.address : L::allocate_large_file_buffer.address,
           keeping(kept::none, [](CpuState& c) { put(c, L::memory_block_address, block); }));
    t.stub(L::is_dos ? L::compose_drive_path_dos.address : L::compose_drive_path.address,
           keeping(L::is_dos ? kept::all : kept::none));
    // The file: its format byte, then zeros.
    t.stub(L::open_data_file.address, keeping(kept::none, [this](CpuState& c) {
             const u32 to = this->t.calls().back().ebx;
             recomp::fill_guest(c, to, 0, 1 + 32800 + 480 + 6656 + 20 * 136 + 2760 + 880 + 680 + 54825);
             wr8(c, to, format);
           }));
    t.stub(L::fill_map_table_a.address, keeping(kept::eax | kept::ebx | kept::edx | kept::esi | kept::ebp));
    t.stub(L::release_memory_block.address);
    t.stub(L::set_up_level_map.address, keeping(kept::none));
    t.stub(slot_8_routine, keeping(kept::none));
    wr32(t.c, L::render_driver_table + 32, slot_8_routine);
    put(t.c, L::level_extra_buffer, extra_buffer);
    if constexpr (!L::is_dos) {
      t.stub(L::checksum_block.address, keeping(kept::all & ~kept::edx));
      t.stub(L::special_level_module.address, keeping(kept::none));
      t.stub(L::special_level_follow_up.address, keeping(kept::none));
    }
    t.stub(L::is_dos ? L::abort_on_data_file_error.address : L::data_file_error_exit.address);
  }
  u8 format = 0;
};
TYPED_TEST_SUITE(LevelMapServicePoints, Releases);

TYPED_TEST(LevelMapServicePoints, TheLayerCopyAndTheRecordLoopsPassTheirPoints) {
  using L = TypeParam;
  // The two layers are 8200 dwords; table A's long records and table B's
  // packed ones are 20-pass loops; the plain block copies have no point.
  struct Case {
    u8 format;
    u32 record_loops;
  };
  for (const Case& k : {Case{0x00, 0}, Case{0x01, 0}, Case{0xFD, 1}, Case{0xFC, 0}, Case{0xFB, 1}, Case{0xFA, 1},
                        Case{0xF9, 0}, Case{0xF7, 0}}) {
    this->format = k.format;
    this->t.count_service_points();
    this->run(L::load_level_map);
    this->t.stop_counting_service_points();
    const std::size_t n = this->t.service_points();
    EXPECT_GE(n, 8199u + 19u * k.record_loops) << "format " << std::hex << int{k.format};
    EXPECT_LE(n, 8200u + 20u * k.record_loops) << "format " << std::hex << int{k.format};
    this->t.forget_service_points();
  }
}

}  // namespace
}  // namespace kolv
