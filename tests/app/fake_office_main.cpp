// The program with the fake presentation program registered in place of the office, so that the
// executable's own start-up, exit codes and locks are tested without LibreOffice.
//
// PICTAVO_TEST_TRACE names a file: each opening of a document with a "dialog=" line appends
// "open <pid>", waits PICTAVO_TEST_OPEN_MS milliseconds and appends "done <pid>".
// PICTAVO_TEST_NOT_INSTALLED (any value) makes the presentation program one that cannot be started.

#include "app/program_main.h"
#include "support/fake_presentation_program.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

void trace(const char* what) {
    if (const char* path = std::getenv("PICTAVO_TEST_TRACE")) {
        std::ofstream(path, std::ios::app) << what << " " << getpid() << "\n";
    }
}

std::shared_ptr<pictavo::test::FakePresentationProgram> makeProgram() {
    auto program = pictavo::test::FakePresentationProgram::make();
    if (std::getenv("PICTAVO_TEST_NOT_INSTALLED")) program->setInstalled(false);
    program->setDialogHandler([](const std::string&) {
        trace("open");
        const char* wait = std::getenv("PICTAVO_TEST_OPEN_MS");
        std::this_thread::sleep_for(std::chrono::milliseconds(wait ? std::atoi(wait) : 0));
        trace("done");
        return true;
    });
    return program;
}

}  // namespace

int main(int argc, char** argv) {
    pictavo::automation::ServerRegistry registry;
    // One program per office, as the real one starts an office per slot; they live as long as the run.
    std::vector<std::shared_ptr<pictavo::test::FakePresentationProgram>> programs{makeProgram()};
    programs.front()->registerIn(registry);
    registry.addSlotMaker(pictavo::engine::PresentationProgId, [&programs](int) {
        programs.push_back(makeProgram());
        return programs.back()->server();
    });
    return pictavo::app::programMain(argc, argv, registry);
}
