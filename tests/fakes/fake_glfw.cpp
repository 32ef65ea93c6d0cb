// Recording stand-in for GLFW: implements the GLFW functions the backend calls on top of
// FakeGlfw, a plain state block a test sets and reads.
#include "fake_glfw.h"

#include <GLFW/glfw3.h>

#include <cstdint>
#include <string>

// Every function below reads and writes this one block, and tests set and read it directly;
// assigning a fresh FakeGlfwState, as ResetFakes does, clears both the settings and the records.
FakeGlfwState FakeGlfw;

namespace {
// Window handles are 1 + the index of the record, cast to a pointer.
GLFWwindow* HandleOf(int index) { return reinterpret_cast<GLFWwindow*>(static_cast<intptr_t>(index + 1)); }
// The inverse of HandleOf: handle 3 gives index 2, and a null handle gives -1, which Valid
// rejects.
int IndexOf(GLFWwindow* w) { return static_cast<int>(reinterpret_cast<intptr_t>(w)) - 1; }
// Records are never erased, only marked destroyed, so an index stays tied to its window for the
// whole test, and a destroyed window's handle stays invalid.
bool Valid(GLFWwindow* w) {
    int i = IndexOf(w);
    return i >= 0 && i < static_cast<int>(FakeGlfw.windows.size()) && !FakeGlfw.windows[i].destroyed;
}
// A call that needs a started GLFW, made after glfwInit failed: recorded, and refused as GLFW
// refuses it (its error through the callback).
bool Refused(const char* name) {
    // initRefused is recomputed by every glfwInit, so after a later successful init these calls
    // are served again.
    if (!FakeGlfw.initRefused) return false;
    FakeGlfw.callsWithoutInit.push_back(name);
    if (FakeGlfw.errorCallback) FakeGlfw.errorCallback(GLFW_NOT_INITIALIZED, "The GLFW library is not initialized");
    return true;
}
// A fixed non-null handle for the single monitor; nothing dereferences it, and glfwGetVideoMode
// ignores which monitor it is given.
GLFWmonitor* const FakeMonitor = reinterpret_cast<GLFWmonitor*>(static_cast<intptr_t>(0x100));
// Static, so the pointer glfwGetVideoMode returns stays valid after the call; each call refills it
// from the current monitor size.
GLFWvidmode FakeMode;
}  // namespace

// Scans from the newest record back, so when several windows are live the most recently created
// one is reported.
int FakeGlfwLiveWindow() {
    for (int i = static_cast<int>(FakeGlfw.windows.size()) - 1; i >= 0; --i)
        if (!FakeGlfw.windows[i].destroyed) return i;
    return -1;
}

extern "C" {

int glfwInit(void) {
    // Copied on each call, so a test can make init fail and then succeed in the same run.
    FakeGlfw.initRefused = FakeGlfw.initFails;
    if (FakeGlfw.initFails) {
        if (FakeGlfw.errorCallback) FakeGlfw.errorCallback(GLFW_PLATFORM_ERROR, FakeGlfw.initError.c_str());
        return GLFW_FALSE;
    }
    FakeGlfw.initialised = true;
    return GLFW_TRUE;
}
// Leaves initialised and the window records as they are, so a test can check both the shutdown and
// what came before it.
void glfwTerminate(void) { FakeGlfw.terminated = true; }
// Not refused before init, since the callback is set before glfwInit; the old callback is returned
// so a caller can put it back.
GLFWerrorfun glfwSetErrorCallback(GLFWerrorfun cb) {
    GLFWerrorfun old = FakeGlfw.errorCallback;
    FakeGlfw.errorCallback = cb;
    return old;
}
double glfwGetTime(void) {
    if (Refused(__func__)) return 0;
    return FakeGlfw.time;
}
void glfwWindowHint(int hint, int value) {
    if (Refused(__func__)) return;
    FakeGlfw.hints.push_back({hint, value});
}

GLFWwindow* glfwCreateWindow(int width, int height, const char* title, GLFWmonitor* monitor, GLFWwindow*) {
    if (Refused(__func__)) return nullptr;
    // -1 never limits; with createLimit 1 the first window is made and every later creation fails,
    // and destroyed records still count because windows never shrinks.
    const bool limitReached = FakeGlfw.createLimit >= 0 && static_cast<int>(FakeGlfw.windows.size()) >= FakeGlfw.createLimit;
    if (FakeGlfw.createFails || limitReached) {
        if (FakeGlfw.errorCallback) FakeGlfw.errorCallback(GLFW_API_UNAVAILABLE, FakeGlfw.createError.c_str());
        return nullptr;
    }
    if (width <= 0 || height <= 0) {   // GLFW refuses these (and asserts first on a negative size)
        const std::string reason = "Invalid window size " + std::to_string(width) + "x" + std::to_string(height);
        FakeGlfw.sizesRefused.push_back({width, height});
        if (FakeGlfw.errorCallback) FakeGlfw.errorCallback(GLFW_INVALID_VALUE, reason.c_str());
        return nullptr;
    }
    // Fields follow FakeWindowRecord's order: fullscreen when a monitor was passed, a null title
    // stored as empty, not destroyed, at position 0,0.
    FakeGlfw.windows.push_back({width, height, monitor != nullptr, title ? title : "", false, 0, 0});
    // Handles start at 1 for the first window, so a created window is never null.
    return HandleOf(static_cast<int>(FakeGlfw.windows.size()) - 1);
}
void glfwDestroyWindow(GLFWwindow* w) {
    if (Refused(__func__)) return;
    // A null, unknown or already destroyed handle is ignored, so a second destroy reports nothing.
    if (!Valid(w)) return;
    // The error is reported, but the window is still marked destroyed below.
    if (!FakeGlfw.destroyError.empty() && FakeGlfw.errorCallback)
        FakeGlfw.errorCallback(GLFW_PLATFORM_ERROR, FakeGlfw.destroyError.c_str());
    FakeGlfw.windows[IndexOf(w)].destroyed = true;
}
void glfwSetWindowPos(GLFWwindow* w, int x, int y) {
    if (Refused(__func__)) return;
    if (Valid(w)) {
        FakeGlfw.windows[IndexOf(w)].posX = x;
        FakeGlfw.windows[IndexOf(w)].posY = y;
    }
}
void glfwMakeContextCurrent(GLFWwindow* w) {
    if (Refused(__func__)) return;
    // The index is stored without a Valid check, so a destroyed window can remain the current one.
    FakeGlfw.current = w ? IndexOf(w) : -1;
}
GLFWwindow* glfwGetCurrentContext(void) {
    if (Refused(__func__)) return nullptr;
    return FakeGlfw.current >= 0 ? HandleOf(FakeGlfw.current) : nullptr;
}
void glfwSwapInterval(int interval) {
    if (Refused(__func__)) return;
    FakeGlfw.swapInterval = interval;
}
void glfwSwapBuffers(GLFWwindow*) {
    if (Refused(__func__)) return;
    FakeGlfw.swaps++;
}
void glfwPollEvents(void) {
    if (Refused(__func__)) return;
    FakeGlfw.polls++;
}
void glfwSetInputMode(GLFWwindow*, int mode, int value) {
    if (Refused(__func__)) return;
    FakeGlfw.inputModes.push_back({mode, value});
}
int glfwWindowShouldClose(GLFWwindow*) {
    if (Refused(__func__)) return 0;
    return FakeGlfw.shouldClose ? GLFW_TRUE : GLFW_FALSE;
}
void glfwSetWindowShouldClose(GLFWwindow*, int value) {
    if (Refused(__func__)) return;
    FakeGlfw.shouldClose = value != 0;
}

void glfwGetFramebufferSize(GLFWwindow* w, int* width, int* height) {
    if (Refused(__func__)) return;
    // A test override of 0 or more wins; -1 falls back to the window's size, or the monitor's when
    // fullscreen. Example: an 800x600 fullscreen window with no override gives 1920x1080, and with
    // no valid window a -1 comes out as 0.
    int fw = FakeGlfw.framebufferWidth, fh = FakeGlfw.framebufferHeight;
    if (Valid(w)) {
        const FakeWindowRecord& r = FakeGlfw.windows[IndexOf(w)];
        if (fw < 0) fw = r.fullscreen ? FakeGlfw.monitorWidth : r.width;
        if (fh < 0) fh = r.fullscreen ? FakeGlfw.monitorHeight : r.height;
    }
    if (width) *width = fw < 0 ? 0 : fw;
    if (height) *height = fh < 0 ? 0 : fh;
}
void glfwGetWindowSize(GLFWwindow* w, int* width, int* height) {
    if (Refused(__func__)) return;
    int ww = FakeGlfw.windowWidth, wh = FakeGlfw.windowHeight;
    if (Valid(w)) {
        const FakeWindowRecord& r = FakeGlfw.windows[IndexOf(w)];
        if (ww < 0) ww = r.fullscreen ? FakeGlfw.monitorWidth : r.width;
        if (wh < 0) wh = r.fullscreen ? FakeGlfw.monitorHeight : r.height;
    }
    if (width) *width = ww < 0 ? 0 : ww;
    if (height) *height = wh < 0 ? 0 : wh;
}
int glfwGetWindowAttrib(GLFWwindow*, int attrib) {
    if (Refused(__func__)) return 0;
    // Only focus is modelled; every other attribute reads 0.
    if (attrib == GLFW_FOCUSED) return FakeGlfw.focused ? GLFW_TRUE : GLFW_FALSE;
    return 0;
}

GLFWmonitor* glfwGetPrimaryMonitor(void) {
    if (Refused(__func__)) return nullptr;
    return FakeMonitor;
}
const GLFWvidmode* glfwGetVideoMode(GLFWmonitor*) {
    if (Refused(__func__)) return nullptr;
    FakeMode.width = FakeGlfw.monitorWidth;
    FakeMode.height = FakeGlfw.monitorHeight;
    // Colour depth and refresh rate are fixed; only the size follows the test's monitor settings.
    FakeMode.redBits = FakeMode.greenBits = FakeMode.blueBits = 8;
    FakeMode.refreshRate = 60;
    return &FakeMode;
}

int glfwGetKey(GLFWwindow*, int key) {
    if (Refused(__func__)) return 0;
    // Codes outside 0..511 read as released instead of indexing past keys.
    return key >= 0 && key < 512 && FakeGlfw.keys[key] ? GLFW_PRESS : GLFW_RELEASE;
}
int glfwGetMouseButton(GLFWwindow*, int button) {
    if (Refused(__func__)) return 0;
    return button >= 0 && button < 8 && FakeGlfw.mouseButtons[button] ? GLFW_PRESS : GLFW_RELEASE;
}
void glfwGetCursorPos(GLFWwindow*, double* x, double* y) {
    if (Refused(__func__)) return;
    if (x) *x = FakeGlfw.cursorX;
    if (y) *y = FakeGlfw.cursorY;
}

void glfwSetCursorPos(GLFWwindow*, double x, double y) {
    if (Refused(__func__)) return;
    FakeGlfw.cursorX = x;
    FakeGlfw.cursorY = y;
    // Counting lets a test tell the backend's cursor moves from positions it set itself.
    FakeGlfw.cursorSets++;
}

int glfwJoystickPresent(int jid) {
    if (Refused(__func__)) return 0;
    return jid >= 0 && jid < 16 && FakeGlfw.joysticks[jid].present ? GLFW_TRUE : GLFW_FALSE;
}
const char* glfwGetJoystickName(int jid) {
    if (Refused(__func__)) return nullptr;
    // glfwJoystickPresent also bounds jid to 0..15 before the array is indexed.
    if (!glfwJoystickPresent(jid)) return nullptr;
    return FakeGlfw.joysticks[jid].name.c_str();
}
const float* glfwGetJoystickAxes(int jid, int* count) {
    if (Refused(__func__)) return nullptr;
    // count is zeroed so a caller looping over it does nothing for an absent pad.
    if (!glfwJoystickPresent(jid)) {
        if (count) *count = 0;
        return nullptr;
    }
    if (count) *count = static_cast<int>(FakeGlfw.joysticks[jid].axes.size());
    // Points into the test's vector; it stays valid only until that vector changes or the state is
    // reset.
    return FakeGlfw.joysticks[jid].axes.data();
}
const unsigned char* glfwGetJoystickButtons(int jid, int* count) {
    if (Refused(__func__)) return nullptr;
    if (!glfwJoystickPresent(jid)) {
        if (count) *count = 0;
        return nullptr;
    }
    if (count) *count = static_cast<int>(FakeGlfw.joysticks[jid].buttons.size());
    return FakeGlfw.joysticks[jid].buttons.data();
}

}  // extern "C"
