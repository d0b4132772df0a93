// Plain value types the host hands to plugins. Plain aggregates: copied by value, no invariants.
#pragma once

struct Vector {            // world location or direction, world units, Z up
    float x = 0, y = 0, z = 0;
};

struct Vector2 {           // canvas size in pixels
    int x = 0, y = 0;
};

struct Vector2F {          // canvas position in pixels
    float x = 0, y = 0;
};

struct Rotator {           // orientation; 65536 units make one full turn
    int pitch = 0, yaw = 0, roll = 0;
};

struct LinearColor {       // drawing colour, components on a 0 to 255 scale
    float R = 0, G = 0, B = 0, A = 0;
};
