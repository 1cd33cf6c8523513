#pragma once

#include <functional>
#include <initializer_list>
#include <string>

namespace pictavo::engine {

/// Turns an English message identifier into the interface language; the identity when unset.
using Translate = std::function<std::string(const std::string& english)>;

/// Fills "%s" and "%d" in a message, in order, with the given texts; "%%" gives "%".
std::string fillText(const std::string& format, std::initializer_list<std::string> values);

/// The message translated through tr, or the English text when tr is empty.
inline std::string translated(const Translate& tr, const std::string& english) {
    return tr ? tr(english) : english;
}

}  // namespace pictavo::engine
