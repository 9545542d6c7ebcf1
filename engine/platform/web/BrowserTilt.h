#pragma once
// BrowserTilt: feeds engine::Tilt from the page's deviceorientation events. The browser reports angles
// (beta about the device's x axis, gamma about y, alpha about z, in degrees); their change between two
// events over the time between them is the rotation rate Tilt carries, in radians per second. A reading
// older than a quarter of a second counts as rest (zero), so a sensor that stops does not leave the
// camera turning. Listening starts once the game asks for the sensor (Tilt::Enable); on iOS the browser
// asks the player first, from the first touch. A browser without the sensor reads zero.
namespace engine::web {

class BrowserTilt {
  public:
    /// Once a frame, before World::Step.
    static void Feed();
};

}  // namespace engine::web
