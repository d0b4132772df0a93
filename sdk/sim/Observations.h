// What the host saw a plugin do that a sound plugin never does. The plugin validator reads these
// counts after every step; nothing in the game changes because of them.
#pragma once

namespace travenor::sim {

struct Observations {
    long nonFiniteLines = 0;     // DrawLine with a coordinate that is not finite
    long projectedBehind = 0;    // ProjectF of a point at or behind the camera
    long staleActorUses = 0;     // an actor read or moved through a handle whose object is gone
    long objectsLeftAlive = 0;   // a plugin object still alive after its module's deleteMe
};

}  // namespace travenor::sim
