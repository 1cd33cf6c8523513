// Real decks through one real office, shared by every case of this binary.

#include "office_test_support.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace pictavo::test {
namespace {

using automation::AutomationError;
using automation::NamedArg;
using automation::ObjectPtr;
using automation::Variant;

class SharedOffice : public ::testing::Environment {
public:
    void SetUp() override {
        server = std::make_unique<office::ImpressServer>(privateOfficeSettings(profile.path()));
        app = server->create();
    }
    void TearDown() override {
        if (app) app->call("Quit");
        app.reset();
        server.reset();
    }
    TempDir profile;
    std::unique_ptr<office::ImpressServer> server;
    ObjectPtr app;
};
SharedOffice* const office = static_cast<SharedOffice*>(::testing::AddGlobalTestEnvironment(new SharedOffice));

struct Expected {
    std::string file, opens;
    int slides = -1, width = 0, height = 0;
    std::string title;
};

std::vector<Expected> expectedFixtures() {
    std::ifstream in(fixturesDir() + "EXPECTED.tsv");
    std::vector<Expected> rows;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> cols;
        std::stringstream ss(line);
        std::string col;
        while (std::getline(ss, col, '\t')) cols.push_back(col);
        cols.resize(6);
        Expected e;
        e.file = cols[0];
        e.opens = cols[1];
        if (!cols[2].empty()) e.slides = std::stoi(cols[2]);
        if (!cols[3].empty()) e.width = std::stoi(cols[3]);
        if (!cols[4].empty()) e.height = std::stoi(cols[4]);
        e.title = cols[5];
        rows.push_back(e);
    }
    return rows;
}

std::string copyOf(const TempDir& dir, const std::string& fixture) {
    std::string target = dir.path() + fixture;
    std::filesystem::copy_file(fixturesDir() + fixture, target);
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return target;
}

TEST(Office, VersionIsMajorDotMinor) {
    std::string v = office->app->get("Version").toText();
    EXPECT_TRUE(v.size() >= 3 && std::isdigit(static_cast<unsigned char>(v[0])) && v.find('.') != std::string::npos) << v;
}

TEST(Office, EveryFixtureGivesOnePicturePerSlideOrAClearError) {
    PICTAVO_REQUIRE_FIXTURES();
    TempDir out;
    const std::string good = "pptx-sld-blank.pptx";
    for (const auto& e : expectedFixtures()) {
        if (e.opens == "converter") continue;
        SCOPED_TRACE(e.file);
        const std::string dest = out.path() + e.file + ".bmp";
        auto started = std::chrono::steady_clock::now();
        if (e.opens == "no") {
            try {
                openDeck(office->app, fixturesDir() + e.file, true);
                ADD_FAILURE() << "opened";
            } catch (const AutomationError& err) {
                EXPECT_NE(std::string(err.what()).find(e.file), std::string::npos) << err.what();
                std::printf("  %s: %s\n", e.file.c_str(), err.what());
            }
            // A refused file leaves the office able to convert the next one.
            auto next = openDeck(office->app, fixturesDir() + good, true);
            saveAs(next, out.path() + "after-" + e.file + ".bmp");
            next->call("Close");
            EXPECT_EQ(slidePictures(out.path() + "after-" + e.file).size(), 1u);
            continue;
        }
        ObjectPtr deck;
        ASSERT_NO_THROW(deck = openDeck(office->app, fixturesDir() + e.file, true));
        // An empty title with an unknown size means "not recorded" there.
        if (!e.title.empty() || e.width > 0) EXPECT_EQ(title(deck), e.title);
        saveAs(deck, dest);
        deck->call("Close");
        auto pictures = slidePictures(out.path() + e.file);
        EXPECT_EQ(pictures.size(), static_cast<size_t>(e.slides));
        for (const auto& p : pictures) {
            Bitmap bmp = readBmp(p);
            if (e.width > 0) {
                EXPECT_NEAR(bmp.width, e.width, 1) << p;
                EXPECT_NEAR(bmp.height, e.height, 1) << p;
            }
            if (e.file != "pptx-sld-blank.pptx" && e.file != "pptx-prs-notes.pptx") EXPECT_FALSE(bmp.uniform) << p;
        }
        std::printf("  %s: %zu pictures in %lld ms\n", e.file.c_str(), pictures.size(),
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - started)
                                               .count()));
    }
}

}  // namespace
}  // namespace pictavo::test

