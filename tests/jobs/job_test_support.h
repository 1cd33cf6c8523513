/*
 * A UserPrompt for tests that keeps every message and yes/no question in order, as caption and
 * text, and answers each question from a queue of preset answers.
 */
#pragma once

#include "common/ui_host.h"
#include "support/fixed_clock.h"

#include <ctime>
#include <string>
#include <vector>

namespace pictavo::test {

/// Records every message box and answers questions with a preset answer.
class RecordingPrompt : public UserPrompt {
public:
    struct Box {
        std::string caption;
        std::string text;
    };
    void showMessage(const std::string& caption, const std::string& text, MessageIcon) override {
        boxes.push_back({caption, text});
    }
    bool askYesNo(const std::string& caption, const std::string& text, bool) override {
        boxes.push_back({caption, text});
        // With no answer left the reply is no; otherwise the oldest preset answer is used and
        // removed, so answers go out in the order they were pushed.
        if (answers.empty()) return false;
        bool answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    std::vector<Box> boxes;
    std::vector<bool> answers;
};

}  // namespace pictavo::test
