/*
 * Finds the user's macro module and runs it in a document through three automation calls: import
 * into the document's project, run the procedure, remove the imported component.
 */
#include "engine/plugin_macro.h"

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace pictavo::engine {

using automation::ObjectPtr;
using automation::Variant;

std::string PluginModuleFile(const std::vector<std::string>& folders) {
    for (const auto& folder : folders) {
        std::error_code ec;
        if (!folder.empty() && fs::is_regular_file(folder + PluginModuleName, ec)) return folder + PluginModuleName;
    }
    // With {"/a/", "/b/"} and only /b/plugin.bas present the result is "/b/plugin.bas", and with
    // neither it is "/a/plugin.bas". A path that cannot be checked counts as absent.
    return folders.empty() ? std::string(PluginModuleName) : folders.front() + PluginModuleName;
}

std::string RunPluginMacro(const ObjectPtr& application, const ObjectPtr& document, const std::string& procedure,
                           const std::string& moduleFile) {
    std::error_code ec;
    if (!fs::is_regular_file(moduleFile, ec)) return common::fillText(common::Tr(PluginMissingMessage), {moduleFile});

    // Each step returns its exception's text and skips the later steps. Removal needs the
    // component that Import returned.
    ObjectPtr component;
    try {
        auto path = std::make_shared<std::string>(moduleFile);
        component = automation::getPath(document, "VBProject.VBComponents")->call("Import", {Variant(path)}).toObject();
    } catch (const std::exception& e) {
        return e.what();
    }
    try {
        application->call("Run", {Variant(procedure)});
    } catch (const std::exception& e) {
        return e.what();
    }
    try {
        automation::getPath(application, "VBE.ActiveVBProject.VBComponents")->call("remove", {Variant(component)});
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

}  // namespace pictavo::engine
