#pragma once

#include "common/translate.h"

namespace pictavo::test {

/// Puts the process back into English when a test that switched languages ends, so the next
/// test of the binary starts untranslated.
class LanguageGuard {
public:
    LanguageGuard() = default;
    ~LanguageGuard() { common::UseLanguage("en", ""); }
    LanguageGuard(const LanguageGuard&) = delete;
    LanguageGuard& operator=(const LanguageGuard&) = delete;
};

}  // namespace pictavo::test
