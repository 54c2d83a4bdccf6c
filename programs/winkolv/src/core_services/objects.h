// The object table: the current object's record.
#pragma once

#include "core_services/object_record.h"

namespace kolv {

template <class L> void current_object_record(CpuState& c);

}  // namespace kolv
