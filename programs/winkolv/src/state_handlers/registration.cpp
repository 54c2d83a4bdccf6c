// The object pass, the dispatch by state code and the queueing of sprites.
#include "function_tables.h"
#include "state_handlers/object_pass.h"

namespace kolv {
namespace {

template <class L>
constexpr recomp::FunctionEntry both_releases[] = {
    {L::drop_finished_own_paths.address, &drop_finished_own_paths<L>},
    {L::run_object_pass.address, &run_object_pass<L>},
    {L::dispatch_object_state_handlers.address, &dispatch_object_state_handlers<L>},
    {L::queue_object_sprites.address, &queue_object_sprites<L>},
    {L::queue_object_sprites_body.address, &queue_object_sprites_body<L>},
    {L::queue_multipart_sprites.address, &queue_multipart_sprites<L>},
    {L::queue_multipart_sprites_body.address, &queue_multipart_sprites_body<L>},
};

constexpr recomp::FunctionEntry windows_only[] = {
    {Win::queue_sprites_clip_entry.address, &queue_sprites_clip_entry},
};

}  // namespace

const SubsystemFunctions state_handlers_table{
    "object state handlers",
    {both_releases<Dos>},
    {both_releases<Win>, windows_only},
};

}  // namespace kolv
