#pragma once

#include "common/ui_host.h"

#include <functional>
#include <string>
#include <vector>

namespace pictavo::test {

/// Counts the message-processing points and lets a test request shutdown, also from inside one.
class FakeMessagePump : public MessagePump {
public:
    void processPendingMessages() override {
        ++processed;
        if (onProcess) onProcess();
    }
    bool shuttingDown() const override { return shutdown; }

    int processed = 0;
    bool shutdown = false;
    std::function<void()> onProcess;
};

/// Records every box and answers questions with their default button.
class FakeUserPrompt : public UserPrompt {
public:
    struct Shown {
        std::string caption;
        std::string text;
        MessageIcon icon;
    };
    void showMessage(const std::string& caption, const std::string& text, MessageIcon icon) override {
        shown.push_back({caption, text, icon});
    }
    bool askYesNo(const std::string& caption, const std::string& text, bool defaultYes) override {
        shown.push_back({caption, text, MessageIcon::Question});
        return defaultYes;
    }

    std::vector<Shown> shown;
};

}  // namespace pictavo::test
