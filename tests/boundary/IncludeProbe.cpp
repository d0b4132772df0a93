// Compiled as one side's code is (the plugin's, the host's or the validator's), with one include
// named by the build: a header that side may use compiles; one across its boundary must not be found.
#include KORVANE_PROBE_HEADER
