// The service points that the walks of the player-control routines pass: the
// search for the next master of a linked game, the waypoint overlay's walk
// along a path and the walk over the level's item list, over both releases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core_services/release_harness.h"
#include "../core_services/service_point_counts.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// A loop of `passes` passes that checks at its back-edge passes one service
// point fewer than a loop that checks once per pass.
template <class L>
class MasterSearchServicePoints : public ReleaseHarness<L> {};
TYPED_TEST_SUITE(MasterSearchServicePoints, Releases);

TYPED_TEST(MasterSearchServicePoints, EachStepUpToTheNextActivePlayerPassesOne) {
  using L = TypeParam;
  this->stub(L::is_dos ? L::release_link_slot : L::mark_slot_255);
  this->stub(L::reset_player_link_buffers);
  this->stub(L::mark_link_player_gone);
  struct Case {
    u8 player, master;
    std::vector<u8> active;
    u32 steps;  // player numbers tried before one is active; 0 = no search
  };
  const Case cases[] = {
      {2, 2, {1, 0, 1, 1}, 1},
      {0, 0, {1, 0, 1, 0}, 2},
      {0, 0, {1, 0, 0, 1}, 3},
      {0, 3, {1, 1, 1, 1}, 0},  // not the master: nothing is searched
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.player) + " from master " + std::to_string(k.master));
    for (u32 p = 0; p < 4; ++p) this->set_byte(L::link_player_active + p, k.active[p]);
    this->put(L::link_master_player, k.master);
    this->put(L::link_players_left, 3);
    this->put(L::order_args_x, k.player);
    this->put(L::order_args_y, 1);
    this->t.count_service_points();
    this->run(L::remove_link_player);
    if (k.steps == 0) {
      EXPECT_EQ(this->t.service_points(), 0u);
    } else {
      expect_back_edges(this->t.service_points(), k.steps);
    }
    this->t.stop_counting_service_points();
    this->t.forget_service_points();
  }
}

template <class L>
class PathOverlayServicePoints : public ReleaseHarness<L> {
 protected:
  static constexpr u32 box_drawer = 0x00F0002C;
  PathOverlayServicePoints() {
    this->put(L::camera_x, 0);
    this->put(L::camera_y, 0);
    this->put(L::view_width, 320);
    this->put(L::view_height, 200);
    this->put(L::path_debug_on, 1);
    this->put(L::path_debug_object, this->record(1));
    this->set_dword(L::render_driver_table + 44, box_drawer);
    this->t.stub(box_drawer, {.kept = kept_registers::none});
    this->stub(L::format_decimal_16);
    this->stub(L::draw_small_font_string, {.kept = kept_registers::none});
  }
  static constexpr u32 node(u32 i) { return L::path_nodes + 8 * i; }
  // A path of `length` nodes from node 0, every other one inside the view,
  // ended by `end`.
  void lay_path(u32 length, u32 end) {
    for (u32 i = 0; i < length; ++i) {
      this->set_word(node(i), i % 2 ? 0 : 40 + 2 * i);
      this->set_word(node(i) + 2, 60);
      this->set_dword(node(i) + 4, i + 1 == length ? end : node(i + 1));
    }
    this->set_dword(this->record(1) + ObjectRecord::own_path, length ? node(0) : end);
  }
};
TYPED_TEST_SUITE(PathOverlayServicePoints, Releases);

TYPED_TEST(PathOverlayServicePoints, EachWaypointDrawnOrNotPassesOne) {
  using L = TypeParam;
  for (u32 end : {0u, 0xFFFFFFFFu}) {
    for (u32 length : {0u, 1u, 3u, 40u}) {
      SCOPED_TRACE(std::to_string(length) + " nodes ended by " + std::to_string(end));
      this->lay_path(length, end);
      this->t.count_service_points();
      this->run(L::draw_object_path_debug);
      expect_back_edges(this->t.service_points(), length);
      this->t.stop_counting_service_points();
      this->t.forget_service_points();
    }
  }
}

TYPED_TEST(PathOverlayServicePoints, NoneWhileTheOverlayIsOff) {
  using L = TypeParam;
  this->lay_path(5, 0);
  this->put(L::path_debug_on, 0);
  this->t.count_service_points();
  this->run(L::draw_object_path_debug);
  EXPECT_EQ(this->t.service_points(), 0u);
}

template <class L>
class LevelItemsServicePoints : public ReleaseHarness<L> {
 protected:
  LevelItemsServicePoints() {
    this->stub(L::copy_level_texts, {.kept = kept_registers::none});
    this->stub(L::create_map_item, {.kept = kept_registers::none});
  }
  void set_item(u32 i, u16 x, u8 kind) {
    this->set_word(L::level_item_list + 10 * i, x);
    this->set_word(L::level_item_list + 10 * i + 2, 100);
    this->set_byte(L::level_item_list + 10 * i + 4, kind);
  }
};
TYPED_TEST_SUITE(LevelItemsServicePoints, Releases);

// The walk always covers the whole list, whatever the entries hold.
TYPED_TEST(LevelItemsServicePoints, TheWalkOverTheHundredAndFiftyEntriesPassesOneBetweenEntries) {
  using L = TypeParam;
  struct Case {
    const char* name;
    u32 placed;  // entries from the first that hold an item to place
  };
  for (const Case k : {Case{"all empty", 0}, Case{"a few", 3}, Case{"all placed", 150}}) {
    SCOPED_TRACE(k.name);
    for (u32 i = 0; i < 150; ++i) this->set_item(i, i < k.placed ? 10 + i : 0xFFFF, i == 1 ? 37 : 5);
    this->t.count_service_points();
    this->run(L::place_level_map_items);
    expect_back_edges(this->t.service_points(), 150);
    this->t.stop_counting_service_points();
    this->t.forget_service_points();
  }
}

}  // namespace
}  // namespace kolv
