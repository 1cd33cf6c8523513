#pragma once

// A scriptable stand-in for the presentation program, answering the automation members the engine
// calls, so every path of the engine runs without an office.
//
// Its documents are text files of "key=value" lines:
//   slides=3                 number of slides (default 1)
//   size=96x72               pixel size of each exported slide picture (default 32x24)
//   title=Quarterly          the built-in title property (default empty)
//   open-error=message       Presentations.Open fails with this message
//   dialog=message           a dialog box appears while opening (see setDialogHandler)
//   save-error=message       Save fails
//   saveas-error=message     SaveAs fails
//   close-error=message      Close fails
//   vbproject-error=message  reading VBProject fails (macro access refused)
//   remove-error=message     removing an imported module fails
// A Save writes the document file back with its current title; a SaveAs answers with the list
// of the pictures it wrote (Slide1.BMP ...).
//
// A macro module file (what VBComponents.Import reads) defines procedures by lines
// "Sub Name()"; a line "' raise Name: message" makes Run(Name) fail with that message, and
// "' title Name: text" makes Run(Name) set the open presentation's title.

#include "engine/automation.h"
#include "engine/automation_host.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pictavo::test {

inline constexpr const char* FakeRpcFailedMessage = "The remote procedure call failed.";
inline constexpr const char* FakeNotRunningMessage = "Operation unavailable";
inline constexpr const char* FakeNotInstalledMessage = "Class not registered";
inline constexpr const char* FakeCannotOpenMessage = "Presentations.Open : PowerPoint could not open the file.";
inline constexpr const char* FakeMacroMissingMessage = "Application.Run : Invalid request.  Sub or Function not defined.";
inline constexpr const char* FakeReadOnlySaveMessage = "Presentation.Save : Presentation is read-only.";
inline constexpr const char* FakeDialogUnansweredMessage = "Presentations.Open : a dialog box was never answered.";

class FakePresentationProgram : public std::enable_shared_from_this<FakePresentationProgram> {
public:
    static std::shared_ptr<FakePresentationProgram> make();

    /// Registers the program's server under progId (the presentation program's by default).
    void registerIn(automation::ServerRegistry& registry, const std::string& progId = engine::PresentationProgId);
    std::shared_ptr<automation::Server> server();

    /// Not installed: starting fails. Installed is the default.
    void setInstalled(bool installed) { installed_ = installed; }
    /// The user starts the program; attaching then succeeds.
    void startByUser();
    /// The user closes the program; references to it fail until it is started again.
    void closeByUser();
    bool running() const { return running_; }
    /// Instances started through automation (not by the user).
    int automationStarts() const { return automationStarts_; }
    bool visible() const { return visible_; }
    void setVersion(std::string version) { version_ = std::move(version); }

    /// Called while a document with "dialog=" opens, with its message; the open goes on when it
    /// returns true and fails with FakeDialogUnansweredMessage when it returns false. Without a
    /// handler the dialog is never answered.
    void setDialogHandler(std::function<bool(const std::string& message)> handler) { dialog_ = std::move(handler); }

    /// Every member call received, in order: "Object.Member", "Object.Member=value" for writes,
    /// "Object.Member(Name=value, ...)" for calls with arguments. Attach and start appear as
    /// "Server.attach" and "Server.create".
    const std::vector<std::string>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    /// Runs after each call is recorded and before it takes effect, e.g. to close the program mid-way.
    void setOnCall(std::function<void(const std::string& call)> hook) { onCall_ = std::move(hook); }
    /// How many recorded calls begin with prefix.
    int countCalls(const std::string& prefix) const;
    /// Presentations currently open.
    int openPresentations() const;

    // Used by the fake's own objects.
    struct Presentation;
    void record(std::string call) {
        calls_.push_back(call);
        if (onCall_) onCall_(call);
    }
    void checkAlive(int instance) const;
    int instance() const { return instance_; }
    bool attachable() const { return running_; }
    automation::ObjectPtr startInstance();
    automation::ObjectPtr currentApplication();
    automation::ObjectPtr openPresentation(const std::string& path, bool readOnly);
    void quit(int instance);
    const std::string& version() const { return version_; }
    void setVisible(bool v) { visible_ = v; }
    std::shared_ptr<Presentation> activePresentation() const;
    void forget(const Presentation* presentation);

private:
    FakePresentationProgram() = default;

    bool installed_ = true;
    bool running_ = false;
    bool visible_ = false;
    int instance_ = 0;
    int automationStarts_ = 0;
    std::string version_ = "16.0";
    std::function<bool(const std::string&)> dialog_;
    std::vector<std::string> calls_;
    std::function<void(const std::string&)> onCall_;
    automation::ObjectPtr application_;
    std::vector<std::shared_ptr<Presentation>> open_;
};

}  // namespace pictavo::test
