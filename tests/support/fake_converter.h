#pragma once

// A converter that converts nothing: it records every call, writes the destination file
// on success, and fails or throws for sources whose names carry a marker.

#include "jobs/converter.h"

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace pictavo::test {

class FakeConverter : public jobs::Converter {
public:
    struct Call {
        std::string source, destination, formatCode, options;
    };

    void SetImageSettings(const engine::ImageSettings& settings) override { image = settings; ++imageHandOvers; }
    bool EnsureHost(std::string& errorText) override {
        ++ensureCalls;
        if (!hostAvailable) {
            errorText = "Can not load Microsoft PowerPoint, you must install Microsoft PowerPoint first, please try again!";
            return false;
        }
        return true;
    }
    /// A source whose name holds "fail" fails with "broken deck"; one with "throw" raises.
    bool ConvertDocument(const std::string& source, const std::string& destination, const std::string& formatCode,
                         const std::string& options, std::string& errorText) override {
        calls.push_back({source, destination, formatCode, options});
        if (source.find("throw") != std::string::npos) throw std::runtime_error("'x' is not a valid integer value");
        if (source.find("fail") != std::string::npos) {
            errorText = "broken deck";
            return false;
        }
        errorText.clear();
        std::ofstream(destination) << "converted " << source;
        return true;
    }
    void ReleaseHost() override { ++releaseCalls; }

    std::vector<Call> calls;
    engine::ImageSettings image;
    int imageHandOvers = 0;
    int ensureCalls = 0;
    int releaseCalls = 0;
    bool hostAvailable = true;
};

}  // namespace pictavo::test
