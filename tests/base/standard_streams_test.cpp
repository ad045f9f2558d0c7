// The standard streams as a careless or hostile starter leaves them: closed, or standard error a
// pipe nobody reads, a pipe whose reader has gone, a terminal nobody reads, a socket nobody reads.
// Each case runs in a child process, which must end by itself and report what it found.

#include "base/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "../settings/child_process.h"
#include "../support/processes.h"

namespace {

using tolvane::prepareStandardStreams;
using tolvane::writeStandardError;
using tolvane::fixtures::inChild;
using tolvane::testing::fillUntilFull;

bool isDevNull(int fd) {
    struct stat of{}, null{};
    return ::fstat(fd, &of) == 0 && ::stat("/dev/null", &null) == 0 && S_ISCHR(of.st_mode) &&
           of.st_rdev == null.st_rdev;
}

// Every combination of closed standard descriptors: each closed one is /dev/null afterwards, and
// the first descriptor the program opens next is none of them.
TEST(StandardStreams, ClosedDescriptorsAreOpenedOnDevNullBeforeAnythingElseTakesThem) {
    for (int closed = 1; closed < 8; ++closed) {
        SCOPED_TRACE("closed mask " + std::to_string(closed));
        const auto result = inChild([closed]() -> std::string {
            for (int fd = 0; fd <= 2; ++fd) {
                if (closed & (1 << fd)) ::close(fd);
            }
            if (!prepareStandardStreams()) return "not prepared";
            for (int fd = 0; fd <= 2; ++fd) {
                if ((closed & (1 << fd)) && !isDevNull(fd))
                    return "descriptor " + std::to_string(fd) + " is not /dev/null";
            }
            const int next = ::open("/dev/null", O_RDONLY);
            return next > 2 ? "ok" : "the next open took descriptor " + std::to_string(next);
        });
        EXPECT_TRUE(result.ok());
        EXPECT_EQ(result.report, "ok");
    }
}

// A descriptor of the kind named, which no one will read from; the test keeps the other end.
struct Stopped {
    int writeEnd = -1;
    int otherEnd = -1;
};

Stopped stoppedStream(const std::string& kind) {
    Stopped s;
    int fds[2] = {-1, -1};
    if (kind == "full pipe" || kind == "broken pipe") {
        if (::pipe(fds) != 0) return s;
        s = {fds[1], fds[0]};
        if (kind == "broken pipe") {
            ::close(s.otherEnd);
            s.otherEnd = -1;
        } else {
            fillUntilFull(s.writeEnd);
        }
    } else if (kind == "full terminal") {
        int master = -1, slave = -1;
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return s;
        s = {slave, master};
        fillUntilFull(s.writeEnd);
    } else if (kind == "full socket") {
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return s;
        s = {fds[0], fds[1]};
        fillUntilFull(s.writeEnd);
    }
    return s;
}

// The program's own lines, and for the kinds that can be opened anew also whatever a library
// writes straight to descriptor 2, return at once: nothing waits, nothing ends the process. The
// starter's own description is left as it was.
TEST(StandardStreams, NoWriteToStandardErrorWaitsOrEndsTheProgram) {
    for (const std::string kind : {"full pipe", "broken pipe", "full terminal", "full socket"}) {
        SCOPED_TRACE(kind);
        const Stopped stream = stoppedStream(kind);
        ASSERT_GE(stream.writeEnd, 0);
        const int startersFlags = ::fcntl(stream.writeEnd, F_GETFL);
        const bool library = kind != "full socket";
        const auto result = inChild(
            [&]() -> std::string {
                if (::dup2(stream.writeEnd, 2) != 2) return "no dup";
                if (!prepareStandardStreams()) return "not prepared";
                for (int i = 0; i < 1000; ++i) writeStandardError("Tolvane: a line");
                if (library) {
                    for (int i = 0; i < 1000; ++i) std::fputs("a library's line\n", stderr);
                }
                return "ok";
            },
            std::chrono::seconds(60));
        EXPECT_TRUE(result.finished) << "the child waited for a reader";
        EXPECT_TRUE(result.ok()) << "status " << result.status;
        EXPECT_EQ(result.report, "ok");
        EXPECT_EQ(::fcntl(stream.writeEnd, F_GETFL), startersFlags);
        ::close(stream.writeEnd);
        if (stream.otherEnd >= 0) ::close(stream.otherEnd);
    }
}

// Where there is room, the line arrives whole, once, with its newline.
TEST(StandardStreams, ALineArrivesWholeWhereThereIsRoom) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const auto result = inChild([&]() -> std::string {
        ::dup2(fds[1], 2);
        if (!prepareStandardStreams()) return "not prepared";
        writeStandardError("Tolvane: Read beyond end of file.");
        return "ok";
    });
    ::close(fds[1]);
    EXPECT_TRUE(result.ok());
    std::string got;
    char buffer[256];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        got.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    EXPECT_EQ(got, "Tolvane: Read beyond end of file.\n");
}

}  // namespace
