// Ctrl-C: the first one asks the host to stop at the next tick or line, leaving whatever it wrote
// whole; a second one ends the program at once, as it would without the host's help.
#pragma once

namespace travenor::host {

void CatchInterrupt();                  // from now on Ctrl-C sets the flag below (once)
[[nodiscard]] bool Interrupted();       // Ctrl-C was pressed since CatchInterrupt

}  // namespace travenor::host
