// Frames a user looks at: each ball outlined in its team's colour, where the ball is.
#include <gmock/gmock.h>

#include "host/PngFile.h"
#include "tests/support/HostFixture.h"

using testing_support::HostTest;

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    bool read(const std::filesystem::path& file) {
        travenor::host::RgbImage image;
        if (!travenor::host::ReadPng(file, image)) return false;
        width = image.width, height = image.height;
        rgb = std::move(image.pixels);
        return true;
    }
    // Pixels of exactly that colour within a square around (x, y).
    int count(float x, float y, int half, unsigned char r, unsigned char g, unsigned char b) const {
        int n = 0;
        for (int py = int(y) - half; py <= int(y) + half; ++py)
            for (int px = int(x) - half; px <= int(x) + half; ++px) {
                if (px < 0 || py < 0 || px >= width || py >= height) continue;
                const unsigned char* p = &rgb[(std::size_t(py) * width + px) * 3];
                n += p[0] == r && p[1] == g && p[2] == b;
            }
        return n;
    }
};

}  // namespace

TEST_F(HostTest, FrameImageShowsEachBallOutlinedInItsColour) {
    LoadKorvane();
    host->execute("match start balls 2");
    host->execute("canvas 800 450");
    host->execute("camera 0 -3000 300 -1200 16384 0 110");
    host->execute("ball 0 place -300 -1500 92.75");
    host->execute("ball 1 place 400 -1200 92.75");
    const auto file = folder / "frame.png";
    host->execute("frame " + file.generic_string());  // the console reads a backslash as an escape

    Picture picture;
    ASSERT_TRUE(picture.read(file));
    ASSERT_EQ(picture.width, 800);
    auto canvas = game().drawFrame();  // where the host projects each ball's centre
    Vector2F blue = canvas->projection.project(game().server->balls[0]->location);
    Vector2F orange = canvas->projection.project(game().server->balls[1]->location);
    EXPECT_GT(picture.count(blue.x, blue.y, 30, 0, 0, 255), 100);
    EXPECT_EQ(picture.count(blue.x, blue.y, 30, 255, 165, 0), 0);
    EXPECT_GT(picture.count(orange.x, orange.y, 30, 255, 165, 0), 100);
    EXPECT_EQ(picture.count(orange.x, orange.y, 30, 0, 0, 255), 0);
    EXPECT_EQ(picture.count(400, 60, 40, 0, 0, 255) + picture.count(400, 60, 40, 255, 165, 0), 0);  // sky: nothing
}

TEST_F(HostTest, FramesCommandWritesFramesIntoTheFolderItNames) {
    LoadKorvane();
    host->execute("match start balls 2");
    host->execute("canvas 320 180");
    auto lines = run("frames 4 " + (folder / "shots").generic_string());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], testing::HasSubstr((folder / "shots").generic_string()));
    host->execute("tick 12");
    host->execute("frames off");
    host->execute("tick 12");
    int written = 0;
    for (auto& entry : std::filesystem::directory_iterator(folder / "shots")) written += entry.path().extension() == ".png";
    EXPECT_EQ(written, 3);
}
