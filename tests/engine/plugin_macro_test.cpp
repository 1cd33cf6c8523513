/*
 * Tests finding the plugin module file and running one macro of it in a document opened through a
 * fake presentation program registered in an automation ServerRegistry. RunPluginMacro returns an
 * empty string on success and otherwise the host's error text, which the tests compare directly.
 * Lines in the opened document's content, such as vbproject-error= and remove-error=, decide which
 * step of the fake fails and with what text.
 */
#include "engine/plugin_macro.h"

#include "engine/automation_host.h"
#include "support/fake_presentation_program.h"
#include "support/fixtures.h"
#include "support/language_guard.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace pictavo::engine {
namespace {

using automation::NamedArg;
using automation::ObjectPtr;

// PluginModuleFile prefers state/plugin.bas when it exists, falls back to res/plugin.bas, and
// names the state path when neither exists.
TEST(PluginModuleFile, StateFolderFirstThenResources) {
    test::TempDir dir;
    std::string state = dir.folder("state"), resources = dir.folder("res");
    EXPECT_EQ(PluginModuleFile({state, resources}), state + "plugin.bas") << "a missing module is named where a user puts one";
    test::writeFile(resources + "plugin.bas", "Sub BeforeConversion()\n");
    EXPECT_EQ(PluginModuleFile({state, resources}), resources + "plugin.bas");
    test::writeFile(state + "plugin.bas", "Sub BeforeConversion()\n");
    EXPECT_EQ(PluginModuleFile({state, resources}), state + "plugin.bas");
}

class RunPluginMacroTest : public ::testing::Test {
protected:
    // Registers the fake before GetOrCreateObject so the lookup by PresentationProgId finds it;
    // app is the application object every test starts from.
    RunPluginMacroTest() {
        program->registerIn(registry);
        app = automation::GetOrCreateObject(registry, PresentationProgId).object;
    }
    // Writes content to d.ppt in the temporary folder and opens it through Presentations.Open with
    // a named FileName argument; each call overwrites the same d.ppt.
    ObjectPtr open(const std::string& content) {
        return app->get("Presentations").toObject()->call("Open", {}, {NamedArg{"FileName", dir.file("d.ppt", content)}})
            .toObject();
    }

    test::TempDir dir;
    std::shared_ptr<test::FakePresentationProgram> program = test::FakePresentationProgram::make();
    automation::ServerRegistry registry;
    ObjectPtr app;
};

// After the run, VBComponents counts 0, showing that the imported module was removed again.
TEST_F(RunPluginMacroTest, ImportsRunsAndRemovesTheModule) {
    std::string module = dir.file("plugin.bas", "Sub AfterConversion()\n");
    ObjectPtr document = open("slides=1\n");
    EXPECT_EQ(RunPluginMacro(app, document, "AfterConversion", module), "");
    EXPECT_EQ(document->get("VBProject").toObject()->get("VBComponents").toObject()->get("Count").toInt(), 0);
}

TEST_F(RunPluginMacroTest, EachFailureGivesTheHostsMessage) {
    std::string module = dir.file("plugin.bas", "Sub BeforeConversion()\n' raise BeforeConversion: Division by zero\n");
    EXPECT_EQ(RunPluginMacro(app, open("vbproject-error=Programmatic access to Visual Basic Project is not trusted\n"),
                             "BeforeConversion", module),
              "Programmatic access to Visual Basic Project is not trusted");
    // The fake is closed and started again as a user would do it, so app must be fetched anew from
    // the registry before more documents are opened.
    program->closeByUser();
    program->startByUser();
    app = automation::GetOrCreateObject(registry, PresentationProgId).object;

    ObjectPtr document = open("remove-error=Can not remove\n");
    // The module's raise line makes the macro fail with its own text, which wins over the
    // document's remove-error.
    EXPECT_EQ(RunPluginMacro(app, document, "BeforeConversion", module), "Division by zero");
    EXPECT_EQ(RunPluginMacro(app, document, "Missing", module), test::FakeMacroMissingMessage);
    // A failed run leaves its module behind; a fresh document shows the removal's own failure.
    test::writeFile(module, "Sub BeforeConversion()\n");
    EXPECT_EQ(RunPluginMacro(app, open("remove-error=Can not remove\n"), "BeforeConversion", module), "Can not remove");
    test::LanguageGuard guard;
    // German is chosen only after the macro runs above; the missing module's message then comes
    // translated from the test locale folder, with the path inside it.
    common::UseLanguage("de", test::testLocaleFolder());
    EXPECT_EQ(RunPluginMacro(app, document, "BeforeConversion", dir.path() + "none.bas"),
              dir.path() + "none.bas gibt es nicht");
}

}  // namespace
}  // namespace pictavo::engine
