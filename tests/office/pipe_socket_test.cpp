// The office pipe's socket lies in the shared temporary folder: what is found there is checked
// before anything is sent. Sockets and listeners are made here, no office is needed.

#include "office/impress_server.h"
#include "office/pipe_socket.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pictavo::test {
namespace {

using ::testing::HasSubstr;
using office::PipeSocketCheck;
using State = office::PipeSocketCheck::State;

/// An empty file with mode, as another user would plant it.
bool writeFileMode(const std::string& path, mode_t mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

/// A user id that is not ours, for the cases that plant another user's socket.
constexpr uid_t OtherUser = 65534;

/// A pipe name of this test alone, and its socket removed at the end.
struct TestPipe {
    explicit TestPipe(const std::string& what)
        : name("pictavo-socket-test-" + what + "-" + std::to_string(getpid())), path(office::pipeSocketPath(name)) {
        ::unlink(path.c_str());
    }
    ~TestPipe() { ::unlink(path.c_str()); }
    std::string name, path;
};

/// A socket bound at path; listening with backlog unless backlog < 0.
int bindSocket(const std::string& path, int backlog) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
    if (backlog >= 0 && ::listen(fd, backlog) != 0) return -1;
    return fd;
}

/// A process that sleeps until killed; with listenAt, it listens there and never accepts, and with
/// asUser it does so as that user. ready() returns once it listens.
class Child {
public:
    explicit Child(const std::string& listenAt = "", uid_t asUser = 0, bool grandchild = false) {
        int ends[2];
        if (::pipe(ends) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setpgid(0, 0);  // ended as a group, grandchild included
            ::close(ends[0]);
            if (grandchild && ::fork() != 0) {
                // The launcher stays, as the office's does, while its child listens.
                ::close(ends[1]);
                for (;;) ::pause();
            }
            if (!listenAt.empty()) {
                const int fd = bindSocket(listenAt, -1);
                // The listener's credentials are taken when it starts listening.
                if (fd < 0 || (asUser && ::setuid(asUser) != 0) || ::listen(fd, 4) != 0) ::_exit(1);
            }
            [[maybe_unused]] auto n = ::write(ends[1], "x", 1);
            for (;;) ::pause();
        }
        ::close(ends[1]);
        char c;
        ready_ = ::read(ends[0], &c, 1) == 1;
        ::close(ends[0]);
    }
    ~Child() {
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    int pid() const { return pid_; }
    bool ready() const { return ready_; }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

#define REQUIRE_ROOT()                                                                                      \
    do {                                                                                                    \
        if (::geteuid() != 0) GTEST_SKIP() << "needs root: only root can give a file or a process another user"; \
    } while (false)

TEST(PipeSocket, IsWhereTheOfficeMakesIt) {
    EXPECT_EQ(office::pipeSocketPath("pictavo-7"), "/tmp/OSL_PIPE_" + std::to_string(geteuid()) + "_pictavo-7");
}

TEST(PipeSocket, OnlyASocketOfOursThatNoOneElseMayWriteIsUsed) {
    struct Case {
        const char* what;
        mode_t mode;
        State expected;
        const char* reason;
    };
    const Case cases[] = {
        {"private", 0600, State::Usable, ""},
        {"readable", 0755, State::Usable, ""},
        {"others-write", 0777, State::Refused, "may be written by other users"},
        {"others-only-write", 0602, State::Refused, "may be written by other users"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestPipe pipe(c.what);
        const int fd = bindSocket(pipe.path, 4);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::chmod(pipe.path.c_str(), c.mode), 0);
        const PipeSocketCheck check = office::checkPipeSocket(pipe.name);
        EXPECT_EQ(check.state, c.expected);
        EXPECT_THAT(check.reason, HasSubstr(c.reason));
        ::close(fd);
    }
}

TEST(PipeSocket, NothingThereOrNothingListeningOrNoSocketIsNoOffice) {
    TestPipe missing("missing");
    EXPECT_EQ(office::checkPipeSocket(missing.name).state, State::Missing);

    TestPipe stale("stale");
    const int fd = bindSocket(stale.path, -1);  // bound, never listening: left by an office that ended
    ASSERT_GE(fd, 0);
    EXPECT_EQ(office::checkPipeSocket(stale.name).state, State::NotListening);
    ::close(fd);

    TestPipe file("file");
    writeFile(file.path, "");
    const PipeSocketCheck check = office::checkPipeSocket(file.name);
    EXPECT_EQ(check.state, State::Refused);
    EXPECT_THAT(check.reason, HasSubstr("is not a socket"));
}

TEST(PipeSocket, ForOurOfficeOnlyThatOfficeOrItsChildMayListen) {
    TestPipe pipe("peer");
    Child listener(pipe.path), other;
    ASSERT_TRUE(listener.ready());
    EXPECT_EQ(office::checkPipeSocket(pipe.name, {listener.pid()}).state, State::Usable);
    EXPECT_EQ(office::checkPipeSocket(pipe.name).state, State::Usable) << "the user's office may be any of ours";
    const PipeSocketCheck planted = office::checkPipeSocket(pipe.name, {other.pid()});
    EXPECT_EQ(planted.state, State::Refused);
    EXPECT_THAT(planted.reason, HasSubstr("pid " + std::to_string(listener.pid()) + ") is not the office we started"));

    // The launcher we start hands over to a child of its own, which then listens.
    TestPipe handedOver("handed-over");
    Child withChild(handedOver.path, 0, true);
    ASSERT_TRUE(withChild.ready());
    EXPECT_EQ(office::checkPipeSocket(handedOver.name, {withChild.pid()}).state, State::Usable);
}

TEST(PipeSocket, AListenerThatNeverAcceptsIsCheckedWithoutWaiting) {
    TestPipe pipe("full");
    // A backlog of none fills with the first connection nobody accepts.
    const int fd = bindSocket(pipe.path, 0);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < 4; ++i) {
        const int filler = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, pipe.path.c_str(), sizeof address.sun_path - 1);
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    // A blocking check would never return here.
    EXPECT_EQ(office::checkPipeSocket(pipe.name).state, State::Refused);
    ::close(fd);
}

TEST(PipeSocket, AnotherUsersSocketOrListenerIsRefused) {
    REQUIRE_ROOT();
    TestPipe owned("owned");
    const int fd = bindSocket(owned.path, 4);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::chmod(owned.path.c_str(), 0600), 0);
    ASSERT_EQ(::chown(owned.path.c_str(), OtherUser, OtherUser), 0);
    PipeSocketCheck check = office::checkPipeSocket(owned.name);
    EXPECT_EQ(check.state, State::Refused);
    EXPECT_THAT(check.reason, HasSubstr("belongs to another user (uid 65534)"));
    ::close(fd);

    // The file is ours, but the process behind it is not.
    TestPipe served("served");
    Child listener(served.path, OtherUser);
    ASSERT_TRUE(listener.ready());
    check = office::checkPipeSocket(served.name);
    EXPECT_EQ(check.state, State::Refused);
    EXPECT_THAT(check.reason, HasSubstr("runs as another user (uid 65534)"));
}

/// Settings whose user pipe is the test's, with notices collected.
office::OfficeSettings settingsFor(const TestPipe& userPipe, std::vector<std::string>& notices) {
    office::OfficeSettings settings = office::officeSettingsFromEnvironment();
    settings.userPipe = userPipe.name;
    settings.ownPipe = userPipe.name + "-own";
    settings.soffice = "/bin/false";  // never started here
    settings.notice = [&notices](const std::string& text) { notices.push_back(text); };
    return settings;
}

TEST(PipeSocket, TheUsersOfficeBehindAPlantedSocketIsNotUsedAndTheUserIsToldOnce) {
    // Writable by anyone: whoever listens there may be anyone. As root the socket also gets another
    // owner, the way a second user plants it.
    TestPipe pipe("planted");
    const int fd = bindSocket(pipe.path, 4);  // listens, never answers
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::chmod(pipe.path.c_str(), 0666), 0);
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(::chown(pipe.path.c_str(), OtherUser, OtherUser), 0);
    }
    std::vector<std::string> notices;
    office::ImpressServer server(settingsFor(pipe, notices));
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_THAT([&] { server.attach(); },
                    ::testing::ThrowsMessage<automation::AutomationError>(HasSubstr("is not used: " + pipe.path)));
    ASSERT_EQ(notices.size(), 1u) << "said once, not for every file";
    EXPECT_THAT(notices[0], HasSubstr(asRoot ? "belongs to another user" : "may be written by other users"));
    ::close(fd);
}

TEST(PipeClaim, OneHolderAtATimeAcrossProcessesAndWithinOne) {
    TestPipe pipe("claim");
    const std::string lock = office::pipeClaimPath(pipe.name);
    ::unlink(lock.c_str());
    std::string refusal;
    UniqueFd first = office::claimPipe(pipe.name, refusal);
    ASSERT_TRUE(first) << refusal;
    EXPECT_EQ(lock, pipe.path + ".lock");
    // Another part of this process, and another process, find it taken; nobody waits.
    EXPECT_FALSE(office::claimPipe(pipe.name, refusal));
    EXPECT_EQ(refusal, "");
    const pid_t other = ::fork();
    if (other == 0) {
        std::string why;
        _exit(office::claimPipe(pipe.name, why) ? 1 : why.empty() ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other process took it too";
    // Let go (a run that ends, however it ends), it is free again.
    first.reset();
    EXPECT_TRUE(office::claimPipe(pipe.name, refusal)) << refusal;
    ::unlink(lock.c_str());
}

TEST(PipeClaim, ALockFileOthersMayWriteOrThatIsNoFileIsRefused) {
    TestPipe pipe("claim-planted");
    const std::string lock = office::pipeClaimPath(pipe.name);
    ::unlink(lock.c_str());
    std::string refusal;
    ASSERT_TRUE(writeFileMode(lock, 0666));
    ASSERT_EQ(::chmod(lock.c_str(), 0666), 0);
    EXPECT_FALSE(office::claimPipe(pipe.name, refusal));
    EXPECT_THAT(refusal, HasSubstr("may be written by other users"));
    ::unlink(lock.c_str());
    ASSERT_EQ(::symlink("/tmp", lock.c_str()), 0);
    EXPECT_FALSE(office::claimPipe(pipe.name, refusal));
    EXPECT_THAT(refusal, HasSubstr(lock));
    ::unlink(lock.c_str());
    if (::geteuid() == 0) {
        ASSERT_TRUE(writeFileMode(lock, 0600));
        ASSERT_EQ(::chown(lock.c_str(), OtherUser, OtherUser), 0);
        EXPECT_FALSE(office::claimPipe(pipe.name, refusal));
        EXPECT_THAT(refusal, HasSubstr("belongs to another user (uid 65534)"));
        ::unlink(lock.c_str());
    }
}

}  // namespace
}  // namespace pictavo::test
