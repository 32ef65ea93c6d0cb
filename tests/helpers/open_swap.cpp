// open_swap: a file swapped or written to under a program between its look at a name and what
// it does with it, for a program started with LD_PRELOAD naming this library.
// BRINDLEWICK_SWAP_NAME names a file (the last part of its path) and BRINDLEWICK_SWAP_FROM the
// path of another: the program's first open of a file of that name first moves the other file
// there, then opens it; with BRINDLEWICK_SWAP_WHEN=after it opens the file first and then
// moves the other one over that name. BRINDLEWICK_TOUCH_NAME names a file whose first open
// first marks it written to now, as a save still writing to it would.
// BRINDLEWICK_NEW_FILE_TIME=SECONDS dates every file the program opens with O_CREAT that many
// seconds after the epoch as it opens it, as though the file system's clock read that.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Whether path is a file of the name that variable names, opened for the first time (done
// tells whether it has been).
bool FirstOpenOf(const char* variable, const char* path, std::atomic<bool>& done) {
    const char* name = std::getenv(variable);
    if (!name || !path) return false;
    const char* slash = std::strrchr(path, '/');
    return std::strcmp(slash ? slash + 1 : path, name) == 0 && !done.exchange(true);
}

// Moves the other file to path (relative to folder) when this is the first open of that name.
void Swap(int folder, const char* path) {
    static std::atomic<bool> swapped{false};
    const char* from = std::getenv("BRINDLEWICK_SWAP_FROM");
    if (!from || !FirstOpenOf("BRINDLEWICK_SWAP_NAME", path, swapped)) return;
    const int saved = errno;
    if (renameat(AT_FDCWD, from, folder, path) != 0) std::perror("open_swap: rename");
    errno = saved;
}

bool SwapAfter() {
    const char* when = std::getenv("BRINDLEWICK_SWAP_WHEN");
    return when && std::strcmp(when, "after") == 0;
}

// Marks the file at path (relative to folder) written to now when this is the first open of
// that name.
void Touch(int folder, const char* path) {
    static std::atomic<bool> touched{false};
    if (!FirstOpenOf("BRINDLEWICK_TOUCH_NAME", path, touched)) return;
    const int saved = errno;
    if (utimensat(folder, path, nullptr, 0) != 0) std::perror("open_swap: utimensat");
    errno = saved;
}

// The mode among the arguments, read only where the flags say that there is one, as the C
// library reads it.
mode_t ModeArgument(int flags, va_list args) {
    const bool given = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    return given ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

// Dates the file just opened at fd as BRINDLEWICK_NEW_FILE_TIME says, when it is set.
void DateNew(int fd) {
    const char* seconds = std::getenv("BRINDLEWICK_NEW_FILE_TIME");
    if (!seconds) return;
    const int saved = errno;
    const timespec when{static_cast<time_t>(std::strtoll(seconds, nullptr, 10)), 0};
    const timespec times[2] = {when, when};
    if (futimens(fd, times) != 0) std::perror("open_swap: futimens");
    errno = saved;
}

using OpenatFn = int (*)(int, const char*, int, ...);

int Openat(int folder, const char* path, int flags, mode_t mode) {
    Touch(folder, path);
    const bool after = SwapAfter();
    if (!after) Swap(folder, path);
    static const auto real = reinterpret_cast<OpenatFn>(dlsym(RTLD_NEXT, "openat"));
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    const int fd = real(folder, path, flags, mode);
    if (fd >= 0 && (flags & O_CREAT)) DateNew(fd);
    if (after && fd >= 0) Swap(folder, path);
    return fd;
}

}  // namespace

extern "C" {

int openat(int folder, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    return Openat(folder, path, flags, mode);
}

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    return Openat(AT_FDCWD, path, flags, mode);
}

// The same calls with 64-bit offsets, as the C library has them under these names too.
int openat64(int folder, const char* path, int flags, ...) __attribute__((alias("openat")));
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

}  // extern "C"
