#pragma once

#include "common/ui_host.h"

#include <atomic>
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
    /// Atomic: an office server asks it from a thread of its own.
    std::atomic<bool> shutdown{false};
    std::function<void()> onProcess;
};

/// Records every box and question; answers questions from answers, first to last, and with their
/// default button once those are used up.
class FakeUserPrompt : public UserPrompt {
public:
    struct Box {
        std::string caption;
        std::string text;
        MessageIcon icon;
    };
    void showMessage(const std::string& caption, const std::string& text, MessageIcon icon) override {
        boxes.push_back({caption, text, icon});
    }
    bool askYesNo(const std::string& caption, const std::string& text, bool defaultYes) override {
        boxes.push_back({caption, text, MessageIcon::Question});
        if (onAsk) onAsk();
        if (answers.empty()) return defaultYes;
        const bool answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }

    bool showMessageOffering(const std::string& caption, const std::string& text, MessageIcon icon,
                             const std::string& button) override {
        boxes.push_back({caption, text, icon});
        offered.push_back(button);
        return pressOffered;
    }

    std::vector<Box> boxes;
    std::vector<bool> answers;
    /// The extra buttons of the boxes that offered one, and whether the user presses them.
    std::vector<std::string> offered;
    bool pressOffered = false;
    /// Runs when a question is asked, before it is answered.
    std::function<void()> onAsk;
};

}  // namespace pictavo::test
