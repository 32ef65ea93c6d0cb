// keep_gl_driver: linked only into the sanitized programs that can open a real GL context (the
// game, the integration tests, the benchmarks). It keeps Mesa's DRI driver loaded until the
// process ends, so that the leak check at exit sees what the driver still holds.
//
// Each start of Mesa's software driver allocates two small blocks that only the driver's own
// globals point to. GL unloads the driver during exit, before the leak check runs, so the check
// found those blocks unreachable and reported them under a module no longer mapped, which no
// suppression can name. Opened here once more with RTLD_NODELETE, the driver stays mapped
// whatever later closes it: its globals are scanned and the blocks are reachable, while every
// leak of our own code is still reported. Debian installs Mesa's DRI drivers as one file under
// several names (hard links), so keeping this one name keeps whichever of them GL picks.
#include <dlfcn.h>

namespace {

[[maybe_unused]] const bool GlDriverKept =
    dlopen(BRINDLEWICK_GL_DRIVER, RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE) != nullptr;

}  // namespace
