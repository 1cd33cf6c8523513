#pragma once

// The driver's image output: records the destinations and pictures it is asked to convert and
// leaves the pictures as they are, as the finished ones; it can fail with a given text or run a
// test's own step.

#include "engine/image_output.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pictavo::test {

class FakeImageOutput : public engine::ImageOutput {
public:
    std::vector<std::string> convertExportedPictures(const std::string& destination,
                                                     const std::vector<std::string>& exported,
                                                     const engine::ImageSettings&) override {
        destinations.push_back(destination);
        pictures = exported;
        if (during) during();
        if (!failure.empty()) throw std::runtime_error(failure);
        return exported;
    }

    std::vector<std::string> destinations;
    /// The pictures of the last call.
    std::vector<std::string> pictures;
    /// Raised when not empty.
    std::string failure;
    std::function<void()> during;
};

}  // namespace pictavo::test
