#pragma once

#include <string>

namespace pictavo {

/// What long operations call to keep the interface alive, and to learn that the program is ending.
class MessagePump {
public:
    virtual ~MessagePump() = default;
    virtual void processPendingMessages() = 0;
    virtual bool shuttingDown() const = 0;
};

enum class MessageIcon { None, Information, Warning, Error, Question };

/// Message boxes and questions; the desktop shell shows real ones, a command-line run prints them.
class UserPrompt {
public:
    virtual ~UserPrompt() = default;
    virtual void showMessage(const std::string& caption, const std::string& text, MessageIcon icon) = 0;
    /// True for "Yes". defaultYes is the button taken when nobody can answer.
    virtual bool askYesNo(const std::string& caption, const std::string& text, bool defaultYes) = 0;
    /// A message with one more button beside OK; true when that button was pressed. Where nobody
    /// can press it, the plain message.
    virtual bool showMessageOffering(const std::string& caption, const std::string& text, MessageIcon icon,
                                     const std::string& button) {
        (void)button;
        showMessage(caption, text, icon);
        return false;
    }
};

/// The folder-picking dialog (with a button for a new folder).
class FolderBrowser {
public:
    virtual ~FolderBrowser() = default;
    /// Starts at startFolder; the picked folder, or empty when the user cancels.
    virtual std::string BrowseForFolder(const std::string& startFolder) = 0;
};

/// Hands an address (a file, a web page, a mail) to the desktop's default handler.
class DesktopOpener {
public:
    virtual ~DesktopOpener() = default;
    /// False when nothing could be started to open it (no opener installed, no desktop).
    virtual bool open(const std::string& address) = 0;
};

}  // namespace pictavo
