#pragma once
// IMergeData: the merge board's data asset as the game controller holds it. The controller only keeps the
// reference for the board; the asset itself (merge/MergeData) lives in the merge library above.
#include "engine/content/Fields.h"

namespace skycrowd {

class MergeData;

class IMergeData {
  public:
    virtual ~IMergeData() = default;
};

}  // namespace skycrowd

/// Scene files and messages name the field's target by the asset's own class name.
namespace engine {
template <>
inline RefType RefTypeOf<skycrowd::MergeData>() {
    return RefTypeByInterface<skycrowd::IMergeData>("MergeData");
}
}  // namespace engine
