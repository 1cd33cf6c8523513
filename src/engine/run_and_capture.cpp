#include "engine/run_and_capture.h"

#include "common/subprocess.h"
#include "common/translate.h"
#include "common/ui_host.h"

#include <cerrno>
#include <optional>

namespace pictavo::engine {

std::string CommandLineText(const std::vector<std::string>& argv) {
    std::string line;
    for (const auto& arg : argv) {
        if (!line.empty()) line += ' ';
        line += '"' + arg + '"';
    }
    return line;
}

std::string NormaliseLineEnds(std::string text) {
    std::string result;
    result.reserve(text.size() + text.size() / 8);
    std::size_t start = 0;
    for (std::size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', start)) {
        const std::size_t end = lf > start && text[lf - 1] == '\r' ? lf - 1 : lf;
        result.append(text, start, end - start);
        result += "\r\n";
        start = lf + 1;
    }
    result.append(text, start, std::string::npos);
    return result;
}

std::string RunAndCapture(const std::vector<std::string>& argv, MessagePump* pump) {
    if (argv.empty()) return common::fillText(common::Tr("can not run \"%s\", %s"), {"", std::system_category().message(ENOENT)});

    std::optional<Subprocess> child;
    try {
        child.emplace(Subprocess::spawn(argv, {.captureOutput = true}));
    } catch (const SpawnError& e) {
        return common::fillText(common::Tr("can not run \"%s\", %s"), {CommandLineText(argv), e.code().message()});
    }

    std::string result;
    // A child that closed its output, usually one about to end, is not waited for: it is reaped
    // in the background.
    for (bool open = true, ended = false; open && !ended;) {
        open = child->readOutput(result, std::chrono::milliseconds(10));
        ended = child->hasEnded();
        if (pump) {
            pump->processPendingMessages();
            if (pump->shuttingDown()) break;
        }
    }
    // Output written just before the child ended is still in the pipe. Take what is there
    // without waiting for an end of file a grandchild holding the pipe could keep away.
    child->readOutput(result);
    // The result is text: zero bytes are dropped rather than cutting it short.
    std::erase(result, '\0');
    return NormaliseLineEnds(std::move(result));
}

}  // namespace pictavo::engine
