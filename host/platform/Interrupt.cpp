#include "host/platform/Interrupt.h"

#include <csignal>

#if !defined(_WIN32)
#include <signal.h>
#endif

namespace travenor::host {
namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) { interrupted = 1; }

}  // namespace

#if defined(_WIN32)

// The runtime puts the default action back before calling the handler: a second Ctrl-C ends the program.
void CatchInterrupt() { std::signal(SIGINT, OnInterrupt); }

#else

void CatchInterrupt() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a console read waiting for a line returns, so the host sees the flag at once.
    // SA_RESETHAND: a second Ctrl-C ends the program even while something long holds the host.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
}

#endif

bool Interrupted() { return interrupted != 0; }

}  // namespace travenor::host
