/*
 * Implements the fake presentation program as a tree of scriptable automation objects. FakeServer
 * hands out a FakeApplication, which reaches Presentations and VBE, and through them Presentation,
 * VBProject, VBComponents and DocumentProperty objects. Every member goes through FakeObject's
 * property or method wrappers. These check through a weak pointer that the program, and the
 * instance the object was made for, still run. They then check the object itself is usable and
 * record the call, and only then do the work. The program's running flag, instance counter,
 * recorded calls and list of open presentations are shared by all objects; the last open
 * presentation is the active one.
 */
#include "support/fake_presentation_program.h"

#include "common/text_file.h"
#include "common/trim.h"
#include "support/fake_bmp.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace pictavo::test {

using automation::AutomationError;
using automation::DispatchObject;
using automation::ObjectPtr;
using automation::Variant;

namespace {

// Objects print as "<object>", and a value whose toText throws prints as "<?>", so recording a
// call never fails because an argument cannot be shown as text.
std::string shown(const Variant& v) {
    if (v.isObject()) return "<object>";
    try {
        return v.toText();
    } catch (const std::exception&) {
        return "<?>";
    }
}

/// "Object.Member(Name=value, ...)" with the slots that were given.
std::string describe(const std::string& object, const std::string& member, const std::vector<std::string>& params,
                     const std::vector<Variant>& slots) {
    // Empty slots are skipped, so omitted optional arguments leave no trace; a slot is labelled
    // "Name=" only when params has a non-empty name at its index. Example: member Open with params
    // {FileName, ReadOnly}, slots {"a.txt", empty} gives "Presentations.Open(FileName=a.txt)";
    // with every slot empty no parentheses are added.
    std::string out = object + "." + member;
    std::string args;
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].isEmpty()) continue;
        if (!args.empty()) args += ", ";
        args += (i < params.size() && !params[i].empty() ? params[i] + "=" : "") + shown(slots[i]);
    }
    if (!args.empty()) out += "(" + args + ")";
    return out;
}

/// Base of the fake's objects: every member first checks that its program instance still runs.
class FakeObject : public DispatchObject {
public:
    // The program is held weakly, so objects kept by the engine do not keep the fake alive;
    // instance ties the object to the run that created it.
    FakeObject(std::weak_ptr<FakePresentationProgram> program, int instance, std::string kind)
        : program_(std::move(program)), instance_(instance), kind_(std::move(kind)) {}

protected:
    // Throws the remote-call failure both when the fake is gone and when checkAlive finds the
    // program stopped or restarted under a newer instance number, so references from an earlier
    // run behave as stale.
    FakePresentationProgram& program() const {
        auto p = program_.lock();
        if (!p) throw AutomationError(FakeRpcFailedMessage);
        p->checkAlive(instance_);
        return *p;
    }
    // Both getter and setter run in the order program check, usability check, record, work; a call
    // refused by either check is therefore never in the recorded calls. Because record runs the
    // onCall hook before the work, a body that calls program() again sees a program the hook has
    // just stopped.
    void property(const std::string& name, std::function<Variant(const std::vector<Variant>&)> get,
                  std::function<void(const Variant&)> put = {}) {
        addProperty(
            name,
            [this, name, get](const std::vector<Variant>& args) {
                auto& p = program();
                checkUsable();
                p.record(describe(kind_, name, {}, args));
                return get(args);
            },
            put ? Setter([this, name, put](const Variant& v) {
                auto& p = program();
                checkUsable();
                p.record(kind_ + "." + name + "=" + shown(v));
                put(v);
            })
                : Setter());
    }
    // The parameter names only label the recorded slots.
    void method(const std::string& name, std::vector<std::string> params,
                std::function<Variant(const std::vector<Variant>&)> fn) {
        addMethod(name, params, [this, name, params, fn](const std::vector<Variant>& slots) {
            auto& p = program();
            checkUsable();
            p.record(describe(kind_, name, params, slots));
            return fn(slots);
        });
    }
    // Does nothing by default; Presentation fails once closed, and the objects it owns forward to
    // it.
    virtual void checkUsable() const {}

    std::weak_ptr<FakePresentationProgram> program_;
    int instance_;
    std::string kind_;
};

}  // namespace

// One opened document file, with the key=value fields read from it, its current title and its
// imported macro modules.
struct FakePresentationProgram::Presentation : FakeObject {
    struct Module {
        ObjectPtr component;
        std::vector<std::string> lines;
    };

    Presentation(std::weak_ptr<FakePresentationProgram> program, int instance, std::string path, bool readOnly);

    // Returns the first matching key's value; an absent key and a key with an empty value both
    // give an empty string, and both count as unset in failIfSet.
    std::string field(const std::string& key) const {
        for (const auto& [k, v] : fields)
            if (k == key) return v;
        return {};
    }
    void failIfSet(const std::string& key) const {
        if (auto message = field(key); !message.empty()) throw AutomationError(message);
    }
    void checkUsable() const override {
        if (closed) throw AutomationError("Object does not exist.");
    }
    // Truncates the file and rewrites every field in its original order, putting the current title
    // into each title line, and appends a title line if the file had none. Example: a file holding
    // only "slides=3" with the title set to "Q" becomes "slides=3" then "title=Q". Lines without
    // '=' were dropped on reading and are lost.
    void writeBack() const {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        bool wroteTitle = false;
        for (const auto& [k, v] : fields) {
            if (k == "title") wroteTitle = true;
            out << k << "=" << (k == "title" ? title : v) << "\n";
        }
        if (!wroteTitle) out << "title=" << title << "\n";
    }
    // Modules are searched in import order; the first whose trimmed line matches "Sub Name()" is
    // the only one scanned, and a name that no module defines throws the missing-macro error.
    // Action lines must start at column 0 with exactly "' raise Name:" or "' title Name:". They
    // apply in line order, so a title line above a raise line still changes the title. Example: "'
    // title Report: Q3" makes Run("Report") set the title to "Q3".
    void runMacro(const std::string& name) {
        for (const auto& module : modules) {
            bool defined = false;
            for (const auto& line : module.lines)
                if (automation::sameMember(trimBlanks(line), "Sub " + name + "()")) defined = true;
            if (!defined) continue;
            for (const auto& line : module.lines) {
                for (const char* action : {"' raise ", "' title "}) {
                    std::string prefix = action + name + ":";
                    if (line.rfind(prefix, 0) != 0) continue;
                    std::string value = trimBlanks(line.substr(prefix.size()));
                    if (std::string(action) == "' raise ") throw AutomationError(value);
                    title = value;
                }
            }
            return;
        }
        throw AutomationError(FakeMacroMissingMessage);
    }
    ObjectPtr makeVBProject();

    std::string path;
    bool readOnly;
    bool closed = false;
    // Kept in file order with duplicates, so writeBack reproduces the file's keys.
    std::vector<std::pair<std::string, std::string>> fields;
    std::string title;
    std::vector<Module> modules;
    // Only grows, so component names stay unique after a module is removed.
    int moduleCount = 0;
    // Set by openPresentation right after construction; child objects lock it to share ownership
    // of this presentation.
    std::weak_ptr<Presentation> self;
};

namespace {

// Supports only the title; Value reads and writes the owner's title directly, so a later Save
// writes the new value.
class FakeProperty : public FakeObject {
public:
    FakeProperty(std::weak_ptr<FakePresentationProgram> program, int instance,
                 std::shared_ptr<FakePresentationProgram::Presentation> owner)
        : FakeObject(std::move(program), instance, "DocumentProperty"), owner_(std::move(owner)) {
        property(
            "Value", [this](const std::vector<Variant>&) { return Variant(owner_->title); },
            [this](const Variant& v) { owner_->title = v.toText(); });
        property("Name", [](const std::vector<Variant>&) { return Variant("Title"); });
    }
    // Forwarding makes the property fail once its presentation is closed.
    void checkUsable() const override { owner_->checkUsable(); }

private:
    std::shared_ptr<FakePresentationProgram::Presentation> owner_;
};

class FakeComponent : public FakeObject {
public:
    FakeComponent(std::weak_ptr<FakePresentationProgram> program, int instance, std::string name)
        : FakeObject(std::move(program), instance, "VBComponent"), name_(std::move(name)) {
        property("Name", [this](const std::vector<Variant>&) { return Variant(name_); });
    }

private:
    std::string name_;
};

class FakeComponents : public FakeObject {
public:
    FakeComponents(std::weak_ptr<FakePresentationProgram> program, int instance,
                   std::shared_ptr<FakePresentationProgram::Presentation> owner)
        : FakeObject(program, instance, "VBComponents"), owner_(std::move(owner)) {
        // Names components Module1, Module2 and so on from the counter. The file's lines are
        // copied at import, so later edits to the file do not change the macros.
        method("Import", {"FileName"}, [this, program, instance](const std::vector<Variant>& a) {
            std::string file = a[0].toText();
            if (!fs::is_regular_file(file)) throw AutomationError("File not found: " + file);
            auto component = std::make_shared<FakeComponent>(program, instance,
                                                             "Module" + std::to_string(++owner_->moduleCount));
            owner_->modules.push_back({component, readLines(file)});
            return Variant(ObjectPtr(component));
        });
        // remove-error is checked before the lookup. Components are matched by pointer, so
        // removing one twice, or one from another presentation, gives the invalid-argument error.
        method("remove", {"VBComponent"}, [this](const std::vector<Variant>& a) {
            owner_->failIfSet("remove-error");
            ObjectPtr component = a[0].toObject();
            auto& modules = owner_->modules;
            auto it = std::find_if(modules.begin(), modules.end(),
                                   [&](const auto& m) { return m.component == component; });
            if (it == modules.end()) throw AutomationError("Invalid procedure call or argument");
            modules.erase(it);
            return Variant();
        });
        property("Count", [this](const std::vector<Variant>&) {
            return Variant(static_cast<std::int64_t>(owner_->modules.size()));
        });
    }
    void checkUsable() const override { owner_->checkUsable(); }

private:
    std::shared_ptr<FakePresentationProgram::Presentation> owner_;
};

class FakeVBProject : public FakeObject {
public:
    FakeVBProject(std::weak_ptr<FakePresentationProgram> program, int instance,
                  std::shared_ptr<FakePresentationProgram::Presentation> owner)
        : FakeObject(program, instance, "VBProject") {
        // Made once per VBProject object. Each read of VBProject creates a new one, but all of
        // them work on the owner's single module list.
        auto components = std::make_shared<FakeComponents>(program, instance, owner);
        property("VBComponents", [components](const std::vector<Variant>&) { return Variant(ObjectPtr(components)); });
    }
};

class FakeVBE : public FakeObject {
public:
    FakeVBE(std::weak_ptr<FakePresentationProgram> program, int instance) : FakeObject(program, instance, "VBE") {
        // Uses the last-opened presentation that is still open; with none open it fails, and
        // makeVBProject can throw the document's vbproject-error.
        property("ActiveVBProject", [this](const std::vector<Variant>&) {
            auto active = this->program().activePresentation();
            if (!active) throw AutomationError("Object variable or With block variable not set");
            return Variant(active->makeVBProject());
        });
    }
};

class FakePresentations : public FakeObject {
public:
    FakePresentations(std::weak_ptr<FakePresentationProgram> program, int instance)
        : FakeObject(program, instance, "Presentations") {
        // Only FileName and ReadOnly take effect; Untitled and WithWindow appear only in the
        // record.
        method("Open", {"FileName", "ReadOnly", "Untitled", "WithWindow"}, [this](const std::vector<Variant>& a) {
            return Variant(this->program().openPresentation(a[0].toText(), a[1].toBool()));
        });
        property("Count", [this](const std::vector<Variant>&) {
            return Variant(static_cast<std::int64_t>(this->program().openPresentations()));
        });
    }
};

class FakeApplication : public FakeObject {
public:
    FakeApplication(std::weak_ptr<FakePresentationProgram> program, int instance)
        : FakeObject(program, instance, "Application") {
        // Created once per application, so every read of Presentations or VBE returns the same
        // object until the program quits.
        auto presentations = std::make_shared<FakePresentations>(program, instance);
        auto vbe = std::make_shared<FakeVBE>(program, instance);
        property("Version", [this](const std::vector<Variant>&) { return Variant(this->program().version()); });
        property(
            "Visible", [this](const std::vector<Variant>&) { return Variant(this->program().visible()); },
            [this](const Variant& v) { this->program().setVisible(v.toBool()); });
        property("Presentations", [presentations](const std::vector<Variant>&) {
            return Variant(ObjectPtr(presentations));
        });
        property("VBE", [vbe](const std::vector<Variant>&) { return Variant(ObjectPtr(vbe)); });
        // Runs the macro only in the active presentation, so a macro imported into an
        // earlier-opened presentation is not found while a later one is open.
        method("Run", {"MacroName"}, [this](const std::vector<Variant>& a) {
            auto active = this->program().activePresentation();
            if (!active) throw AutomationError(FakeMacroMissingMessage);
            active->runMacro(a[0].toText());
            return Variant();
        });
        // Passes this application's own instance, which quit ignores unless it is the current one.
        method("Quit", {}, [this](const std::vector<Variant>&) {
            this->program().quit(instance_);
            return Variant();
        });
    }
};

// Both calls record before their checks, so failed attaches and creates still appear in the calls.
// When the fake is gone, attach reports not-running and create reports not-installed.
class FakeServer : public automation::Server {
public:
    explicit FakeServer(std::weak_ptr<FakePresentationProgram> program) : program_(std::move(program)) {}
    ObjectPtr attach() override {
        auto p = program_.lock();
        if (!p) throw AutomationError(FakeNotRunningMessage);
        p->record("Server.attach");
        if (!p->attachable()) throw AutomationError(FakeNotRunningMessage);
        return p->currentApplication();
    }
    ObjectPtr create() override {
        auto p = program_.lock();
        if (!p) throw AutomationError(FakeNotInstalledMessage);
        p->record("Server.create");
        return p->startInstance();
    }

private:
    std::weak_ptr<FakePresentationProgram> program_;
};

}  // namespace

// Each line is split at its first '='; the key is trimmed and the value kept as is, so "title= Q"
// gives a title with a leading blank. Lines without '=' are ignored.
FakePresentationProgram::Presentation::Presentation(std::weak_ptr<FakePresentationProgram> program, int instance,
                                                    std::string file, bool readOnlyOpen)
    : FakeObject(std::move(program), instance, "Presentation"), path(std::move(file)), readOnly(readOnlyOpen) {
    for (const auto& line : readLines(path)) {
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        fields.emplace_back(trimBlanks(line.substr(0, eq)), line.substr(eq + 1));
    }
    title = field("title");

    // Accepts exactly one argument naming the title, and returns a new property object on each
    // read.
    property("BuiltInDocumentProperties", [this](const std::vector<Variant>& a) {
        if (a.size() != 1 || !automation::sameMember(a[0].toText(), "title"))
            throw AutomationError("Invalid procedure call or argument");
        return Variant(ObjectPtr(std::make_shared<FakeProperty>(program_, instance_, self.lock())));
    });
    property("VBProject", [this](const std::vector<Variant>&) { return Variant(makeVBProject()); });
    property("FullName", [this](const std::vector<Variant>&) { return Variant(path); });
    // The read-only check comes first, so a read-only document reports read-only even when
    // save-error is set.
    method("Save", {}, [this](const std::vector<Variant>&) {
        if (readOnly) throw AutomationError(FakeReadOnlySaveMessage);
        failIfSet("save-error");
        writeBack();
        return Variant();
    });
    // saveas-error and then the format are checked before anything is written; any format other
    // than 19 throws. Pictures go into a folder named after the destination without its extension.
    // Example: destination "/tmp/out.bmp" with slides=3 and size=96x72 writes three 96x72
    // pictures, /tmp/out/Slide1.BMP to Slide3.BMP, and returns their paths in order.
    method("SaveAs", {"FileName", "FileFormat", "EmbedTrueTypeFonts"}, [this](const std::vector<Variant>& a) {
        failIfSet("saveas-error");
        std::string destination = a[0].toText();
        if (a[1].toInt() != 19) throw AutomationError("Presentation.SaveAs : Invalid enumeration value.");
        auto folder = fs::path(destination).replace_extension();
        fs::create_directories(folder);
        int slides = 1, width = 32, height = 24;
        if (auto s = field("slides"); !s.empty()) slides = std::stoi(s);
        if (auto s = field("size"); !s.empty()) {
            auto x = s.find('x');
            width = std::stoi(s.substr(0, x));
            height = std::stoi(s.substr(x + 1));
        }
        std::vector<std::string> written;
        for (int i = 1; i <= slides; ++i) {
            written.push_back((folder / ("Slide" + std::to_string(i) + ".BMP")).string());
            writeBmp24(written.back(), width, height, static_cast<std::uint8_t>(i));
        }
        return Variant(automation::makeTextList(std::move(written)));
    });
    // With close-error set the presentation stays open. Otherwise it is marked closed, so further
    // calls on it or its children fail, and it is taken off the open list.
    method("Close", {}, [this](const std::vector<Variant>&) {
        failIfSet("close-error");
        closed = true;
        this->program().forget(this);
        return Variant();
    });
}

// Checks vbproject-error on every call, so each read of VBProject or ActiveVBProject fails while
// it is set.
ObjectPtr FakePresentationProgram::Presentation::makeVBProject() {
    failIfSet("vbproject-error");
    return std::make_shared<FakeVBProject>(program_, instance_, self.lock());
}

// The constructor is private, so the fake always lives in a shared_ptr and weak_from_this works in
// server, startInstance and openPresentation.
std::shared_ptr<FakePresentationProgram> FakePresentationProgram::make() {
    return std::shared_ptr<FakePresentationProgram>(new FakePresentationProgram());
}

void FakePresentationProgram::registerIn(automation::ServerRegistry& registry, const std::string& progId) {
    registry.add(progId, server());
}

// Each call makes a new server holding the program weakly, so a registry holding it does not keep
// the fake alive.
std::shared_ptr<automation::Server> FakePresentationProgram::server() {
    return std::make_shared<FakeServer>(weak_from_this());
}

// Does nothing while running. Otherwise it starts a visible run under a new instance number, which
// makes every object of earlier runs stale.
void FakePresentationProgram::startByUser() {
    if (running_) return;
    running_ = true;
    ++instance_;
    visible_ = true;
    application_ = std::make_shared<FakeApplication>(weak_from_this(), instance_);
}

void FakePresentationProgram::closeByUser() { quit(instance_); }

// Ignores a stopped program or an outdated instance. Otherwise it marks every open presentation
// closed, empties the list and drops the application.
void FakePresentationProgram::quit(int instance) {
    if (!running_ || instance != instance_) return;
    running_ = false;
    visible_ = false;
    for (auto& p : open_) p->closed = true;
    open_.clear();
    application_.reset();
}

// Reuses an instance already running, keeping its visibility, and a new automation start begins
// invisible. The counter grows on every successful call, even when it reuses a run: startByUser
// then create gives automationStarts 1 with visible still true.
ObjectPtr FakePresentationProgram::startInstance() {
    if (!installed_) throw AutomationError(FakeNotInstalledMessage);
    if (!running_) {
        running_ = true;
        ++instance_;
        visible_ = false;
        application_ = std::make_shared<FakeApplication>(weak_from_this(), instance_);
    }
    ++automationStarts_;
    return application_;
}

// Empty while not running; attach checks attachable before calling it.
ObjectPtr FakePresentationProgram::currentApplication() { return application_; }

void FakePresentationProgram::checkAlive(int instance) const {
    if (!running_ || instance != instance_) throw AutomationError(FakeRpcFailedMessage);
}

// The file must exist before it is parsed. A "dialog" field needs a handler that returns true,
// then open-error is checked. Only after all of these is the presentation added to the open list,
// so a failed open leaves the count unchanged.
ObjectPtr FakePresentationProgram::openPresentation(const std::string& path, bool readOnly) {
    if (!fs::is_regular_file(path)) throw AutomationError(FakeCannotOpenMessage);
    auto presentation = std::make_shared<Presentation>(weak_from_this(), instance_, path, readOnly);
    presentation->self = presentation;
    if (auto message = presentation->field("dialog"); !message.empty()) {
        if (!dialog_ || !dialog_(message)) throw AutomationError(FakeDialogUnansweredMessage);
    }
    presentation->failIfSet("open-error");
    open_.push_back(presentation);
    return presentation;
}

std::shared_ptr<FakePresentationProgram::Presentation> FakePresentationProgram::activePresentation() const {
    return open_.empty() ? nullptr : open_.back();
}

// Matches by address, since the presentation passes its own this.
void FakePresentationProgram::forget(const Presentation* presentation) {
    std::erase_if(open_, [&](const auto& p) { return p.get() == presentation; });
}

int FakePresentationProgram::openPresentations() const { return static_cast<int>(open_.size()); }

// Counts calls that start with prefix. Example: "Presentation.Save" also counts
// "Presentation.SaveAs(...)" records.
int FakePresentationProgram::countCalls(const std::string& prefix) const {
    return static_cast<int>(
        std::count_if(calls_.begin(), calls_.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

}  // namespace pictavo::test
