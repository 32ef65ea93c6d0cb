"""The real game where it cannot open its window: with no DISPLAY, with a DISPLAY where no X
server listens, and under an X server without the GLX extension, each in a home folder with
saves and in one without. The game must end with a failure status, name the cause on standard
error (and no "not initialized" line), keep "Initialisation Failed" or "ERRORRZ" in its log, and
leave the home as it was: the saves byte for byte, no save made where there was none."""

import os
import re

import harness
from harness import check

# Stand-ins of a past run's saves: a game that read them would rewrite both in its own layout.
SAVES = {
    "Settings.sav": bytes(range(256)) * 2,
    "Save_%d_Brindlewick.sav" % harness.GAME_NUMBER: b"\x07\x00\x00\x00" * 150,
}
NO_GLX_SERVER = harness.XVFB_ARGS + " -extension GLX"
FIRST_FREE_DISPLAY = 700   # far above the numbers xvfb-run -a takes, from 99 upwards
ERR_FILE = "game.err"
LOG_FILES = ("game.log", ERR_FILE)


def free_display():
    """A display number no X server holds (no lock file, no socket)."""
    for number in range(FIRST_FREE_DISPLAY, FIRST_FREE_DISPLAY + 200):
        if not any(os.path.exists(p) for p in ("/tmp/.X%d-lock" % number, "/tmp/.X11-unix/X%d" % number)):
            return ":%d" % number
    raise harness.Failure("no free display number")


def home_files(game):
    """Every file of the home but the binary, the data link and the logs, by name: its bytes,
    inode and modification time."""
    files = {}
    for name in os.listdir(game.home):
        path = game.path(name)
        if name in LOG_FILES or name == "Data" or path == game.exe:
            continue
        st = os.stat(path)
        with open(path, "rb") as f:
            files[name] = (f.read(), st.st_ino, st.st_mtime_ns)
    return files


def fails_to_open(game, saves, cause, server_args=None, env=None, glfw_started=True):
    for name, data in (SAVES.items() if saves else ()):
        with open(game.path(name), "wb") as f:
            f.write(data)
    before = home_files(game)
    game.start(env, server_args=server_args, err_path=game.path(ERR_FILE))
    code = game.wait_exit()
    check(code != 0, "exit code 0 without a window")
    with open(game.path(ERR_FILE), "rb") as f:
        err = f.read().decode("utf-8", "replace")
    log = game.log()
    line = re.search(r"^Brindlewick cannot open its window: (.*)$", err, re.M)
    check(line is not None, "no line on standard error saying the window cannot be opened:\n" + err)
    check(re.search(cause, line.group(1)), "the line names no %r: %r" % (cause, line.group(0)))
    check(len(re.findall(r"cannot open its window", err)) == 1, "the line came more than once:\n" + err)
    check("not initialized" not in err + log, "GLFW was asked for more after it did not start:\n" + err)
    check("> ERRORRZ" in log, "no \"ERRORRZ\" in the log")
    check(("> Initialisation Failed" in log) == (not glfw_started),
          "\"Initialisation Failed\" is%s in the log" % (" not" if not glfw_started else ""))
    check("> Load Settings" not in log, "the saves were read")
    after = home_files(game)
    check(after == before, "the home changed: %s before, %s after" % (sorted(before), sorted(after)))


def no_display_with_saves(game):
    fails_to_open(game, True, "DISPLAY", glfw_started=False)


def no_display_without_saves(game):
    fails_to_open(game, False, "DISPLAY", glfw_started=False)


def display_without_server_with_saves(game):
    display = free_display()
    fails_to_open(game, True, "display " + display, env={"DISPLAY": display}, glfw_started=False)


def display_without_server_without_saves(game):
    display = free_display()
    fails_to_open(game, False, "display " + display, env={"DISPLAY": display}, glfw_started=False)


def server_without_glx_with_saves(game):
    fails_to_open(game, True, "GLX extension", server_args=NO_GLX_SERVER)


def server_without_glx_without_saves(game):
    fails_to_open(game, False, "GLX extension", server_args=NO_GLX_SERVER)


if __name__ == "__main__":
    harness.run(no_display_with_saves, no_display_without_saves,
                display_without_server_with_saves, display_without_server_without_saves,
                server_without_glx_with_saves, server_without_glx_without_saves)
