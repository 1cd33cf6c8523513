/*
 * Tests the automation layer under AutomationHost: Variant conversions, ServerRegistry lookup with
 * GetOrCreateObject, member binding on DispatchObject, and text list objects. A local Sample
 * object declares members the way servers do, so the binding rules can be checked without a
 * program: case-insensitive names, positional and then named arguments, and read-only members. The
 * fake presentation program is used only to show that attaching comes before creating and that a
 * failed start throws its own message.
 */
#include "engine/automation.h"

#include "engine/automation_host.h"
#include "support/fake_presentation_program.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pictavo::automation {
namespace {

using ::testing::HasSubstr;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

TEST(Variant, ConvertsAsAutomationDoes) {
    // True converts to -1, the automation boolean with all bits set.
    EXPECT_EQ(Variant(true).toInt(), -1);
    EXPECT_EQ(Variant("12").toInt(), 12);
    EXPECT_EQ(Variant(std::int64_t{7}).toText(), "7");
    EXPECT_EQ(Variant().toText(), "");
    // Text that is not wholly a number throws rather than converting its leading digits.
    EXPECT_THROW(Variant("12a").toInt(), AutomationError);
    EXPECT_THROW(Variant().toObject(), AutomationError);
    auto ref = std::make_shared<std::string>("in");
    // A Variant built from a shared string refers to it, so the later write through ref is what
    // toText reads.
    Variant byRef(ref);
    *ref = "out";
    EXPECT_EQ(byRef.toText(), "out");
}

TEST(Registry, UnknownProgIdFails) {
    ServerRegistry registry;
    EXPECT_THROW(registry.find(engine::PresentationProgId), AutomationError);
    EXPECT_THROW(GetOrCreateObject(registry, engine::PresentationProgId), AutomationError);
    // Member names compare without regard to case but must match whole, so Open does not match
    // Opened.
    EXPECT_TRUE(sameMember("Presentations", "presentations"));
    EXPECT_FALSE(sameMember("Open", "Opened"));
}

TEST(Registry, GetOrCreateObjectAttachesFirstAndSaysWhetherItCreated) {
    auto program = test::FakePresentationProgram::make();
    ServerRegistry registry;
    program->registerIn(registry);

    auto started = GetOrCreateObject(registry, engine::PresentationProgId);
    EXPECT_TRUE(started.created);
    auto attached = GetOrCreateObject(registry, engine::PresentationProgId);
    EXPECT_FALSE(attached.created);
    // Attaching hands back the very object the first call started.
    EXPECT_EQ(attached.object, started.object);

    program->closeByUser();
    // With the program both closed and uninstalled, attach finds nothing and the create fails.
    program->setInstalled(false);
    EXPECT_THAT([&] { GetOrCreateObject(registry, engine::PresentationProgId); },
                ThrowsMessage<AutomationError>(StrEq(test::FakeNotInstalledMessage)))
        << "the start's own message";
}

/// A member table like the servers build: one method with declared parameters, one property.
class Sample : public DispatchObject {
public:
    Sample() {
        // The handler keeps the bound argument vector, one slot per declared parameter, so tests
        // can inspect the binding.
        addMethod("Open", {"FileName", "ReadOnly", "WithWindow"}, [this](const std::vector<Variant>& a) {
            seen = a;
            return Variant("opened");
        });
        addMethod("Count", {}, [](const std::vector<Variant>&) { return Variant(3); });
        addProperty(
            "Title", [this](const std::vector<Variant>& a) { return Variant(a.empty() ? title : "indexed"); },
            [this](const Variant& v) { title = v.toText(); });
        // Declared with a getter only, so Version is read-only.
        addProperty("Version", [](const std::vector<Variant>&) { return Variant("16.0"); });
    }
    std::vector<Variant> seen;
    std::string title;
};

TEST(DispatchObject, BindsPositionalThenNamedArgumentsByDeclaredName) {
    Sample s;
    // The positional argument fills FileName; the named ones go to their declared slots whatever
    // their order or case, ReadOnly to slot 1 and WithWindow to slot 2.
    EXPECT_EQ(s.call("OPEN", {Variant("a.ppt")}, {{"withwindow", false}, {"ReadOnly", true}}).toText(), "opened");
    ASSERT_EQ(s.seen.size(), 3u);
    EXPECT_EQ(s.seen[0].toText(), "a.ppt");
    EXPECT_TRUE(s.seen[1].toBool());
    EXPECT_FALSE(s.seen[2].toBool());

    s.call("Open", {}, {{"FileName", "b.ppt"}});
    EXPECT_TRUE(s.seen[1].isEmpty()) << "an argument not given stays empty";
}

TEST(DispatchObject, RejectsWhatAutomationRejects) {
    Sample s;
    EXPECT_THAT([&] { s.get("Nothing"); }, ThrowsMessage<AutomationError>(StrEq(UnknownNameMessage)));
    EXPECT_THAT([&] { s.call("Open", {}, {{"Password", "x"}}); },
                ThrowsMessage<AutomationError>(StrEq(UnknownNameMessage)));
    // Four positional arguments for three declared parameters is a count error, not a silently
    // dropped extra.
    EXPECT_THAT([&] { s.call("Open", {1, 2, 3, 4}); }, ThrowsMessage<AutomationError>(StrEq(BadParameterCountMessage)));
    EXPECT_THAT([&] { s.put("Version", "1"); }, ThrowsMessage<AutomationError>(StrEq(ReadOnlyMessage)));
    // A method cannot be assigned, so put on Count is refused like a read-only property.
    EXPECT_THAT([&] { s.put("Count", 1); }, ThrowsMessage<AutomationError>(StrEq(ReadOnlyMessage)));
}

TEST(DispatchObject, ReadsPropertiesAndArgumentFreeMethodsAlike) {
    Sample s;
    EXPECT_EQ(s.get("count").toInt(), 3);
    // Getting an argument-free method and calling a property both work.
    EXPECT_EQ(s.call("Version").toText(), "16.0");
    s.put("TITLE", "deck");
    EXPECT_EQ(s.get("Title").toText(), "deck");
    EXPECT_EQ(s.get("Title", {Variant("title")}).toText(), "indexed");
}

TEST(TextList, CarriesEveryTextWholeThroughCountAndItem) {
    // The texts include a line break and an empty string, to show each comes back unsplit and
    // unchanged.
    const std::vector<std::string> texts = {"/out/deck/Slide1.bmp", "/out/line\nbreak/Slide2.bmp", ""};
    const ObjectPtr list = makeTextList(texts);
    EXPECT_EQ(list->get("Count").toInt(), 3);
    // Item is 1-based: index 2 returns the second text.
    EXPECT_EQ(list->call("item", {Variant(2)}).toText(), "/out/line\nbreak/Slide2.bmp");
    EXPECT_EQ(readTextList(Variant(list)), texts);
    EXPECT_TRUE(readTextList(Variant()).empty());
    // Three texts, so index 4 is out of range.
    EXPECT_THAT([&] { list->call("Item", {Variant(4)}); }, ThrowsMessage<AutomationError>(HasSubstr("out of range")));
    EXPECT_THROW(readTextList(Variant("Slide1.bmp")), AutomationError);
}

}  // namespace
}  // namespace pictavo::automation
