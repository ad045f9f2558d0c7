// A save killed at any moment leaves the settings file holding one complete record: the old one
// or the new one, never a short or a mixed one.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "working_dir.h"

namespace {

using namespace tolvane::fixtures;

constexpr int kills = 200;
constexpr int fewestKills = 50;
constexpr auto timeBudget = std::chrono::seconds(5);

struct Saver {
    pid_t pid = -1;
    int report = -1;  // read end: one byte per completed save
};

Saver startSaver(const std::string& directory, bool secondFirst) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const std::string fd = std::to_string(fds[1]);
        ::execl(TOLVANE_SAVE_LOOP, TOLVANE_SAVE_LOOP, directory.c_str(), fd.c_str(),
                secondFirst ? "b" : "a", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    return {pid, fds[0]};
}

bool waitForFirstSave(int report) {
    pollfd ready{report, POLLIN, 0};
    char saved = 0;
    return ::poll(&ready, 1, 10000) == 1 && ::read(report, &saved, 1) == 1;
}

TEST(SettingsFileKill, AKilledSaveLeavesTheOldOrTheNewRecordWhole) {
    WorkingDir dir;
    const Bytes first = defaultFileBytes;
    const Bytes second =
        recordBytes({-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -13, -14, -15, -16});
    std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> delayMicroseconds(0, 4000);

    int seenFirst = 0, seenSecond = 0, runs = 0;
    const auto deadline = std::chrono::steady_clock::now() + timeBudget;
    for (; runs < kills && std::chrono::steady_clock::now() < deadline; ++runs) {
        const Saver saver = startSaver(dir.path().string(), runs % 2 == 1);
        ASSERT_GT(saver.pid, 0);
        const bool started = waitForFirstSave(saver.report);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(saver.pid, SIGKILL);
        int status = 0;
        ::waitpid(saver.pid, &status, 0);
        ::close(saver.report);
        ASSERT_TRUE(started) << "the saver did not complete its first save";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped by itself";

        const Bytes found = WorkingDir::read();
        ASSERT_TRUE(found == first || found == second)
            << "run " << runs << ": a file of " << found.size() << " bytes, neither record";
        (found == first ? seenFirst : seenSecond)++;
    }
    EXPECT_GE(runs, fewestKills) << "too few kills within the time allowed";
    // A kill can leave its unfinished temporary file behind, and nothing else. Such files show
    // that kills did fall in the middle of saves.
    int unfinished = 0;
    for (const std::string& name : dir.entries()) {
        if (name == "Tolvane.ini") continue;
        EXPECT_TRUE(name.starts_with(".Tolvane.ini.")) << name;
        ++unfinished;
    }
    EXPECT_GT(unfinished, 0) << "no kill fell in the middle of a save";
    RecordProperty("kills", runs);
    RecordProperty("unfinished", unfinished);
    RecordProperty("first", seenFirst);
    RecordProperty("second", seenSecond);
}

}  // namespace
