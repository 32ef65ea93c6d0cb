// The backend's input poll through the GLFW fake: key groups and framework flags, focus and
// quit, the mouse pointer and its mapping, pads becoming ready, and the logical inputs
// computed from bindings and sticks.
#include <algorithm>
#include <climits>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "input_fixture.h"

namespace {

// Every button code the poll set to something other than 0, except focus.
std::set<int> SetButtons() {
    // Collected into an ordered set, so the comparison with a case's expected codes does not
    // depend on the order in which the poll wrote them.
    std::set<int> codes;
    // Scans every code up to ButtonCodes, not only the polled ones, so a write anywhere in the
    // table shows as an extra code. Focus is left out because each poll sets it to 1 or -1 (see
    // FocusIsMinusOneOrOneAndCloseRequestQuits), so it would be in every set.
    for (int i = 0; i < ButtonCodes; ++i)
        if (i != FlagFocus && ASys.Button[i] != 0) codes.insert(i);
    return codes;
}

}  // namespace

using InputPoll = InputTest;

// Holds one key per poll and requires the nonzero codes to equal the expected set exactly, so a
// key that feeds one group too many fails as surely as one that feeds too few. Enter is the one
// key in two groups; keypad Enter, Q, F3 and 1 must feed none.
TEST_F(InputPoll, EachKeySetsExactlyItsGroups) {
    struct Case {
        int key;
        std::set<int> codes;
    };
    const std::vector<Case> cases = {
        {GLFW_KEY_UP, {PlayUp}},          {GLFW_KEY_W, {PlayUp}},           {GLFW_KEY_KP_8, {PlayUp}},
        {GLFW_KEY_LEFT, {PlayLeft}},      {GLFW_KEY_A, {PlayLeft}},         {GLFW_KEY_KP_4, {PlayLeft}},
        {GLFW_KEY_RIGHT, {PlayRight}},    {GLFW_KEY_D, {PlayRight}},        {GLFW_KEY_KP_6, {PlayRight}},
        {GLFW_KEY_DOWN, {PlayDown}},      {GLFW_KEY_S, {PlayDown}},         {GLFW_KEY_KP_5, {PlayDown}},
        {GLFW_KEY_KP_2, {PlayDown}},      {GLFW_KEY_Z, {PlayFire1}},        {GLFW_KEY_J, {PlayFire1}},
        {GLFW_KEY_SPACE, {PlayFire1}},    {GLFW_KEY_ENTER, {PlayFire1, PlayEnter}},
        {GLFW_KEY_KP_7, {PlayFire1}},     {GLFW_KEY_X, {PlayFire2}},        {GLFW_KEY_K, {PlayFire2}},
        {GLFW_KEY_LEFT_CONTROL, {PlayFire2}}, {GLFW_KEY_RIGHT_CONTROL, {PlayFire2}},
        {GLFW_KEY_KP_9, {PlayFire2}},     {GLFW_KEY_C, {PlayFire3}},        {GLFW_KEY_L, {PlayFire3}},
        {GLFW_KEY_LEFT_SHIFT, {PlayFire3}}, {GLFW_KEY_RIGHT_SHIFT, {PlayFire3}},
        {GLFW_KEY_V, {PlayFire4}},        {GLFW_KEY_I, {PlayFire4}},        {GLFW_KEY_LEFT_ALT, {PlayFire4}},
        {GLFW_KEY_RIGHT_ALT, {PlayFire4}}, {GLFW_KEY_B, {PlayFire5}},       {GLFW_KEY_U, {PlayFire5}},
        {GLFW_KEY_N, {PlayFire6}},        {GLFW_KEY_O, {PlayFire6}},        {GLFW_KEY_F1, {FlagF1}},
        {GLFW_KEY_F2, {FlagF2}},          {GLFW_KEY_F10, {FlagF10}},        {GLFW_KEY_F9, {FlagF9}},        {GLFW_KEY_ESCAPE, {PlayEscape}},
        {GLFW_KEY_F4, {FlagQuit}},        {GLFW_KEY_KP_ENTER, {}},          {GLFW_KEY_Q, {}},
        {GLFW_KEY_F3, {}},                {GLFW_KEY_1, {}},
    };
    // Each key is released after its check, so the next case's poll sees only its own key held.
    for (const Case& c : cases) {
        FakeGlfw.keys[c.key] = true;
        // The argument 0 leaves the pad axes as read; PadEntriesAndFlip shows that 1 negates axes
        // 1 and 3.
        ASys.PollInputB(0);
        EXPECT_EQ(SetButtons(), c.codes) << "key " << c.key;
        FakeGlfw.keys[c.key] = false;
    }
    ASys.PollInputB(0);
    EXPECT_TRUE(SetButtons().empty()) << "flags must be rebuilt, not kept, once keys are released";
}

// The sequence is hold, hold again, release, hold, release: Wireframe and the F9 flag follow the
// key on each poll, so a second held poll must not toggle them off and a release must clear them
// at once.
TEST_F(InputPoll, F9SetsWireframeOnlyWhileHeld) {
    const bool held[] = {true, true, false, true, false};
    for (bool h : held) {
        FakeGlfw.keys[GLFW_KEY_F9] = h;
        ASys.PollInputB(0);
        EXPECT_EQ(Wireframe, h ? 1 : 0);
        EXPECT_EQ(ASys.Button[FlagF9], h ? 1 : 0);
    }
}

// F11 has no edge detection: three held polls make three windows, alternating fullscreen,
// windowed, fullscreen, and the poll after the release makes none. The F11 flag reads 0
// afterwards.
TEST_F(InputPoll, F11TogglesFullscreenOnEveryPollWhileHeld) {
    testing::internal::CaptureStdout();   // the window log lines
    const size_t before = FakeGlfw.windows.size();
    FakeGlfw.keys[GLFW_KEY_F11] = true;
    for (int poll = 0; poll < 3; ++poll) ASys.PollInputB(0);
    FakeGlfw.keys[GLFW_KEY_F11] = false;
    ASys.PollInputB(0);
    testing::internal::GetCapturedStdout();
    // ASSERT rather than EXPECT, so the checks below never index windows that were not made.
    ASSERT_EQ(FakeGlfw.windows.size(), before + 3);
    EXPECT_TRUE(FakeGlfw.windows[before].fullscreen);
    EXPECT_FALSE(FakeGlfw.windows[before + 1].fullscreen);
    EXPECT_TRUE(FakeGlfw.windows[before + 2].fullscreen);
    EXPECT_EQ(isFullscreen, 1);
    // The live window is the last one made, at index before + 2.
    EXPECT_EQ(FakeGlfwLiveWindow(), static_cast<int>(before + 2));
    EXPECT_EQ(ASys.Button[FlagF11], 0);
}

// Q and a digit held together act on every poll, as F11 does, so two polls make two windows.
// Heights are the monitor height less 128 (1080 gives 952, 1024 gives 896), except digit 6 on the
// 1920 monitor, where a width wider than the monitor takes 64 more off: 888.
TEST_F(InputPoll, QWithADigitRecreatesTheWindowAtItsPreset) {
    struct Case {
        int monitorW, monitorH, digit, width, height;
    };
    const Case cases[] = {
        {1920, 1080, 1, 1269, 952}, {1920, 1080, 2, 1692, 952}, {1920, 1080, 3, 714, 952},
        {1920, 1080, 4, 1689, 952}, {1920, 1080, 5, 536, 952},  {1920, 1080, 6, 1918, 888},
        {1920, 1080, 7, 439, 952},  {3840, 1080, 6, 2056, 952}, {1280, 1024, 3, 672, 896},
    };
    for (const Case& c : cases) {
        FakeGlfw.monitorWidth = c.monitorW;
        FakeGlfw.monitorHeight = c.monitorH;
        // Each case starts fullscreen, so the isFullscreen check below shows the preset leaving
        // fullscreen.
        isFullscreen = 1;
        FakeGlfw.keys[GLFW_KEY_Q] = true;
        FakeGlfw.keys[GLFW_KEY_0 + c.digit] = true;
        const size_t before = FakeGlfw.windows.size();
        testing::internal::CaptureStdout();
        ASys.PollInputB(0);
        ASys.PollInputB(0);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(FakeGlfw.windows.size(), before + 2) << "once per poll, digit " << c.digit;
        const FakeWindowRecord& w = FakeGlfw.windows.back();
        EXPECT_FALSE(w.fullscreen);
        EXPECT_EQ(isFullscreen, 0);
        EXPECT_EQ(w.width, c.width) << "digit " << c.digit;
        EXPECT_EQ(w.height, c.height) << "digit " << c.digit;
        // Only the digit is released: Q stays held into the next case and into the two polls after
        // the loop.
        FakeGlfw.keys[GLFW_KEY_0 + c.digit] = false;
    }
    const size_t before = FakeGlfw.windows.size();
    ASys.PollInputB(0);   // Q alone
    FakeGlfw.keys[GLFW_KEY_Q] = false;
    FakeGlfw.keys[GLFW_KEY_3] = true;
    ASys.PollInputB(0);   // the digit alone
    // Neither Q without a digit nor a digit without Q makes a window.
    EXPECT_EQ(FakeGlfw.windows.size(), before);
}

// On a monitor so small that a preset's height or width would come to 0 or less the preset
// asks nothing of GLFW (which loses the window on a size of 0 and aborts on a negative one):
// the window, its fullscreen flag and the run stay as they were. One pixel each way is made.
TEST_F(InputPoll, QWithADigitOnAMonitorTooSmallForThePresetDoesNothing) {
    struct Case {
        int monitorW, monitorH, digit;
        int width, height;   // of the window made, 0 when none is
    };
    const Case cases[] = {
        {1920, 100, 1, 0, 0},   // height 100 - 128 < 0
        {1920, 128, 1, 0, 0},   // height 0
        {1920, 129, 1, 1, 1},
        {1920, 129, 2, 1, 1},
        {1920, 129, 3, 0, 0},   // width 0.75 px
        {1920, 129, 7, 0, 0},
        {1920, 130, 3, 1, 2},
        {100, 192, 6, 0, 0},    // wider than the monitor: 64 px less height leaves 0
        {40, 150, 6, 0, 0},     // ... or less than 0
        {100, 150, 6, 47, 22},
    };
    // Worked case: 1920 x 130 with digit 3 leaves a height of 130 - 128 = 2 and a width of 0.75 x
    // 2 = 1.5, kept as 1, so a 1 x 2 window is made.
    for (const Case& c : cases) {
        SCOPED_TRACE("monitor " + std::to_string(c.monitorW) + "x" + std::to_string(c.monitorH) + ", digit " +
                     std::to_string(c.digit));
        // Each case runs the fixture's SetUp again, so it starts from the initial state rather
        // than from the windows of the case before.
        SetUp();
        testing::internal::CaptureStdout();
        ASys.SetScreen(800, 600);
        FakeGlfw.monitorWidth = c.monitorW;
        FakeGlfw.monitorHeight = c.monitorH;
        isFullscreen = 1;
        // Counts and the live window are taken before the polls, so a preset that must do nothing
        // can be shown to have asked GLFW for no hint and made no window.
        const size_t windows = FakeGlfw.windows.size(), hints = FakeGlfw.hints.size();
        const int live = FakeGlfwLiveWindow();
        FakeGlfw.keys[GLFW_KEY_Q] = true;
        FakeGlfw.keys[GLFW_KEY_0 + c.digit] = true;
        // Anything written to standard error during the polls fails the empty check below.
        testing::internal::CaptureStderr();
        ASys.PollInputB(0);
        ASys.PollInputB(0);
        const std::string err = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        // The streamed message is built only when the expectation fails, so front() is reached
        // only when the list is not empty.
        EXPECT_TRUE(FakeGlfw.sizesRefused.empty()) << FakeGlfw.sizesRefused.front().first << "x"
                                                   << FakeGlfw.sizesRefused.front().second;
        EXPECT_EQ(err, "");
        // No window lost and no quit flag: the run carries on whether or not a window was made.
        EXPECT_FALSE(ASys.WindowLost());
        EXPECT_EQ(ASys.Button[FlagQuit], 0);
        // A height of 0 in the case marks a preset that makes no window.
        if (c.height == 0) {
            EXPECT_EQ(FakeGlfw.hints.size(), hints) << "no window is asked for";
            EXPECT_EQ(FakeGlfw.windows.size(), windows);
            EXPECT_EQ(FakeGlfwLiveWindow(), live);
            EXPECT_EQ(isFullscreen, 1);
        } else {
            ASSERT_EQ(FakeGlfw.windows.size(), windows + 2) << "once per poll";
            EXPECT_EQ(FakeGlfw.windows.back().width, c.width);
            EXPECT_EQ(FakeGlfw.windows.back().height, c.height);
            EXPECT_EQ(isFullscreen, 0);
        }
        FakeGlfw.keys[GLFW_KEY_0 + c.digit] = false;
    }
}

// All four combinations: the focus flag follows only the window focus, and the quit flag follows
// only the close request.
TEST_F(InputPoll, FocusIsMinusOneOrOneAndCloseRequestQuits) {
    struct Case {
        bool focused, shouldClose;
        int focus, quit;
    };
    const Case cases[] = {{true, false, 1, 0}, {false, false, -1, 0}, {true, true, 1, 1}, {false, true, -1, 1}};
    for (const Case& c : cases) {
        FakeGlfw.focused = c.focused;
        FakeGlfw.shouldClose = c.shouldClose;
        ASys.PollInputB(0);
        EXPECT_EQ(ASys.Button[FlagFocus], c.focus);
        EXPECT_EQ(ASys.Button[FlagQuit], c.quit);
    }
}

// Up is set beforehand, so the test also shows the table is cleared before the poll stops for lack
// of a window.
TEST_F(InputPoll, PollWithoutWindowAsksToQuitInsteadOfReadingIt) {
    window = nullptr;
    ASys.Button[PlayUp] = 1;
    ASys.PollInputB(0);
    EXPECT_EQ(ASys.Button[PlayUp], 0);
    EXPECT_EQ(ASys.Button[FlagFocus], -1);
    EXPECT_EQ(ASys.Button[FlagQuit], 1);
}

TEST_F(InputPoll, FlushKeysClearsAllButTheLastEntry) {
    // Every entry starts at 7, so any entry FlushKeys leaves alone stands out.
    for (int& b : ASys.Button) b = 7;
    ASys.FlushKeys();
    for (int i = 0; i < PolledButtons; ++i) EXPECT_EQ(ASys.Button[i], 0) << i;
    // The last entry keeps its 7; entries from PolledButtons up to the last are not checked here.
    EXPECT_EQ(ASys.Button[ButtonCodes - 1], 7);
}

TEST_F(InputPoll, PointerFieldsOverAPress) {
    // Window 800 x 600 on an 800-unit screen centred at (400, 300): one pixel is one unit.
    struct Case {
        bool left, right;
        double cx, cy;
        float x, y, prevX, prevY, held, moveX, moveY;
    };
    // Worked rows: while a button is down the held count rises 1, 2, 3 and the movement is the
    // position less the previous one, 130 - 110 = 20 and 55 - 60 = -5; with both buttons up the
    // previous position reads -100, -100 and the movement 0.
    const Case polls[] = {
        {false, false, 100, 50, 100, 50, -100, -100, 0, 0, 0},   // button up
        {false, false, 100, 50, 100, 50, -100, -100, 0, 0, 0},   // still up, not moved
        {true, false, 100, 50, 100, 50, 100, 50, 1, 0, 0},       // first poll of a click
        {false, false, 100, 50, 100, 50, -100, -100, 0, 0, 0},   // up again
        // First poll of a press: the previous position is the last poll's, so a cursor
        // that moved since then reports that movement.
        {true, false, 110, 60, 110, 60, 100, 50, 1, 10, 10},
        {true, true, 130, 55, 130, 55, 110, 60, 2, 20, -5},      // second poll: the movement
        {true, false, 130, 55, 130, 55, 130, 55, 3, 0, 0},       // held still
        {false, false, 200, 80, 200, 80, -100, -100, 0, 0, 0},   // released
    };
    int n = 0;
    for (const Case& c : polls) {
        FakeGlfw.mouseButtons[GLFW_MOUSE_BUTTON_LEFT] = c.left;
        FakeGlfw.mouseButtons[GLFW_MOUSE_BUTTON_RIGHT] = c.right;
        FakeGlfw.cursorX = c.cx;
        FakeGlfw.cursorY = c.cy;
        ASys.PollInputB(0);
        // The trace is opened after the poll, so it labels only that poll's checks.
        SCOPED_TRACE("poll " + std::to_string(n++));
        EXPECT_FLOAT_EQ(Pointer(PointerX), c.x);
        EXPECT_FLOAT_EQ(Pointer(PointerY), c.y);
        EXPECT_FLOAT_EQ(Pointer(PointerPrevX), c.prevX);
        EXPECT_FLOAT_EQ(Pointer(PointerPrevY), c.prevY);
        EXPECT_FLOAT_EQ(Pointer(PointerLeft), c.left ? 1 : 0);
        EXPECT_FLOAT_EQ(Pointer(PointerRight), c.right ? 1 : 0);
        EXPECT_FLOAT_EQ(Pointer(PointerHeld), c.held);
        EXPECT_FLOAT_EQ(Pointer(PointerMoveX), c.moveX);
        EXPECT_FLOAT_EQ(Pointer(PointerMoveY), c.moveY);
    }
    // Only the first pointer record is fed by the mouse; every later record stays 0.
    for (int i = PointerFields; i < PointerCount * PointerFields; ++i) EXPECT_EQ(ASys.Touch[i], 0) << i;
}

TEST_F(InputPoll, CursorLeftOfTheScreenGivesNegativeXAndNoMovement) {
    FakeGlfw.mouseButtons[GLFW_MOUSE_BUTTON_LEFT] = true;
    FakeGlfw.cursorX = 10;
    FakeGlfw.cursorY = 300;
    ASys.PollInputB(0);
    ASys.offx = 0;   // the visible screen's centre moved: x now lies left of the screen
    FakeGlfw.cursorX = 20;
    ASys.PollInputB(0);
    // The rows of the mapping test fit x = cursor x times VirtualWidth / window width -
    // VirtualWidth / 2 + offx, here 20 x 800 / 800 - 400 + 0 = -380, so a negative x is kept
    // rather than clamped.
    EXPECT_FLOAT_EQ(Pointer(PointerX), -380);
    // The cursor has not moved, so this poll's previous x is the -380 just read and its movement
    // is 0 on both axes.
    ASys.PollInputB(0);
    EXPECT_FLOAT_EQ(Pointer(PointerPrevX), -380);
    EXPECT_FLOAT_EQ(Pointer(PointerMoveX), 0);
    EXPECT_FLOAT_EQ(Pointer(PointerMoveY), 0);
}

// Worked portrait row: y = 400 x 512 / 600 = 341.33, less half the virtual height (512 x 800 / 600
// / 2 = 341.33), plus offy 341.33, gives 341.33. The HiDPI rows show the framebuffer size plays no
// part: the cursor is scaled by the window size alone.
TEST_F(InputPoll, MouseMapsWindowCoordinatesOntoTheVirtualScreen) {
    struct Case {
        const char* what;
        int windowW, windowH;       // glfwGetWindowSize (cursor coordinates)
        int canvasW, canvasH;       // framebuffer size, as the last render stored it
        float virtualWidth, offx, offy;
        double cx, cy;
        float x, y;
    };
    const Case cases[] = {
        {"centre maps to centre", 800, 600, 800, 600, 800, 400, 300, 400, 300, 400, 300},
        {"top left corner", 800, 600, 800, 600, 800, 400, 300, 0, 0, 0, 0},
        {"half-size window", 400, 300, 400, 300, 800, 400, 300, 300, 150, 600, 300},
        {"portrait, 512 units", 600, 800, 600, 800, 512, 256, 341.33f, 0, 400, 0, 341.33f},
        // HiDPI: the framebuffer is twice the window; the cursor still comes in window units.
        {"HiDPI centre", 800, 600, 1600, 1200, 800, 400, 300, 400, 300, 400, 300},
        {"HiDPI corner", 800, 600, 1600, 1200, 800, 400, 300, 800, 600, 800, 600},
        {"HiDPI quarter", 800, 600, 1600, 1200, 800, 400, 300, 200, 150, 200, 150},
    };
    // Each case runs once with no overscan and once with 1.25 across and 1.5 down.
    const float overscan[][2] = {{1, 1}, {1.25f, 1.5f}};
    for (const auto& o : overscan)
    for (const Case& c : cases) {
        // The overscan margin enlarges the distance from the screen centre.
        OverscanScaleX = o[0];
        OverscanScaleY = o[1];
        FakeGlfw.windowWidth = c.windowW;
        FakeGlfw.windowHeight = c.windowH;
        FakeGlfw.framebufferWidth = c.canvasW;
        FakeGlfw.framebufferHeight = c.canvasH;
        ASys.CanvasWidth = c.canvasW;
        ASys.CanvasHeight = c.canvasH;
        ASys.VirtualWidth = c.virtualWidth;
        ASys.offx = c.offx;
        ASys.offy = c.offy;
        FakeGlfw.cursorX = c.cx;
        FakeGlfw.cursorY = c.cy;
        ASys.PollInputB(0);
        // For the HiDPI corner under the second overscan, x = (800 - 400) x 1.25 + 400 = 900 and y
        // = (600 - 300) x 1.5 + 300 = 750.
        EXPECT_NEAR(Pointer(PointerX), (c.x - c.offx) * o[0] + c.offx, 0.01) << c.what << " overscan " << o[0];
        EXPECT_NEAR(Pointer(PointerY), (c.y - c.offy) * o[1] + c.offy, 0.01) << c.what << " overscan " << o[1];
    }
}

// The expected position comes from the window size, not the doubled canvas: x is 16 past the
// 800-pixel width, and y is 601 / 2 rounded down to 300, where the canvas would give 601.
TEST_F(InputPoll, BumpCursorParksRightOfTheWindowInWindowCoordinates) {
    FakeGlfw.windowWidth = 800;
    FakeGlfw.windowHeight = 601;
    ASys.CanvasWidth = 1600;   // HiDPI framebuffer: not the unit glfwSetCursorPos takes
    ASys.CanvasHeight = 1202;
    ASys.BumpCursorSys();
    EXPECT_EQ(FakeGlfw.cursorSets, 1);
    EXPECT_EQ(FakeGlfw.cursorX, 816);
    EXPECT_EQ(FakeGlfw.cursorY, 300);
}

// A pad becomes ready only with axes 0 to 3 within 0.3 of centre and no button held: 0.35 and
// -0.31 are refused while 0.3 and -0.3 pass, and axis 4 is ignored. Once ready, a pad stays ready
// when pushed, unplugged and plugged in again, and the message is printed only on the poll that
// makes it ready.
TEST_F(InputPoll, PadBecomesReadyOnlyOnceCentredAndSaysSoOnce) {
    FakeJoystick& js = FakeGlfw.joysticks[1];
    js.present = true;
    js.name = "Test Pad";
    js.axes = {0.35f, 0, 0, 0};
    js.buttons.assign(12, GLFW_RELEASE);
    struct Step {
        const char* what;
        bool present;
        std::vector<float> axes;
        int pressed;   // button held, or -1
        float ready, presentFlag;
        bool message;
    };
    const Step steps[] = {
        {"stick resting off centre", true, {0.35f, 0, 0, 0}, -1, 0, 1, false},
        {"button held", true, {0, 0, 0, 0}, 3, 0, 1, false},
        {"axis 3 below -0.3", true, {0, 0, 0, -0.31f}, -1, 0, 1, false},
        {"centred (axis 4 does not count)", true, {0, 0.3f, -0.3f, 0, 1}, -1, 1, 1, true},
        {"pushed again", true, {0.9f, 0, 0, 0}, -1, 1, 1, false},
        {"unplugged", false, {0, 0, 0, 0}, -1, 1, 0, false},
        {"plugged in again", true, {0.9f, 0, 0, 0}, -1, 1, 1, false},
    };
    for (const Step& s : steps) {
        js.present = s.present;
        js.axes = s.axes;
        // Buttons are reset every step, so only the step's own button is held.
        js.buttons.assign(12, GLFW_RELEASE);
        if (s.pressed >= 0) js.buttons[s.pressed] = GLFW_PRESS;
        testing::internal::CaptureStdout();
        ASys.PollInputB(0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(PadEntry(1, PadReady), s.ready) << s.what;
        EXPECT_EQ(PadEntry(1, PadPresent), s.presentFlag) << s.what;
        EXPECT_EQ(out, s.message ? "\n\n--=--\nController ID 'Test Pad'\n--=--\n\n" : "") << s.what;
    }
    // No joystick is present in slot 0, so pad 0's present flag stays 0.
    EXPECT_EQ(PadEntry(0, PadPresent), 0);
}

TEST_F(InputPoll, PadEntriesAndFlip) {
    FakeJoystick& js = FakeGlfw.joysticks[2];
    js.present = true;
    js.axes = {0.1f, 0.2f, -0.1f, -0.2f, 0.7f};
    js.buttons.assign(14, GLFW_RELEASE);
    // With flip 1, axes 1 and 3 change sign and axes 0, 2 and 4 are kept.
    ASys.PollInputB(1);
    const float flipped[] = {0.1f, -0.2f, -0.1f, 0.2f, 0.7f};
    for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(PadEntry(2, PadAxisBase + k), flipped[k]) << k;
    js.buttons[12] = GLFW_PRESS;
    ASys.PollInputB(0);
    const float plain[] = {0.1f, 0.2f, -0.1f, -0.2f, 0.7f};
    for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(PadEntry(2, PadAxisBase + k), plain[k]) << k;
    // Each button lands at the entry of its own index: button 12 pressed gives entry 12 the value
    // 1, and its neighbour 11 stays 0.
    EXPECT_EQ(PadEntry(2, 12), 1);
    EXPECT_EQ(PadEntry(2, 11), 0);
    // A pad with fewer axes than before reads the missing ones as 0.
    js.axes = {0.1f};
    ASys.PollInputB(1);
    // Entries past the shorter list's end read 0 rather than keep the -0.2 and 0.7 of the poll
    // before.
    EXPECT_FLOAT_EQ(PadEntry(2, PadAxisBase + 3), 0);
    EXPECT_FLOAT_EQ(PadEntry(2, PadAxisBase + 4), 0);
}

TEST_F(InputPoll, PadWithMoreThan45AxesAndButtonsStaysInItsRecord) {
    FakeJoystick& js = FakeGlfw.joysticks[0];
    js.present = true;
    js.axes.assign(60, 0.0f);
    js.axes[50] = 0.9f;   // would land in entry 100, the next pad, if not capped
    js.buttons.assign(60, GLFW_RELEASE);
    js.buttons[48] = GLFW_PRESS;   // would land in the ready flag's neighbourhood
    ASys.PollInputB(0);
    // Axis 50 at 0.9 and button 48 held would each have kept the pad from becoming ready had they
    // been read, so its being ready shows both were left out.
    EXPECT_EQ(PadEntry(0, PadReady), 1);
    // Entries 45 to 49 stay 0, and the next pad's whole record is untouched.
    for (int n = 45; n < 50; ++n) EXPECT_EQ(PadEntry(0, n), 0) << n;
    for (int n = 0; n < PadFields; ++n) EXPECT_EQ(PadEntry(1, n), 0) << n;
}

// Button1 has two codes, a pad button and a key, and Start is bound to an axis. A bound axis
// passes its value with its sign once past the dead zone and gives 0 at 0.2 either way; a key and
// a button held together still give 1, not 2. Axis 2 at 0.9 is unbound and changes nothing.
TEST_F(InputPoll, BoundInputsTakeKeysAndPadValues) {
    ReadyPad(0);
    ASys.DefineKey(InputButton1, 500);       // pad 0 button 0
    ASys.DefineKey(InputButton1, 90);        // Z
    ASys.DefineKey(InputStart, 553);         // pad 0 axis 3
    struct Case {
        const char* what;
        float axis2, axis3;
        bool button0, z;
        float button1Value, startValue;
    };
    const Case cases[] = {
        {"nothing", 0, 0, false, false, 0, 0},
        {"axis at -0.8 gives -0.8", 0.9f, -0.8f, false, false, 0, -0.8f},
        {"axis at 0.6 gives 0.6", 0, 0.6f, false, false, 0, 0.6f},
        {"axis at 0.2 gives 0", 0, 0.2f, false, false, 0, 0},
        {"axis at -0.2 gives 0", 0, -0.2f, false, false, 0, 0},
        {"pad button", 0, 0, true, false, 1, 0},
        {"key", 0, 0, false, true, 1, 0},
        {"key and pad button", 0, 0, true, true, 1, 0},
    };
    for (const Case& c : cases) {
        // The axes list is replaced whole each case, so no earlier value carries over.
        FakeGlfw.joysticks[0].axes = {0, 0, c.axis2, c.axis3};
        FakeGlfw.joysticks[0].buttons[0] = c.button0 ? GLFW_PRESS : GLFW_RELEASE;
        FakeGlfw.keys[GLFW_KEY_Z] = c.z;
        ASys.PollInputB(0);
        EXPECT_FLOAT_EQ(ASys.Keyv[InputButton1], c.button1Value) << c.what;
        EXPECT_FLOAT_EQ(ASys.Keyv[InputStart], c.startValue) << c.what;
    }
}

TEST_F(InputPoll, HeldKeyWinsOverABoundAxisInEitherRowOrder) {
    ReadyPad(0);
    struct Case {
        std::vector<int> codes;   // defined in this order: the last is the newest
    };
    // 265 is GLFW_KEY_UP and 551 is pad 0 axis 1 in the numbering ButtonName shows; both
    // definition orders are tried, so the result cannot come from whichever row is read last.
    const Case cases[] = {{{551, 265}}, {{265, 551}}};
    for (const Case& c : cases) {
        // The bindings are cleared per case, so the first case's rows do not stay into the second.
        ASys.ClearKeys();
        for (int code : c.codes) ASys.DefineKey(InputDown, code);
        FakeGlfw.joysticks[0].axes = {0, -0.8f, 0, 0};
        FakeGlfw.keys[GLFW_KEY_UP] = true;
        ASys.PollInputB(0);
        EXPECT_FLOAT_EQ(ASys.Keyv[InputDown], 1) << c.codes[0];
        FakeGlfw.keys[GLFW_KEY_UP] = false;
        ASys.PollInputB(0);
        // Stick 1 is active too: its down candidate (-0.8) does not beat the bound -0.8.
        EXPECT_FLOAT_EQ(ASys.Keyv[InputDown], -0.8f) << c.codes[0];
    }
}

// The eight values run up, right, down, left for stick 1 (axes 0 and 1), then for stick 2 (axes 2
// and 3). A small axis passes when its stick is pushed, as the 0.1 wobble does, while (0.25, -0.2)
// gives nothing. Flip negates axes 1 and 3, so 0.8 down becomes up and -0.7 up becomes down.
TEST_F(InputPoll, SticksFeedTheirFourInputs) {
    ReadyPad(3);
    struct Case {
        const char* what;
        std::vector<float> axes;
        int flip;
        float values[8];   // InputUp .. InputLeft2
    };
    const Case cases[] = {
        {"stick 1 right with a wobble", {0.9f, 0.1f, 0, 0}, 0, {0, 0.9f, 0.1f, 0, 0, 0, 0, 0}},
        {"stick 1 up-left", {-0.5f, -0.6f, 0, 0}, 0, {0.6f, 0, 0, 0.5f, 0, 0, 0, 0}},
        {"stick 1 inside the dead zone", {0.25f, -0.2f, 0, 0}, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"stick 2 down-right", {0, 0, 0.3f, 0.8f}, 0, {0, 0, 0, 0, 0, 0.3f, 0.8f, 0}},
        {"stick 2 down, flipped to up", {0, 0, 0, 0.8f}, 1, {0, 0, 0, 0, 0.8f, 0, 0, 0}},
        {"stick 1 up, flipped to down", {0, -0.7f, 0, 0}, 1, {0, 0, 0.7f, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        FakeGlfw.joysticks[3].axes = c.axes;
        ASys.PollInputB(c.flip);
        for (int i = 0; i < 8; ++i) EXPECT_NEAR(ASys.Keyv[i], c.values[i], 1e-6) << c.what << ", input " << i;
    }
}

// Code 600 is pad 1 button 0. The axis at 0.9 keeps the pad from ever becoming ready, so neither
// its button nor its stick reaches Keyv; two polls rule out a value that shows one poll late.
TEST_F(InputPoll, PadThatIsNotReadyFeedsNothing) {
    ASys.DefineKey(InputButton1, 600);
    FakeJoystick& js = FakeGlfw.joysticks[1];
    js.present = true;
    js.axes = {0.9f, 0, 0, 0};   // never at rest
    js.buttons.assign(12, GLFW_RELEASE);
    js.buttons[0] = GLFW_PRESS;
    ASys.PollInputB(0);
    ASys.PollInputB(0);
    EXPECT_EQ(ASys.Keyv[InputRight], 0);
    EXPECT_EQ(ASys.Keyv[InputButton1], 0);
}

// 262 is GLFW_KEY_RIGHT, and binding it to Right removes it from every row of Left. Trace of the
// pad rows: each definition goes into the last row and shifts the older ones up, so 600, 500 and
// 90 sit in rows 61 to 63; 502 shares pad 0 with 500, which is cleared in place, leaving 600, 0,
// 90 one row higher and 502 in row 63.
TEST_F(InputPoll, DefineKeyMovesCodesKeepsOneBindingPerPadAnd16Rows) {
    ASys.DefineKey(InputLeft, 262);
    ASys.DefineKey(InputRight, 262);
    EXPECT_EQ(ASys.redef[BindLastRow][InputRight], 262);
    for (int r = 0; r < BindRows; ++r) EXPECT_NE(ASys.redef[r][InputLeft], 262) << r;

    ASys.DefineKey(InputButton1, 600);   // pad 1 button 0
    ASys.DefineKey(InputButton1, 500);   // pad 0 button 0
    ASys.DefineKey(InputButton1, 90);
    ASys.DefineKey(InputButton1, 502);   // pad 0 button 2 replaces 500
    const int expected[] = {600, 0, 90, 502};   // rows 60..63: 500 moved out, 502 newest
    for (int k = 0; k < 4; ++k) EXPECT_EQ(ASys.redef[60 + k][InputButton1], expected[k]) << 60 + k;
    EXPECT_EQ(ASys.redef[59][InputButton1], 0);

    ASys.ClearKeys();
    // Seventeen codes go into sixteen rows: the oldest, 40, falls out, rows BindFirstRow to
    // BindLastRow hold 41 to 56, and the rows before them stay 0.
    for (int k = 0; k < 17; ++k) ASys.DefineKey(InputUp, 40 + k);
    for (int r = BindFirstRow; r <= BindLastRow; ++r) EXPECT_EQ(ASys.redef[r][InputUp], 41 + r - BindFirstRow) << r;
    for (int r = 0; r < BindFirstRow; ++r) EXPECT_EQ(ASys.redef[r][InputUp], 0) << r;
}

TEST_F(InputPoll, AnyIntCodeStaysWithinTheTables) {
    // Codes as a damaged settings file may hold them.
    const int codes[] = {INT_MIN, -100000, -501, -1, 0, 899, 898, 900, 999, 1000, 1050, 4999, 100000, INT_MAX};
    ReadyPad(0);
    ReadyPad(3);
    // Each code is stored as given, yet a poll gives the input 0 and ButtonName gives N/A, with
    // two exceptions: 898 and 899 name axes 48 and 49 of pad 3, which ReadyPad(3) made ready, and
    // 900 already lies past them.
    for (int code : codes) {
        ASys.ClearKeys();
        ASys.DefineKey(InputButton2, code);
        ASys.DefineKey(InputButton2 + 100, 90);   // an input out of range is ignored
        ASys.DefineKey(-1, 90);
        EXPECT_EQ(ASys.redef[BindLastRow][InputButton2], code);
        ASys.PollInputB(0);
        EXPECT_EQ(ASys.Keyv[InputButton2], 0) << code;
        const std::string name = ASys.ButtonName(code);
        if (code == 898 || code == 899)
            EXPECT_EQ(name, code == 898 ? "Joy 4 Axis 48" : "Joy 4 Axis 49");
        else
            EXPECT_EQ(name, "N/A") << code;
    }
    // The pad's ready and present flags are not bindable entries.
    EXPECT_EQ(PadEntry(3, PadReady), 1);
}

// AnyKey reports a newly pressed key, and it reports the key again while it stays held. LockAll
// makes every key and pad button held at that moment unreportable until it is released and pressed
// again. Pad buttons are reported as 500 + 100 x pad + button, so pad 2 button 7 is 707.
TEST_F(InputPoll, AnyKeyCapturesNewPressesOnly) {
    ReadyPad(2);
    FakeGlfw.keys[GLFW_KEY_SPACE] = true;
    EXPECT_EQ(ASys.AnyKey(), GLFW_KEY_SPACE);
    EXPECT_EQ(ASys.AnyKey(), GLFW_KEY_SPACE) << "the captured key is not flagged";
    ASys.LockAll();
    EXPECT_EQ(ASys.AnyKey(), -1) << "held since LockAll";
    FakeGlfw.keys[GLFW_KEY_SPACE] = false;
    EXPECT_EQ(ASys.AnyKey(), -1);
    FakeGlfw.keys[GLFW_KEY_SPACE] = true;
    EXPECT_EQ(ASys.AnyKey(), GLFW_KEY_SPACE);

    FakeGlfw.keys[GLFW_KEY_SPACE] = false;
    FakeGlfw.keys[GLFW_KEY_MENU] = true;     // the highest key code
    // GLFW_KEY_MENU, 348, checks that the top of the scanned range is included.
    EXPECT_EQ(ASys.AnyKey(), GLFW_KEY_MENU);
    FakeGlfw.keys[GLFW_KEY_MENU] = false;

    // Pads: sticks are never captured; buttons are, and LockAll covers them too.
    FakeGlfw.joysticks[2].axes = {1, -1, 1, -1};
    // AnyKey reads the keyboard directly, as the calls without a poll above show, but it sees pads
    // only through the last poll, so each pad change is followed by a poll. Full deflection on all
    // four axes still gives -1.
    ASys.PollInputB(0);
    EXPECT_EQ(ASys.AnyKey(), -1);
    FakeGlfw.joysticks[2].buttons[7] = GLFW_PRESS;
    ASys.PollInputB(0);
    ASys.LockAll();
    EXPECT_EQ(ASys.AnyKey(), -1) << "held since LockAll";
    FakeGlfw.joysticks[2].buttons[7] = GLFW_RELEASE;
    ASys.PollInputB(0);
    EXPECT_EQ(ASys.AnyKey(), -1);
    FakeGlfw.joysticks[2].buttons[7] = GLFW_PRESS;
    ASys.PollInputB(0);
    EXPECT_EQ(ASys.AnyKey(), 707);
}

TEST_F(InputPoll, ButtonNameForKeysAndPads) {
    struct KeepNames {
        // The names are copied on entry and written back by the destructor, so KeyName is restored
        // however the test ends.
        std::vector<std::string> saved{std::begin(KeyName), std::end(KeyName)};
        ~KeepNames() { std::copy(saved.begin(), saved.end(), std::begin(KeyName)); }
    } keep;
    for (std::string& name : KeyName) name = "???";
    KeyName[GLFW_KEY_UP] = "Up";
    FakeJoystick& js = FakeGlfw.joysticks[0];
    js.present = true;
    // Pad 0 is present but, with its stick off centre, not ready, so 512 has no name yet.
    js.axes = {0.9f, 0, 0, 0};   // present, not ready
    ASys.PollInputB(0);
    struct Case {
        int code;
        std::string name;
    };
    const std::vector<Case> unready = {
        {0, "N/A"}, {GLFW_KEY_UP, "[ Up ]"}, {58, "[ ??? ]"}, {1, "[ ??? ]"}, {349, "[ ??? ]"},
        {350, "N/A"}, {499, "N/A"}, {-265, "N/A"}, {512, "N/A"}, {751, "N/A"},
    };
    for (const Case& c : unready) EXPECT_EQ(ASys.ButtonName(c.code), c.name) << c.code;
    js.axes = {0, 0, 0, 0};
    // Pad 0 is centred first, so by the time the pad names are read it is ready too, which the Joy
    // 1 names need; pads 1 and 3 are not ready, so 601 and 807 stay N/A.
    ReadyPad(2);
    const std::vector<Case> ready = {
        {500, "Joy 1 Button 0"}, {512, "Joy 1 Button 12"}, {549, "Joy 1 Button 49"},
        {550, "Joy 1 Axis 0"},   {751, "Joy 3 Axis 1"},    {601, "N/A"}, {807, "N/A"},
    };
    for (const Case& c : ready) EXPECT_EQ(ASys.ButtonName(c.code), c.name) << c.code;
    FakeGlfw.joysticks[2].present = false;
    ASys.PollInputB(0);
    // A pad stays flagged ready after unplugging (PadBecomesReadyOnlyOnceCentredAndSaysSoOnce), so
    // being ready is not enough for a name.
    EXPECT_EQ(ASys.ButtonName(751), "N/A") << "unplugged pad";
}

TEST_F(InputPoll, ButtonAndValueReads) {
    FakeGlfw.keys[GLFW_KEY_ESCAPE] = true;
    ASys.PollInputB(0);
    EXPECT_EQ(ASys.IsBut(PlayEscape), 1);
    EXPECT_EQ(ASys.IsBut(PlayEnter), 0);
    ASys.Keyv[2 * LogicalInputs + 3] = 0.5f;
    // The one-argument vKey takes a flat index, and the two-argument form takes an input and a row
    // of LogicalInputs entries; both reading 35 needs LogicalInputs to be 16.
    EXPECT_FLOAT_EQ(ASys.vKey(35), 0.5f);
    EXPECT_FLOAT_EQ(ASys.vKey(3, 2), 0.5f);
}
