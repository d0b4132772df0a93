// What the host program asks of its platform about itself.
#pragma once
#include <filesystem>

namespace travenor::host {

std::filesystem::path ExecutableFolder();  // empty when the platform will not say
bool StandardInputIsTerminal();

}  // namespace travenor::host
