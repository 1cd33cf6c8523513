// The application-level objects: application, presentations collection and the macro project.

#include "office/office_uno.h"

namespace pictavo::office {

using automation::AutomationError;
using automation::NamedArg;
using automation::ObjectPtr;
using automation::sameMember;
using automation::Variant;

namespace {

// Throws when the document is null or already closed; otherwise hands back the same pointer, so a
// caller can check and use it in one expression.
std::shared_ptr<Document> requireOpen(const std::shared_ptr<Document>& doc) {
    if (!doc || doc->closed) throw AutomationError("The presentation is closed");
    return doc;
}

// One imported macro module: it keeps the document it was imported into and the module name that
// importModule returned, which is all that Remove needs to find it again. Only Name can be read
// from it.
class VBComponentObject : public ObjectBase {
public:
    VBComponentObject(std::shared_ptr<Document> doc, std::string name) : doc_(std::move(doc)), name_(std::move(name)) {}
    const std::shared_ptr<Document>& document() const { return doc_; }
    const std::string& name() const { return name_; }

protected:
    Variant invoke(std::string_view member, const std::vector<Variant>&, const std::vector<NamedArg>&) override {
        if (sameMember(member, "Name")) return name_;
        throw unknownMember(member);
    }

private:
    std::shared_ptr<Document> doc_;
    std::string name_;
};

class VBComponentsObject : public ObjectBase {
public:
    VBComponentsObject(std::shared_ptr<Session> s, std::shared_ptr<Document> doc)
        : session_(std::move(s)), doc_(std::move(doc)) {}

protected:
    // Each member checks the document again on every call, so a collection kept after its
    // presentation was closed fails with "The presentation is closed" rather than acting on it.
    Variant invoke(std::string_view member, const std::vector<Variant>& args, const std::vector<NamedArg>& named) override {
        if (sameMember(member, "Import")) {
            const Variant* file = argument(args, named, 0, "FileName");
            if (!file) throw AutomationError("Import needs the file name of a module");
            auto doc = requireOpen(doc_);
            // Importing makes this project's document the session's active one, so later calls
            // that take no document, such as Application.Run or VBE.ActiveVBProject, act on it.
            session_->active = doc;
            return ObjectPtr(std::make_shared<VBComponentObject>(doc, importModule(*session_, *doc, file->toText())));
        }
        if (sameMember(member, "Remove")) {
            const Variant* comp = argument(args, named, 0, "VBComponent");
            // Only a module object made by Import is accepted; any other object, or a missing
            // argument, leaves component null and fails.
            auto component = comp ? std::dynamic_pointer_cast<VBComponentObject>(comp->toObject()) : nullptr;
            if (!component) throw AutomationError("Remove needs a module of this macro project");
            // The module goes from the document it was imported into, whichever project was asked.
            removeModule(*session_, *requireOpen(component->document()), component->name());
            return {};
        }
        // The count is the number of entries in the document's importedModules.
        if (sameMember(member, "Count")) return static_cast<std::int64_t>(requireOpen(doc_)->importedModules.size());
        throw unknownMember(member);
    }

private:
    std::shared_ptr<Session> session_;
    std::shared_ptr<Document> doc_;
};

class VBProjectObject : public ObjectBase {
public:
    VBProjectObject(std::shared_ptr<Session> s, std::shared_ptr<Document> doc)
        : session_(std::move(s)), doc_(std::move(doc)) {}

protected:
    // The document is checked when VBComponents is asked, not when the project object is made.
    Variant invoke(std::string_view member, const std::vector<Variant>&, const std::vector<NamedArg>&) override {
        if (sameMember(member, "VBComponents"))
            return ObjectPtr(std::make_shared<VBComponentsObject>(session_, requireOpen(doc_)));
        throw unknownMember(member);
    }

private:
    std::shared_ptr<Session> session_;
    std::shared_ptr<Document> doc_;
};

class VBEObject : public ObjectBase {
public:
    explicit VBEObject(std::shared_ptr<Session> s) : session_(std::move(s)) {}

protected:
    Variant invoke(std::string_view member, const std::vector<Variant>&, const std::vector<NamedArg>&) override {
        if (sameMember(member, "ActiveVBProject")) {
            // activeDocument gives the last active document while it is still open; otherwise it
            // gives the most recently added open document, or null when none is open.
            auto doc = session_->activeDocument();
            if (!doc) throw AutomationError("No presentation is open");
            return makeVBProject(session_, doc);
        }
        throw unknownMember(member);
    }

private:
    std::shared_ptr<Session> session_;
};

class PresentationsObject : public ObjectBase {
public:
    explicit PresentationsObject(std::shared_ptr<Session> s) : session_(std::move(s)) {}

protected:
    Variant invoke(std::string_view member, const std::vector<Variant>& args, const std::vector<NamedArg>& named) override {
        if (sameMember(member, "Open")) {
            const Variant* file = argument(args, named, 0, "FileName");
            if (!file) throw AutomationError("Open needs a file name");
            const Variant* readOnly = argument(args, named, 1, "ReadOnly");
            // WithWindow is accepted and has no effect: documents are always loaded hidden.
            for (const auto& n : named) {
                // Any named argument outside these four fails the whole call before the office is
                // claimed. Untitled is accepted by name but never read.
                if (!sameMember(n.name, "FileName") && !sameMember(n.name, "ReadOnly") &&
                    !sameMember(n.name, "WithWindow") && !sameMember(n.name, "Untitled"))
                    throw AutomationError("Named argument not found: " + n.name);
            }
            // Positional order follows the office object model: FileName, ReadOnly, Untitled, WithWindow.
            session_->claimSharedOffice();
            // The shared office is claimed before the open. When the open throws, the claim is
            // dropped again, but only if no other document of the session is still open, since doc
            // was never added to documents.
            std::shared_ptr<Document> doc;
            try {
                doc = openDocument(*session_, file->toText(), readOnly && readOnly->toBool());
            } catch (...) {
                session_->releaseSharedOfficeWhenIdle();
                throw;
            }
            // The new document is added to the list and then becomes the active one, so a
            // VBE.ActiveVBProject right after Open reaches it.
            session_->documents.push_back(doc);
            session_->active = doc;
            return makePresentation(session_, doc);
        }
        if (sameMember(member, "Count")) {
            std::int64_t n = 0;
            // Closed documents may stay in the list, so only those not closed are counted.
            for (const auto& d : session_->documents) n += d->closed ? 0 : 1;
            return n;
        }
        throw unknownMember(member);
    }

private:
    std::shared_ptr<Session> session_;
};

class ApplicationObject : public ObjectBase {
public:
    explicit ApplicationObject(std::shared_ptr<Session> s) : session_(std::move(s)) {}

    // Visible is the only property that can be set; any other name fails with unknownMember.
    void put(std::string_view member, const Variant& value) override {
        if (sameMember(member, "Visible")) {
            // A headless office has no window to show; the value is kept for reading back.
            visible_ = value.toBool();
            return;
        }
        throw unknownMember(member);
    }

protected:
    Variant invoke(std::string_view member, const std::vector<Variant>& args, const std::vector<NamedArg>& named) override {
        Session& s = *session_;
        if (sameMember(member, "Version")) return guarded(s, [&] { return s.connection->version(); });
        // Reads back whatever was last put, false until then.
        if (sameMember(member, "Visible")) return visible_;
        if (sameMember(member, "Name")) return "LibreOffice Impress";
        if (sameMember(member, "Presentations")) {
            guarded(s, [] {});
            return ObjectPtr(std::make_shared<PresentationsObject>(session_));
        }
        if (sameMember(member, "VBE")) return ObjectPtr(std::make_shared<VBEObject>(session_));
        if (sameMember(member, "Run")) {
            const Variant* name = argument(args, named, 0, "MacroName");
            if (!name) throw AutomationError("Run needs the name of a macro");
            auto doc = s.activeDocument();
            if (!doc) throw AutomationError("No presentation is open to run " + name->toText() + " on");
            // The macro gets every positional argument after the first. For example,
            // Run("Module1.Main", 3, "x") runs Module1.Main with (3, "x"); with one positional
            // argument or none, rest is empty.
            std::vector<Variant> rest(args.size() > 1 ? args.begin() + 1 : args.end(), args.end());
            return runMacro(s, *doc, name->toText(), rest);
        }
        if (sameMember(member, "Quit")) {
            // Each document that is still open is closed first, unless the connection is already
            // lost; a failed close is ignored and the loop goes on to the next document.
            for (auto& doc : s.documents) {
                try {
                    if (!doc->closed && !s.connection->lost()) closeDocument(s, *doc);
                } catch (const AutomationError&) {
                    // Quitting ends the office anyway.
                }
            }
            // The list is emptied before quit, so no document object of this session is reported
            // as open any more, whatever quit does.
            s.documents.clear();
            s.connection->quit();
            return {};
        }
        throw unknownMember(member);
    }

private:
    std::shared_ptr<Session> session_;
    bool visible_ = false;
};

}  // namespace

// These factories are how code outside this file gets the application, the presentations
// collection and a macro project; each new object shares the given session.
ObjectPtr makeApplication(std::shared_ptr<Session> session) { return std::make_shared<ApplicationObject>(std::move(session)); }
ObjectPtr makePresentations(std::shared_ptr<Session> session) {
    return std::make_shared<PresentationsObject>(std::move(session));
}
ObjectPtr makeVBProject(std::shared_ptr<Session> session, std::shared_ptr<Document> doc) {
    return std::make_shared<VBProjectObject>(std::move(session), std::move(doc));
}

}  // namespace pictavo::office
