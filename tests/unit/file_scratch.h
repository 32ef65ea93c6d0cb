// Scratch folders for tests that work on real files (each test a fresh folder of its own, so
// tests can run in parallel), the count of the process's open file descriptors, and a child
// process that writes where the disk is full, a folder or a file read-only, or descriptors short.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

// A fresh, empty folder below the tests' scratch folder.
inline std::string ScratchDir(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(BRINDLEWICK_TEST_TMP) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

// A fresh folder named after the running test.
inline std::string ScratchDirForTest() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    return ScratchDir(std::string(test->test_suite_name()) + "_" + test->name());
}

// Dates the file at path to when, as though it had not been written to since (with flags
// AT_SYMLINK_NOFOLLOW, a link itself); true when done. Plain calls only, so that a child
// process may use it too.
inline bool SetWritten(const std::string& path, const timespec& when, int flags = 0) {
    const timespec times[2] = {when, when};
    return utimensat(AT_FDCWD, path.c_str(), times, flags) == 0;
}

// Dates the file at path an hour back: saves sweep the temporary files that killed saves left
// only once they are a minute old.
inline bool MakeHourOld(const std::string& path, int flags = 0) {
    constexpr time_t HourSeconds = 3600;
    return SetWritten(path, {std::time(nullptr) - HourSeconds, 0}, flags);
}

// The process's open file descriptors, each number below the descriptor limit asked for its
// flags: unlike a listing of /proc/self/fd this counts where /proc is not mounted (a chroot).
inline int OpenDescriptors() {
    constexpr rlim_t MaxProbedDescriptors = 1 << 20;
    rlimit limit{};
    rlim_t probed = MaxProbedDescriptors;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < probed)
        probed = limit.rlim_cur;
    int n = 0;
    for (int fd = 0; fd < static_cast<int>(probed); ++fd)
        if (fcntl(fd, F_GETFD) != -1) ++n;
    return n;
}

// How long a child process of a test may take to say what it says and end, however busy the
// machine; one that takes longer is taken as hung.
constexpr int ChildWaitMs = 30000;

// Everything that arrives on fd until its end, or until it stays silent for ChildWaitMs;
// closes fd.
inline std::string ReadToEndWithin(int fd) {
    std::string got;
    char chunk[4096];
    for (pollfd waiting{fd, POLLIN, 0}; poll(&waiting, 1, ChildWaitMs) > 0;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n > 0) got.append(chunk, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR) break;
    }
    close(fd);
    return got;
}

// Waits for child to end, for ChildWaitMs at most; one still running then is killed. True when
// it ended by itself, with status set.
inline bool WaitForChild(pid_t child, int& status) {
    constexpr int NapMs = 10;
    for (int waited = 0;; waited += NapMs) {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child) return true;
        if (ended < 0) return false;
        if (waited >= ChildWaitMs) break;
        usleep(NapMs * 1000);
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return false;
}

// How a child process finds the disk and its descriptors. FileSizeLimit stands for a full disk
// with no privileges: no file may grow past a few bytes, and a write past them fails with EFBIG
// (SIGXFSZ, which would kill the child, is ignored). PermissionsBind makes the permission bits
// of files and folders bind even for root, by giving up the capabilities that override them; the
// test makes the folder or the file read-only itself. LastDescriptor lets the child open one
// more file and no more: a save's file opens, but no second descriptor of it.
enum class DiskLimit { FileSizeLimit, PermissionsBind, LastDescriptor };
constexpr rlim_t LimitedFileBytes = 64;

inline void ApplyInChild(DiskLimit limit) {
    if (limit == DiskLimit::FileSizeLimit) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit size{LimitedFileBytes, LimitedFileBytes};
        if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(3);
        return;
    }
    if (limit == DiskLimit::LastDescriptor) {
        // Every number below the lowest free one is taken: that one is the last allowed.
        const int lowest = fcntl(STDOUT_FILENO, F_DUPFD, 0);
        if (lowest < 0 || close(lowest) != 0) _exit(3);
        const rlimit count{static_cast<rlim_t>(lowest) + 1, static_cast<rlim_t>(lowest) + 1};
        if (setrlimit(RLIMIT_NOFILE, &count) != 0) _exit(3);
        return;
    }
    __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &head, caps) != 0) _exit(3);
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        const unsigned bit = 1u << (cap % 32);
        caps[cap / 32].effective &= ~bit;
        caps[cap / 32].permitted &= ~bit;
        caps[cap / 32].inheritable &= ~bit;
    }
    if (syscall(SYS_capset, &head, caps) != 0) _exit(3);
}

// What keeps a child process here from setting up the limit (a container whose seccomp
// filter refuses capset, say); empty when nothing does. A test whose case needs the limit
// skips it, naming this.
inline std::string DiskLimitMissing(DiskLimit limit) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) return "no fork";
    if (child == 0) {
        ApplyInChild(limit);
        _exit(0);
    }
    int status = 0;
    if (WaitForChild(child, status) && WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    switch (limit) {
    case DiskLimit::FileSizeLimit: return "setrlimit(RLIMIT_FSIZE) is refused here, so no full disk can be made";
    case DiskLimit::PermissionsBind:
        return "capget/capset is refused here, so CAP_DAC_OVERRIDE cannot be given up and no read-only folder or "
               "file binds";
    case DiskLimit::LastDescriptor: return "setrlimit(RLIMIT_NOFILE) is refused here, so descriptors cannot run out";
    }
    return "no such limit";
}

// Runs work in a child process under the limit and returns what it printed on standard
// output. The child's exit is checked: a child that could not set up its limit fails the test.
inline std::string PrintedUnder(DiskLimit limit, const std::function<void()>& work) {
    int out[2];
    if (pipe(out) != 0) {
        ADD_FAILURE() << "no pipe";
        return "";
    }
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) {
        ADD_FAILURE() << "no fork";
        close(out[0]);
        close(out[1]);
        return "";
    }
    if (child == 0) {
        close(out[0]);
        dup2(out[1], STDOUT_FILENO);
        ApplyInChild(limit);
        work();
        std::fflush(stdout);
        _exit(0);
    }
    close(out[1]);
    const std::string printed = ReadToEndWithin(out[0]);
    int status = 0;
    EXPECT_TRUE(WaitForChild(child, status)) << "the child did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    return printed;
}
