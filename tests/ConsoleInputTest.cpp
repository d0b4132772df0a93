// Console lines from a pipe, read the way the paced console reads them: a wait with nothing written
// runs out, written bytes end the wait and read back whole, and the writer's close reads as the end.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "host/platform/ConsoleInput.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

using namespace std::chrono_literals;
using travenor::host::IsTerminal;
using travenor::host::ReadInput;
using travenor::host::WaitForInput;

// Owns both ends of an OS pipe. An end of -1 either failed to open or is already closed, and Close
// skips it, so closing an end early and again in the destructor does no harm.
struct Pipe {
    int reader = -1, writer = -1;

    Pipe() {
        int ends[2];
#if defined(_WIN32)
        // Binary mode keeps "\r\n" untranslated, which the round-trip test relies on.
        const bool made = _pipe(ends, 4096, _O_BINARY) == 0;
#else
        const bool made = pipe(ends) == 0;
#endif
        if (made) reader = ends[0], writer = ends[1];
    }
    ~Pipe() {
        Close(reader);
        Close(writer);
    }
    // Counts as success only when the whole text goes out in one write.
    bool put(const std::string& text) const {
#if defined(_WIN32)
        return _write(writer, text.data(), static_cast<unsigned>(text.size())) == static_cast<int>(text.size());
#else
        return write(writer, text.data(), text.size()) == static_cast<long>(text.size());
#endif
    }
    static void Close(int& fd) {
        if (fd < 0) return;
#if defined(_WIN32)
        _close(fd);
#else
        close(fd);
#endif
        // Marking the end closed lets the destructor skip it after a test has closed the writer
        // itself.
        fd = -1;
    }
};

// With nothing written, a 20 ms wait must return false rather than block. A pipe must not be taken
// for a terminal.
TEST(ConsoleInput, AWaitOnAnEmptyPipeRunsOut) {
    Pipe pipe;
    ASSERT_GE(pipe.reader, 0);
    EXPECT_FALSE(IsTerminal(pipe.reader));
    EXPECT_FALSE(WaitForInput(pipe.reader, 20ms));
}

TEST(ConsoleInput, WrittenBytesEndTheWaitAndReadBackWhole) {
    Pipe pipe;
    ASSERT_GE(pipe.reader, 0);
    ASSERT_TRUE(pipe.put("pace on\r\nballs\n"));
    EXPECT_TRUE(WaitForInput(pipe.reader, 5000ms));
    char buffer[64];
    const long got = ReadInput(pipe.reader, buffer, sizeof buffer);
    ASSERT_GT(got, 0);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got)), "pace on\r\nballs\n");
}

// After the writer closes, the byte already written still reads back first. The next wait then
// reports readiness and the read returns 0, which marks end of input.
TEST(ConsoleInput, TheWritersCloseReadsAsTheEnd) {
    Pipe pipe;
    ASSERT_GE(pipe.reader, 0);
    ASSERT_TRUE(pipe.put("x"));
    Pipe::Close(pipe.writer);
    char buffer[8];
    EXPECT_TRUE(WaitForInput(pipe.reader, 5000ms));
    EXPECT_EQ(ReadInput(pipe.reader, buffer, sizeof buffer), 1);
    EXPECT_TRUE(WaitForInput(pipe.reader, 5000ms));
    EXPECT_EQ(ReadInput(pipe.reader, buffer, sizeof buffer), 0);
}

}  // namespace
