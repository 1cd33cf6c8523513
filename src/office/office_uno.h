#pragma once

// Shared by the UNO half of the office target only; never included from outside src/office.

#include "common/ui_host.h"
#include "engine/automation.h"
#include "office/office_process.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/uno/Any.hxx>
#include <com/sun/star/uno/Exception.hpp>
#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/Sequence.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <rtl/ustring.hxx>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace pictavo::office {

namespace css = ::com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;

std::string toStd(const OUString& text);
/// Inside a handler of a UNO exception: its message, or its type name when it has no message.
std::string caughtUnoErrorText(const css::uno::Exception& e);
OUString toOU(std::string_view text);
/// The file URL of an absolute path; raises AutomationError for a path the office cannot name.
OUString fileUrl(const std::string& path);
css::beans::PropertyValue property(const char* name, const Any& value);
css::uno::Sequence<css::beans::PropertyValue> properties(std::initializer_list<css::beans::PropertyValue> list);

/// The process-local UNO runtime: types and the services needed to talk to an office.
Reference<css::uno::XComponentContext> bootstrapLocalUno();

/// The pumps of the drivers that use a server's offices; the run is ending once one says so.
class StopWatch {
public:
    void add(const MessagePump& pump) {
        std::lock_guard lock(mutex_);
        pumps_.push_back(&pump);
    }
    /// Once it returns, pump is never asked again.
    void remove(const MessagePump& pump) {
        std::lock_guard lock(mutex_);
        if (auto it = std::find(pumps_.begin(), pumps_.end(), &pump); it != pumps_.end()) pumps_.erase(it);
    }
    bool stopping() const {
        std::lock_guard lock(mutex_);
        return std::any_of(pumps_.begin(), pumps_.end(), [](const MessagePump* p) { return p->shuttingDown(); });
    }

private:
    mutable std::mutex mutex_;
    std::vector<const MessagePump*> pumps_;
};

/// A pipe whose socket is not to be used: another user's, writable by others, or served by a
/// process other than the office expected. Nothing was sent there.
class PipeRefused : public automation::AutomationError {
public:
    using automation::AutomationError::AutomationError;
};

/// One URP bridge to one office, and the office process when we started it.
class OfficeConnection {
public:
    /// The live connection of this process to the office on the pipe, else a new one after a
    /// single attempt; empty when nothing answers. A new connection is made only to a socket that
    /// checkPipeSocket accepts (with offices, see there); raises PipeRefused otherwise.
    static std::shared_ptr<OfficeConnection> tryConnect(const Reference<css::uno::XComponentContext>& local,
                                                        const std::string& pipeName,
                                                        const std::vector<int>& offices = {});
    /// The live connection of this process to the office on the pipe, if there is one.
    static std::shared_ptr<OfficeConnection> existing(const std::string& pipeName);
    ~OfficeConnection();

    Reference<css::uno::XComponentContext> context;
    Reference<css::lang::XMultiComponentFactory> factory;
    Reference<css::frame::XDesktop2> desktop;
    std::unique_ptr<OfficeProcess> process;
    /// Takes over the office process we started.
    void adopt(std::unique_ptr<OfficeProcess> p);
    /// Longest time one call may take before the office counts as hung.
    std::chrono::milliseconds callLimit{std::chrono::minutes(10)};
    /// Says when the run is ending; a call then gets stopGrace more (from the stop, or from its
    /// start when it starts later) before the office counts as hung. None: only callLimit holds.
    std::shared_ptr<const StopWatch> stopWatch;
    std::chrono::milliseconds stopGrace{std::chrono::seconds(10)};

    /// Bounds the calls made while it lives: an office that does not answer within callLimit
    /// is stopped (our process is killed, the bridge dropped), so the call fails instead of
    /// waiting forever.
    class CallGuard {
    public:
        explicit CallGuard(OfficeConnection& c);
        ~CallGuard();
        CallGuard(const CallGuard&) = delete;
        CallGuard& operator=(const CallGuard&) = delete;

    private:
        OfficeConnection& c_;
    };
    bool timedOut() const;
    /// Why we stopped the office (a call outlasted its limit, or the grace after a stop request);
    /// empty when we did not.
    std::string whyStopped() const;
    /// Where a still-running process of ours goes when the connection is dropped, to be reaped later.
    std::shared_ptr<std::vector<std::unique_ptr<OfficeProcess>>> orphans;

    bool lost() const { return *lost_; }
    void markLost() { *lost_ = true; }
    /// The office's version as major.minor; a live call, so it fails once the office is gone.
    std::string version();
    /// The office's name and full version ("LibreOffice 7.4.7.2"); a live call.
    std::string productVersion();
    /// Asks the office to end, drops the bridge and, when it is our process, reaps it.
    void quit();
    /// Drops the bridge; the office keeps running.
    void release();

private:
    OfficeConnection() = default;
    static std::shared_ptr<OfficeConnection> connectNew(const Reference<css::uno::XComponentContext>& local,
                                                        const std::string& pipeName);
    Reference<css::lang::XComponent> bridge_;
    Reference<css::uno::XInterface> versionAccess_;
    std::shared_ptr<std::atomic<bool>> lost_ = std::make_shared<std::atomic<bool>>(false);
    struct Watchdog;
    std::shared_ptr<Watchdog> watchdog_;
};

/// An opened presentation as the objects see it.
struct Document {
    Reference<css::lang::XComponent> model;
    std::string path;
    bool readOnly = false;
    bool closed = false;
    /// The file has no slides; the page the office shows is its own stand-in.
    bool withoutSlides = false;
    /// Without pages of its own (a text document, a spreadsheet): its printed form, made by this
    /// PDF export filter, gives the pictures. Empty for presentations and drawings.
    std::string printFilter;
    struct Module {
        std::string name;
        std::vector<std::string> procedures;
    };
    /// Basic modules we put into the document's "Standard" library, oldest first.
    std::vector<Module> importedModules;
};

/// Everything the automation objects of one office share.
struct Session {
    std::shared_ptr<OfficeConnection> connection;
    /// For the office on the user's pipe, shared with other runs: its pipe, and our hold on it
    /// while one of our documents is open there, so that runs take turns document by document.
    std::string sharedPipe;
    UniqueFd claim;
    /// Waits for the shared office until no other run has a document open there; raises
    /// AutomationError when that takes longer than the call limit or the run is stopping.
    void claimSharedOffice();
    /// Lets the shared office go once none of our documents is open there.
    void releaseSharedOfficeWhenIdle();
    std::vector<std::shared_ptr<Document>> documents;
    /// The document whose macro project is "active": the one opened or imported into last.
    std::weak_ptr<Document> active;

    std::shared_ptr<Document> activeDocument() const;
    void forget(const std::shared_ptr<Document>& doc);
};

[[noreturn]] void rethrowAsAutomationError(Session& session);

/// Runs f, turning every UNO failure into AutomationError; a dead office is noted in the session.
template <class F>
auto guarded(Session& session, F&& f) -> decltype(f()) {
    if (session.connection->lost()) {
        // Later calls say why, too: the conversion reports the last failure it met.
        const std::string why = session.connection->whyStopped();
        throw automation::AutomationError(why.empty() ? std::string("The office is no longer running") : why);
    }
    OfficeConnection::CallGuard bounded(*session.connection);
    try {
        return f();
    } catch (const automation::AutomationError&) {
        throw;
    } catch (...) {
        rethrowAsAutomationError(session);
    }
}

/// Positional argument index or the named argument name; nullptr when absent.
const automation::Variant* argument(const std::vector<automation::Variant>& args,
                                    const std::vector<automation::NamedArg>& named, size_t index,
                                    std::string_view name);

/// Member dispatch shared by all objects: reads and argument-less methods are the same thing
/// under late binding, so get and call both land in invoke.
class ObjectBase : public automation::Object {
public:
    automation::Variant get(std::string_view member, const std::vector<automation::Variant>& args) override {
        return invoke(member, args, {});
    }
    automation::Variant call(std::string_view member, const std::vector<automation::Variant>& args,
                             const std::vector<automation::NamedArg>& named) override {
        return invoke(member, args, named);
    }
    void put(std::string_view member, const automation::Variant&) override { throw unknownMember(member); }

protected:
    virtual automation::Variant invoke(std::string_view member, const std::vector<automation::Variant>& args,
                                       const std::vector<automation::NamedArg>& named) = 0;
    static automation::AutomationError unknownMember(std::string_view member) {
        return automation::AutomationError("Object doesn't support this property or method: " + std::string(member));
    }
};

/// Objects the application hands out.
automation::ObjectPtr makeApplication(std::shared_ptr<Session> session);
automation::ObjectPtr makePresentations(std::shared_ptr<Session> session);
automation::ObjectPtr makePresentation(std::shared_ptr<Session> session, std::shared_ptr<Document> doc);
automation::ObjectPtr makeVBProject(std::shared_ptr<Session> session, std::shared_ptr<Document> doc);

/// Loads a presentation hidden, without macros and without any dialog.
std::shared_ptr<Document> openDocument(Session& session, const std::string& path, bool readOnly);
void closeDocument(Session& session, Document& doc);
/// Closes a document when the scope ends, however it ends; a failing close is not the caller's error.
struct DocumentCloser {
    Session& session;
    Document& doc;
    DocumentCloser(Session& s, Document& d) : session(s), doc(d) {}
    DocumentCloser(const DocumentCloser&) = delete;
    DocumentCloser& operator=(const DocumentCloser&) = delete;
    ~DocumentCloser() {
        try {
            closeDocument(session, doc);
        } catch (const automation::AutomationError&) {
        }
    }
};
/// Writes Slide1.bmp, Slide2.bmp, ... into folder, one per page, hidden ones included, and
/// returns their paths; on failure none of them stays. ext is ".bmp", ".jpg" or ".gif".
std::vector<std::string> exportSlides(Session& session, Document& doc, const std::string& folder,
                                      const std::string& ext);

/// Plug-in modules: loaded from a .bas file into the document's own Basic library.
std::string importModule(Session& session, Document& doc, const std::string& basFile);
void removeModule(Session& session, Document& doc, const std::string& module);
automation::Variant runMacro(Session& session, Document& doc, const std::string& procedure,
                             const std::vector<automation::Variant>& args);

}  // namespace pictavo::office
