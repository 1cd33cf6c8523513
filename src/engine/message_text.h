#pragma once

#include "common/translate.h"

#include <functional>
#include <string>

namespace pictavo::engine {

/// Turns an English message identifier into the interface language; the current catalog when unset.
using Translate = std::function<std::string(const std::string& english)>;

using common::fillText;

/// The message translated through tr, or through the current catalog when tr is empty.
inline std::string translated(const Translate& tr, const std::string& english) {
    return tr ? tr(english) : common::Tr(english);
}

}  // namespace pictavo::engine
