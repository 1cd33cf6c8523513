// "pictavo --add": files sent over the user's socket reach the running window's manual list, and
// a socket left behind by a program that died does not keep the next one from listening.

#include "desktop_fixture.h"

#include "gui/add_files_link.h"
#include "gui/list_models.h"

#include <QDialog>
#include <QTreeView>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <sys/socket.h>
#include <sys/un.h>

namespace pictavo::gui {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> sourceColumn(const MainWindow& window) {
    std::vector<std::string> texts;
    auto* model = window.manualView()->model();
    // The cell shows the name first; the list holds the whole path.
    for (int row = 0; row < model->rowCount(); ++row)
        texts.push_back(model->index(row, 0).data(ListTableModel::WholeTextRole).toString().toStdString());
    return texts;
}

class AddFilesTest : public ::testing::Test, public test::DesktopFixture {
protected:
    /// Sends from another thread, as a second process would, while this one's loop runs.
    bool sendWhileRunning(const std::vector<std::string>& paths) {
        auto sent = std::async(std::launch::async, [this, paths] { return sendFilesToRunningProgram(socket, paths); });
        test::processEventsUntil([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000);
        return sent.get();
    }
};

TEST_F(AddFilesTest, SentFilesJoinTheRunningWindowsListWithOneQuestion) {
    socket = home.path() + "desktop.socket";
    startMode = DesktopStart::TrayOnly;
    start();
    program->show();
    const std::string one = home.file("one.ppt"), two = home.file("two two.pptx");
    int asked = 0;
    test::answerNextDialog([&](QDialog& dialog) {
        ++asked;
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Set Destination File Path");
        dialog.accept();
    });
    ASSERT_TRUE(sendWhileRunning({one, two}));
    ASSERT_TRUE(test::processEventsUntil([&] { return window().manualView()->model()->rowCount() == 2; }));
    EXPECT_THAT(sourceColumn(window()), ElementsAre(one, two));
    EXPECT_EQ(asked, 1);
    // The files bring the window out from behind the tray.
    EXPECT_TRUE(window().isVisible());
}

TEST_F(AddFilesTest, NobodyListeningTakesNothingAndALeftoverSocketIsReplaced) {
    socket = home.path() + "desktop.socket";
    EXPECT_FALSE(sendFilesToRunningProgram(socket, {"/tmp/deck.ppt"}));

    // What a program that died leaves: the socket file, with no one accepting on it.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    EXPECT_FALSE(sendFilesToRunningProgram(socket, {"/tmp/deck.ppt"}));

    std::vector<std::string> received;
    AddFilesServer first(socket, [&](const std::vector<std::string>& paths) { received = paths; });
    EXPECT_TRUE(first.listening());
    // A second program of the user leaves the socket to the first.
    AddFilesServer second(socket, [](const std::vector<std::string>&) { ADD_FAILURE() << "second got files"; });
    EXPECT_FALSE(second.listening());
    EXPECT_TRUE(sendWhileRunning({"/tmp/deck.ppt"}));
    ASSERT_TRUE(test::processEventsUntil([&] { return !received.empty(); }));
    EXPECT_THAT(received, ElementsAre("/tmp/deck.ppt"));
}

}  // namespace
}  // namespace pictavo::gui
