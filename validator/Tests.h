// The validator's tests, one function each; ValidatorTest.h lists them with their names.
#pragma once
#include "validator/ValidatorTest.h"

namespace travenor::validator {

Outcome DescriptorSanity(const RunContext& context);
Outcome LoadUnloadCycles(const RunContext& context);
Outcome UnloadMidMatch(const RunContext& context);
Outcome CompanionOrder(const RunContext& context);
Outcome QueuedCommandsAtUnload(const RunContext& context);
Outcome InstallerBesideLoadedPlugins(const RunContext& context);
Outcome GameStateChaos(const RunContext& context);
Outcome ConsoleChaos(const RunContext& context);
Outcome MessageChaos(const RunContext& context);
Outcome FlatMemory(const RunContext& context);

}  // namespace travenor::validator
