// Real decks through one real office, shared by every case of this binary.

#include "office_test_support.h"
#include "common/paths.h"
#include "common/translate.h"
#include "engine/bmp_reader.h"
#include "engine/conversion_driver.h"
#include "engine/image_test_files.h"
#include "support/fake_file_system.h"
#include "support/fake_image_output.h"
#include "support/fake_ui_host.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace pictavo::test {
namespace {

using ::testing::AllOf;
using ::testing::Gt;
using ::testing::HasSubstr;
using ::testing::SizeIs;
using ::testing::ThrowsMessage;
using automation::AutomationError;
using automation::NamedArg;
using automation::ObjectPtr;
using automation::Variant;

// One real office for the whole binary, started before the first case and quit after the last,
// with its profile under a temporary folder. Every case shares office->app, so a deck left open or
// a broken office also affects the cases that run after it.
class SharedOffice : public ::testing::Environment {
public:
    void SetUp() override {
        server = std::make_unique<office::ImpressServer>(privateOfficeSettings(profile.path()));
        // Started here rather than attached to, so this office belongs to the server and Quit in
        // TearDown ends it.
        app = server->create();
    }
    void TearDown() override {
        // Quit comes first, while the server still exists; an office that is only released keeps
        // running, as the lifecycle tests show.
        if (app) app->call("Quit");
        app.reset();
        server.reset();
    }
    TempDir profile;
    std::unique_ptr<office::ImpressServer> server;
    ObjectPtr app;
};
// gtest takes ownership of the environment and runs its SetUp before any case, so cases can use
// office->server and office->app without checking them.
SharedOffice* const office = static_cast<SharedOffice*>(::testing::AddGlobalTestEnvironment(new SharedOffice));

/// Settings under which the shared office is the user's own office, attached to and never quit.
office::OfficeSettings attachingSettings() {
    // The shared office's own settings, so the pipe, profile and program are the ones it was
    // started with.
    office::OfficeSettings settings = office->server->settings();
    // With userPipe equal to ownPipe, a new server finds the shared office on the pipe it attaches
    // to. Engine cases therefore use that office and leave it running when they release it.
    settings.userPipe = settings.ownPipe;
    return settings;
}

// One row of EXPECTED.tsv. When a column is empty, slides stays -1 and width or height stays 0.
struct Expected {
    std::string file, opens;
    int slides = -1, width = 0, height = 0;
    std::string title;
};

std::vector<Expected> expectedFixtures() {
    std::ifstream in(fixturesDir() + "EXPECTED.tsv");
    std::vector<Expected> rows;
    std::string line;
    // The first line is the header and is skipped.
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> cols;
        std::stringstream ss(line);
        std::string col;
        while (std::getline(ss, col, '\t')) cols.push_back(col);
        // Pads a short row with empty columns and cuts extra ones. For example, "a.pptx\tyes\t3"
        // gives slides 3, width 0, height 0 and an empty title.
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

// Copies a fixture into dir under its own name, so cases that Save write the copy and never the
// fixture.
std::string copyOf(const TempDir& dir, const std::string& fixture) {
    std::string target = dir.path() + fixture;
    // copy_file fails if the target exists, so each fixture can be copied only once into one dir.
    std::filesystem::copy_file(fixturesDir() + fixture, target);
    // Owner read and write, whatever mode the fixture has, so Save can replace the copy.
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return target;
}

TEST(Office, VersionIsMajorDotMinor) {
    std::string v = office->app->get("Version").toText();
    // The version string must be at least "d.d" long, begin with a digit and contain a dot.
    EXPECT_TRUE(v.size() >= 3 && std::isdigit(static_cast<unsigned char>(v[0])) && v.find('.') != std::string::npos) << v;
    // Read as a number by the error report: nothing but digits around one dot.
    EXPECT_TRUE(std::regex_match(v, std::regex("[0-9]+\\.[0-9]+"))) << v;
    // Shown again when let go after an attach: a headless office accepts it.
    EXPECT_NO_THROW(office->app->put("Visible", Variant(true)));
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
            // The word the office's message must contain is chosen from the file name. A name that
            // matches none of the three gives "", which every message contains, so only the file
            // name is checked then.
            const char* reason = e.file.find("password") != std::string::npos    ? "password"
                                 : e.file.find("empty") != std::string::npos     ? "empty"
                                 : e.file.find("truncated") != std::string::npos ? "damaged"
                                                                                 : "";
            EXPECT_THAT([&] { openDeck(office->app, fixturesDir() + e.file, true); },
                        ThrowsMessage<AutomationError>(AllOf(HasSubstr(e.file), HasSubstr(reason))));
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
        if (!e.title.empty() || e.width > 0) {
            EXPECT_EQ(title(deck), e.title);
        }
        saveAs(deck, dest);
        deck->call("Close");
        auto pictures = slidePictures(out.path() + e.file);
        EXPECT_EQ(pictures.size(), static_cast<size_t>(e.slides));
        for (const auto& p : pictures) {
            Bitmap bmp = readBmp(p);
            // The size written in the BMP header must equal the real file size.
            EXPECT_EQ(bmp.declaredFileSize, bmp.fileSize) << p << ": strict readers refuse a picture whose header lies";
            if (e.width > 0) {
                EXPECT_NEAR(bmp.width, e.width, 1) << p;
                EXPECT_NEAR(bmp.height, e.height, 1) << p;
            }
            // These two fixtures may give plain pictures of one colour, so they are not checked
            // for content.
            if (e.file != "pptx-sld-blank.pptx" && e.file != "pptx-prs-notes.pptx") {
                EXPECT_FALSE(bmp.uniform) << p;
            }
        }
        // Prints the time for each fixture to the test output; nothing is checked on it.
        std::printf("  %s: %zu pictures in %lld ms\n", e.file.c_str(), pictures.size(),
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - started)
                                               .count()));
    }
}


TEST(Office, TitleIsReadAndWrittenAndOnlySaveChangesTheSource) {
    PICTAVO_REQUIRE_FIXTURES();
    TempDir dir;
    const std::string deck = copyOf(dir, "poi-sampleshow.ppt");
    // The source bytes before opening, to compare after Close and after Save.
    const std::string original = readFile(deck);

    // The third argument to openDeck is false, so the deck opens writable; with true, Save is
    // refused, as the end of this case shows.
    auto p = openDeck(office->app, deck, false);
    EXPECT_EQ(title(p), "SlideShow Sample");
    // A property is read with get and a name argument, and written with put on "value".
    auto prop = p->get("BuiltInDocumentProperties", {Variant("Title")}).toObject();
    prop->put("value", Variant("Changed in memory"));
    EXPECT_EQ(title(p), "Changed in memory");
    p->call("Close");
    // Changing a property only in memory and then closing must leave the file on disk unchanged.
    EXPECT_EQ(readFile(deck), original) << "closing without Save must leave the source untouched";

    // The other properties a plug-in or the engine may touch are kept by Save as well.
    const std::vector<std::pair<std::string, std::string>> others = {
        {"subject", "Saved subject"}, {"author", "Saved author"}, {"keywords", "one, two"}, {"comments", "Saved comments"}};
    // Captures p by reference, so each call reads the deck p holds at that moment, including the
    // one reopened below.
    auto property = [&](const std::string& name) {
        return p->get("BuiltInDocumentProperties", {Variant(name)}).toObject();
    };
    p = openDeck(office->app, deck, false);
    property("title")->put("value", Variant("Saved title"));
    for (const auto& [name, value] : others) {
        property(name)->put("value", Variant(value));
        EXPECT_EQ(property(name)->get("value").toText(), value) << name;
    }
    p->call("Save");
    p->call("Close");
    const std::string saved = readFile(deck);
    EXPECT_NE(saved, original);
    // The first eight bytes, where the file format's signature lies, must stay the same as before.
    EXPECT_EQ(saved.substr(0, 8), original.substr(0, 8)) << "saved in the file's own binary format";
    p = openDeck(office->app, deck, true);
    EXPECT_EQ(title(p), "Saved title");
    for (const auto& [name, value] : others) EXPECT_EQ(property(name)->get("value").toText(), value) << name;
    EXPECT_THROW(p->call("Save"), AutomationError) << "a read-only presentation cannot be saved";
    p->call("Close");
}

TEST(Office, SaveAsRefusesOtherFormatsAndReplacesEarlierPictures) {
    PICTAVO_REQUIRE_FIXTURES();
    TempDir dir;
    auto p = openDeck(office->app, fixturesDir() + "poi-incorrect-slide-order.ppt", true);
    // Format code 24 is refused, and the message names the code.
    EXPECT_THAT([&] { saveAs(p, dir.path() + "deck.pptx", 24); }, ThrowsMessage<AutomationError>(HasSubstr("24")));
    // An old file named like the first picture must be replaced.
    writeFile(dir.folder("deck") + "Slide1.bmp", "old");
    // The pictures go to a folder named after the stem, deck/. The default format gives BMP files
    // even though the name ends in .jpg, as readBmp on the next lines shows.
    saveAs(p, dir.path() + "deck.jpg");
    EXPECT_EQ(slidePictures(dir.path() + "deck").size(), 3u);
    EXPECT_EQ(readBmp(dir.path() + "deck/Slide1.bmp").width, 960);

    // An export that fails after its first picture takes that picture back.
    dir.folder("taken/Slide2.bmp");
    EXPECT_THROW(saveAs(p, dir.path() + "taken.bmp"), AutomationError);
    // The picture already written is removed when the export fails.
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "taken/Slide1.bmp"));
    p->call("Close");
    EXPECT_THROW(p->call("SaveAs", {Variant(dir.path() + "again.bmp"), Variant(19)}), AutomationError)
        << "a closed presentation";
}

/// Width and height from a JPEG's frame header or a GIF's screen descriptor; {0, 0} for anything else.
std::pair<int, int> pictureSize(const std::string& path) {
    const std::string d = readFile(path);
    auto byte = [&](size_t i) { return static_cast<int>(static_cast<unsigned char>(d[i])); };
    if (d.starts_with("GIF8") && d.size() >= 10) return {byte(6) | byte(7) << 8, byte(8) | byte(9) << 8};
    if (d.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return {0, 0};
    // i + 9 < size keeps every byte read below, up to i + 8, inside the data. The walk stops at
    // the first byte that is not a marker.
    for (size_t i = 2; i + 9 < d.size() && byte(i) == 0xFF;) {
        const int marker = byte(i + 1);
        // The frame-header markers run from C0 to CF. C4, C8 and CC are excluded because they
        // share that range but are other segments.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return {byte(i + 7) << 8 | byte(i + 8), byte(i + 5) << 8 | byte(i + 6)};
        // Skips the marker and its two-byte length, which counts itself. For example, FF E0 00 10
        // at i=2 moves i to 2 + 2 + 16 = 20.
        i += 2 + (byte(i + 2) << 8 | byte(i + 3));
    }
    return {0, 0};
}

TEST(Office, SaveAsJpgAndGifGivesThosePicturesAtTheSlideSize) {
    PICTAVO_REQUIRE_FIXTURES();
    TempDir dir;
    auto p = openDeck(office->app, fixturesDir() + "poi-table-test.pptx", true);
    // Code 17 is paired with .jpg and 16 with .gif; pictures are looked up by that extension.
    for (auto [code, ext] : {std::pair{17, ".jpg"}, std::pair{16, ".gif"}}) {
        SCOPED_TRACE(ext);
        const std::string stem = dir.path() + "deck" + std::to_string(code);
        saveAs(p, stem + ext, code);
        auto pictures = slidePictures(stem, ext);
        ASSERT_EQ(pictures.size(), 1u);
        // This fixture's single slide is expected at 1280 by 720 in both formats.
        EXPECT_EQ(pictureSize(pictures[0]), std::make_pair(1280, 720));
    }
    p->call("Close");
}

TEST(Office, NamesThatLookLikeUrlEscapesReachTheOfficeUnchanged) {
    PICTAVO_REQUIRE_FIXTURES();
    TempDir dir;
    // Blanks, "#", "%" followed by hex digits, "?" and non-ASCII letters, in folders and names.
    const std::string deck = dir.folder("in #1 100%20 ü?") + "deck %41 #2 é.pptx";
    std::filesystem::copy_file(fixturesDir() + "poi-sampleshow.ppt", deck);
    auto p = openDeck(office->app, deck, true);
    // FullName must give back the exact path the deck was opened with.
    EXPECT_EQ(p->get("FullName").toText(), deck);
    // "%2F" in a folder name must stay literal and must not become a path separator.
    const std::string pictures = dir.path() + "out%2F #3/pictures ü";
    saveAs(p, pictures + ".bmp");
    p->call("Close");
    EXPECT_EQ(slidePictures(pictures).size(), 2u);
}

TEST(Office, WhatIsNotAPresentationIsRefusedWithAReason) {
    PICTAVO_REQUIRE_FIXTURES();
    TempDir dir;
    // Bytes the office does not know (it would take them for text), a file that is not there.
    const std::vector<std::string> sources = {
        dir.file("garbage.pptx", std::string("\x01\x02\x03\x04\xff\xfe\x00\x10", 8) + std::string(4000, '\x07')),
        dir.path() + "missing.pptx",
    };
    for (const auto& source : sources) {
        // The name and a reason: more than the name alone.
        EXPECT_THAT([&] { openDeck(office->app, source, true); },
                    ThrowsMessage<AutomationError>(AllOf(HasSubstr(source), SizeIs(Gt(source.size() + 20)))));
    }
}

TEST(Office, ADrawingGivesOnePicturePerPage) {
    TempDir dir;
    // A flat drawing with two pages and no page size, so the office's default page is used.
    const std::string drawing = dir.file(
        "drawing.fodg",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
        "office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.graphics\">\n"
        " <office:body><office:drawing><draw:page draw:name=\"one\"/><draw:page draw:name=\"two\"/>"
        "</office:drawing></office:body>\n"
        "</office:document>\n");
    auto p = openDeck(office->app, drawing, true);
    saveAs(p, dir.path() + "out/drawing.bmp");
    p->call("Close");
    auto pictures = slidePictures(dir.path() + "out/drawing");
    ASSERT_EQ(pictures.size(), 2u);
    // The office's default page, A4 upright, at 96 pixels per inch.
    Bitmap bmp = readBmp(pictures[1]);
    // A4 at 96 pixels per inch: 210 mm is 8.27 in, which gives 794, and 297 mm is 11.69 in, which
    // gives 1123.
    EXPECT_EQ(bmp.width, 794);
    EXPECT_EQ(bmp.height, 1123);
}

TEST(Office, TextDocumentsAndSpreadsheetsGiveOnePicturePerPrintedPage) {
    PICTAVO_REQUIRE_FIXTURES();
    TempDir dir;
    std::string paragraphs;
    // Ninety paragraphs, enough to fill more than one printed page.
    for (int i = 1; i <= 90; ++i) paragraphs += "<p>Paragraph " + std::to_string(i) + " of the report</p>\n";
    struct Case {
        std::string source;
        bool severalPages;
    };
    const std::vector<Case> cases = {
        {dir.file("report.htm", "<html><head><title>Report</title></head><body><h1>Report</h1>\n" + paragraphs +
                                    "</body></html>\n"),
         true},
        {dir.file("notes.txt", "just some text\n"), false},
        // What the text converter hands over for a dBASE or Lotus file.
        {dir.file("table.htm", "<html><body><table><tr><td>1</td><td>2</td></tr></table></body></html>\n"), false},
        {dir.file("table.csv", "a,b\n1,2\n"), false},
        // The office asks for the character set of a dBASE file; its default is taken.
        {copyOf(dir, "tika-testdbf-gb18030.dbf"), false},
        {copyOf(dir, "tika-testlotus123.wk1"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        auto p = openDeck(office->app, c.source, true);
        // The name ends in .jpg, but code 19 decides the format; the pictures are read as BMP
        // below.
        saveAs(p, paths::changeExtension(c.source, ".jpg"), 19);
        p->call("Close");
        auto pictures = slidePictures(paths::changeExtension(c.source, ""));
        std::printf("  %s: %zu pages\n", c.source.c_str(), pictures.size());
        if (c.severalPages) EXPECT_GT(pictures.size(), 1u);
        else EXPECT_EQ(pictures.size(), 1u);
        for (const auto& picture : pictures) {
            Bitmap b = readBmp(picture);
            // A page of paper at 96 pixels per inch, A4 or Letter, either way round.
            EXPECT_NEAR(std::min(b.width, b.height), 805, 12) << picture;
            EXPECT_NEAR(std::max(b.width, b.height), 1090, 35) << picture;
            EXPECT_FALSE(b.uniform) << picture;
        }
    }
}

std::string pluginPath() {
    const char* dir = std::getenv("PICTAVO_RUNTIME_DIR");
    // Without PICTAVO_RUNTIME_DIR the plug-in is looked for in the current folder.
    return std::string(dir ? dir : ".") + "/plugin.bas";
}

/// The calls the engine makes: import into the document's project, run by name, remove
/// through the editor's active project.
void runPlugin(const ObjectPtr& app, const ObjectPtr& deck, const std::string& bas, const std::string& macro) {
    auto ref = std::make_shared<std::string>(bas);
    auto component = deck->get("VBProject").toObject()->get("VBComponents").toObject()->call("Import", {Variant(ref)}).toObject();
    // The module is removed whether Run succeeds or throws; the error is then rethrown, so the
    // caller sees the office's message and the next run starts without the module.
    try {
        app->call("Run", {Variant(macro)});
    } catch (...) {
        // Removal goes through the editor's active project, not the deck's VBProject.
        app->get("VBE").toObject()->get("ActiveVBProject").toObject()->get("VBComponents").toObject()->call(
            "Remove", {Variant(component)});
        throw;
    }
    app->get("VBE").toObject()->get("ActiveVBProject").toObject()->get("VBComponents").toObject()->call(
        "Remove", {Variant(component)});
}

TEST(Office, PluginModuleRunsOnTheOpenedPresentationAndIsRemoved) {
    PICTAVO_REQUIRE_FIXTURES();
    TempDir dir;
    const std::string deck = copyOf(dir, "poi-backgrounds.pptx");
    auto p = openDeck(office->app, deck, false);
    runPlugin(office->app, p, pluginPath(), "BeforeConversion");
    // The shipped plug-in's BeforeConversion leaves the deck titled with its file name.
    EXPECT_EQ(title(p), "poi-backgrounds.pptx");
    runPlugin(office->app, p, pluginPath(), "AfterConversion");

    // Removed again: the procedure is gone.
    EXPECT_THROW(office->app->call("Run", {Variant("BeforeConversion")}), AutomationError);

    // A missing procedure and a Basic run-time error come back as errors with the office's text.
    const std::string failing = dir.file("failing.bas",
                                         "Attribute VB_Name = \"Failing\"\r\n"
                                         "Sub BeforeConversion()\r\n"
                                         "    Err.Raise 1234, , \"plug-in gave up\"\r\n"
                                         "End Sub\r\n");
    // A raised Basic error comes back as an AutomationError carrying the text given to Err.Raise.
    EXPECT_THAT([&] { runPlugin(office->app, p, failing, "BeforeConversion"); },
                ThrowsMessage<AutomationError>(HasSubstr("plug-in gave up")))
        << "a raised error went unnoticed";
    EXPECT_THROW(runPlugin(office->app, p, pluginPath(), "NoSuchProcedure"), AutomationError);
    // A module that does not compile fails its run instead of showing the office's error box.
    const std::string broken = dir.file("broken.bas", "Sub BeforeConversion()\r\n    If Then\r\nEnd Sub\r\n");
    EXPECT_THAT([&] { runPlugin(office->app, p, broken, "BeforeConversion"); },
                ThrowsMessage<AutomationError>(HasSubstr("does not compile")))
        << "a module that does not compile ran";

    // Saved after the run: the change is in the file, the module is not.
    p->call("Save");
    saveAs(p, dir.path() + "out.bmp");
    p->call("Close");
    EXPECT_EQ(slidePictures(dir.path() + "out").size(), 4u);
    p = openDeck(office->app, deck, true);
    // The title set by BeforeConversion is still there after reopening the saved copy.
    EXPECT_EQ(title(p), "poi-backgrounds.pptx");
    p->call("Close");
}

TEST(Office, MacrosInsideADocumentNeverRun) {
    TempDir dir;
    const std::string marker = dir.path() + "macro-ran.txt";
    const std::string body = "Sub AutoRun\n"
                             "    Dim n As Integer\n"
                             "    n = FreeFile\n"
                             "    Open \"" + marker + "\" For Output As #n\n"
                             "    Print #n, \"ran\"\n"
                             "    Close #n\n"
                             "End Sub\n";
    // A flat presentation with an embedded Basic module Auto and a load event bound to its
    // AutoRun, which writes the marker file if it ever runs.
    const std::string deck = dir.file(
        "autorun.fodp",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:ooo=\"http://openoffice.org/2004/office\" xmlns:script=\"urn:oasis:names:tc:opendocument:xmlns:script:1.0\" "
        "xmlns:xlink=\"http://www.w3.org/1999/xlink\" xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
        "xmlns:dom=\"http://www.w3.org/2001/xml-events\" "
        "office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.presentation\">\n"
        " <office:scripts>\n"
        "  <office:script script:language=\"ooo:Basic\">\n"
        "   <ooo:libraries><ooo:library-embedded ooo:name=\"Standard\"><ooo:module ooo:name=\"Auto\">"
        "<ooo:source-code>" + body + "</ooo:source-code></ooo:module></ooo:library-embedded></ooo:libraries>\n"
        "  </office:script>\n"
        "  <office:event-listeners>\n"
        "   <script:event-listener script:language=\"ooo:script\" script:event-name=\"dom:load\" "
        "xlink:href=\"vnd.sun.star.script:Standard.Auto.AutoRun?language=Basic&amp;location=document\" xlink:type=\"simple\"/>\n"
        "  </office:event-listeners>\n"
        " </office:scripts>\n"
        " <office:body><office:presentation><draw:page draw:name=\"one\"/></office:presentation></office:body>\n"
        "</office:document>\n");

    // Opened read-only and converted; the load event must not run AutoRun.
    auto p = openDeck(office->app, deck, true);
    saveAs(p, dir.path() + "autorun.bmp");
    EXPECT_EQ(slidePictures(dir.path() + "autorun").size(), 1u);
    // Run reaches only modules we imported, never the document's own.
    EXPECT_THROW(office->app->call("Run", {Variant("AutoRun")}), AutomationError);
    EXPECT_THROW(office->app->call("Run", {Variant("Auto.AutoRun")}), AutomationError);
    p->call("Close");
    // No marker, so the document's own macro ran neither on load nor through Run.
    EXPECT_FALSE(std::filesystem::exists(marker));

    // The same body as a plug-in does run, so the document's macro would have written the file.
    p = openDeck(office->app, deck, true);
    // The same body imported as a plug-in does write the marker, so a missing marker above means
    // the macro did not run, not that the body fails.
    runPlugin(office->app, p, dir.file("autorun.bas", body), "AutoRun");
    p->call("Close");
    EXPECT_TRUE(std::filesystem::exists(marker));
}

TEST(Office, TheEngineConvertsThroughThisServerWithThePlugin) {
    PICTAVO_REQUIRE_FIXTURES();
    TempDir dir;
    // The shared office stands for one the user started, so the engine attaches to it and leaves it running.
    automation::ServerRegistry registry;
    // Attaching settings, so the engine uses the shared office and must leave it running.
    registry.add(engine::PresentationProgId, std::make_shared<office::ImpressServer>(attachingSettings()));
    FakeMessagePump pump;
    FakeUserPrompt prompt;
    FakeImageOutput images;
    FakeFileSystem files;
    // The fake file system is given the folder that holds plugin.bas.
    files.folders = {paths::folderOf(pluginPath())};
    engine::DriverParts parts;
    parts.images = &images;
    parts.files = &files;
    engine::ConversionDriver engine(registry, pump, prompt, parts);

    const std::string deck = copyOf(dir, "oxs-presentation.potx");
    const std::string original = readFile(deck);
    dir.folder("out");
    std::string error;
    // Format code "19" gives BMP pictures; the options string asks for the plug-in to run.
    ASSERT_TRUE(engine.ConvertDocument(deck, dir.path() + "out/deck.bmp", "19", "\r\nrunplugin", error)) << error;
    EXPECT_EQ(slidePictures(dir.path() + "out/deck").size(), 3u);
    EXPECT_NE(readFile(dir.path() + "out/deck/deck.log").find("successfully convert"), std::string::npos);
    // With runplugin alone, the source file must be byte for byte as it was.
    EXPECT_EQ(readFile(deck), original) << "without runpluginsave the source stays as it was";

    // A password-protected fixture fails, and the error says why.
    EXPECT_FALSE(engine.ConvertDocument(fixturesDir() + "bad-tika-password-tika.pptx", dir.path() + "out/bad.bmp", "19",
                                        "", error));
    EXPECT_NE(error.find("password"), std::string::npos) << error;
    engine.ReleaseHost();
    // After ReleaseHost the shared office still answers.
    EXPECT_FALSE(office->app->get("Version").toText().empty()) << "an attached office stays running";
}

TEST(Office, AConversionThatFailsAfterItsFirstPictureLeavesNoneOfItsPictures) {
    PICTAVO_REQUIRE_FIXTURES();
    TempDir dir;
    automation::ServerRegistry registry;
    registry.add(engine::PresentationProgId, std::make_shared<office::ImpressServer>(attachingSettings()));
    FakeMessagePump pump;
    FakeUserPrompt prompt;
    FakeFileSystem files;
    engine::DriverParts parts;
    parts.files = &files;
    engine::ConversionDriver engine(registry, pump, prompt, parts);
    // Image settings under which BMP pictures and JPG code 17 both go through the engine's own
    // picture handling.
    engine.SetImageSettings({-100, -100, 90, true, true, true});

    // BMP pictures are moved in right after the export, JPG ones once converted.
    for (const std::string ext : {".bmp", ".jpg"}) {
        SCOPED_TRACE(ext);
        const std::string folder = dir.folder(ext.substr(1) + "/deck");
        // The second picture's name is taken by a folder of the user's.
        dir.folder(ext.substr(1) + "/deck/Slide2" + ext);
        std::string error;
        EXPECT_FALSE(engine.ConvertDocument(fixturesDir() + "poi-incorrect-slide-order.ppt",
                                            dir.path() + ext.substr(1) + "/deck" + ext, ext == ".bmp" ? "19" : "17",
                                            "", error));
        EXPECT_THAT(error, HasSubstr(folder + "Slide2" + ext));
        // Neither the first nor the third picture stays, in either format.
        for (const char* left : {"Slide1.bmp", "Slide1.jpg", "Slide3.bmp", "Slide3.jpg"})
            EXPECT_FALSE(std::filesystem::exists(folder + left)) << left;
        // The user's folder that blocked the second picture is left in place.
        EXPECT_TRUE(std::filesystem::is_directory(folder + "Slide2" + ext));
        EXPECT_THAT(readFile(folder + "deck.log"), HasSubstr("can not convert"));
        // The fake records each work folder the engine made; the last one must be gone.
        EXPECT_FALSE(std::filesystem::exists(files.workFolders.back())) << "nothing stays in the work folder";
    }
    engine.ReleaseHost();
}

TEST(Office, PngAndWebpOfARealDeckDecodeAtTheirSizeWithPngLosslessAndWebpAtItsQuality) {
    PICTAVO_REQUIRE_FIXTURES();
    TempDir dir;
    automation::ServerRegistry registry;
    registry.add(engine::PresentationProgId, std::make_shared<office::ImpressServer>(attachingSettings()));
    FakeMessagePump pump;
    FakeUserPrompt prompt;
    FakeFileSystem files;
    engine::DriverParts parts;
    parts.files = &files;
    engine::ConversionDriver engine(registry, pump, prompt, parts);
    const std::string deck = fixturesDir() + "poi-sampleshow.ppt";
    // Converts under the given settings and returns the picture folder with a trailing slash; for
    // example, "png/deck.png" gives dir + "png/deck/".
    auto convert = [&](const std::string& name, const std::string& code, engine::ImageSettings settings) {
        engine.SetImageSettings(settings);
        // Creates only the first part of the name, such as "png", before converting into it.
        dir.folder(name.substr(0, name.find('/')));
        std::string error;
        EXPECT_TRUE(engine.ConvertDocument(deck, dir.path() + name, code, "", error)) << error;
        return dir.path() + paths::changeExtension(name, "") + "/";
    };
    // The office's own pictures, and the same slides through the image output.
    const std::string bmp = convert("bmp/deck.bmp", "19", {-100, -100, 90, true, true, true});
    const std::string png = convert("png/deck.png", "18", {-100, -100, 10, true, true, true});
    const std::string half = convert("half/deck.png", "18", {-50, 0, 0, true, false, true});
    const std::string good = convert("good/deck.webp", "100", {-100, -100, 95, true, true, true});
    const std::string poor = convert("poor/deck.webp", "100", {-100, -100, 15, true, true, true});
    ASSERT_THAT(slidePictures(bmp), SizeIs(2));
    EXPECT_THAT(slidePictures(png, ".png"), SizeIs(2));
    EXPECT_THAT(slidePictures(good, ".webp"), SizeIs(2));

    for (const std::string slide : {"Slide1", "Slide2"}) {
        SCOPED_TRACE(slide);
        // The three bytes of each pixel are copied in the order the BMP row stores them, to
        // compare with the decoded PNG.
        const engine::Picture office = engine::readBmpFile(bmp + slide + ".bmp");
        DecodedPicture source;
        source.width = office.width();
        source.height = office.height();
        for (std::int32_t y = 0; y < office.height(); ++y)
            for (std::int32_t x = 0; x < office.width(); ++x)
                source.pixels.push_back({office.row(y)[x * 3], office.row(y)[x * 3 + 1], office.row(y)[x * 3 + 2]});

        const DecodedPicture lossless = decodePng(png + slide + ".png");
        EXPECT_EQ(lossless.width, source.width);
        EXPECT_EQ(lossless.height, source.height);
        // PNG must hold the office's pixels exactly, even with the low quality value passed for
        // it.
        EXPECT_TRUE(lossless.pixels == source.pixels) << "PNG must hold the office's pixels exactly";
        const DecodedPicture small = decodePng(half + slide + ".png");
        // The half run must give half the size, by integer division: a width of 961 would give
        // 480.
        EXPECT_EQ(small.width, source.width / 2);
        EXPECT_EQ(small.height, source.height / 2);

        const DecodedPicture atHigh = decodeWebp(good + slide + ".webp");
        const DecodedPicture atLow = decodeWebp(poor + slide + ".webp");
        ASSERT_EQ(atHigh.width, source.width);
        ASSERT_EQ(atHigh.height, source.height);
        // Quality 95 must give a higher PSNR than quality 15, at least 35 dB, and a larger file.
        EXPECT_GT(psnr(source, atHigh), psnr(source, atLow));
        EXPECT_GE(psnr(source, atHigh), 35.0);
        EXPECT_GT(std::filesystem::file_size(good + slide + ".webp"), std::filesystem::file_size(poor + slide + ".webp"));
    }
    engine.ReleaseHost();
}

TEST(Office, ADeckWhoseNameIsNotUtf8ConvertsThroughTheEngineUnderItsRealName) {
    PICTAVO_REQUIRE_FIXTURES();
    TempDir dir;
    automation::ServerRegistry registry;
    registry.add(engine::PresentationProgId, std::make_shared<office::ImpressServer>(attachingSettings()));
    FakeMessagePump pump;
    FakeUserPrompt prompt;
    FakeImageOutput images;
    engine::DriverParts parts;
    parts.images = &images;
    engine::ConversionDriver engine(registry, pump, prompt, parts);

    // Latin-1 names, as an old archive or a share of another system brings them, in the folders too.
    const std::string in = dir.folder("in \xe9t\xe9");
    const std::string deck = in + "r\xe9sum\xe9 \xff.ppt";
    std::filesystem::copy_file(fixturesDir() + "poi-sampleshow.ppt", deck);
    const std::string out = dir.folder("out \xe9");
    std::string error;
    ASSERT_TRUE(engine.ConvertDocument(deck, out + "r\xe9sum\xe9 \xff.bmp", "19", "", error)) << error;
    const std::string pictures = out + "r\xe9sum\xe9 \xff/";
    EXPECT_EQ(slidePictures(pictures).size(), 2u);
    // Shown escaped, as every line that names a file; the copy would name "r_sum_ _.ppt".
    EXPECT_THAT(readFile(pictures + "r\xe9sum\xe9 \xff.log"),
                HasSubstr("successfully convert " + common::printableText(deck) + " to " +
                          common::printableText(out + "r\xe9sum\xe9 \xff.bmp")))
        << "the result names the file itself, not the copy the office was given";
    // The engine made a copy for the office to open, and removed it afterwards.
    EXPECT_FALSE(engine.lastBracketCopy().empty());
    EXPECT_FALSE(std::filesystem::exists(engine.lastBracketCopy()));
    std::vector<std::string> beside;
    for (const auto& entry : std::filesystem::directory_iterator(in)) beside.push_back(entry.path().string());
    // Only the deck is left in its folder, so no copy stays beside it.
    EXPECT_THAT(beside, ::testing::ElementsAre(deck));
}

TEST(Office, PluginSaveThroughTheEngineRunsBothProceduresAndSavesOnlyTheirChange) {
    PICTAVO_REQUIRE_FIXTURES();
    TempDir dir;
    const std::string deck = copyOf(dir, "tika-libreofficeimpress-odp-1.3.odp");
    const std::string original = readFile(deck);
    const std::string marks = dir.path() + "marks.txt";
    const std::string firstPicture = dir.path() + "out/deck/Slide1.bmp";
    // Each procedure notes whether the pictures exist yet; BeforeConversion changes the title.
    dir.file("plugin/plugin.bas",
             "Attribute VB_Name = \"MarkingPlugin\"\r\n"
             "Private Sub Mark(text As String)\r\n"
             "    Dim n As Integer\r\n"
             "    n = FreeFile\r\n"
             "    Open \"" + marks + "\" For Append As #n\r\n"
             "    Print #n, text\r\n"
             "    Close #n\r\n"
             "End Sub\r\n"
             "Sub BeforeConversion()\r\n"
             "    ThisComponent.getDocumentProperties().Title = \"Changed by the plug-in\"\r\n"
             "    Mark \"before \" & FileExists(\"" + firstPicture + "\")\r\n"
             "End Sub\r\n"
             "Sub AfterConversion()\r\n"
             "    Mark \"after \" & FileExists(\"" + firstPicture + "\")\r\n"
             "End Sub\r\n");

    automation::ServerRegistry registry;
    registry.add(engine::PresentationProgId, std::make_shared<office::ImpressServer>(attachingSettings()));
    FakeMessagePump pump;
    FakeUserPrompt prompt;
    FakeImageOutput images;
    FakeFileSystem files;
    // The fake file system is given the folder that holds this plug-in.
    files.folders = {dir.path() + "plugin/"};
    engine::DriverParts parts;
    parts.images = &images;
    parts.files = &files;
    engine::ConversionDriver engine(registry, pump, prompt, parts);
    dir.folder("out");
    std::string error;
    // runpluginsave runs both procedures and saves the deck.
    ASSERT_TRUE(engine.ConvertDocument(deck, dir.path() + "out/deck.bmp", "19", "\r\nrunpluginsave", error)) << error;
    engine.ReleaseHost();
    EXPECT_EQ(slidePictures(dir.path() + "out/deck").size(), 2u);

    std::string ran = readFile(marks);
    // Carriage returns are dropped, so Print's line ends do not matter.
    std::erase(ran, '\r');
    // BeforeConversion ran before the first picture existed, and AfterConversion ran after it.
    EXPECT_EQ(ran, "before False\nafter True\n");

    const std::string saved = readFile(deck);
    EXPECT_NE(saved, original);
    EXPECT_NE(saved.find("application/vnd.oasis.opendocument.presentation"), std::string::npos)
        << "saved in the file's own format";
    // An ODF file would keep a Basic module as an entry of its own, named after the module.
    EXPECT_EQ(saved.find("MarkingPlugin"), std::string::npos) << "the plug-in module was saved into the source";
    auto p = openDeck(office->app, deck, true);
    // The title set by BeforeConversion was saved.
    EXPECT_EQ(title(p), "Changed by the plug-in");
    p->call("Close");
}

TEST(Office, ATemplateOpensAsItselfSoThePluginSeesItsNameAndSaveWritesIt) {
    PICTAVO_REQUIRE_FIXTURES();
    TempDir dir;
    for (const char* name : {"oxs-presentation.potx", "tika-testppt.potm"}) {
        SCOPED_TRACE(name);
        const std::string deck = copyOf(dir, name);
        const std::string original = readFile(deck);
        auto p = openDeck(office->app, deck, false);
        runPlugin(office->app, p, pluginPath(), "BeforeConversion");
        // The plug-in sees the template under its own file name, not as a new document made from
        // it.
        EXPECT_EQ(title(p), name);
        EXPECT_NO_THROW(p->call("Save"));
        p->call("Close");
        // Save writes the template file itself.
        EXPECT_NE(readFile(deck), original);
        p = openDeck(office->app, deck, true);
        EXPECT_EQ(title(p), name);
        p->call("Close");
    }
}

}  // namespace
}  // namespace pictavo::test

