// The backend's file primitives on real files in a scratch folder: the byte layouts of
// integers, bytes and lines, short reads and the end of a file, one file open at a time,
// failed opens, calls with no file open, saves that reach the target only when closed, the
// order of a save's syncs, rename and lock, what killed saves leave behind (also as earlier
// builds named it, after the saver's own process number as pid 1 in a container, and dated
// ahead, just either side of a minute, or centuries back), a file swapped or written to under
// the sweep, saves under way in other processes and pid namespaces, a saver without /proc,
// saves on file systems that cannot lock, refuse locks or grant every lock (a stand-in for the
// C library's locks), saves whose random names collide, and saves onto a full disk, into a
// read-only folder, over a read-only file, onto a disk whose syncs, closes or renames fail or
// with one descriptor left.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "Vorn_glfw3.h"
#include "file_scratch.h"
#include "held_saves.h"

namespace {

using Bytes = std::vector<unsigned char>;
namespace fs = std::filesystem;

// Runs command with its standard output and error read into output; its exit status (127 when
// it could not be started, -1 when it did not end normally or within ChildWaitMs).
int RunCapturing(const std::vector<std::string>& command, std::string& output) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return -1;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(out[1], STDERR_FILENO);
        Exec(command);
    }
    close(out[1]);
    output = ReadToEndWithin(out[0]);
    int status = 0;
    if (child < 0 || !WaitForChild(child, status)) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The command that runs what follows it as process 1 of a pid namespace of its own, with a
// /proc of that namespace. Without root a user namespace of its own gives it the rights it
// needs in there.
std::vector<std::string> InPidNamespace() {
    std::vector<std::string> command = {"unshare", "--pid", "--fork", "--mount-proc"};
    if (geteuid() != 0) command.insert(command.begin() + 1, {"--user", "--map-root-user"});
    return command;
}

// The same with an empty folder laid over /proc, as in a container that has no /proc.
std::vector<std::string> InPidNamespaceWithoutProc() {
    std::vector<std::string> command = InPidNamespace();
    for (const char* arg : {"sh", "-c", "mount -t tmpfs none /proc && exec \"$@\"", "sh"}) command.push_back(arg);
    return command;
}

// What keeps this machine from running check (a shell command) after prefix, found by running
// it so (a chroot, an unprivileged container, user namespaces turned off, no mount allowed over
// /proc); empty when nothing does.
std::string Missing(std::vector<std::string> prefix, const std::string& check, const std::string& what) {
    std::string joined;
    for (const std::string& arg : prefix) joined += arg + " ";
    for (const std::string& arg : {std::string("sh"), std::string("-c"), check}) prefix.push_back(arg);
    std::string said;
    const int status = RunCapturing(prefix, said);
    if (status == 0) return "";
    while (!said.empty() && said.back() == '\n') said.pop_back();
    return what + ": `" + joined + "sh -c '" + check + "'` exits with " + std::to_string(status) +
           (said.empty() ? "" : " (\"" + said + "\")");
}

// The save holder's command line, saving text to path, after prefix (a wrapper such as the
// namespace commands above, or nothing).
std::vector<std::string> Saving(std::vector<std::string> prefix, const std::string& path, const char* text) {
    for (const std::string& arg : {std::string(BRINDLEWICK_SAVE_HOLDER), path, std::string(text)}) prefix.push_back(arg);
    return prefix;
}

std::string PidNamespaceMissing() { return Missing(InPidNamespace(), "true", "no pid namespace here"); }

const Locks EveryLocking[] = {
    RealLocks,
    CannotLock,
    {"cannot lock (EOPNOTSUPP)", "EOPNOTSUPP", false},
    {"cannot lock (EINVAL)", "EINVAL", false},
    {"refuses every lock (EACCES)", "EACCES", false},
    {"refuses every lock (EAGAIN)", "EAGAIN", false},
    GrantsAll,
    RefusesFirst,
    {"refuses the first lock only (EAGAIN)", "refuses-first-EAGAIN", true},
};

// A file as a killed save leaves it, written to now or an hour ago. Plain calls only: it also
// runs in a child about to start a program.
enum class Age { Fresh, HourOld };

void Plant(const std::string& path, Age age) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const char left = 'd';
    if (write(fd, &left, 1) != 1) {
    }
    close(fd);
    if (age == Age::HourOld) MakeHourOld(path);
}

// The temporary name an earlier build gave a save of path by process pid on attempt n.
std::string OldTempName(const std::string& path, pid_t pid, int n) {
    return path + ".tmp-" + std::to_string(pid) + "-" + std::to_string(n);
}

// A temporary name as saves give them now: ".tmp-" and 16 lower-case hex digits, here made
// from n.
std::string NewTempName(const std::string& path, unsigned n) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", 0xfeed000000000000ULL + n);
    return path + ".tmp-" + hex;
}

// A process number that no process has: that of a child that has ended (numbers are handed
// out in rising order, so it is not soon given again).
pid_t EndedChildPid() {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    WaitForChild(child, status);
    return child;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// The last parts of paths, sorted.
std::vector<std::string> NamesOf(std::vector<std::string> paths) {
    for (std::string& p : paths) p = fs::path(p).filename().string();
    return Sorted(paths);
}

class FilePrimitives : public ::testing::Test {
protected:
    void SetUp() override {
        ASys.CloseFile_Sys();
        dir = ScratchDirForTest();
    }
    void TearDown() override { ASys.CloseFile_Sys(); }

    std::string Path(const std::string& name) const { return (dir / name).string(); }
    static Bytes Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    static Bytes Text(const std::string& line) { return Bytes(line.begin(), line.end()); }
    static void Put(const std::string& path, const Bytes& bytes) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
    }
    // The file at path, by its device and inode numbers; {0, 0} when there is none.
    static std::pair<dev_t, ino_t> FileAt(const std::string& path) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0) return {0, 0};
        return {info.st_dev, info.st_ino};
    }
    void Empty() const {
        for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
    }
    // The names in the scratch folder.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
        return Sorted(names);
    }
    // The path of the one name in the scratch folder that is not among before (the file of a
    // save just opened); empty, failing the test, when there is not exactly one.
    std::string Added(const std::vector<std::string>& before) const {
        std::vector<std::string> added;
        for (const std::string& name : Names())
            if (std::find(before.begin(), before.end(), name) == before.end()) added.push_back(name);
        EXPECT_EQ(added.size(), 1u) << "names new since";
        return added.size() == 1 ? Path(added.at(0)) : "";
    }
    // A child process that opens path for writing, writes 20,000 bytes (more than a stdio
    // buffer holds, so some reach the disk) and then, in place of a close, runs end.
    static pid_t SaveInChild(const std::string& path, const std::function<void()>& end) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            if (ASys.WriteFile_Sys(path.c_str()) != 1) _exit(2);
            for (int i = 0; i < 5000; ++i) ASys.WriteInt_Sys(i);
            end();
            _exit(3);
        }
        return child;
    }
    // Starts saver, a save_holder command saving Settings.sav with the text "mine", as process
    // pid (0: as the process that starts it) over leftovers an hour old named as earlier builds
    // named them after that process, and a fresh one after them; under every locking in turn.
    // The old ones hold the 100 names earlier builds tried first, or all 1,010 names that
    // earlier builds' saves and sweeps tried. The save lands, and only the fresh one stays.
    void ExpectOwnLeftoversGo(const std::vector<std::string>& saver, pid_t pid) {
        struct Taken {
            const char* name;
            int names;
        };
        const Taken cases[] = {{"the names earlier builds tried first", 100}, {"every name earlier builds tried", 1010}};
        const std::string path = Path("Settings.sav");
        for (const Taken& taken : cases)
            for (const Locks& locks : EveryLocking) {
                SCOPED_TRACE(std::string(taken.name) + ", " + locks.name);
                Empty();
                Put(path, Text("old\n"));
                Holder holder(saver, [&] {
                    const pid_t owner = pid ? pid : getpid();
                    for (int n = 0; n < taken.names; ++n) Plant(OldTempName(path, owner, n), Age::HourOld);
                    Plant(OldTempName(path, owner, taken.names), Age::Fresh);
                    UseLocks(locks);
                });
                ASSERT_TRUE(holder.Ready());
                const pid_t owner = pid ? pid : holder.Pid();
                const std::string fresh = fs::path(OldTempName(path, owner, taken.names)).filename().string();
                EXPECT_EQ(Names().size(), 3u);   // the target, the fresh one and the save's own
                Added({"Settings.sav", fresh});
                EXPECT_TRUE(holder.Finish());
                EXPECT_EQ(Names(), (std::vector<std::string>{"Settings.sav", fresh}));
                EXPECT_EQ(Read(path), Text("mine\n"));
            }
    }
    // Closes first and then second, saves of path held in processes of their own: each lands in
    // turn (its text is then the target's), and nothing is left beside the target.
    void ExpectLandInTurn(const std::string& path, Holder& first, const char* firstText, Holder& second,
                          const char* secondText) const {
        for (const auto& [save, text] : {std::pair<Holder*, const char*>{&first, firstText}, {&second, secondText}}) {
            SCOPED_TRACE(text);
            EXPECT_TRUE(save->Finish());
            EXPECT_EQ(Read(path), Text(std::string(text) + "\n"));
        }
        EXPECT_EQ(Names(), std::vector<std::string>{fs::path(path).filename().string()});
    }
    // Runs f and returns what it printed on standard output.
    static std::string Printed(const std::function<void()>& f) {
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }

    fs::path dir;
};

}  // namespace

TEST_F(FilePrimitives, ValuesHaveTheirByteLayoutAndReadBack) {
    struct Case {
        const char* name;
        std::function<void()> write;
        Bytes bytes;
        std::function<void()> readBack;   // reads the value back and checks it
    };
    const Case cases[] = {
        {"-37171", [] { ASys.WriteInt_Sys(MissingNumber); }, {0xCD, 0x6E, 0xFF, 0xFF},
         [] { EXPECT_EQ(ASys.ReadInt_Sys(), MissingNumber); }},
        {"1", [] { ASys.WriteInt_Sys(1); }, {0x01, 0x00, 0x00, 0x00}, [] { EXPECT_EQ(ASys.ReadInt_Sys(), 1); }},
        {"INT_MIN", [] { ASys.WriteInt_Sys(INT_MIN); }, {0x00, 0x00, 0x00, 0x80},
         [] { EXPECT_EQ(ASys.ReadIntb_Sys(), INT_MIN); }},
        {"0x12345678", [] { ASys.WriteInt_Sys(0x12345678); }, {0x78, 0x56, 0x34, 0x12},
         [] { EXPECT_EQ(ASys.ReadInt_Sys(), 0x12345678); }},
        {"byte", [] { ASys.WriteByte_Sys('A'); }, {0x41}, [] { EXPECT_EQ(ASys.ReadByte_Sys(), 0x41); }},
        {"byte above 127", [] { ASys.WriteByte_Sys(static_cast<char>(0xF0)); }, {0xF0},
         [] { EXPECT_EQ(ASys.ReadByte_Sys(), 0xF0); }},
        {"line abc", [] { ASys.WriteString_Sys("abc"); }, {0x61, 0x62, 0x63, 0x0A},
         [] { EXPECT_STREQ(ASys.ReadString_Sys(), "abc"); }},
        {"empty line", [] { ASys.WriteString_Sys(""); }, {0x0A}, [] { EXPECT_STREQ(ASys.ReadString_Sys(), ""); }},
        {"line with a carriage return", [] { ASys.WriteString_Sys("a\rb"); }, {0x61, 0x0D, 0x62, 0x0A},
         [] { EXPECT_STREQ(ASys.ReadString_Sys(), "a\rb"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path("values.sav");
        ASSERT_EQ(ASys.WriteFile_Sys(path.c_str()), 1);
        c.write();
        ASys.CloseFile_Sys();
        EXPECT_EQ(Read(path), c.bytes);
        ASSERT_EQ(ASys.ReadFile_Sys(path.c_str()), 1);
        c.readBack();
        EXPECT_EQ(ASys.ReadByte_Sys(), -1);   // and nothing after it
        ASys.CloseFile_Sys();
    }
}

TEST_F(FilePrimitives, ShortReadsAndTheEndOfTheFile) {
    const std::string path = Path("short.sav");
    Put(path, {0x01, 0x00, 0x00, 0x00, 0x07, 0x08});
    ASSERT_EQ(ASys.ReadFile_Sys(path.c_str()), 1);
    EXPECT_EQ(ASys.ReadInt_Sys(), 1);
    EXPECT_EQ(ASys.ReadInt_Sys(), MissingNumber);   // two bytes left: a missing number
    EXPECT_EQ(ASys.ReadInt_Sys(), MissingNumber);
    EXPECT_EQ(ASys.ReadByte_Sys(), -1);
    ASys.FileSeek_Sys(4);
    EXPECT_EQ(ASys.ReadIntb_Sys(), MissingNumber);

    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> lines;   // what successive reads return, the last at the end
    };
    const Case cases[] = {
        {"two lines", "abc\nde\n", {"abc", "de", ""}},
        {"empty lines", "\n\nx\n", {"", "", "x", ""}},
        {"last line without a line feed loses its last character", "abc\nxyz", {"abc", "xy", ""}},
        {"empty file", "", {"", ""}},
        {"a line longer than the buffer comes in pieces", std::string(1030, 'q') + "\n",
         {std::string(1022, 'q'), "qqqqqqq", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(path, Bytes(c.content.begin(), c.content.end()));
        ASSERT_EQ(ASys.ReadFile_Sys(path.c_str()), 1);
        for (const std::string& line : c.lines) {
            const char* got = ASys.ReadString_Sys();
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(got, line);
        }
        // At the end a read gives the empty text again, not the last line.
        EXPECT_STREQ(ASys.ReadString_Sys(), "");
        ASys.CloseFile_Sys();
    }
}

TEST_F(FilePrimitives, PositionAndSeek) {
    const std::string path = Path("pos.sav");
    ASSERT_EQ(ASys.WriteFile_Sys(path.c_str()), 1);
    EXPECT_EQ(ASys.FilePos_Sys(), 0);
    for (int v : {10, 20, 30}) ASys.WriteInt_Sys(v);
    EXPECT_EQ(ASys.FilePos_Sys(), 12);
    ASys.FileSeek_Sys(4);
    ASys.WriteInt_Sys(21);
    ASys.CloseFile_Sys();

    ASSERT_EQ(ASys.ReadFile_Sys(path.c_str()), 1);
    ASys.FileSeek_Sys(8);
    EXPECT_EQ(ASys.FilePos_Sys(), 8);
    EXPECT_EQ(ASys.ReadInt_Sys(), 30);
    ASys.FileSeek_Sys(4);
    EXPECT_EQ(ASys.ReadInt_Sys(), 21);
    ASys.FileSeek_Sys(0);
    EXPECT_EQ(ASys.ReadInt_Sys(), 10);
}

// With no file open writes are skipped and reads give their neutral values.
TEST_F(FilePrimitives, NoFileOpen) {
    EXPECT_EQ(FileOpen, 0);
    const std::string printed = Printed([] {
        ASys.WriteInt_Sys(5);
        ASys.WriteByte_Sys('x');
        ASys.WriteString_Sys("text");
        EXPECT_EQ(ASys.ReadInt_Sys(), 0);
        EXPECT_EQ(ASys.ReadIntb_Sys(), 0);
        EXPECT_EQ(ASys.ReadByte_Sys(), 0);
        EXPECT_EQ(ASys.ReadString_Sys(), nullptr);
        EXPECT_EQ(ASys.FilePos_Sys(), -1);
        ASys.FileSeek_Sys(12);
        ASys.CloseFile_Sys();
    });
    EXPECT_EQ(printed, "");
    EXPECT_TRUE(Names().empty());
}

TEST_F(FilePrimitives, FailedOpensLeaveNoFileOpen) {
    fs::create_directories(dir / "folder");
    struct Case {
        const char* name;
        bool write;
        std::string path;
        const char* line;
    };
    const Case cases[] = {
        {"write into a missing folder", true, Path("missing/a.sav"), "Error Writing File\n"},
        {"write over a folder", true, Path("folder"), "Error Writing File\n"},
        {"read a missing file", false, Path("none.sav"), "Error Reading File\n"},
        {"read a folder", false, Path("folder"), "Error Reading File\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file is open before the failed open: it is closed, and its bytes are on disk.
        ASSERT_EQ(ASys.WriteFile_Sys(Path("before.sav").c_str()), 1);
        ASys.WriteInt_Sys(7);
        int result = -1;
        const std::string printed =
            Printed([&] { result = c.write ? ASys.WriteFile_Sys(c.path.c_str()) : ASys.ReadFile_Sys(c.path.c_str()); });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(printed, c.line);
        EXPECT_EQ(FileOpen, 0);
        EXPECT_EQ(MyOpenFile, nullptr);
        ASys.WriteInt_Sys(9);   // goes nowhere
        EXPECT_EQ(ASys.ReadInt_Sys(), 0);
        EXPECT_EQ(Read(Path("before.sav")), (Bytes{7, 0, 0, 0}));
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"before.sav", "folder"}));
}

// Opening a file for reading while one is open for writing completes the written one first.
TEST_F(FilePrimitives, OneFileAtATime) {
    const std::string a = Path("a.sav"), b = Path("b.sav");
    Put(b, {1, 2, 3, 4});
    ASSERT_EQ(ASys.WriteFile_Sys(a.c_str()), 1);
    ASys.WriteInt_Sys(-37171);
    ASSERT_EQ(ASys.ReadFile_Sys(b.c_str()), 1);
    EXPECT_EQ(Read(a), (Bytes{0xCD, 0x6E, 0xFF, 0xFF}));
    EXPECT_EQ(ASys.ReadInt_Sys(), 0x04030201);

    // Reading a file that was just written, without a close in between.
    ASSERT_EQ(ASys.WriteFile_Sys(a.c_str()), 1);
    ASys.WriteString_Sys("fresh");
    ASSERT_EQ(ASys.ReadFile_Sys(a.c_str()), 1);
    EXPECT_STREQ(ASys.ReadString_Sys(), "fresh");
    ASys.CloseFile_Sys();
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.sav", "b.sav"}));
}

// A save cut off before its close (a crash or a kill) leaves the previous file whole: the new
// bytes go to a file beside it that only the close moves over it.
TEST_F(FilePrimitives, ASaveReachesItsFileOnlyWhenClosed) {
    const std::string path = Path("Settings.sav");
    const Bytes old = {1, 0, 0, 0, 2, 0, 0, 0, 'o', 'l', 'd', '\n'};
    Put(path, old);
    chmod(path.c_str(), 0640);

    ASSERT_EQ(ASys.WriteFile_Sys(path.c_str()), 1);
    ASys.WriteInt_Sys(3);
    EXPECT_EQ(Read(path), old);
    for (int i = 0; i < 5000; ++i) ASys.WriteInt_Sys(i);   // more than one stdio buffer
    EXPECT_EQ(Read(path), old);
    EXPECT_EQ(Names().size(), 2u);   // the target and the file being written beside it

    ASys.CloseFile_Sys();
    const Bytes now = Read(path);
    ASSERT_EQ(now.size(), 4u + 5000u * 4u);
    EXPECT_EQ(Bytes(now.begin(), now.begin() + 4), (Bytes{3, 0, 0, 0}));
    EXPECT_EQ(Names(), std::vector<std::string>{"Settings.sav"});   // nothing left behind
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);   // the saved file keeps its permissions

    // A new file appears only at its close too, with the permissions fopen gives a new file:
    // 0666 less the umask (an unusual one here, so that no mode fixed in the code passes).
    const std::string fresh = Path("Save_556.sav");
    const mode_t umaskBefore = umask(0062);
    const int opened = ASys.WriteFile_Sys(fresh.c_str());
    umask(umaskBefore);
    ASSERT_EQ(opened, 1);
    ASys.WriteByte_Sys('z');
    EXPECT_FALSE(fs::exists(fresh));
    ASys.CloseFile_Sys();
    EXPECT_EQ(Read(fresh), Bytes{'z'});
    ASSERT_EQ(stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0604u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Save_556.sav", "Settings.sav"}));
}

// A program that is killed in the middle of a save leaves the previous file whole; one that
// ends normally with the file still open completes it, as the runtime's flush at exit would.
TEST_F(FilePrimitives, AKilledSaveKeepsTheOldFile) {
    const std::string path = Path("Settings.sav");
    const Bytes old = {'o', 'l', 'd', '\n'};
    struct Case {
        const char* name;
        bool killed;
    };
    for (const Case& c : {Case{"killed", true}, Case{"exits", false}}) {
        SCOPED_TRACE(c.name);
        Put(path, old);
        const pid_t child = SaveInChild(path, [&] {
            if (c.killed) raise(SIGKILL);
            std::exit(0);
        });
        ASSERT_GE(child, 0);
        int status = 0;
        ASSERT_TRUE(WaitForChild(child, status)) << "the saving child did not end";
        if (c.killed) {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(Read(path), old);
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_EQ(Read(path).size(), 5000u * 4u);
        }
    }
}

// A save's bytes reach the disk before its file takes the target's name, and the new name
// reaches the disk before the save is done: the saving process (with the disk stand-in before
// its C library, which records its syncs and renames) syncs its file, renames it over the
// target while it is still locked, and then syncs the folder. The lock is seen from an open file
// of its own opened at the rename, so it belongs to the save's open file, not to its process,
// and outlives the closed stream. So for a screenshot taken while the save is open (its "shot"
// says it is done) and for the save's close; also where the first lock request is refused.
TEST_F(FilePrimitives, ASaveSyncsItsFileRenamesItLockedAndThenSyncsTheFolder) {
    const std::string path = Path("Settings.sav");
    const std::string log = ScratchDir(fs::path(dir).filename().string() + "_log") + "/disk.log";
    const auto id = [](const std::string& at) {
        const auto [device, inode] = FileAt(at);
        return std::to_string(device) + ":" + std::to_string(inode);
    };
    const auto logged = [&] {
        std::ifstream in(log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    };
    // The three lines of a save that landed as the file now at path, renamed from a temporary
    // name of it, the last of lines.
    const auto expectLanded = [&](const std::vector<std::string>& lines) {
        ASSERT_GE(lines.size(), 3u);
        const std::vector<std::string> last(lines.end() - 3, lines.end());
        EXPECT_EQ(last[0], "sync file " + id(path));
        const std::string prefix = "rename " + path + ".tmp-";
        const std::string suffix = " " + path + " locked";
        EXPECT_TRUE(last[1].size() > prefix.size() + suffix.size() && last[1].compare(0, prefix.size(), prefix) == 0 &&
                    last[1].compare(last[1].size() - suffix.size(), suffix.size(), suffix) == 0)
            << last[1];
        EXPECT_EQ(last[2], "sync folder " + id(dir.string()));
    };
    for (const Locks& locks : {RealLocks, RefusesFirst}) {
        SCOPED_TRACE(locks.name);
        Empty();
        fs::remove(log);
        Put(path, Text("old\n"));
        Holder saver({BRINDLEWICK_SAVE_HOLDER, path, "saver"}, [&] {
            UseLocks(locks);
            Preload(BRINDLEWICK_DISK_STANDIN);
            setenv("BRINDLEWICK_DISK_LOG", log.c_str(), 1);
        });
        ASSERT_TRUE(saver.Ready());
        EXPECT_TRUE(logged().empty());
        ASSERT_TRUE(saver.Ask("shot", "shot"));
        expectLanded(logged());
        EXPECT_EQ(logged().size(), 3u);
        EXPECT_TRUE(saver.Finish());
        EXPECT_EQ(Read(path), Text("saver\n"));
        expectLanded(logged());
        EXPECT_EQ(logged().size(), 6u);
    }
    fs::remove_all(fs::path(log).parent_path());
}

// A save killed mid-write leaves its temporary file beside the target. The next save of that
// target removes those that are a minute old and that no save holds locked, named as saves name
// them now or as earlier builds did, whatever process number that carries (this one's, 1, which
// always runs, or a gone one's). It keeps the fresh ones (a save may have just made them), those
// that a save still holds however long it has been quiet, every name that is not exactly one of
// its own (also the old form with process number 0, or one past the largest), links, folders
// and FIFOs under such names (also ones that a reader holds open), and everything outside its
// folder.
TEST_F(FilePrimitives, TheNextSaveRemovesWhatKilledSavesLeft) {
    const std::string path = Path("Settings.sav");
    Put(path, Text("old\n"));

    // A save that a kill cut off: its process is gone.
    const pid_t killed = SaveInChild(path, [] { raise(SIGKILL); });
    ASSERT_GE(killed, 0);
    int status = 0;
    ASSERT_TRUE(WaitForChild(killed, status)) << "the saving child did not end";
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string killedLeftover = Added({"Settings.sav"});
    ASSERT_FALSE(killedLeftover.empty());
    MakeHourOld(killedLeftover);

    // A save still under way, quiet for an hour: the child holds its temporary file until it
    // is told to die, or until ChildWaitMs have passed (this test stopped early).
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t live = SaveInChild(path, [&] {
        char byte = 1;
        if (write(ready[1], &byte, 1) != 1) _exit(2);
        pollfd told{release[0], POLLIN, 0};
        while (poll(&told, 1, ChildWaitMs) < 0) {
        }
        raise(SIGKILL);
    });
    // Only the child writes to ready: a child that ends without a word ends its read here.
    close(ready[1]);
    ASSERT_GE(live, 0);
    char byte = 0;
    pollfd said{ready[0], POLLIN, 0};
    ASSERT_EQ(poll(&said, 1, ChildWaitMs), 1) << "the saving child did not say it holds its save";
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the saving child ended before it held its save";
    const std::string liveLeftover = Added(NamesOf({path, killedLeftover}));
    ASSERT_FALSE(liveLeftover.empty());
    MakeHourOld(liveLeftover);

    // Names that look like leftovers but are kept however old, more leftovers that go, and
    // ones that are kept because they are fresh.
    const std::string dead = std::to_string(killed);
    const std::string hex = fs::path(NewTempName("Settings.sav", 7)).extension().string().substr(5);
    const std::vector<std::string> kept = {
        "Settings.sav.tmp-" + dead,                             // no counter
        "Settings.sav.tmp-" + dead + "-3x",
        "Settings.sav.tmp-" + dead + "-",
        "Settings.sav.tmp--3",
        "Settings.sav.tmp-0" + dead + "-3",                     // not a name a save makes
        "Settings.sav.tmp-99999999999-3",                       // no process number
        "Settings.sav.tmp-0-3",                                 // process numbers start at 1
        "Settings.sav.tmp-2147483648-3",                        // past the largest, INT_MAX
        "Settings.sav.tmp-" + dead + "-99999999999",            // no counter reached that
        "Settings.sav.tmp-" + dead + "-3.bak",
        "Settings.sav.tmp-" + hex.substr(1),                    // 15 hex digits
        "Settings.sav.tmp-" + hex + "0",                        // 17
        "Settings.sav.tmp-FEED000000000007",                    // upper case
        "Settings.sav.tmp-" + hex.substr(1) + "g",
        "Settings.sav.tmp-" + hex + ".bak",
        "Settings.sav.tmp" + hex,
        "xSettings.sav.tmp-" + dead + "-3",                     // other targets
        "Settings.sa.tmp-" + dead + "-3",
        "Save_556.sav.tmp-" + dead + "-0",
        "Save_556.sav.tmp-" + hex,
    };
    for (const std::string& name : kept) {
        Put(Path(name), {'k'});
        MakeHourOld(Path(name));
    }
    for (const std::string& name : {OldTempName(path, getpid(), 50), OldTempName(path, 1, 0),
                                    OldTempName(path, killed, 7), NewTempName(path, 1)})
        Plant(name, Age::HourOld);
    const std::vector<std::string> fresh = {OldTempName(path, killed, 6), NewTempName(path, 2)};
    for (const std::string& name : fresh) Plant(name, Age::Fresh);

    // Under temporary names, a folder, a FIFO and links an hour old; the links lead to files
    // outside the folder, which hold temporary names of a target of the same name too, as does
    // a file in a folder within.
    const std::string outside = ScratchDir(fs::path(dir).filename().string() + "_outside");
    const std::vector<std::string> elsewhere = {outside + "/a.sav", OldTempName(outside + "/Settings.sav", 1, 1),
                                                NewTempName(outside + "/Settings.sav", 3),
                                                OldTempName(Path("sub/Settings.sav"), 1, 0)};
    fs::create_directory(dir / "sub");
    for (const std::string& file : elsewhere) Plant(file, Age::HourOld);
    const std::vector<std::string> notFiles = {NewTempName(path, 3), OldTempName(path, killed, 8),
                                               OldTempName(path, killed, 9), NewTempName(path, 4),
                                               NewTempName(path, 5),         OldTempName(path, killed, 10)};
    fs::create_directory(notFiles[0]);
    ASSERT_EQ(mkfifo(notFiles[1].c_str(), 0644), 0);
    fs::create_symlink(elsewhere[0], notFiles[2]);
    fs::create_symlink(elsewhere[1], notFiles[3]);
    // FIFOs with a reader attached, under either form of name: a sweep could open them for
    // writing, so only their kind keeps them.
    std::vector<int> readers;
    for (const std::string& fifo : {notFiles[4], notFiles[5]}) {
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        readers.push_back(open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        ASSERT_GE(readers.back(), 0);
    }
    for (const std::string& name : notFiles) ASSERT_TRUE(MakeHourOld(name, AT_SYMLINK_NOFOLLOW)) << name;

    ASSERT_EQ(ASys.WriteFile_Sys(path.c_str()), 1);
    ASys.WriteInt_Sys(5);
    ASys.CloseFile_Sys();
    EXPECT_EQ(Read(path), (Bytes{5, 0, 0, 0}));
    std::vector<std::string> expected = kept;
    for (const std::string& name : NamesOf(fresh)) expected.push_back(name);
    for (const std::string& name : NamesOf(notFiles)) expected.push_back(name);
    for (const std::string& name : {std::string("Settings.sav"), std::string("sub"), fs::path(liveLeftover).filename().string()})
        expected.push_back(name);
    EXPECT_EQ(Names(), Sorted(expected));
    for (const std::string& name : kept) EXPECT_EQ(Read(Path(name)), Bytes{'k'}) << name;
    for (const std::string& file : elsewhere) EXPECT_EQ(Read(file), Bytes{'d'}) << file;
    EXPECT_TRUE(fs::is_directory(notFiles[0]));
    EXPECT_TRUE(fs::is_fifo(notFiles[1]) && fs::is_fifo(notFiles[4]) && fs::is_fifo(notFiles[5]));
    EXPECT_TRUE(fs::is_symlink(notFiles[2]) && fs::is_symlink(notFiles[3]));

    // Once the other save's process is gone too, the next save removes its file.
    ASSERT_EQ(write(release[1], &byte, 1), 1);
    ASSERT_TRUE(WaitForChild(live, status)) << "the saving child did not end";
    ASSERT_TRUE(WIFSIGNALED(status));
    for (int fd : {ready[0], release[0], release[1]}) close(fd);
    ASSERT_EQ(ASys.WriteFile_Sys(path.c_str()), 1);
    ASys.CloseFile_Sys();
    EXPECT_FALSE(fs::exists(liveLeftover));
    EXPECT_EQ(Names().size(), expected.size() - 1);
    for (int reader : readers) close(reader);
    fs::remove_all(outside);
}

// A leftover's age is measured against the save's own new file however far apart their times
// are: one dated ahead of it (a file server's clock ahead, a time set by hand) counts as fresh
// and stays, one dated centuries back is old and goes, also where the seconds between them
// pass the largest signed number. The times are as far as the file system stores them (it
// clamps what it cannot), in the scratch folder and, where there is one, on /dev/shm, a memory
// file system that keeps times a disk clamps.
TEST_F(FilePrimitives, LeftoversDatedFarAheadStayAndCenturiesBackGo) {
    constexpr long long Century = 100LL * 365 * 24 * 3600, Day = 24 * 3600;
    const long long now = std::time(nullptr);
    struct Case {
        const char* name;
        long long seconds;
        bool ahead;   // kept; otherwise removed
    };
    const Case cases[] = {
        {"the latest time stored", LLONG_MAX, true},  {"five centuries ahead", now + 5 * Century, true},
        {"a day ahead", now + Day, true},             {"five centuries back", now - 5 * Century, false},
        {"the earliest time stored", LLONG_MIN, false},
        // Apart from now by 2^63 + 30 seconds: a signed difference would wrap to 30 s.
        {"so far back that a signed difference wraps", LLONG_MIN + now - 30, false},
    };
    std::vector<fs::path> folders = {dir};
    const fs::path shm = "/dev/shm";
    struct stat shmInfo, dirInfo;
    std::string missing;
    if (stat(shm.c_str(), &shmInfo) == 0 && S_ISDIR(shmInfo.st_mode) && access(shm.c_str(), W_OK) == 0 &&
        stat(dir.c_str(), &dirInfo) == 0 && shmInfo.st_dev != dirInfo.st_dev)
        folders.push_back(shm / ("brindlewick_" + std::to_string(getpid()) + "_far_times"));
    else
        missing = "no writable /dev/shm on a file system of its own: only the scratch folder's times";
    const pid_t dead = EndedChildPid();
    for (const fs::path& folder : folders) {
        SCOPED_TRACE(folder.string());
        // A /dev/shm that a container leaves unwritable skips its part; the scratch folder may not fail.
        std::error_code failed;
        fs::remove_all(folder, failed);
        if (!failed) fs::create_directories(folder, failed);
        if (failed) {
            if (folder == dir) ADD_FAILURE() << "no scratch folder: " << failed.message();
            else missing += std::string(missing.empty() ? "" : "; ") + "no folder can be made in /dev/shm (" + failed.message() + ")";
            continue;
        }
        const std::string path = (folder / "Settings.sav").string();
        std::vector<std::string> left = {"Settings.sav"};
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            // Both forms of name, in turn.
            const std::string leftover = i % 2 ? OldTempName(path, dead, static_cast<int>(i)) : NewTempName(path, static_cast<unsigned>(i));
            Plant(leftover, Age::Fresh);
            struct stat stored {};
            const bool set = SetWritten(leftover, {static_cast<time_t>(c.seconds), 0}) && stat(leftover.c_str(), &stored) == 0;
            // A time the file system refused, or clamped to the near side of now, tests nothing.
            if (!set || (c.ahead ? stored.st_mtim.tv_sec <= now + 3600 : stored.st_mtim.tv_sec >= now - 3600)) {
                missing += std::string(missing.empty() ? "" : "; ") + folder.string() + ": " + c.name + " is not stored";
                fs::remove(leftover);
                continue;
            }
            if (c.ahead) left.push_back(fs::path(leftover).filename().string());
        }
        // Checked without returning, so the folder in /dev/shm is removed below whatever happens.
        EXPECT_EQ(ASys.WriteFile_Sys(path.c_str()), 1);
        ASys.WriteInt_Sys(5);
        ASys.CloseFile_Sys();
        EXPECT_EQ(Read(path), (Bytes{5, 0, 0, 0}));
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        EXPECT_EQ(Sorted(names), Sorted(left));
        if (folder != dir) fs::remove_all(folder);
    }
    if (!missing.empty()) GTEST_SKIP() << missing;
}

// A save in another pid namespace (a container), quiet for an hour, still holds its file: a
// save of the same target here keeps it, both saves land, and the last one closed wins. Only
// the file's lock tells that its save is under way.
TEST_F(FilePrimitives, SavesInAnotherPidNamespaceAndHereBothLand) {
    const std::string missing = PidNamespaceMissing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    const std::string path = Path("Settings.sav");
    const std::vector<std::string> command = Saving(InPidNamespace(), path, "inner");

    struct Case {
        const char* name;
        bool innerClosesLast;
    };
    for (const Case& c : {Case{"the inner save closes first", false}, Case{"the inner save closes last", true}}) {
        SCOPED_TRACE(c.name);
        Put(path, Text("old\n"));
        Holder inner(command);
        ASSERT_TRUE(inner.Ready()) << "no save held in a pid namespace of its own (unshare)";
        const std::string innerTemp = Added({"Settings.sav"});
        ASSERT_FALSE(innerTemp.empty());
        MakeHourOld(innerTemp);
        const auto innerFile = FileAt(innerTemp);

        std::string printed = Printed([&] {
            if (ASys.WriteFile_Sys(path.c_str()) == 1) ASys.WriteString_Sys("outer");
        });
        EXPECT_EQ(FileAt(innerTemp), innerFile);   // its sweep kept the held file
        if (c.innerClosesLast) printed += Printed([] { ASys.CloseFile_Sys(); });
        EXPECT_TRUE(inner.Finish());
        printed += Printed([] { ASys.CloseFile_Sys(); });
        EXPECT_EQ(printed, "");
        EXPECT_EQ(Read(path), Text(c.innerClosesLast ? "inner\n" : "outer\n"));
        EXPECT_EQ(Names(), std::vector<std::string>{"Settings.sav"});
    }
}

// A save of an earlier build under way, quiet for an hour, under a name as that build gave it
// (here a save's file moved to the name of a process that is gone): the next save keeps it, and
// removes the unheld leftovers of both forms beside it; the held save then lands. Also when the
// next save's first lock request is refused (refuses-first): one refusal of a file just made is
// no sign that the file system refuses every lock, so that save locks its file and goes by the
// locks. And when the next save is process 1 of a pid namespace of its own, where pid
// namespaces can be made.
TEST_F(FilePrimitives, AHeldSaveKeepsItsFileWhateverItsName) {
    const std::string path = Path("Settings.sav");
    enum class Saver { Here, FirstLockRefused, AsPid1 };
    struct Case {
        const char* name;
        Saver saver;
    };
    const std::string missing = PidNamespaceMissing();
    for (const Case& c : {Case{"the next save here", Saver::Here},
                          Case{"the next save's first lock refused", Saver::FirstLockRefused},
                          Case{"the next save as pid 1 of a container", Saver::AsPid1}}) {
        SCOPED_TRACE(c.name);
        if (c.saver == Saver::AsPid1 && !missing.empty()) continue;
        Empty();
        Put(path, Text("old\n"));
        const pid_t dead = EndedChildPid();
        Holder held({BRINDLEWICK_SAVE_HOLDER, path, "held"});
        ASSERT_TRUE(held.Ready());
        const std::string heldTemp = Added({"Settings.sav"});
        ASSERT_FALSE(heldTemp.empty());
        const std::string disguised = OldTempName(path, dead, 0);
        ASSERT_EQ(std::rename(heldTemp.c_str(), disguised.c_str()), 0);
        MakeHourOld(disguised);
        Plant(OldTempName(path, dead, 1), Age::HourOld);   // leftovers that nothing holds
        Plant(NewTempName(path, 1), Age::HourOld);

        if (c.saver == Saver::Here) {
            ASSERT_EQ(ASys.WriteFile_Sys(path.c_str()), 1);
            ASys.WriteInt_Sys(5);
            ASys.CloseFile_Sys();
            EXPECT_EQ(Read(path), (Bytes{5, 0, 0, 0}));
        } else {
            Holder saver(Saving(c.saver == Saver::AsPid1 ? InPidNamespace() : std::vector<std::string>{}, path, "saver"), [&] {
                if (c.saver == Saver::FirstLockRefused) UseLocks(RefusesFirst);
            });
            ASSERT_TRUE(saver.Ready());
            // Its own file, the one name added, is locked.
            const std::string saverTemp = Added(NamesOf({path, disguised}));
            ASSERT_FALSE(saverTemp.empty());
            const int probe = open(saverTemp.c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(probe, 0);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            ASSERT_EQ(fcntl(probe, F_OFD_GETLK, &lock), 0);
            close(probe);
            EXPECT_EQ(lock.l_type, F_WRLCK) << "the save goes on unlocked";
            EXPECT_TRUE(saver.Finish());
            EXPECT_EQ(Read(path), Text("saver\n"));
        }
        EXPECT_EQ(Names(), NamesOf({path, disguised}));

        ASSERT_EQ(std::rename(disguised.c_str(), heldTemp.c_str()), 0);
        EXPECT_TRUE(held.Finish());
        EXPECT_EQ(Read(path), Text("held\n"));
        EXPECT_EQ(Names(), std::vector<std::string>{"Settings.sav"});
    }
    if (!missing.empty()) GTEST_SKIP() << "the case in a container: " << missing;
}

// A sweep removes only the file it judged, as it judged it. Between its judgement of an
// hour-old leftover and its removal, the file at that name is swapped for another that nothing
// holds, quiet for an hour too (the open_swap library moves it there as the sweep opens the
// name, or just after the sweep has opened the leftover), or the leftover is written to as the
// sweep opens it (a stalled save going on): what is at the name then stays, on every file
// system and under either form of name.
TEST_F(FilePrimitives, ASweepRemovesOnlyTheFileItJudged) {
    const std::string path = Path("Settings.sav");
    const std::string elsewhere = ScratchDir(fs::path(dir).filename().string() + "_elsewhere") + "/own.sav";
    enum class Change { SwappedBeforeOpen, SwappedAfterOpen, WrittenAtOpen };
    struct Case {
        const char* name;
        Change change;
    };
    const Case cases[] = {{"swapped before the open", Change::SwappedBeforeOpen},
                          {"swapped after the open", Change::SwappedAfterOpen},
                          {"written to at the open", Change::WrittenAtOpen}};
    for (const std::string& leftover : {OldTempName(path, EndedChildPid(), 0), NewTempName(path, 0)})
        for (const Case& c : cases)
            for (const Locks& locks : EveryLocking) {
                SCOPED_TRACE(fs::path(leftover).filename().string() + ", " + c.name + ", " + locks.name);
                Empty();
                Put(path, Text("old\n"));
                Put(elsewhere, Text("own\n"));
                MakeHourOld(elsewhere);
                Plant(leftover, Age::HourOld);

                const std::string name = fs::path(leftover).filename().string();
                Holder saver({BRINDLEWICK_SAVE_HOLDER, path, "saver"}, [&] {
                    UseLocks(locks);
                    Preload(BRINDLEWICK_OPEN_SWAP);
                    if (c.change == Change::WrittenAtOpen) {
                        setenv("BRINDLEWICK_TOUCH_NAME", name.c_str(), 1);
                        return;
                    }
                    setenv("BRINDLEWICK_SWAP_NAME", name.c_str(), 1);
                    setenv("BRINDLEWICK_SWAP_FROM", elsewhere.c_str(), 1);
                    if (c.change == Change::SwappedAfterOpen) setenv("BRINDLEWICK_SWAP_WHEN", "after", 1);
                });
                ASSERT_TRUE(saver.Ready());
                if (c.change == Change::WrittenAtOpen) {
                    EXPECT_EQ(Read(leftover), Bytes{'d'}) << "the sweep removed a leftover written to since it judged it";
                } else {
                    ASSERT_FALSE(fs::exists(elsewhere)) << "the sweep never opened the leftover, so nothing was swapped";
                    EXPECT_EQ(Read(leftover), Text("own\n")) << "the sweep removed the file swapped in for the leftover";
                }
                EXPECT_TRUE(saver.Finish());
                EXPECT_EQ(Read(path), Text("saver\n"));
                EXPECT_EQ(Names(), NamesOf({path, leftover}));
            }
    fs::remove_all(fs::path(elsewhere).parent_path());
}

// On file systems that cannot lock, refuse locks or grant every lock without excluding any
// other (the stand-in before the C library of the saving processes), as with real locks: a save
// lands and makes one file of its own, which is gone once it has landed. Beside it are saves
// under way and leftovers, each last written a second after the save makes its own file (a
// clock ahead), at that moment, or 2, 30, 50 s, a nanosecond under a minute, a minute, 61 s or
// an hour before (the open_swap library dates the saver's new file, so that the ages are
// exact). Those under a minute old stay whatever the locks say, and their saves land after it.
// Older saves under way stay and land where locks work; where locks tell nothing they are
// swept, and their close says "Error Writing File" and leaves the target as the last save made
// it. Leftovers a minute old or more go, of either form of name and whatever process number (a
// gone one, or that of this running test).
TEST_F(FilePrimitives, SavesLandOnFileSystemsThatLockOtherwise) {
    const std::string path = Path("Settings.sav");
    const pid_t dead = EndedChildPid();
    constexpr long long Second = 1000 * 1000 * 1000;
    struct Dated {
        const char* text;   // what the save under way of this age writes
        long long nanoseconds;   // how long before the saver's own file it was last written
        bool fresh;              // kept whatever the locks say
    };
    const Dated ages[] = {
        {"ahead 1 s", -Second, true},         {"begun", 0, true},
        {"held 2 s", 2 * Second, true},       {"held 30 s", 30 * Second, true},
        {"held 50 s", 50 * Second, true},     {"held a minute less 1 ns", 60 * Second - 1, true},
        {"quiet a minute", 60 * Second, false}, {"quiet 61 s", 61 * Second, false},
        {"quiet an hour", 3600 * Second, false},
    };
    // When the saver makes its file.
    const long long saved = static_cast<long long>(std::time(nullptr)) * Second;
    for (const Locks& locks : EveryLocking) {
        SCOPED_TRACE(locks.name);
        Empty();
        Put(path, Text("old\n"));
        // A save under way of each age, each with one file of its own beside the target, and
        // leftovers of each age.
        std::list<Holder> held;
        std::vector<std::string> heldTemps;
        for (const Dated& age : ages) {
            held.emplace_back(std::vector<std::string>{BRINDLEWICK_SAVE_HOLDER, path, age.text}, [&] { UseLocks(locks); });
            ASSERT_TRUE(held.back().Ready());
            std::vector<std::string> before = heldTemps;
            before.push_back(path);
            heldTemps.push_back(Added(NamesOf(before)));
            ASSERT_FALSE(heldTemps.back().empty());
        }
        std::vector<std::string> left = {path}, during = {path};
        for (std::size_t i = 0; i < std::size(ages); ++i) {
            std::vector<std::string> dated = {OldTempName(path, dead, static_cast<int>(i)),
                                              OldTempName(path, getpid(), static_cast<int>(i)),
                                              NewTempName(path, static_cast<unsigned>(i))};
            for (const std::string& name : dated) Plant(name, Age::Fresh);
            if (ages[i].fresh) left.insert(left.end(), dated.begin(), dated.end());
            if (ages[i].fresh || locks.excludes) during.push_back(heldTemps[i]);
            dated.push_back(heldTemps[i]);
            const long long written = saved - ages[i].nanoseconds;
            for (const std::string& name : dated)
                SetWritten(name, {static_cast<time_t>(written / Second), static_cast<long>(written % Second)});
        }
        during.insert(during.end(), left.begin() + 1, left.end());

        Holder saver({BRINDLEWICK_SAVE_HOLDER, path, "saver"}, [&] {
            UseLocks(locks);
            Preload(BRINDLEWICK_OPEN_SWAP);
            setenv("BRINDLEWICK_NEW_FILE_TIME", std::to_string(saved / Second).c_str(), 1);
        });
        ASSERT_TRUE(saver.Ready());
        EXPECT_FALSE(Added(NamesOf(during)).empty());   // and the saver's own file, nothing else
        EXPECT_TRUE(saver.Finish());
        std::string last = "saver";
        EXPECT_EQ(Read(path), Text(last + "\n"));
        auto save = held.begin();
        for (const Dated& age : ages) {
            SCOPED_TRACE(age.text);
            const bool lands = age.fresh || locks.excludes;
            EXPECT_TRUE(lands ? save->Finish() : save->Finish("Error Writing File"));
            if (lands) last = age.text;
            EXPECT_EQ(Read(path), Text(last + "\n"));
            ++save;
        }
        EXPECT_EQ(Names(), NamesOf(left));
    }
}

// A save draws a fresh name for its file. Where a save under way holds the name it draws first
// (the disk stand-in gives both saving processes the same first draw), that name is refused and
// it draws another; with no random source (every draw refused) the clock names the files, and
// differs between saves. Either way each save has a file of its own, and both land.
TEST_F(FilePrimitives, SavesThatDrawTheSameNameKeepFilesOfTheirOwn) {
    const std::string path = Path("Settings.sav");
    struct Case {
        const char* name;
        const char* random;   // BRINDLEWICK_RANDOM for the stand-in
    };
    for (const Case& c : {Case{"the same first draw", "same-first"}, Case{"no random source", "fails"}}) {
        SCOPED_TRACE(c.name);
        Empty();
        Put(path, Text("old\n"));
        const auto drawing = [&] {
            Preload(BRINDLEWICK_DISK_STANDIN);
            setenv("BRINDLEWICK_RANDOM", c.random, 1);
        };
        Holder first({BRINDLEWICK_SAVE_HOLDER, path, "first"}, drawing);
        ASSERT_TRUE(first.Ready());
        Holder second({BRINDLEWICK_SAVE_HOLDER, path, "second"}, drawing);
        ASSERT_TRUE(second.Ready());
        const std::vector<std::string> names = Names();
        ASSERT_EQ(names.size(), 3u);   // the target and a file of each save
        for (const std::string& name : names) {
            if (name != "Settings.sav") {
                EXPECT_EQ(name.size(), std::string("Settings.sav.tmp-").size() + 16) << name;
            }
        }
        if (std::string(c.random) == "same-first") {
            EXPECT_TRUE(fs::exists(path + ".tmp-0000000000000000")) << "the first save's first draw was not zeros";
        }
        ExpectLandInTurn(path, second, "second", first, "first");
    }
}

// Where locks tell nothing, a save stalled for over a minute may be swept by the next save of
// its target, and yet another save may begin meanwhile. The stalled save's close then says
// "Error Writing File" and leaves the target as the last save made it: never empty, never the
// other save's unfinished file, never a file that took its name meanwhile, which stays. Each save is process 1 of a pid namespace of its own, as games
// in containers that share a folder (where pid namespaces can be made; elsewhere plain
// processes). Where locks work, the stalled save keeps its file and lands.
TEST_F(FilePrimitives, AStalledSaveThatIsSweptFailsAndLeavesTheTargetWhole) {
    const std::string path = Path("Settings.sav");
    const bool containers = PidNamespaceMissing().empty();
    const auto saving = [&](const char* text) {
        return Saving(containers ? InPidNamespace() : std::vector<std::string>{}, path, text);
    };
    for (const Locks& locks : EveryLocking) {
        SCOPED_TRACE(locks.name);
        Empty();
        Put(path, Text("old\n"));
        Holder stalled(saving("stalled"), [&] { UseLocks(locks); });
        ASSERT_TRUE(stalled.Ready());
        const std::string stalledTemp = Added({"Settings.sav"});
        ASSERT_FALSE(stalledTemp.empty());
        MakeHourOld(stalledTemp);
        const auto stalledFile = FileAt(stalledTemp);
        Holder sweeper(saving("sweeper"), [&] { UseLocks(locks); });
        ASSERT_TRUE(sweeper.Ready());
        EXPECT_EQ(FileAt(stalledTemp) == stalledFile, locks.excludes);
        // Where it was swept, another file takes its name meanwhile: the stalled save's close
        // neither moves that file over the target nor removes it.
        if (!locks.excludes) Put(stalledTemp, Text("other\n"));
        Holder next(saving("next"), [&] { UseLocks(locks); });
        ASSERT_TRUE(next.Ready());

        EXPECT_TRUE(sweeper.Finish());
        EXPECT_EQ(Read(path), Text("sweeper\n"));
        EXPECT_TRUE(locks.excludes ? stalled.Finish() : stalled.Finish("Error Writing File"));
        EXPECT_EQ(Read(path), Text(locks.excludes ? "stalled\n" : "sweeper\n"));
        if (!locks.excludes) {
            EXPECT_EQ(Read(stalledTemp), Text("other\n"));
            fs::remove(stalledTemp);
        }
        EXPECT_TRUE(next.Finish());
        EXPECT_EQ(Read(path), Text("next\n"));
        EXPECT_EQ(Names(), std::vector<std::string>{"Settings.sav"});
    }
}

// A save in one container holds its file while a save of the same target in another container,
// one without /proc, sweeps: the held file stays and both land. Both are process 1 of their pid
// namespaces, and leftovers of earlier builds named after process 1 hold the rest of that
// number's first thousand names; they go. Where locks work (also where each process's first
// lock request is refused) the held save is quiet for an hour; where they tell nothing it has
// just begun.
TEST_F(FilePrimitives, AHeldSaveInAnotherContainerStaysWhenASaverWithoutProcSweeps) {
    std::string missing = PidNamespaceMissing();
    if (missing.empty())
        missing = Missing(InPidNamespaceWithoutProc(), "test ! -e /proc/self", "no pid namespace without /proc here");
    if (!missing.empty()) GTEST_SKIP() << missing;
    const std::string path = Path("Settings.sav");
    for (const Locks& locks : {RealLocks, RefusesFirst, GrantsAll, CannotLock}) {
        SCOPED_TRACE(locks.name);
        Empty();
        Put(path, Text("old\n"));
        Holder held(Saving(InPidNamespace(), path, "held"), [&] { UseLocks(locks); });
        ASSERT_TRUE(held.Ready());
        const std::string heldTemp = Added({"Settings.sav"});
        ASSERT_FALSE(heldTemp.empty());
        if (locks.excludes) MakeHourOld(heldTemp);
        const auto heldFile = FileAt(heldTemp);
        for (int n = 1; n < 1000; ++n) Plant(OldTempName(path, 1, n), Age::HourOld);

        Holder saver(Saving(InPidNamespaceWithoutProc(), path, "saver"), [&] { UseLocks(locks); });
        ASSERT_TRUE(saver.Ready());
        EXPECT_EQ(FileAt(heldTemp), heldFile) << "the saver without /proc removed the held save's file";
        EXPECT_EQ(Names().size(), 3u);   // the target, the held save's file and the saver's
        ExpectLandInTurn(path, saver, "saver", held, "held");
    }
}

// Leftovers of earlier builds named after the saver's own process number are from an earlier
// run that had the same number (a game that is pid 1 in its container has it on every run).
// Once an hour old they go, on every file system, however many of those names they hold; a
// fresh one stays.
TEST_F(FilePrimitives, LeftoversNamedAfterTheSaversOwnPidGo) {
    const std::string path = Path("Settings.sav");
    ExpectOwnLeftoversGo({BRINDLEWICK_SAVE_HOLDER, path, "mine"}, 0);
}

// The same for a save that is process 1 of a pid namespace of its own, as in a container.
TEST_F(FilePrimitives, ASaveAsPid1SweepsTheLeftoversOfItsEarlierRuns) {
    const std::string missing = PidNamespaceMissing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    const std::string path = Path("Settings.sav");
    ExpectOwnLeftoversGo(Saving(InPidNamespace(), path, "mine"), 1);
}

// A save onto a full disk, into a folder that may not be written, over a file its owner made
// read-only (0444: "wb" on it would be refused), onto a disk whose syncs, closes or renames fail
// (EIO, the disk stand-in before the C library of a saving process) or with one file descriptor
// left keeps the old file whole, says "Error Writing File", and leaves nothing beside it; the
// program goes on, and the old file still reads. The permissions bind: the saving process
// cannot override them, even as root.
TEST_F(FilePrimitives, ASaveThatCannotBeWrittenKeepsTheOldFileAndLeavesNothing) {
    const std::string path = Path("Settings.sav");
    const Bytes old = {'o', 'l', 'd', '\n'};
    enum class Failure { FullDisk, ReadOnlyFolder, ReadOnlyFile, StandIn, NoDescriptors };
    struct Case {
        const char* name;
        Failure failure;
        const char* standin = nullptr;   // the disk stand-in's variable that makes the calls fail
    };
    const Case cases[] = {
        {"full disk", Failure::FullDisk},               // the close finds the lost bytes
        {"read-only folder", Failure::ReadOnlyFolder},  // no temporary file can be made
        {"read-only file", Failure::ReadOnlyFile},      // the target may not be replaced
        {"syncs fail", Failure::StandIn, "BRINDLEWICK_SYNC_FAILS"},      // the bytes never reach the disk
        {"closes fail", Failure::StandIn, "BRINDLEWICK_CLOSE_FAILS"},    // the file server lost bytes
        {"renames fail", Failure::StandIn, "BRINDLEWICK_RENAME_FAILS"},  // the file never takes the name
        {"descriptors run out", Failure::NoDescriptors},  // its file opens, nothing more
    };
    std::string missing;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(path, old);
        chmod(path.c_str(), c.failure == Failure::ReadOnlyFile ? 0444 : 0666);
        if (c.failure == Failure::StandIn) {
            Holder saver({BRINDLEWICK_SAVE_HOLDER, path, "new"}, [&] {
                Preload(BRINDLEWICK_DISK_STANDIN);
                setenv(c.standin, "EIO", 1);
            });
            EXPECT_TRUE(saver.Ready());
            EXPECT_TRUE(saver.Finish("Error Writing File"));   // and it exits normally
        } else {
            const DiskLimit limit = c.failure == Failure::FullDisk        ? DiskLimit::FileSizeLimit
                                    : c.failure == Failure::NoDescriptors ? DiskLimit::LastDescriptor
                                                                          : DiskLimit::PermissionsBind;
            const std::string lacking = DiskLimitMissing(limit);
            if (!lacking.empty()) {
                missing += std::string(missing.empty() ? "" : "; ") + c.name + ": " + lacking;
                continue;
            }
            if (c.failure == Failure::ReadOnlyFolder) chmod(dir.c_str(), 0555);
            const std::string printed = PrintedUnder(limit, [&] {
                ASys.WriteFile_Sys(path.c_str());
                for (int i = 0; i < 5000; ++i) ASys.WriteInt_Sys(i);
                ASys.CloseFile_Sys();
                // The old file still loads for the same user: reading asks for no write access.
                if (ASys.ReadFile_Sys(path.c_str()) == 1) std::printf("reads %s\n", ASys.ReadString_Sys());
                ASys.CloseFile_Sys();
                std::printf("carried on\n");
            });
            chmod(dir.c_str(), 0755);
            EXPECT_EQ(printed, "Error Writing File\nreads old\ncarried on\n");
        }
        EXPECT_EQ(Read(path), old);
        EXPECT_EQ(Names(), std::vector<std::string>{"Settings.sav"});
        chmod(path.c_str(), 0666);
    }
    if (!missing.empty()) GTEST_SKIP() << missing;
}
