// disk_standin: a disk that cannot take bytes, a record of what reaches it, and the random
// draws that name files on it, for a program started with LD_PRELOAD naming this library.
//   BRINDLEWICK_SYNC_FAILS=EIO    every fsync and fdatasync fails with EIO, as on a disk whose
//                                 writes are lost (any other value: the real calls)
//   BRINDLEWICK_CLOSE_FAILS=EIO   every fclose closes its stream and then fails with EIO, as on
//                                 a file server that reports lost writes at the close
//   BRINDLEWICK_RENAME_FAILS=EIO  every rename, renameat and renameat2 fails with EIO and
//                                 moves nothing
//   BRINDLEWICK_DISK_LOG=PATH     each fsync and fdatasync appends "sync file DEV:INO" or
//                                 "sync folder DEV:INO" (what the descriptor is) to PATH, and
//                                 each rename, renameat and renameat2 appends "rename FROM TO
//                                 locked" or "... unlocked" before it is done: whether another
//                                 open file of FROM, opened just then, finds a write lock held
//                                 on it
//   BRINDLEWICK_RANDOM=same-first the process's first getrandom fills its buffer with zeros,
//                                 so that processes started so draw the same first name; the
//                                 later draws are real
//   BRINDLEWICK_RANDOM=fails      every getrandom fails with ENOSYS, as in a sandbox that refuses
//                                 the call
// The calls are then made as asked.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Whether variable asks for the calls it names to fail with EIO.
bool Fails(const char* variable) {
    const char* fails = std::getenv(variable);
    return fails && std::strcmp(fails, "EIO") == 0;
}

// Appends line to the log, when there is one; errno is kept.
void Record(const std::string& line) {
    const char* log = std::getenv("BRINDLEWICK_DISK_LOG");
    if (!log) return;
    const int saved = errno;
    const int fd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        const std::string text = line + "\n";
        if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::perror("disk_standin: log");
        close(fd);
    }
    errno = saved;
}

void RecordSync(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0) return Record("sync unknown");
    Record(std::string(S_ISDIR(info.st_mode) ? "sync folder " : "sync file ") + std::to_string(info.st_dev) + ":" +
           std::to_string(info.st_ino));
}

// Whether a write lock is held on the file at path (relative to folder), as seen from an open
// file of its own.
const char* LockState(int folder, const char* path) {
    const int fd = openat(folder, path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return "missing";
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    const bool held = fcntl(fd, F_OFD_GETLK, &whole) == 0 && whole.l_type != F_UNLCK;
    close(fd);
    return held ? "locked" : "unlocked";
}

// Records a rename about to be made; true, with errno set, when it is to fail instead.
bool RenameFails(int folder, const char* from, const char* to) {
    if (std::getenv("BRINDLEWICK_DISK_LOG"))
        Record(std::string("rename ") + from + " " + to + " " + LockState(folder, from));
    if (!Fails("BRINDLEWICK_RENAME_FAILS")) return false;
    errno = EIO;
    return true;
}

template <typename Fn>
Fn Real(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

using SyncFn = int (*)(int);

int Sync(int fd, SyncFn real) {
    RecordSync(fd);
    if (Fails("BRINDLEWICK_SYNC_FAILS")) {
        errno = EIO;
        return -1;
    }
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(fd);
}

}  // namespace

extern "C" {

int fsync(int fd) {
    static const auto real = Real<SyncFn>("fsync");
    return Sync(fd, real);
}

int fdatasync(int fd) {
    static const auto real = Real<SyncFn>("fdatasync");
    return Sync(fd, real);
}

int rename(const char* from, const char* to) noexcept {
    if (RenameFails(AT_FDCWD, from, to)) return -1;
    static const auto real = Real<int (*)(const char*, const char*)>("rename");
    return real ? real(from, to) : (errno = ENOSYS, -1);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
    if (RenameFails(fromFolder, from, to)) return -1;
    static const auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
    return real ? real(fromFolder, from, toFolder, to) : (errno = ENOSYS, -1);
}

int fclose(std::FILE* stream) {
    static const auto real = Real<int (*)(std::FILE*)>("fclose");
    const int closed = real ? real(stream) : (errno = ENOSYS, EOF);
    if (closed == 0 && Fails("BRINDLEWICK_CLOSE_FAILS")) {
        errno = EIO;
        return EOF;
    }
    return closed;
}

ssize_t getrandom(void* buffer, size_t length, unsigned flags) {
    const char* random = std::getenv("BRINDLEWICK_RANDOM");
    static std::atomic<bool> drawn{false};
    if (random && std::strcmp(random, "fails") == 0) {
        errno = ENOSYS;
        return -1;
    }
    if (random && std::strcmp(random, "same-first") == 0 && !drawn.exchange(true)) {
        std::memset(buffer, 0, length);
        return static_cast<ssize_t>(length);
    }
    static const auto real = Real<ssize_t (*)(void*, size_t, unsigned)>("getrandom");
    return real ? real(buffer, length, flags) : (errno = ENOSYS, -1);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) noexcept {
    if (RenameFails(fromFolder, from, to)) return -1;
    static const auto real = Real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    return real ? real(fromFolder, from, toFolder, to, flags) : (errno = ENOSYS, -1);
}

}  // extern "C"
