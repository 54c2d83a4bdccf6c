/*
 * Checks the routine that turns the region markers into a list of overview pixels, each paired
 * with the address of the marker found there. The fixture supplies small view tables, 64 free
 * marker records and stubs for the clear and the marker search; place() fills in records, and
 * list() reads the result back up to its end mark. The clear has to come first, since its fill
 * provides that end mark.
 */
#include <vector>

#include "render/overview_marker_list.h"
#include "render_fixture.h"

namespace kolv {
namespace {

// Markers on a map whose view tables divide by 16 (column) and 32 (row),
// over an overview 40 wide; the marker search as a stub that answers the
// first marker within 8 pixels of the point asked.
template <class L>
class MarkerList : public RenderHarness<L> {
 public:
  MarkerList() {
    for (u32 i = 0; i <= 2048; ++i) {
      this->set_dword(L::view_column_table + 4 * i, std::min(i / 16, 40u));
      this->set_dword(L::view_row_table + 4 * i, std::min(i / 32, 50u));
    }
    this->put(L::minimap_width, 40);
    // An x of 0xFFFF marks a free record, so a test lists just the markers it places.
    for (u32 m = 0; m < 64; ++m) this->set_word(marker(m), 0xFFFF);
    this->stub(L::clear_span_table, {.body = [](CpuState& c) {
                                       for (u32 k = 0; k < 130; ++k)
                                         recomp::wr32(c, L::marker_overview_list + 4 * k, 0xFFFFFFFF);
                                       // The stub lowers the flag, so a 1 at the end of a run
                                       // shows that the routine raises it after the clear.
                                       put(c, L::marker_overview_list_ready, u8{0});
                                     }});
    this->stub(L::find_region_marker_near_point, {.body = [this](CpuState& c) {
                                                    const auto& k = this->t.calls().back();
                                                    searches.push_back({k.eax, k.ebx});
                                                    for (u32 m = 0; m < 64; ++m) {
                                                      const i32 x = this->word(marker(m)), y = this->word(marker(m) + 2);
                                                      if (x == 0xFFFF) continue;
                                                      // A marker's own position lies 4 and 8 pixels from
                                                      // its test point, just inside the limit, so each
                                                      // placed marker can be found from its own
                                                      // coordinates.
                                                      if (std::abs(x + 4 - static_cast<i32>(k.eax)) <= 8 &&
                                                          std::abs(y + 8 - static_cast<i32>(k.ebx)) <= 8) {
                                                        put(c, L::last_found_region_marker, marker(m));
                                                        return;
                                                      }
                                                    }
                                                  }});
  }
  static u32 marker(u32 m) { return L::region_markers + 6 * m; }
  void place(u32 m, u16 x, u16 y) {
    this->set_word(marker(m), x);
    this->set_word(marker(m) + 2, y);
  }
  std::vector<std::pair<u32, u32>> searches;
  std::vector<std::pair<u32, u32>> list() {
    std::vector<std::pair<u32, u32>> out;
    for (u32 k = 0; k < 65; ++k) {
      const u32 p = this->dword(L::marker_overview_list + 4 * k);
      if (p == 0xFFFFFFFF) break;
      // The list is two arrays of 65 dwords, 64 entries and an end mark: pixel offsets first, then
      // marker addresses 65 * 4 = 260 bytes on.
      out.emplace_back(p, this->dword(L::marker_overview_list + 260 + 4 * k));
    }
    return out;
  }
};
TYPED_TEST_SUITE(MarkerList, Releases);

TYPED_TEST(MarkerList, EachDistinctPositionIsListedOnceWithTheMarkerFoundThere) {
  using L = TypeParam;
  using F = TestFixture;
  this->place(3, 100, 200);   // column 6, row 6: offset 246
  this->place(5, 500, 64);    // column 31, row 2: 111
  this->place(6, 101, 210);   // the same pixel as marker 3
  this->place(9, 96, 195);    // another map point on the same pixel
  this->place(12, 3000, 20);  // past the map: the tables' last column
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::lookup_entry_rectangles);
  this->expect_registers_kept(before);
  // An offset is row * 40 + column: marker 3 gives 6 * 40 + 6 = 246 and marker 5 gives 2 * 40 + 31
  // = 111. Entries follow marker order, and the first marker on a pixel is the one listed.
  EXPECT_EQ(this->list(), (std::vector<std::pair<u32, u32>>{{246, F::marker(3)}, {111, F::marker(5)}, {40, F::marker(12)}}));
  // Markers 6 and 9 cause no search, so repeats are dropped before it. The search gets map
  // coordinates as stored, 3000 included.
  EXPECT_EQ(this->searches, (std::vector<std::pair<u32, u32>>{{100, 200}, {500, 64}, {3000, 20}}));
  EXPECT_EQ(this->get(L::marker_overview_list_ready), 1);
  const auto clears = this->calls_of(L::clear_span_table);
  ASSERT_EQ(clears.size(), 1u);
  EXPECT_EQ(clears[0].return_address, L::marker_list_clear_return);
  EXPECT_EQ(this->calls_of(L::find_region_marker_near_point)[0].return_address, L::marker_list_search_return);
}

TYPED_TEST(MarkerList, AMarkerNearAnEarlierOneGetsTheEarlierOnesAddress) {
  using L = TypeParam;
  this->place(1, 400, 380);  // column 25, row 11
  this->place(2, 402, 384);  // row 12, but marker 1's test point is within 8
  this->run(L::lookup_entry_rectangles);
  const auto l = this->list();
  ASSERT_EQ(l.size(), 2u);
  // The pixels differ, 11 * 40 + 25 = 465 and 12 * 40 + 25 = 505, so both are listed. The search
  // at (402, 384) meets marker 1's test point (404, 388) first, and the list takes the search's
  // answer over the marker being processed.
  EXPECT_EQ(l[1].second, TestFixture::marker(1));
}

TYPED_TEST(MarkerList, NoMarkersLeaveAnEmptyListThatIsReady) {
  using L = TypeParam;
  this->run(L::lookup_entry_rectangles);
  EXPECT_TRUE(this->list().empty());
  EXPECT_TRUE(this->searches.empty());
  // The flag tells a finished empty list from one not built yet.
  EXPECT_EQ(this->get(L::marker_overview_list_ready), 1);
}

}  // namespace
}  // namespace kolv
