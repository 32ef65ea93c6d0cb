// Backend start-up, window (re)creation, shutdown, the numbered log, the formatting buffer,
// the key names and the GLFW error callback, through the GLFW, GL and OpenAL fakes.
#include <AL/al.h>
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "Vorn_glfw3.h"
#include "fakes.h"

namespace {

// Runs f and returns what it printed on standard output.
template <typename F>
std::string Logged(F f) {
    // Capture starts before f runs, so every numbered log line f prints ends up in the returned
    // string. The stream is released only by GetCapturedStdout, so f must return normally.
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// The table-driven tests call SetUp again at the top of each case. TEST_F runs it only once per
// test, so without that call a case would inherit the fakes and globals left by the case before
// it.
class Window : public ::testing::Test {
protected:
    void SetUp() override {
        // The fakes are reset first so that records such as windows, buffers, hints and viewports
        // from an earlier test or case never count toward the sizes and orders checked later.
        ResetFakes();
        window = nullptr;
        isFullscreen = 0;
        ALdev = nullptr;
        ALctx = nullptr;
        // Every sound slot is marked inactive here, so Close in one case only deletes buffers that
        // the same case marked active.
        for (int s = 0; s < SoundSlots; ++s) ALbufferActive[s] = 0;
    }
    // Only the window pointer is cleared here; the fakes are reset by the next SetUp.
    void TearDown() override { window = nullptr; }

    // Runs SysInit and returns what it printed.
    std::string Init(const char* title = "Brindlewick") {
        // The lambda captures by reference, so title stays valid for the whole SysInit call.
        return Logged([&] { ASys.SysInit(title); });
    }
};

// Counts occurrences that may overlap, because the search resumes one character past each match;
// Count("aaa", "aa") finds positions 0 and 1 and returns 2.
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Matches only a whole log line: the text must follow the "> " prompt and end at the newline. So
// "Opened Window" does not match a line reading "Opened Fullscreen".
bool HasLine(const std::string& log, const std::string& text) { return log.find("> " + text + "\n") != std::string::npos; }

}  // namespace

TEST_F(Window, SysInitOpensASmallWindowThenTheRealOneWithAudio) {
    // Stale input state is set first so the checks further down can show that SysInit clears it.
    ASys.Button[FlagQuit] = 1;
    ASys.Touch[5] = 3;
    ASys.Joy[7] = 2;
    const std::string log = Init("Brindlewick");
    EXPECT_STREQ(GameTitleSys, "Brindlewick");
    EXPECT_TRUE(FakeGlfw.initialised);
    EXPECT_NE(FakeGlfw.errorCallback, nullptr);
    // Two windows are expected: a 256x128 one that is destroyed, then the 800x600 one that stays.
    ASSERT_EQ(FakeGlfw.windows.size(), 2u);
    EXPECT_EQ(FakeGlfw.windows[0].width, 256);
    EXPECT_EQ(FakeGlfw.windows[0].height, 128);
    EXPECT_TRUE(FakeGlfw.windows[0].destroyed);
    EXPECT_EQ(FakeGlfw.windows[1].width, 800);
    EXPECT_EQ(FakeGlfw.windows[1].height, 600);
    EXPECT_EQ(FakeGlfw.windows[1].title, "Brindlewick");
    EXPECT_FALSE(FakeGlfw.windows[1].destroyed);
    // A current index of 1 means the context left current is the second, real window's.
    EXPECT_EQ(FakeGlfw.current, 1);
    EXPECT_EQ(Count(log, "> Opened Window\n"), 2);
    // Audio comes between the two windows.
    EXPECT_LT(log.find("Opened Window"), log.find("OpenAL Audio Engaged!"));
    // find returns the first window's line and rfind the second's, so the audio line must fall
    // between the two openings.
    EXPECT_LT(log.find("OpenAL Audio Engaged!"), log.rfind("Opened Window"));
    EXPECT_EQ(FakeAl.sourceOrder.size(), 32u);
    EXPECT_EQ(FakeAl.buffers.size(), 4u);
    EXPECT_TRUE(FakeAl.contextCurrent);
    // The listener sits at (0,0,1), and its orientation gives the OpenAL "at" vector (0,0,1)
    // followed by the "up" vector (0,1,0).
    const float position[3] = {0, 0, 1}, orientation[6] = {0, 0, 1, 0, 1, 0};
    EXPECT_TRUE(std::equal(position, position + 3, FakeAl.listenerPosition));
    EXPECT_TRUE(std::equal(orientation, orientation + 6, FakeAl.listenerOrientation));
    // The start-up state of the backend.
    EXPECT_EQ(ASys.VirtualWidth, 800);
    EXPECT_EQ(ASys.ImageZoom, 1);
    EXPECT_EQ(WhiteBlock, std::vector<unsigned char>(256, 255));
    EXPECT_EQ(ASys.Button[FlagQuit], 0);
    EXPECT_EQ(ASys.Touch[5], 0);
    EXPECT_EQ(ASys.Joy[7], 0);
    // Both ends of iFrames are checked, at index 0 and index 99.
    EXPECT_EQ(ASys.iFrames[0], -1);
    EXPECT_EQ(ASys.iFrames[99], -1);
    EXPECT_EQ(ASys.CanvasWidth, 800);
    EXPECT_EQ(ASys.CanvasHeight, 600);
    // KeyName is filled during SysInit, so it can be read right after start-up.
    EXPECT_EQ(KeyName[GLFW_KEY_A], "A");
}

TEST_F(Window, SysInitCarriesOnThroughEachAudioFailure) {
    struct Case {
        const char* name;
        bool deviceFails, contextFails;
        int error;
        const char* line;
        size_t sources;
    } cases[] = {
        {"no device", true, false, 0, "Audio Device Error", 0},
        {"no context", false, true, 0, "Audio Context Issue", 0},
        {"buffer error", false, false, AL_INVALID_VALUE, "Error with Audio Buffers", 32},
    };
    for (const Case& c : cases) {
        // SetUp is rerun here so each failure case starts with fresh fakes.
        SetUp();
        FakeAl.deviceFails = c.deviceFails;
        FakeAl.contextFails = c.contextFails;
        // A nonzero pendingError is reported only after the 32 sources were made. That is why the
        // buffer-error case still expects 32 sources, while the device and context failures expect
        // none.
        FakeAl.pendingError = c.error;
        const std::string log = Init();
        EXPECT_TRUE(HasLine(log, c.line)) << c.name << "\n" << log;
        EXPECT_EQ(FakeAl.sourceOrder.size(), c.sources) << c.name;
        // The "OpenAL Audio Engaged!" line appears exactly when the device and context opened,
        // which here is only the buffer-error case.
        EXPECT_EQ(c.error != 0, HasLine(log, "OpenAL Audio Engaged!")) << c.name;
        // The real window still opens.
        const int live = FakeGlfwLiveWindow();
        // This is ASSERT rather than EXPECT because the index is used just below. A failure stops
        // the whole test, not only this case.
        ASSERT_GE(live, 0) << c.name;
        EXPECT_EQ(FakeGlfw.windows[live].width, 800) << c.name;
        EXPECT_EQ(FakeGlfw.windows[live].height, 600) << c.name;
        EXPECT_EQ(Count(log, "> Opened Window\n"), 2) << c.name;
    }
}

// Start-up where GLFW cannot start or makes no window: both windows log "ERRORRZ", GLFW's own
// reason reaches standard error, audio still opens, and Close releases it after one line that
// names the reason for the player. Where GLFW did not start nothing more is asked of it, also by the
// renderer, the poll and shutdown (GLFW would answer each with "not initialized").
TEST_F(Window, AStartWithoutAWindowSaysWhyAndAsksNothingOfAGlfwThatDidNotStart) {
    struct Case {
        const char* name;
        bool initFails;
        const char* reason;
        const char* stderrText;
    } cases[] = {
        {"GLFW does not start", true, "X11: The DISPLAY environment variable is missing",
         "Error: X11: The DISPLAY environment variable is missing\n"},
        {"no window", false, "GLX: GLX extension not found",
         "Error: GLX: GLX extension not found\n"
         "Error: GLX: GLX extension not found\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        FakeGlfw.initFails = c.initFails;
        // Exactly one of the two GLFW failures is switched on, and both report the same reason.
        FakeGlfw.createFails = !c.initFails;
        FakeGlfw.initError = FakeGlfw.createError = c.reason;
        testing::internal::CaptureStderr();
        const std::string log = Init();
        // GLFW's reason is printed once when GLFW fails to start, and once per failed window
        // otherwise: two lines, one for the small window and one for the real window.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderrText);
        EXPECT_EQ(HasLine(log, "Initialisation Failed"), c.initFails) << log;
        // "ERRORRZ" is logged for both window attempts even when GLFW never started.
        EXPECT_EQ(Count(log, "> ERRORRZ\n"), 2) << log;
        EXPECT_EQ(Count(log, "Opened"), 0) << log;
        EXPECT_TRUE(HasLine(log, "OpenAL Audio Engaged!")) << log;
        EXPECT_EQ(window, nullptr);
        EXPECT_TRUE(ASys.WindowLost());
        // No input modes and no viewport were set, because no window ever existed.
        EXPECT_TRUE(FakeGlfw.inputModes.empty());
        EXPECT_TRUE(FakeGl.viewports.empty());
        EXPECT_EQ(KeyName[GLFW_KEY_SPACE], "Space");

        // A game without a window polls, renders and shuts down.
        testing::internal::CaptureStderr();
        // With no window, a poll sets the quit button, just as a closed window would.
        ASys.PollInputB(0);
        EXPECT_EQ(ASys.Button[FlagQuit], 1);
        ASys.RenderSys(0);
        ASys.BumpCursorSys();
        // The capture opened before the poll also covers the render, the cursor bump and Close.
        // Any GLFW call that complained would therefore change the expected single line.
        Logged([] { ASys.Close(); });
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("Brindlewick cannot open its window: ") + c.reason + "\n");
        EXPECT_EQ(FakeGlfw.swaps + FakeGl.clears, 0);
        EXPECT_TRUE(FakeAl.deviceClosed);
        // Terminate is expected only when GLFW had started, which is the no-window case.
        EXPECT_EQ(FakeGlfw.terminated, !c.initFails);
        // gtest evaluates the streamed message only when the check fails, so front() is reached
        // only when the list is non-empty.
        EXPECT_TRUE(FakeGlfw.callsWithoutInit.empty()) << FakeGlfw.callsWithoutInit.front();
    }
}

// A window that cannot be made again later (fullscreen, a size preset) logs "ERRORRZ"; the next
// poll then asks to quit, as the window's close box does, and Close says why on standard error:
// the reason GLFW gave for this window, not an error it reported earlier in the run (one the
// game lived through) nor one it reported while the old window went. Close then releases audio and GLFW as at the end of any run. A window
// made again in between is no longer lost, and Close then says nothing.
TEST_F(Window, AWindowThatCannotBeMadeAgainSaysWhy) {
    struct Case {
        const char* name;
        const char* earlierError;   // reported by GLFW while the game ran, or null
        const char* destroyError;   // reported by GLFW as it destroys the old window, or null
        bool madeAgain;
    } cases[] = {
        {"lost", nullptr, nullptr, false},
        {"lost after a harmless error", "Wayland: Window position setting not supported", nullptr, false},
        {"lost after an error destroying the old window", nullptr, "GLX: Failed to clear current context", false},
        {"made again", nullptr, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Init();
        EXPECT_FALSE(ASys.WindowLost());
        testing::internal::CaptureStderr();
        // The callback the backend registered is called directly, standing in for GLFW reporting
        // an error the game survives.
        if (c.earlierError) FakeGlfw.errorCallback(GLFW_PLATFORM_ERROR, c.earlierError);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  c.earlierError ? std::string("Error: ") + c.earlierError + "\n" : "");
        // From here on every window creation fails, so FlipFull loses the window.
        FakeGlfw.createFails = true;
        if (c.destroyError) FakeGlfw.destroyError = c.destroyError;
        testing::internal::CaptureStderr();
        const std::string log = Logged([] { ASys.FlipFull(); });
        // The destroy error comes first because the old window goes before the new one is
        // attempted; the create failure follows.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  (c.destroyError ? std::string("Error: ") + c.destroyError + "\n" : "") +
                      "Error: GLX: GLX extension not found\n");
        EXPECT_TRUE(HasLine(log, "ERRORRZ")) << log;
        EXPECT_TRUE(ASys.WindowLost());
        // No live window remains: the old one was destroyed and the new one failed.
        EXPECT_EQ(FakeGlfwLiveWindow(), -1);
        // After the loss, the next poll asks to quit.
        ASys.PollInputB(0);
        EXPECT_EQ(ASys.Button[FlagQuit], 1);

        if (c.madeAgain) {
            FakeGlfw.createFails = false;
            // Creation works again, so SetScreen makes a window and clears the lost state before
            // Close.
            Logged([] { ASys.SetScreen(WindowWidth, WindowHeight); });
            EXPECT_FALSE(ASys.WindowLost());
        }
        testing::internal::CaptureStderr();
        Logged([] { ASys.Close(); });
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  c.madeAgain ? "" : "Brindlewick cannot open its window: GLX: GLX extension not found\n");
        EXPECT_FALSE(FakeAl.contextCurrent);
        EXPECT_TRUE(FakeAl.contextDestroyed);
        EXPECT_TRUE(FakeAl.deviceClosed);
        EXPECT_TRUE(FakeGlfw.terminated);
        EXPECT_EQ(FakeGlfwLiveWindow(), -1);
    }
}

TEST_F(Window, SetScreenAsksForAnOpenGl2ContextAndPollableInput) {
    const std::string log = Logged([] { ASys.SetScreen(640, 480); });
    EXPECT_TRUE(HasLine(log, "Opened Window"));
    // EXPECT_EQ on vectors compares order too, so exactly these two hints must be given, major
    // version before minor.
    const std::vector<std::pair<int, int>> hints = {{GLFW_CONTEXT_VERSION_MAJOR, 2}, {GLFW_CONTEXT_VERSION_MINOR, 0}};
    EXPECT_EQ(FakeGlfw.hints, hints);  // no profile hint: 2.0 comes as a compatibility context
    // The cursor stays normal, and sticky keys and sticky mouse buttons are turned off.
    const std::vector<std::pair<int, int>> modes = {
        {GLFW_CURSOR, GLFW_CURSOR_NORMAL}, {GLFW_STICKY_KEYS, 0}, {GLFW_STICKY_MOUSE_BUTTONS, 0}};
    EXPECT_EQ(FakeGlfw.inputModes, modes);
    EXPECT_EQ(FakeGl.viewports.back(), (std::vector<int>{0, 0, 640, 480}));
    // The context left current must be the one window that is still alive.
    EXPECT_EQ(FakeGlfw.current, FakeGlfwLiveWindow());
}

TEST_F(Window, ASizeOfNoPixelsLeavesTheWindowAsItIs) {
    const std::pair<int, int> sizes[] = {{0, 600}, {800, 0}, {-1, 600}, {800, -128}, {0, 0}};
    for (const bool fullscreen : {false, true}) {
        for (const auto& [width, height] : sizes) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + (fullscreen ? ", fullscreen" : ""));
            SetUp();
            // Each bad size is tried both windowed and with the fullscreen flag set.
            isFullscreen = fullscreen ? 1 : 0;
            // A valid 640x480 window is made first so there is a window to leave untouched.
            Logged([] { ASys.SetScreen(640, 480); });
            const size_t windows = FakeGlfw.windows.size();
            const int live = FakeGlfwLiveWindow();
            testing::internal::CaptureStderr();
            const std::string log = Logged([&] { ASys.SetScreen(width, height); });
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            EXPECT_EQ(log, "");
            // No size reached GLFW and no window was made, so the bad size was dropped before any
            // GLFW call.
            EXPECT_TRUE(FakeGlfw.sizesRefused.empty());
            EXPECT_EQ(FakeGlfw.windows.size(), windows);
            EXPECT_EQ(FakeGlfwLiveWindow(), live);
            EXPECT_FALSE(ASys.WindowLost());
            EXPECT_EQ(FakeGl.viewports.back(), (std::vector<int>{0, 0, 640, 480}));
        }
    }
}

TEST_F(Window, WindowsAreCentredOnThePrimaryMonitor) {
    struct Case {
        int monitorW, monitorH, width, height, x, y;
    } cases[] = {{1920, 1080, 800, 600, 560, 240}, {1280, 1024, 801, 601, 240, 212}, {1920, 1080, 256, 128, 832, 476}};
    for (const Case& c : cases) {
        SetUp();
        FakeGlfw.monitorWidth = c.monitorW;
        FakeGlfw.monitorHeight = c.monitorH;
        Logged([&] { ASys.SetScreen(c.width, c.height); });
        const FakeWindowRecord& w = FakeGlfw.windows.at(FakeGlfwLiveWindow());
        EXPECT_EQ(w.posX, c.x) << c.width;
        EXPECT_EQ(w.posY, c.y) << c.width;
        EXPECT_FALSE(w.fullscreen);
    }
}

TEST_F(Window, FlipFullTwiceReturnsToACentredWindow) {
    const std::string fullLog = Logged([] {
        ASys.SetScreen(1000, 700);
        ASys.FlipFull();
    });
    EXPECT_EQ(isFullscreen, 1);
    EXPECT_TRUE(HasLine(fullLog, "Opened Fullscreen"));
    const FakeWindowRecord& full = FakeGlfw.windows.at(FakeGlfwLiveWindow());
    EXPECT_TRUE(full.fullscreen);
    // The fullscreen window takes the fake monitor's 1920x1080 size, not the 1000x700 passed to
    // SetScreen.
    EXPECT_EQ(full.width, 1920);
    EXPECT_EQ(full.height, 1080);
    // The requested size stands until a render reads the framebuffer.
    EXPECT_EQ(ASys.CanvasWidth, 800);
    EXPECT_EQ(ASys.CanvasHeight, 600);
    // The render reads the framebuffer size into the canvas fields.
    ASys.RenderSys(0);
    EXPECT_EQ(ASys.CanvasWidth, 1920);
    EXPECT_EQ(ASys.CanvasHeight, 1080);

    Logged([] { ASys.FlipFull(); });
    EXPECT_EQ(isFullscreen, 0);
    // Only one window may be left undestroyed after two flips.
    EXPECT_EQ(std::count_if(FakeGlfw.windows.begin(), FakeGlfw.windows.end(),
                            [](const FakeWindowRecord& w) { return !w.destroyed; }),
              1);
    const FakeWindowRecord& back = FakeGlfw.windows.at(FakeGlfwLiveWindow());
    EXPECT_FALSE(back.fullscreen);
    // The window returned to is 800x600, centred at 960−400 = 560 and 540−300 = 240, not the
    // earlier 1000x700.
    EXPECT_EQ(back.width, 800);
    EXPECT_EQ(back.height, 600);
    EXPECT_EQ(back.posX, 560);
    EXPECT_EQ(back.posY, 240);
}

TEST_F(Window, CloseReleasesAudioThenWindowAndGlfw) {
    Init();
    unsigned int names[2];
    alGenBuffers(2, names);
    ALbuffer[3] = names[0];
    // Two slots far apart in the table are marked active by hand, each holding a buffer name the
    // fake really generated.
    ALbufferActive[3] = 1;
    ALbuffer[104] = names[1];
    ALbufferActive[104] = 1;
    const std::string log = Logged([] { ASys.Close(); });
    // Close deletes each active buffer and clears its flag.
    EXPECT_TRUE(FakeAl.buffers[names[0]].deleted);
    EXPECT_TRUE(FakeAl.buffers[names[1]].deleted);
    EXPECT_EQ(ALbufferActive[3], 0);
    EXPECT_EQ(ALbufferActive[104], 0);
    EXPECT_FALSE(FakeAl.contextCurrent);
    EXPECT_TRUE(FakeAl.contextDestroyed);
    EXPECT_TRUE(FakeAl.deviceClosed);
    EXPECT_EQ(FakeGlfwLiveWindow(), -1);
    EXPECT_TRUE(FakeGlfw.terminated);
    EXPECT_LT(log.find("> Closing OpenAL Audio\n"), log.find("> Closing OpenGL Window\n"));
    // A missing window line would make find return npos, the largest value, so the ordering check
    // above would pass on its own. This check rules that out.
    EXPECT_NE(log.find("> Closing OpenGL Window\n"), std::string::npos);
}

TEST_F(Window, CloseWithoutAudioDeviceStillClosesTheWindow) {
    FakeAl.deviceFails = true;
    Init();
    Logged([] { ASys.Close(); });
    // With no device opened, Close leaves the context and device alone, yet still closes the
    // window and terminates GLFW.
    EXPECT_FALSE(FakeAl.contextDestroyed);
    EXPECT_FALSE(FakeAl.deviceClosed);
    EXPECT_EQ(FakeGlfwLiveWindow(), -1);
    EXPECT_TRUE(FakeGlfw.terminated);
}

TEST_F(Window, KeyNamesCoverThePrintableKeys) {
    Init();
    struct Case {
        int code;
        const char* name;
    } cases[] = {
        {32, "Space"}, {39, "'"}, {44, ","}, {45, "-"}, {46, "."}, {47, "/"}, {48, "0"}, {57, "9"}, {59, ";"},
        {61, "="}, {65, "A"}, {90, "Z"}, {91, "["}, {92, "\\"}, {93, "]"}, {96, "`"},
        {256, "Escape"}, {257, "Return"}, {262, "Right"}, {265, "Up"}, {266, "Page Up"}, {269, "End"},
        {280, "Caps Lock"}, {283, "Print Screen"}, {284, "Pause"}, {290, "F1"}, {299, "F10"}, {314, "F25"},
        {320, "Num 0"}, {329, "Num 9"}, {330, "Num ."}, {335, "Num Enter"}, {336, "Num ="},
        {340, "Left Shift"}, {343, "Left Super"}, {346, "Right Alt"}, {348, "Menu"},
        // Codes without a name.
        {0, "???"}, {31, "???"}, {58, "???"}, {60, "???"}, {97, "???"}, {161, "???"}, {162, "???"},
        {270, "???"}, {285, "???"}, {315, "???"}, {337, "???"}, {349, "???"},
    };
    // KeyName is indexed by the raw code, so it must reach at least code 349.
    for (const Case& c : cases) EXPECT_EQ(KeyName[c.code], c.name) << c.code;
}

TEST_F(Window, LogLinesAreNumberedInAnEightCharacterField) {
    struct Case {
        int before;
        const char* text;
        const char* line;
    } cases[] = {
        {0, "first", "       1> first\n"},
        {11, "Load Settings", "      12> Load Settings\n"},
        {12345677, "x", " 12345678> x\n"},
        {123456788, "y", " 123456789> y\n"},
        {5, "", "       6> \n"},
    };
    for (const Case& c : cases) {
        // The counter is set directly. Each Debuglog call raises it by one and prints the new
        // value.
        DebugMessages = c.before;
        EXPECT_EQ(Logged([&] { ASys.Debuglog(c.text); }), c.line);
        EXPECT_EQ(DebugMessages, c.before + 1);
    }
}

TEST_F(Window, FstrSysFormatsIntoTheSharedBufferWithinItsSize) {
    // fstrSys returns the shared TempstrSys buffer, so each call overwrites the text of the
    // previous one.
    char* out = ASys.fstrSys("Missing Image %i", 7);
    EXPECT_EQ(out, TempstrSys);
    EXPECT_STREQ(out, "Missing Image 7");
    // A shorter text leaves no tail of the longer one.
    ASys.fstrSys("%s", "ab");
    EXPECT_STREQ(TempstrSys, "ab");
    // Index 5 held the 'n' of the earlier text. A zero there shows the buffer was cleared past the
    // new terminator, not merely ended after "ab".
    EXPECT_EQ(TempstrSys[5], 0);
    // Overlong results are cut at 1,023 characters.
    const std::string longText(5000, 'q');
    ASys.fstrSys("%s%s", longText.c_str(), "tail");
    // 5,000 'q's plus "tail" are cut to 1,023 characters plus the terminator, so the last kept
    // character is still a 'q'.
    EXPECT_EQ(std::strlen(TempstrSys), 1023u);
    EXPECT_EQ(TempstrSys[1022], 'q');
}

TEST_F(Window, ErrorCallbackPrintsToStandardError) {
    testing::internal::CaptureStderr();
    // Only the description is printed after "Error: "; the numeric code does not appear.
    error_callback(65544, "X11: Failed to open display");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: X11: Failed to open display\n");
}
