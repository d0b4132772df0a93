// Compiled as plugin code is, with one include named by the build: a header the plugin may use
// compiles; one from the simulation or the host must not be found.
#include KORVANE_PROBE_HEADER
