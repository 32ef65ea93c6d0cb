// The backend's file primitives: one data file open at a time, 4-byte little-endian integers,
// single bytes and text lines. A file opened for writing is written to a temporary file beside
// it and moved over the target only once it is complete, so a crash mid-save keeps the old file
// whole; screenshots are written the same way. The temporary files are the last part of this file.
// What a save may still lose: on a file system whose locks tell nothing, a save stalled for more
// than a minute may be swept by another save of the same target; it then fails and says so
// ("Error Writing File"), and the target keeps its last whole content.
#include "Vorn_glfw3.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

std::FILE* MyOpenFile = nullptr;
int FileOpen = 0;

namespace {

constexpr int IntBytes = 4;

// The file being written: where it goes once closed, where it is meanwhile, and the second
// descriptor of it that keeps its lock until the rename.
std::string WriteTarget;
std::string WriteTemp;
int WriteHold = -1;
bool ExitCommitRegistered = false;

void PrintLine(const char* text) {
    std::puts(text);
    std::fflush(stdout);
}

std::FILE* OpenReplacement(const std::string& target, std::string& temp, int& hold);
bool CommitReplacement(std::FILE* file, const std::string& temp, const std::string& target, bool written, int hold);

// A file still open for writing when the program ends normally is completed, as the C
// runtime's flush at exit would have done with the file written in place.
void CommitAtExit() { ASys.CloseFile_Sys(); }

}  // namespace

bool ReplaceFileWith(const char* path, const std::vector<unsigned char>& bytes) {
    if (!path) return false;
    std::string temp;
    int hold = -1;
    std::FILE* file = OpenReplacement(path, temp, hold);
    if (!file) return false;
    const bool whole = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return CommitReplacement(file, temp, path, whole, hold);
}

int VornSys::WriteFile_Sys(const char* path) {
    if (FileOpen == 1) CloseFile_Sys();
    std::string temp;
    int hold = -1;
    MyOpenFile = path ? OpenReplacement(path, temp, hold) : nullptr;
    if (!MyOpenFile) {
        PrintLine("Error Writing File");
        return 0;
    }
    WriteTarget = path;
    WriteTemp = temp;
    WriteHold = hold;
    if (!ExitCommitRegistered) ExitCommitRegistered = std::atexit(CommitAtExit) == 0;
    FileOpen = 1;
    return 1;
}

int VornSys::ReadFile_Sys(const char* path) {
    if (FileOpen == 1) CloseFile_Sys();
    MyOpenFile = path ? std::fopen(path, "rbe") : nullptr;
    // A folder opens for reading here but has no bytes to read: it is no file.
    struct stat opened;
    if (MyOpenFile && (fstat(fileno(MyOpenFile), &opened) != 0 || S_ISDIR(opened.st_mode))) {
        std::fclose(MyOpenFile);
        MyOpenFile = nullptr;
    }
    if (!MyOpenFile) {
        PrintLine("Error Reading File");
        return 0;
    }
    FileOpen = 1;
    return 1;
}

void VornSys::WriteInt_Sys(int value) {
    if (FileOpen != 1) return;
    const unsigned bits = static_cast<unsigned>(value);
    for (int shift = 0; shift < IntBytes * 8; shift += 8) std::fputc((bits >> shift) & 0xFF, MyOpenFile);
}

void VornSys::WriteByte_Sys(char value) {
    if (FileOpen != 1) return;
    std::fputc(static_cast<unsigned char>(value), MyOpenFile);
}

void VornSys::WriteString_Sys(const char* text) {
    if (FileOpen != 1) return;
    // Through the shared buffer: text longer than sizeof TempstrSys - 2 is the caller's limit.
    const char* line = fstrSys("%s\n", text ? text : "");
    std::fwrite(line, 1, std::strlen(line), MyOpenFile);
}

int VornSys::ReadInt_Sys() {
    if (FileOpen != 1) return 0;
    unsigned char b[IntBytes];
    if (std::fread(b, 1, IntBytes, MyOpenFile) != IntBytes) return MissingNumber;
    return static_cast<int>(static_cast<unsigned>(b[0]) | static_cast<unsigned>(b[1]) << 8 |
                            static_cast<unsigned>(b[2]) << 16 | static_cast<unsigned>(b[3]) << 24);
}

int VornSys::ReadIntb_Sys() { return ReadInt_Sys(); }

int VornSys::ReadByte_Sys() {
    if (FileOpen != 1) return 0;
    return std::fgetc(MyOpenFile);   // EOF is -1
}

char* VornSys::ReadString_Sys() {
    if (FileOpen != 1) return nullptr;
    if (!std::fgets(TempstrSys, sizeof TempstrSys, MyOpenFile)) {
        TempstrSys[0] = '\0';
        return TempstrSys;
    }
    // The last character read is dropped: the line feed of a whole line.
    const std::size_t length = std::strlen(TempstrSys);
    if (length > 0) TempstrSys[length - 1] = '\0';
    return TempstrSys;
}

long VornSys::FilePos_Sys() {
    if (FileOpen != 1) return -1;
    return std::ftell(MyOpenFile);
}

void VornSys::FileSeek_Sys(int offset) {
    if (FileOpen != 1) return;
    std::fseek(MyOpenFile, offset, SEEK_SET);
}

void VornSys::CloseFile_Sys() {
    if (FileOpen != 1) return;
    std::FILE* file = MyOpenFile;
    MyOpenFile = nullptr;
    FileOpen = 0;
    if (WriteTemp.empty()) {
        std::fclose(file);
        return;
    }
    if (!CommitReplacement(file, WriteTemp, WriteTarget, true, WriteHold)) PrintLine("Error Writing File");
    WriteTemp.clear();
    WriteTarget.clear();
    WriteHold = -1;
}

// Temporary files. A save writes to "<target>.tmp-" and 16 random hex digits, a name made with
// O_EXCL (another is drawn on the rare collision), and holds a lock on that file until it is
// renamed or removed, where the file system can lock. A save killed before its close leaves its
// file behind; the next save of the target removes such files once they are a minute old, and
// where locks work only those whose lock is free. Files that earlier builds named
// "<target>.tmp-<pid>-<n>" are removed the same way.
namespace {

constexpr const char* TempMark = ".tmp-";
constexpr std::size_t RandomHexDigits = 16;
constexpr int TempNameTries = 8;   // random names drawn before a save gives up
constexpr std::size_t MaxNumberDigits = 10;   // no number in an earlier build's names has more
constexpr mode_t NewFileMode = 0666;   // as fopen creates files, less the umask
constexpr mode_t ModeBits = 07777;

// A temporary file written to within this long may belong to a save under way, whatever its lock
// says: it is never removed. Saves take milliseconds, so a killed one's file is removed by the
// first save a minute later. The age is measured against the file the save has just made, so
// both times come from the clock of the same file system (a file server's clock may differ from
// this machine's); a time ahead of that counts as fresh too.
constexpr long long FreshSeconds = 60;
constexpr long long NanosecondsPerSecond = 1000 * 1000 * 1000;

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Makes the rename that just happened in the folder durable.
void SyncFolder(const std::string& path) {
    const int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True while fd is still the file at name.
bool StillNamed(int fd, const std::string& name) {
    struct stat opened, named;
    return fstat(fd, &opened) == 0 && lstat(name.c_str(), &named) == 0 && SameFile(opened, named);
}

// A write lock on the whole file, however long it grows; true when granted. It is an
// open-file-description lock: it belongs to the open file, not to the process, so it is seen
// from every process and pid namespace on the machine (and through the file server on shared
// folders), and closing another descriptor of the file does not drop it.
bool LockWholeFile(int fd) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_SETLK, &whole) == 0;
}

// Locks the save's own new file; true when its lock was granted, and the sweep can then go by
// the locks of leftovers. No sweep opens a file this fresh, and no one else knows its random
// name, so a refusal as though the lock were held is the file system's: it is asked once more,
// and only a second refusal means that its locks tell nothing.
bool LockOwnFile(int fd) {
    if (LockWholeFile(fd)) return true;
    return (errno == EAGAIN || errno == EACCES) && LockWholeFile(fd);
}

bool WrittenRecently(const struct stat& file, const struct stat& now) {
    if (file.st_mtim.tv_sec >= now.st_mtim.tv_sec) return true;   // the same second, or ahead
    // Any two times are apart by less than 2^64 seconds: the difference of unsigned values is
    // exact, where that of signed values may overflow (times centuries apart).
    const unsigned long long seconds =
        static_cast<unsigned long long>(now.st_mtim.tv_sec) - static_cast<unsigned long long>(file.st_mtim.tv_sec);
    if (seconds > static_cast<unsigned long long>(FreshSeconds)) return false;
    const long long age = static_cast<long long>(seconds) * NanosecondsPerSecond + (now.st_mtim.tv_nsec - file.st_mtim.tv_nsec);
    return age < FreshSeconds * NanosecondsPerSecond;
}

// Whether text is a number as std::to_string writes it: digits only, no leading zero, no sign.
bool PlainNumber(const std::string& text) {
    return !text.empty() && text.size() <= MaxNumberDigits && (text[0] != '0' || text.size() == 1) &&
           text.find_first_not_of("0123456789") == std::string::npos;
}

// Whether name is a temporary name of a target called base: exactly "<base>.tmp-" and 16
// lower-case hex digits, or "<base>.tmp-<pid>-<n>" as earlier builds named them.
bool IsTempName(const std::string& name, const std::string& base) {
    const std::string prefix = base + TempMark;
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string rest = name.substr(prefix.size());
    if (rest.size() == RandomHexDigits && rest.find_first_not_of("0123456789abcdef") == std::string::npos) return true;
    const std::size_t dash = rest.find('-');
    if (dash == std::string::npos || !PlainNumber(rest.substr(0, dash)) || !PlainNumber(rest.substr(dash + 1))) return false;
    const long long pid = std::atoll(rest.substr(0, dash).c_str());
    return pid >= 1 && pid <= INT_MAX;
}

// A fresh temporary name of target.
std::string RandomTempName(const std::string& target) {
    std::uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits)) {
        // No random source (a sandbox that refuses the call): the clock, which differs between
        // tries; O_EXCL refuses a name that is taken either way.
        timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        bits = static_cast<std::uint64_t>(now.tv_sec) * NanosecondsPerSecond + static_cast<std::uint64_t>(now.tv_nsec);
    }
    char hex[RandomHexDigits + 1];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(bits));
    return target + TempMark + hex;
}

// Removes the file name in folder, listed as listed, when it is still that file, still old
// against now and, where locks work (locks), its lock can be taken at once: a held lock is a
// save under way. The lock is kept until the file is gone, so that no other sweep acts on it
// meanwhile.
void RemoveLeftover(int folder, const char* name, const struct stat& listed, bool locks, const struct stat& now) {
    const int fd = openat(folder, name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat opened, named;
    if (fstat(fd, &opened) == 0 && SameFile(opened, listed) && !WrittenRecently(opened, now) && (!locks || LockWholeFile(fd)) &&
        fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(opened, named))
        unlinkat(folder, name, 0);
    close(fd);
}

// Removes what killed saves of target left in its folder: regular files of its temporary names,
// last written a minute or more before own, the file this save has just made (locks: whether
// its lock was granted). Never own, nor the file of a save this process has open (a screenshot
// taken while a save is open). Nothing is said either way.
void RemoveLeftovers(const std::string& target, int own, bool locks) {
    const std::size_t slash = target.rfind('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    struct stat now, pending;
    if (base.empty() || fstat(own, &now) != 0) return;
    const bool otherOpen = WriteHold >= 0 && fstat(WriteHold, &pending) == 0;
    DIR* folder = opendir(FolderOf(target).c_str());
    if (!folder) return;
    while (const dirent* entry = readdir(folder)) {
        struct stat listed;
        if (IsTempName(entry->d_name, base) && fstatat(dirfd(folder), entry->d_name, &listed, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(listed.st_mode) && !SameFile(listed, now) && !(otherOpen && SameFile(listed, pending)) &&
            !WrittenRecently(listed, now))
            RemoveLeftover(dirfd(folder), entry->d_name, listed, locks, now);
    }
    closedir(folder);
}

// Creates a new, empty file beside target under a fresh temporary name, with the target's
// permissions when it exists, locks it where the file system can and sweeps what killed saves
// left. Returns its descriptor, or -1.
int CreateTempBeside(const std::string& target, std::string& name) {
    struct stat existing;
    const bool exists = stat(target.c_str(), &existing) == 0;
    // What "wb" on the target itself would refuse is refused here too.
    if (exists && (S_ISDIR(existing.st_mode) || access(target.c_str(), W_OK) != 0)) return -1;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < TempNameTries; ++attempt) {
        name = RandomTempName(target);
        fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NewFileMode);
        if (fd < 0 && errno != EEXIST) return -1;
    }
    if (fd < 0) return -1;
    if (exists) fchmod(fd, existing.st_mode & ModeBits);
    RemoveLeftovers(target, fd, LockOwnFile(fd));
    return fd;
}

// Opens a new temporary file beside target for writing; null when that cannot be done. hold is
// a second descriptor of the same open file, which keeps its lock after the stream is closed
// until the rename.
std::FILE* OpenReplacement(const std::string& target, std::string& temp, int& hold) {
    hold = -1;
    const int fd = CreateTempBeside(target, temp);
    if (fd < 0) return nullptr;
    hold = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    std::FILE* file = hold >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!file) {
        if (StillNamed(fd, temp)) unlink(temp.c_str());
        close(fd);
        if (hold >= 0) close(hold);
        hold = -1;
    }
    return file;
}

// Closes the temporary file and moves it over target, but only when every byte written to it
// reached the disk (and written says the caller's writes were whole), and only while its name is
// still this save's file: a sweep may have taken the file of a save stalled for over a minute
// where locks tell nothing. Otherwise removes the name, while it is still this save's file. Then
// closes hold, which gives up the file's lock. True when target now holds the new content.
bool CommitReplacement(std::FILE* file, const std::string& temp, const std::string& target, bool written, int hold) {
    written = written && std::fflush(file) == 0 && !std::ferror(file);
    written = written && fsync(fileno(file)) == 0;
    written = (std::fclose(file) == 0) && written;
    written = written && StillNamed(hold, temp) && std::rename(temp.c_str(), target.c_str()) == 0;
    if (written)
        SyncFolder(target);
    else if (StillNamed(hold, temp))
        unlink(temp.c_str());
    close(hold);
    return written;
}

}  // namespace
