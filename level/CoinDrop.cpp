#include "level/CoinDrop.h"

#include <cmath>
#include <limits>
#include <string>

#include "engine/content/Fields.h"
#include "engine/content/Instantiate.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/ValidationReport.h"
#include "level/CoinMove.h"

namespace skycrowd {

namespace {

// Each coin is an object. The lower end is the Validate hook's.
constexpr engine::Fields::Range kCoins{std::numeric_limits<double>::lowest(), 1000.0, " coins"};

}  // namespace

void CoinDrop::Reflect(engine::Fields& f) {
    f.Field("coin", coin);
    f.Field("count", count);
    f.Limit("count", count, kCoins);
    f.Field("spread", spread);
    f.Field("offset", offset);
}

void CoinDrop::Drop() {
    const CoinMove* prototype = coin.get();
    if (!prototype) return;
    const engine::Vec3 centre = transform().position() + offset;
    // A fixed pattern (golden-angle steps) rather than random points: drops must not move the seeded
    // random stream that the fights use.
    constexpr float kGoldenAngle = 2.39996323f;
    for (int i = 0; i < count; ++i) {
        const float a = kGoldenAngle * float(i);
        // The square root spaces the coins evenly over the disc instead of crowding its centre.
        // Four coins with spread 1 get radii of about 0.35, 0.61, 0.79 and 0.94; a single coin
        // sits exactly at the centre.
        const float r = count > 1 ? spread * std::sqrt((float(i) + 0.5f) / float(count)) : 0.0f;
        const engine::Vec3 at = centre + engine::Vec3(std::cos(a) * r, std::sin(a) * r, 0.0f);
        engine::Instantiate(*prototype, at, engine::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
}

void CoinDrop::Validate(engine::ValidationReport& r) const {
    if (count < 0) r.Fault(*this, "count", std::to_string(count) + " is below 0");
    // Written as a negation so that NaN is reported too.
    if (!(spread >= 0)) r.Fault(*this, "spread", engine::ValidationReport::Number(spread) + " is below 0");
}

}  // namespace skycrowd
