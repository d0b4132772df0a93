// Online matches between two host processes on loopback: the client's blue outline must surround
// the ball that the match host holds as blue, whatever goes wrong with the replies on the way.
#include <gmock/gmock.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/support/HostFixture.h"
#include "tests/support/HostProgram.h"

using testing_support::CompanionModule;
using testing_support::KorvaneModule;
using testing_support::RunningHost;

namespace {

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// One host process: its folder, its script, and what it printed.
struct HostProcess {
    std::filesystem::path folder;
    std::string output;

    explicit HostProcess(const std::string& name) {
        folder = std::filesystem::temp_directory_path() / ("korvane-online-" + std::to_string(getpid()) + "-" + name);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "plugins");
        std::filesystem::copy_file(KorvaneModule(), folder / "plugins" / "Korvane.dll");
        std::filesystem::copy_file(CompanionModule(), folder / "plugins" / "NetcodePlugin.dll");
    }
    ~HostProcess() { std::filesystem::remove_all(folder); }

    std::unique_ptr<RunningHost> start(const std::string& script) const {
        std::ofstream(folder / "script.cfg") << script;
        return std::make_unique<RunningHost>(
            std::vector<std::string>{"--folder", folder.string(), "--script", (folder / "script.cfg").string()});
    }
};

struct Outline {
    int lines = 0;
    double x = 0, y = 0;  // centre of the line ends
};

struct Dump {
    std::map<int, std::array<double, 3>> ballByHostIndex;  // canvas x, y, radius in pixels
    Outline blue, orange;

    explicit Dump(const std::filesystem::path& file) {
        std::ifstream in(file);
        std::string kind;
        Outline* current = nullptr;
        while (in >> kind) {
            if (kind == "ball") {
                int index, hostIndex;
                double x, y, r;
                in >> index >> hostIndex >> x >> y >> r;
                ballByHostIndex[hostIndex] = {x, y, r};
            } else if (kind == "color") {
                float r, g, b, a;
                in >> r >> g >> b >> a;
                current = (r == 0 && g == 0 && b == 255) ? &blue : (r == 255 && g == 165 && b == 0) ? &orange : nullptr;
            } else if (kind == "line") {
                double x0, y0, x1, y1;
                in >> x0 >> y0 >> x1 >> y1;
                if (!current) continue;
                current->x += x0 + x1;
                current->y += y0 + y1;
                current->lines++;
            }
        }
        for (Outline* o : {&blue, &orange})
            if (o->lines) o->x /= 2 * o->lines, o->y /= 2 * o->lines;
    }

    // The outline's centre lies on that ball's picture.
    bool surrounds(const Outline& outline, int hostIndex) const {
        auto it = ballByHostIndex.find(hostIndex);
        if (outline.lines == 0 || it == ballByHostIndex.end()) return false;
        auto [x, y, r] = it->second;
        return std::hypot(outline.x - x, outline.y - y) < r;
    }
};

// Reads the program's output up to and including the first line that matches; gives the pattern's
// first group (empty when it has none), or nothing when the output ended first.
std::optional<std::string> ReadUntil(RunningHost& program, const std::regex& pattern, std::string& output) {
    while (const auto line = program.readLine()) {
        output += *line + "\n";
        std::smatch found;
        if (std::regex_search(*line, found, pattern)) return found.size() > 1 ? found[1].str() : std::string();
    }
    return std::nullopt;
}

const std::regex kHostedOn("Match hosted on 127\\.0\\.0\\.1:([0-9]+)");

// Plays one online match: the match host runs hostScript once a client has joined, the client draws
// frames throughout and dumps its last one.
struct OnlineMatch {
    HostProcess host{"host"}, client{"client"};
    std::string hostOutput, clientOutput;
    std::filesystem::path dumpFile = client.folder / "last-frame.txt";

    void play(const std::string& hostScript) {
        const auto hostProgram = host.start("plugin load NetcodePlugin\nplugin load Korvane\nlink host 0 Hosting\n"
                                            "link bot Bot\nlink wait 1 20\nlink pace on\n" +
                                            hostScript + "\nlink close\n");
        ASSERT_TRUE(hostProgram->started());
        const auto port = ReadUntil(*hostProgram, kHostedOn, hostOutput);
        ASSERT_TRUE(port) << hostOutput;
        const auto clientProgram = client.start("plugin load NetcodePlugin\nplugin load Korvane\nlink join " + *port +
                                                " Visitor\ncamera 0 -3500 1500 -3000 16384 0 90\ncanvas 640 360\n"
                                                "frames 4\nlink follow 30\ndump " + dumpFile.generic_string() + "\n");
        ASSERT_TRUE(clientProgram->started());
        EXPECT_EQ(clientProgram->finish(clientOutput), 0) << clientOutput;
        EXPECT_EQ(hostProgram->finish(hostOutput), 0) << hostOutput;
    }
};

const char* kPlaceBalls = "ball 0 place -1200 -800 92.75\nball 1 place 900 600 92.75\n";

}  // namespace

TEST(OnlineMatch, GarbledReplyIsAskedAgainAndOthersRepliesChangeNothing) {
    OnlineMatch match;
    match.play(std::string("NETCODE_Test_Fault \"garble 1\"\nmatch start playlist 24 balls 2\n") + kPlaceBalls +
               "wait 1.5\nlink say Bot \"[Korvane]900,600,92\"\nwait 0.5\n");
    EXPECT_EQ(Count(match.hostOutput, "Host got ball request"), 2u) << match.hostOutput;
    EXPECT_EQ(Count(match.clientOutput, "Invalid argument converting string to int: invalid stoi argument"), 1u)
        << match.clientOutput;
    EXPECT_EQ(Count(match.clientOutput, "Ball distances: "), 1u) << match.clientOutput;
    EXPECT_EQ(Count(match.clientOutput, "Got Netcode message: 900,600,92"), 1u);  // the bot's, ignored

    Dump dump(match.dumpFile);
    ASSERT_EQ(dump.ballByHostIndex.size(), 2u);
    EXPECT_GT(dump.blue.lines, 50);
    EXPECT_GT(dump.orange.lines, 50);
    EXPECT_TRUE(dump.surrounds(dump.blue, 0)) << "the blue outline is not on the match host's blue ball";
    EXPECT_TRUE(dump.surrounds(dump.orange, 1));
    EXPECT_FALSE(dump.surrounds(dump.blue, 1));
}

TEST(OnlineMatch, DroppedReplyWaitsForTheNextMatchAndThenPairsRight) {
    OnlineMatch match;
    match.play(std::string("NETCODE_Test_Fault \"drop 1\"\nmatch start playlist 24 balls 2\n") + kPlaceBalls +
               "wait 1\nmatch start playlist 24 balls 2\n" + kPlaceBalls + "wait 1\n");
    // The request stays outstanding after its answer was lost: no second one until the next match.
    EXPECT_EQ(Count(match.hostOutput, "Host got ball request"), 2u) << match.hostOutput;
    EXPECT_EQ(Count(match.clientOutput, "Ball distances: "), 1u) << match.clientOutput;
    Dump dump(match.dumpFile);
    EXPECT_TRUE(dump.surrounds(dump.blue, 0));
    EXPECT_TRUE(dump.surrounds(dump.orange, 1));
}

// A 4v4: the match host and seven client processes. Every client must outline the match host's blue
// ball in blue, and every client must hear the end, including one that stalls for seconds just before
// the match host closes.
TEST(OnlineMatch, SevenClientsPairRightAndEveryOneHearsTheEnd) {
    constexpr int kClients = 7;
    HostProcess host("crowd-host");
    std::vector<std::unique_ptr<HostProcess>> clients;
    for (int i = 0; i < kClients; ++i) clients.push_back(std::make_unique<HostProcess>("crowd-" + std::to_string(i)));
    const auto hostProgram = host.start(std::string("plugin load NetcodePlugin\nplugin load Korvane\nlink host 0 Hosting\n"
                                                    "link wait 7 40\nlink pace on\n"
                                                    "match start playlist 24 balls 2 cars 4\n") +
                                        kPlaceBalls + "wait 2\nlink close\n");
    ASSERT_TRUE(hostProgram->started());
    std::string hostOutput;
    const auto port = ReadUntil(*hostProgram, kHostedOn, hostOutput);
    ASSERT_TRUE(port) << hostOutput;

    std::vector<std::unique_ptr<RunningHost>> clientPrograms;
    for (int i = 0; i < kClients; ++i) {
        const auto& client = *clients[i];
        const std::string script = "plugin load NetcodePlugin\nplugin load Korvane\nlink join " + *port +
                                   " Visitor" + std::to_string(i) +
                                   "\ncamera 0 -3500 1500 -3000 16384 0 90\ncanvas 320 180\nframes 4\nlink follow 50\n"
                                   "dump " + (client.folder / "last-frame.txt").generic_string() + "\n";
        clientPrograms.push_back(client.start(script));
        ASSERT_TRUE(clientPrograms.back()->started());
    }
    // The first client stalls from the kick-off until after the match host has closed, within the
    // time a silent peer is still taken as there.
    ASSERT_TRUE(ReadUntil(*hostProgram, std::regex("Match started"), hostOutput)) << hostOutput;
    ASSERT_TRUE(clientPrograms[0]->pause());
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    ASSERT_TRUE(clientPrograms[0]->resume());

    std::vector<std::string> clientOutputs;
    for (auto& program : clientPrograms) {
        clientOutputs.emplace_back();
        EXPECT_EQ(program->finish(clientOutputs.back()), 0) << clientOutputs.back();
    }
    EXPECT_EQ(hostProgram->finish(hostOutput), 0) << hostOutput;

    EXPECT_EQ(Count(hostOutput, " joined as player "), static_cast<std::size_t>(kClients)) << hostOutput;
    EXPECT_EQ(Count(hostOutput, "did not confirm the end"), 0u) << hostOutput;
    for (int i = 0; i < kClients; ++i) {
        const std::string& output = clientOutputs[i];
        EXPECT_EQ(Count(output, "The match host ended the match"), 1u) << "client " << i << ":\n" << output;
        EXPECT_EQ(Count(output, "dropped"), 0u) << "client " << i << ":\n" << output;
        if (i == 0) continue;  // stalled through the match: it asks for the pair only after the end
        EXPECT_GE(Count(output, "Ball distances: "), 1u) << "client " << i << ":\n" << output;
        Dump dump(clients[i]->folder / "last-frame.txt");
        EXPECT_TRUE(dump.surrounds(dump.blue, 0)) << "client " << i << ": the blue outline is not on the blue ball";
        EXPECT_TRUE(dump.surrounds(dump.orange, 1)) << "client " << i;
    }
}
