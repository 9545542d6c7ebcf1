/*
 * Switches the item's own object on; subclasses can override Play.
 */
#include "ui/TutorialItem.h"

#include "game/Extensions.h"

namespace skycrowd {

void TutorialItem::Play() {
    Extensions::SetActive(*this);
}

}  // namespace skycrowd
