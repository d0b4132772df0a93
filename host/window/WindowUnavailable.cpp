// The live window of a build without a windowing library: --window says so and the program fails.
#include <iostream>

#include "host/window/LiveWindow.h"

namespace travenor::host {

int RunLiveWindow(Host&, const std::vector<StartupScript>&) {
    std::cerr << "travenor-host: this build has no window\n";
    return 1;
}

}  // namespace travenor::host
