#include "validator/Tests.h"

namespace travenor::validator {

const std::vector<ValidatorTest>& AllTests() {
    static const std::vector<ValidatorTest> tests = {
        {"descriptor", 1, &DescriptorSanity},
        {"load-unload", 1, &LoadUnloadCycles},
        {"unload-mid-match", 1, &UnloadMidMatch},
        {"companion-order", 1, &CompanionOrder},
        {"queued-commands", 1, &QueuedCommandsAtUnload},
        {"installer", 1, &InstallerBesideLoadedPlugins},
        {"game-state-chaos", 1, &GameStateChaos},
        {"console-chaos", 2, &ConsoleChaos},
        {"message-chaos", 2, &MessageChaos},
        {"flat-memory", 1, &FlatMemory},
    };
    return tests;
}

}  // namespace travenor::validator
