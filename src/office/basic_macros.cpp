// Plug-in modules: put into the opened document's own Basic library and run through the
// document's script provider, which makes the document ThisComponent. Only modules we put
// there are ever run; the document's own macros stay untouched.

#include "office/basic_module_text.h"
#include "common/translate.h"
#include "office/office_uno.h"

#include "common/paths.h"

#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/document/XEmbeddedScripts.hpp>
#include <com/sun/star/script/XLibraryContainer.hpp>
#include <com/sun/star/script/provider/ScriptFrameworkErrorException.hpp>
#include <com/sun/star/script/provider/XScript.hpp>
#include <com/sun/star/script/provider/XScriptProvider.hpp>
#include <com/sun/star/script/provider/XScriptProviderSupplier.hpp>

#include <cstring>
#include <fstream>
#include <sstream>

namespace pictavo::office {

using automation::AutomationError;
using automation::Variant;
using automation::sameMember;

namespace {

// Every imported module goes into this one library of the document, and the script URI names it as
// well.
const char Library[] = "Standard";

// Creates the library when the document has none by that name and loads it before handing back its
// container; a document without Basic libraries raises an error naming its file.
Reference<css::container::XNameContainer> standardLibrary(Document& doc) {
    Reference<css::document::XEmbeddedScripts> scripts(doc.model, UNO_QUERY);
    Reference<css::script::XLibraryContainer> libraries;
    if (scripts.is()) libraries.set(scripts->getBasicLibraries(), UNO_QUERY);
    if (!libraries.is()) throw AutomationError(common::fillText(common::Tr("%s cannot hold macros"), {paths::fileName(doc.path)}));
    if (!libraries->hasByName(Library)) libraries->createLibrary(Library);
    libraries->loadLibrary(Library);
    return Reference<css::container::XNameContainer>(libraries->getByName(Library), UNO_QUERY_THROW);
}

// Appends 1, 2, ... to base until the library holds no module of that name, e.g. with Mod and Mod1
// taken, Mod2 is returned.
std::string uniqueName(const Reference<css::container::XNameContainer>& lib, const std::string& base) {
    std::string name = base;
    for (int n = 1; lib->hasByName(toOU(name)); ++n) name = base + std::to_string(n);
    return name;
}

// Returns null instead of throwing when the script framework cannot give the procedure, so each
// caller can raise its own message.
Reference<css::script::provider::XScript> findScript(Document& doc, const std::string& module, const std::string& proc) {
    Reference<css::script::provider::XScriptProviderSupplier> supplier(doc.model, UNO_QUERY_THROW);
    const std::string uri =
        "vnd.sun.star.script:" + std::string(Library) + "." + module + "." + proc + "?language=Basic&location=document";
    try {
        return supplier->getScriptProvider()->getScript(toOU(uri));
    } catch (const css::script::provider::ScriptFrameworkErrorException&) {
        return nullptr;
    }
}

// Maps a Variant to a UNO Any for a macro argument; an empty text reference becomes an empty
// string, and an object is refused with an error.
Any toAny(const Variant& v) {
    return std::visit(
        [](const auto& x) -> Any {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, bool>) return Any(x);
            else if constexpr (std::is_same_v<T, std::int64_t>) {
                // Integers that fit 32 bits go as sal_Int32, others as sal_Int64, e.g. 5 and
                // 5000000000 respectively.
                if (x >= INT32_MIN && x <= INT32_MAX) return Any(static_cast<sal_Int32>(x));
                return Any(static_cast<sal_Int64>(x));
            } else if constexpr (std::is_same_v<T, double>) return Any(x);
            else if constexpr (std::is_same_v<T, std::string>) return Any(toOU(x));
            else if constexpr (std::is_same_v<T, automation::TextRef>) return Any(toOU(x ? *x : std::string()));
            else if constexpr (std::is_same_v<T, automation::ObjectPtr>) throw AutomationError("A macro cannot take an object");
            else return Any();
        },
        v.value());
}

Variant fromAny(const Any& a) {
    // Tried in order: boolean by its type class, then integer, floating point and text; anything
    // else becomes an empty Variant.
    if (bool b; a.getValueTypeClass() == css::uno::TypeClass_BOOLEAN && (a >>= b)) return b;
    if (sal_Int64 i; a >>= i) return static_cast<std::int64_t>(i);
    if (double d; a >>= d) return d;
    if (OUString s; a >>= s) return toStd(s);
    return {};
}

}  // namespace

std::string importModule(Session& session, Document& doc, const std::string& basFile) {
    // Read in binary so that line ends and encoding reach prepareBasicModule as they are in the
    // file.
    std::ifstream in(basFile, std::ios::binary);
    if (!in) throw AutomationError(common::fillText(common::Tr("Cannot import %s: %s"), {basFile, std::strerror(errno)}));
    std::ostringstream content;
    content << in.rdbuf();
    // The file name without its extension, used as the module name when the file gives no VB_Name.
    std::string stem = paths::fileName(paths::changeExtension(basFile, ""));
    BasicModuleText module = prepareBasicModule(content.str(), stem);

    // The module is recorded in importedModules only after it was inserted, and the name actually
    // used, possibly with a number appended, is returned.
    return guarded(session, [&] {
        auto lib = standardLibrary(doc);
        std::string name = uniqueName(lib, module.name);
        lib->insertByName(toOU(name), Any(toOU(module.source)));
        doc.importedModules.push_back({name, module.procedures});
        return name;
    });
}

void removeModule(Session& session, Document& doc, const std::string& module) {
    auto it = std::find_if(doc.importedModules.begin(), doc.importedModules.end(),
                           [&](const Document::Module& m) { return m.name == module; });
    // Only modules imported through importModule can be removed; any other name raises an error.
    if (it == doc.importedModules.end()) throw AutomationError(common::fillText(common::Tr("The module %s is not in this presentation"), {module}));
    // The record goes first; the library entry is removed only if it is still there, so a module
    // already gone from the library is not an error.
    doc.importedModules.erase(it);
    guarded(session, [&] {
        auto lib = standardLibrary(doc);
        if (lib->hasByName(toOU(module))) lib->removeByName(toOU(module));
    });
}

Variant runMacro(Session& session, Document& doc, const std::string& requested, const std::vector<Variant>& args) {
    // "file!Module.Procedure", "Module.Procedure" or just "Procedure".
    std::string name = requested.substr(requested.find('!') == std::string::npos ? 0 : requested.find('!') + 1);
    std::string module, proc = name;
    // The last dot splits the procedure from the module, and only the part after the dot before it
    // is kept as module, e.g. 'Lib.Tools.Run' gives module Tools and procedure Run.
    if (auto dot = name.rfind('.'); dot != std::string::npos) {
        proc = name.substr(dot + 1);
        module = name.substr(0, dot);
        if (auto d2 = module.rfind('.'); d2 != std::string::npos) module = module.substr(d2 + 1);
    }
    if (!isBasicIdentifier(proc) || (!module.empty() && !isBasicIdentifier(module)))
        throw AutomationError(common::fillText(common::Tr("Cannot run the macro %s: not a procedure name"), {requested}));
    if (doc.importedModules.empty())
        throw AutomationError(common::fillText(common::Tr("Cannot run the macro %s: no macro module has been imported"), {requested}));

    const Document::Module* owner = nullptr;
    std::string procedure = proc;
    // Searches the most recently imported modules first and stops at the first procedure that
    // matches by sameMember; the procedure's spelling as written in the module is the one called.
    for (auto it = doc.importedModules.rbegin(); it != doc.importedModules.rend() && !owner; ++it) {
        if (!module.empty() && !sameMember(it->name, module)) continue;
        for (const auto& p : it->procedures) {
            if (sameMember(p, proc)) {
                owner = &*it;
                procedure = p;
                break;
            }
        }
    }
    if (!owner) throw AutomationError(common::fillText(common::Tr("Cannot run the macro %s: Sub or Function not defined"), {requested}));

    return guarded(session, [&]() -> Variant {
        css::uno::Sequence<sal_Int16> outIndex;
        css::uno::Sequence<Any> outArgs;
        // With arguments the procedure is invoked directly and its return value converted back;
        // without them it goes through the module's dispatcher, which reports a Basic error as
        // text.
        if (!args.empty()) {
            auto target = findScript(doc, owner->name, procedure);
            if (!target.is()) throw AutomationError(common::fillText(common::Tr("Cannot run the macro %s: the module does not compile"), {requested}));
            css::uno::Sequence<Any> params(static_cast<sal_Int32>(args.size()));
            for (size_t i = 0; i < args.size(); ++i) params.getArray()[i] = toAny(args[i]);
            return fromAny(target->invoke(params, outIndex, outArgs));
        }
        auto dispatcher = findScript(doc, owner->name, BasicDispatcher);
        if (!dispatcher.is())
            throw AutomationError(common::fillText(common::Tr("Cannot run the macro %s: the module %s does not compile"), {requested, owner->name}));
        Any name(toOU(procedure));
        OUString answer;
        // The answer is checked below in this order: BasicDispatcherDone means success, an empty
        // answer a failure to compile or an End, and any other text the Basic error.
        dispatcher->invoke(css::uno::Sequence<Any>(&name, 1), outIndex, outArgs) >>= answer;
        if (answer.equalsAscii(BasicDispatcherDone)) return {};
        if (answer.isEmpty())
            throw AutomationError(common::fillText(common::Tr("Cannot run the macro %s: the module %s does not compile, or it stopped the macro with End"), {requested, owner->name}));
        throw AutomationError(requested + ": " + toStd(answer));
    });
}

}  // namespace pictavo::office
