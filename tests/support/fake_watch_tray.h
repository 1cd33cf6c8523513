#pragma once

#include "watch/watch_runtime.h"

#include <string>
#include <vector>

namespace pictavo::test {

/// Records every change of the tray icon's looks, one word each.
struct FakeWatchTray : watch::WatchTray {
    void setHint(const std::string& hint) override { looks.push_back("hint " + hint); }
    void setAnimated(bool animated) override { looks.push_back(animated ? "animate" : "still"); }
    void showStoppedImage() override { looks.push_back("stopped"); }
    std::vector<std::string> looks;
};

}  // namespace pictavo::test
