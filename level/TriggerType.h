#pragma once
// The trigger kinds belong to the crowd, which reacts to them; the level's volumes name them from here too.
#include "crowd/TriggerType.h"
