/*
 * Binds the trigger's kind to scene data through a table of names; a new TriggerType member needs
 * its own pair there before data can name it.
 */
#include "level/Trigger.h"

#include "engine/content/Fields.h"

namespace skycrowd {

void Trigger::Reflect(engine::Fields& f) {
    f.Enum("triggerType", triggerType,
           {{"StartFly", ::skycrowd::TriggerType::StartFly},
            {"LoseControl", ::skycrowd::TriggerType::LoseControl},
            {"EndFly", ::skycrowd::TriggerType::EndFly},
            {"Gate", ::skycrowd::TriggerType::Gate},
            {"Enemy", ::skycrowd::TriggerType::Enemy}});
}

}  // namespace skycrowd
