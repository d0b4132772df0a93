// The host program from outside: its command line, its exit status, standard input with hostile
// lines, the built-in demo, and real-time play.
#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "tests/support/HostProgram.h"
#include "tests/support/TemporaryFolder.h"

using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;
using testing_support::HostProgram;
using testing_support::ProgramRun;
using testing_support::RunningHost;
using testing_support::TemporaryFolder;

namespace {

struct CommandLine {
    std::string name;
    std::string arguments;
    int exitCode;
    std::string out;  // what standard output starts with
    std::string err;  // what standard error starts with
};

void PrintTo(const CommandLine& c, std::ostream* os) { *os << c.name; }

class ProgramOptions : public testing::TestWithParam<CommandLine> {};

}  // namespace

TEST_P(ProgramOptions, AnswerAsDocumented) {
    const CommandLine& c = GetParam();
    ProgramRun run = HostProgram(c.arguments).run();
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    EXPECT_THAT(run.out, StartsWith(c.out));
    EXPECT_THAT(run.err, StartsWith(c.err));
    if (c.err.empty()) {
        EXPECT_THAT(run.err, IsEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    HostProgram, ProgramOptions,
    testing::Values(
        CommandLine{"help", "--help", 0, "usage: travenor-host [--folder DIR]", ""},
        CommandLine{"version", "--version", 0, "travenor-host " TRAVENOR_KIT_VERSION "\n", ""},
        CommandLine{"unknown", "--frobnicate", 2, "", "travenor-host: unknown option \"--frobnicate\"\nusage:"},
        CommandLine{"missing_folder", "--folder /nonexistent/host", 2, "",
                    "travenor-host: no host folder /nonexistent/host\n"},
        CommandLine{"folder_without_value", "--folder", 2, "", "travenor-host: --folder needs a value\n"},
        CommandLine{"script_without_value", "--script", 2, "", "travenor-host: --script needs a value\n"},
        CommandLine{"missing_script", "--script /nonexistent/a.cfg", 1,
                    "cannot run script /nonexistent/a.cfg: no such file", ""}),
    [](const auto& info) { return info.param.name; });

TEST(HostProgram, ExitsNonZeroAfterAScriptWithAFailedLineWhoseLaterLinesStillRan) {
    TemporaryFolder work("program");
    std::ofstream(work / "bad.cfg") << "echo first\nmatch start balls 99\necho last\n";
    std::ofstream(work / "good.cfg") << "echo fine\n";

    ProgramRun run = HostProgram("--script bad.cfg --script good.cfg", "", work.path()).run();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "first\n"
                       "match start: balls must be a whole number from 0 to 16, not \"99\"\n"
                       "bad.cfg:2: failed: match start balls 99\n"
                       "last\n"
                       "fine\n");

    EXPECT_EQ((HostProgram("--script good.cfg", "", work.path()).run().exitCode), 0);
}

// Something that exists but is no script file: a pipe that would be read for ever where there is one.
#if defined(_WIN32)
constexpr const char* kNotAFile = ".";
#else
constexpr const char* kNotAFile = "/dev/stdin";
#endif

// Lines a terminal or a pipe may carry; each is refused in one line and the console reads on.
TEST(HostProgram, SurvivesHostileLinesOnStandardInput) {
    std::string input = "echo start\n";
    input += std::string("echo a\0b\n", 9);
    input += "echo \xFF\xFE\n";
    input += "echo " + std::string(10 << 20, 'z') + "\n";
    input += "tick 99999999999999999999\n";
    input += "exec " + std::string(kNotAFile) + "\n";
    input += "echo end\n";
    ProgramRun run = HostProgram("-i", input).run();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "start\n"
                       "line refused: it holds a NUL byte\n"
                       "line refused: it is not valid UTF-8\n"
                       "line refused: 10485765 bytes, at most 4096\n"
                       "tick: N must be a whole number from 0 to 432000, not \"99999999999999999999\"\n"
                       "cannot run script " + std::string(kNotAFile) + ": not a regular file\n"
                       "end\n");
}

// --demo and --script run in the order given on the command line.
TEST(HostProgram, RunsTheDemoAndScriptsInTheOrderGiven) {
    TemporaryFolder work("order");
    std::ofstream(work / "note.cfg") << "echo the note\n";
    ProgramRun before = HostProgram("--script note.cfg --demo", "", work.path()).run();
    ProgramRun after = HostProgram("--demo --script note.cfg", "", work.path()).run();
    EXPECT_EQ(before.exitCode, 0) << before.out;
    EXPECT_EQ(after.exitCode, 0) << after.out;
    EXPECT_THAT(before.out, StartsWith("the note\n"));
    // The note after the demo's last line (the plugins unload when the program ends).
    const auto demoOver = after.out.find("=== demo over ===\n");
    ASSERT_NE(demoOver, std::string::npos) << after.out;
    EXPECT_EQ(after.out.find("the note\n"), demoOver + std::string("=== demo over ===\n").size());
}

TEST(HostProgram, TheBuiltInDemoIsTheExampleScript) {
    TemporaryFolder work("demo");
    ProgramRun demo = HostProgram("--demo", "", work.path()).run();
    // Absolute in this process's terms: under Wine a bare "/..." would name the work folder's drive.
    const auto example = std::filesystem::absolute(KORVANE_SOURCE_DIR "/examples/offline_match.cfg");
    ProgramRun script = HostProgram("--script " + example.string(), "", work.path()).run();
    EXPECT_EQ(demo.exitCode, 0) << demo.out;
    EXPECT_EQ(script.exitCode, 0) << script.out;
    EXPECT_THAT(demo.out, HasSubstr("[Korvane] shot taken at blue net "));
    // Korvane's readiness line carries the milliseconds since it loaded.
    auto timeless = [](const std::string& out) { return std::regex_replace(out, std::regex("\\(A: [0-9]+\\)"), "(A: T)"); };
    EXPECT_EQ(timeless(demo.out), timeless(script.out));
}

// Paced, the game runs while the console waits: a ball in flight moves with nobody typing "tick".
TEST(HostProgram, PacedTheGameRunsWhileTheConsoleWaits) {
    const std::string setUp = "match start balls 1\nball 0 place 0 0 500\nball 0 launch 0 1000 0\n";
    // The lines, half a second with nothing typed, then the question: what it printed.
    auto typed = [](const std::string& first) {
        RunningHost program({"-i"});
        std::string out;
        EXPECT_TRUE(program.type(first));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_TRUE(program.type("balls\n"));
        program.closeInput();
        EXPECT_EQ(program.finish(out), 0) << out;
        return out;
    };
    auto ballLine = [](const std::string& out) {
        auto at = out.find("  ball 0 at (");
        return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
    };
    const std::string paced = typed(setUp + "pace on\n"), still = typed(setUp);
    EXPECT_EQ(ballLine(still), "  ball 0 at (0.0, 0.0, 500.0) moving (0.0, 1000.0, 0.0)") << still;
    ASSERT_THAT(ballLine(paced), StartsWith("  ball 0 at (0.0, ")) << paced;
    EXPECT_NE(ballLine(paced), ballLine(still));
}

// Ctrl-C stops a long run between ticks or lines, says so, and leaves every file written whole.
struct Interruption {
    const char* name;
    std::string arguments;
};

class HostProgramInterrupted : public testing::TestWithParam<Interruption> {};

TEST_P(HostProgramInterrupted, StopsAndKeepsWhatItWrote) {
#if defined(_WIN32)
    GTEST_SKIP() << "Ctrl-C is sent through a POSIX shell's timeout";
#endif
    TemporaryFolder work("interrupt");
    std::string script = "canvas 64 36\nframes 5 shots\n";
    for (int i = 0; i < 4; ++i) script += "tick 432000\n";
    std::ofstream(work / "long.cfg") << script << "echo finished\n";
    HostProgram program(GetParam().arguments, "", work.path());
    program.interruptAfter = 2;
    ProgramRun run = program.run();

    EXPECT_EQ(run.exitCode, 130) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("Interrupted: stopped at Ctrl-C; every file written is whole\n"));
    EXPECT_THAT(run.out, testing::Not(HasSubstr("finished")));
    if (!std::filesystem::exists(work / "shots")) return;  // the prompt's case writes nothing
    int frames = 0;
    for (auto& entry : std::filesystem::directory_iterator(work / "shots")) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A PNG file ends with its IEND chunk: empty, then its fixed checksum.
        ASSERT_GE(bytes.size(), 12u) << entry.path();
        EXPECT_EQ(bytes.substr(bytes.size() - 12), std::string("\0\0\0\0IEND\xAE\x42\x60\x82", 12)) << entry.path();
        ++frames;
    }
    EXPECT_GT(frames, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostProgramInterrupted,
                         testing::Values(Interruption{"InALongScript", "--script long.cfg"},
                                         Interruption{"AtThePrompt", "-i"}),
                         [](const auto& info) { return std::string(info.param.name); });
