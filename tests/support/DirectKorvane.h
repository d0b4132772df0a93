// Korvane's plugin object driven directly, without its module, in the current simulated game: a
// session of its own and the host's wrappers, as onLoad finds them. Shared by the tests, the
// benchmarks and the fuzzers (no test framework here).
#pragma once
#include <memory>
#include <string>

#include "plugin/Korvane.h"
#include "sim/Game.h"

namespace testing_support {

class DirectKorvane {
public:
    DirectKorvane();
    ~DirectKorvane();  // the plugin and its log handle go before its session
    DirectKorvane(const DirectKorvane&) = delete;
    DirectKorvane& operator=(const DirectKorvane&) = delete;

    std::unique_ptr<travenor::sim::Session> session;
    std::shared_ptr<Korvane> plugin;
};

}  // namespace testing_support
