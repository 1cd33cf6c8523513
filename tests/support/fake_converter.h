#pragma once

// A converter that converts nothing: it records every call, writes the destination file
// on success, and fails or throws for sources whose names carry a marker.

#include "jobs/conversion_pool.h"
#include "jobs/converter.h"

#include <fstream>
#include <functional>
#include <optional>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace pictavo::test {

class FakeConverter : public jobs::Converter {
public:
    struct Call {
        std::string source, destination, formatCode, options;
        /// The source's size when its conversion started; -1 when it did not exist.
        long sourceSize = -1;
    };

    void SetImageSettings(const engine::ImageSettings& settings) override { image = settings; ++imageHandOvers; }
    void SetRestartAfterDocuments(int documents) override { restartAfterDocuments = documents; }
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
        struct stat st {};
        const long size = ::stat(source.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
        if (during) during();
        if (duringSource) duringSource(source);
        calls.push_back({source, destination, formatCode, options, size});
        if (source.find("throw") != std::string::npos) throw std::runtime_error("'x' is not a valid integer value");
        if (source.find("fail") != std::string::npos) {
            errorText = "broken deck";
            return false;
        }
        // Like a real export, a destination that cannot be written fails the conversion.
        std::ofstream picture(destination);
        picture << "converted " << source;
        if (!picture.flush()) {
            errorText = "Cannot write " + destination;
            return false;
        }
        errorText.clear();
        return true;
    }
    void ReleaseHost() override { ++releaseCalls; }
    std::optional<std::string> HostVersion() override {
        ++versionCalls;
        return version;
    }
    /// The conversion as above; the returned step (writing the pictures) runs whileWriting first.
    FinishStep ExportDocument(const std::string& source, const std::string& destination, const std::string& formatCode,
                              const std::string& options) override {
        FinishStep converted = Converter::ExportDocument(source, destination, formatCode, options);
        return [this, source, converted](std::string& errorText) {
            if (whileWriting) whileWriting(source);
            return converted(errorText);
        };
    }

    /// Runs inside every conversion, before it is recorded: a test acts in the middle of one.
    std::function<void()> during;
    /// The same, told the source.
    std::function<void(const std::string& source)> duringSource;
    /// Runs in the step that ExportDocument leaves for later, told the source.
    std::function<void(const std::string& source)> whileWriting;
    std::vector<Call> calls;
    engine::ImageSettings image;
    int imageHandOvers = 0;
    int restartAfterDocuments = -1;
    int ensureCalls = 0;
    int releaseCalls = 0;
    bool hostAvailable = true;
    /// What HostVersion answers: no office runs unless a test says so.
    std::optional<std::string> version;
    int versionCalls = 0;
};

/// Makes one FakeConverter per office slot of a pool; setUp configures each as it is made. The
/// fakes outlive their pool, so a test can look at them after the run that made and ended it.
class FakeConverterFactory : public jobs::ConverterFactory {
public:
    std::unique_ptr<jobs::Converter> makeConverter(int slot, MessagePump&) override {
        auto converter = std::make_shared<FakeConverter>();
        if (setUp) setUp(*converter, slot);
        owned_.push_back(converter);
        made.push_back(converter.get());
        return std::make_unique<Slot>(converter);
    }
    /// Every source converted by the pool's converters, in no particular order.
    std::vector<std::string> sources() const {
        std::vector<std::string> all;
        for (const FakeConverter* converter : made)
            for (const auto& call : converter->calls) all.push_back(call.source);
        return all;
    }

    std::function<void(FakeConverter&, int slot)> setUp;
    /// The converters made, in slot order.
    std::vector<FakeConverter*> made;

private:
    /// What the pool holds: the fake, shared with the factory.
    class Slot : public jobs::Converter {
    public:
        explicit Slot(std::shared_ptr<FakeConverter> fake) : fake_(std::move(fake)) {}
        void SetImageSettings(const engine::ImageSettings& settings) override { fake_->SetImageSettings(settings); }
        void SetRestartAfterDocuments(int documents) override { fake_->SetRestartAfterDocuments(documents); }
        bool EnsureHost(std::string& errorText) override { return fake_->EnsureHost(errorText); }
        bool ConvertDocument(const std::string& source, const std::string& destination, const std::string& formatCode,
                             const std::string& options, std::string& errorText) override {
            return fake_->ConvertDocument(source, destination, formatCode, options, errorText);
        }
        FinishStep ExportDocument(const std::string& source, const std::string& destination,
                                  const std::string& formatCode, const std::string& options) override {
            return fake_->ExportDocument(source, destination, formatCode, options);
        }
        void ReleaseHost() override { fake_->ReleaseHost(); }
        std::optional<std::string> HostVersion() override { return fake_->HostVersion(); }

    private:
        std::shared_ptr<FakeConverter> fake_;
    };

    std::vector<std::shared_ptr<FakeConverter>> owned_;
};

}  // namespace pictavo::test
