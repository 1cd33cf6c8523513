#pragma once

// The driver's text converter: records what it converts and writes a fixed text as the HTML.

#include "engine/text_converter.h"
#include "support/temp_dir.h"

#include <string>
#include <vector>

namespace pictavo::test {

class FakeTextConverter : public engine::TextConverter {
public:
    /// The file name in folder; the path itself while folder is empty.
    std::string temporaryPath(const std::string& path) override {
        return folder.empty() ? path : folder + path.substr(path.rfind('/') + 1);
    }
    std::string convert(const std::string& source, const std::string& html) override {
        converted.push_back(source + " -> " + html);
        if (!error.empty()) return error;
        writeFile(html, htmlText);
        return {};
    }

    /// With its trailing "/".
    std::string folder;
    /// Returned instead of converting when not empty.
    std::string error;
    std::string htmlText = "slides=1\n";
    std::vector<std::string> converted;
};

}  // namespace pictavo::test
