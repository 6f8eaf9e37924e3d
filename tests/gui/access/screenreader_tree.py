#!/usr/bin/python3
"""Reads the real program's accessibility tree over AT-SPI, as a screen reader (Orca) does.

Starts its own X server (Xvfb on a free display), its own D-Bus session bus and the AT-SPI bus on
it, then the program with a password-protected notebook, and walks what the bus shows: the
password prompt, the main window (entry tree, editor, preview, search), the lock field, and every
dialog the menus open. Every control that takes the focus must carry a name, and a password field
must give the bus no text of what was typed.

Usage: screenreader_tree.py PROGRAM NOTEBOOK PASSWORD
Exit 0: all read and right; 1: a finding (each is printed); 77: skipped, only when the D-Bus or
AT-SPI bus cannot be started here (the reason is printed).
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77


def skip(reason):
    print("SKIPPED: " + reason)
    sys.exit(SKIP)


def fail(reason):
    print("FAILED: " + reason)
    sys.exit(1)


class Session:
    """The X server, the buses and the program, ended in reverse order."""

    def __init__(self):
        self.processes = []
        self.home = tempfile.mkdtemp(prefix="hushleaf-a11y-")

    def start(self, args, env, **kwargs):
        process = subprocess.Popen(args, env=env, **kwargs)
        self.processes.append(process)
        return process

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
        shutil.rmtree(self.home, ignore_errors=True)


def start_x(session, env):
    if not shutil.which("Xvfb"):
        fail("Xvfb is not installed (scripts/install-deps.sh installs it)")
    read_end, write_end = os.pipe()
    session.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x900x24",
                   "-nolisten", "tcp"], env, pass_fds=(write_end,),
                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as display:
        number = display.readline().strip()
    if not number:
        fail("Xvfb did not start")
    env["DISPLAY"] = ":" + number


def start_buses(session, env):
    daemon = shutil.which("dbus-daemon")
    if not daemon:
        skip("dbus-daemon is not installed, so no D-Bus session bus can be started")
    bus = session.start([daemon, "--session", "--nofork", "--print-address=1"], env,
                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    address = bus.stdout.readline().strip()
    if not address:
        skip("the D-Bus session bus did not start")
    env["DBUS_SESSION_BUS_ADDRESS"] = address
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
    os.environ["DISPLAY"] = env["DISPLAY"]
    launcher = "/usr/libexec/at-spi-bus-launcher"
    if not os.access(launcher, os.X_OK):
        skip("at-spi-bus-launcher is not installed, so no AT-SPI bus can be started")
    session.start([launcher, "--launch-immediately"], env,
                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # The launcher answers for org.a11y.Bus once the accessibility bus runs.
    for _ in range(100):
        probe = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"], env=env, capture_output=True, text=True)
        if probe.returncode == 0:
            return
        time.sleep(0.1)
    skip("the AT-SPI bus did not start: " + probe.stderr.strip())


# Says what is on the bus when a wait fails (set once the program is there).
show_windows = None


def wait_for(what, find, seconds=30):
    deadline = time.time() + seconds
    while time.time() < deadline:
        found = find()
        if found:
            return found
        time.sleep(0.2)
    fail("timed out waiting for %s; showing: %s"
         % (what, show_windows() if show_windows else "nothing"))


def walk(node, depth=0):
    """The node and everything under it (the bus's own tree, as a screen reader sees it)."""
    if node is None or depth > 40:
        return
    yield node
    try:
        count = node.childCount
    except Exception:
        return
    # Big lists (long menus, large trees) are read in part, as a reader does on screen.
    for i in range(min(count, 200)):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def state_of(node, pyatspi, state):
    try:
        return node.getState().contains(state)
    except Exception:
        return False


def describe(node):
    try:
        return "%s %r" % (node.getRoleName(), node.name)
    except Exception:
        return "?"


class Reader:
    def __init__(self, pyatspi, findings):
        self.pyatspi = pyatspi
        self.findings = findings

    def application(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name and "hushleaf" in app.name.lower():
                return app
        return None

    def showing_windows(self, app):
        windows = []
        for i in range(app.childCount):
            window = app.getChildAtIndex(i)
            if window is not None and state_of(window, self.pyatspi,
                                               self.pyatspi.STATE_SHOWING):
                windows.append(window)
        return windows

    def window(self, app, role, name_part=""):
        for window in self.showing_windows(app):
            if window.getRole() == role and name_part.lower() in (window.name or "").lower():
                return window
        return None

    def check_names(self, window, where):
        """Every control of window that takes the focus has a name; returns them by role."""
        p = self.pyatspi
        named = {}
        for node in walk(window):
            if not state_of(node, p, p.STATE_FOCUSABLE) or not state_of(node, p, p.STATE_SHOWING):
                continue
            role = node.getRole()
            # Items of lists and trees are named by their text; the list itself is checked too.
            name = (node.name or "").strip()
            if not name:
                self.findings.append("%s: %s has no name" % (where, describe(node)))
            named.setdefault(role, []).append(node)
        return named

    def check_password_fields(self, window, where, typed):
        p = self.pyatspi
        fields = [n for n in walk(window) if n.getRole() == p.ROLE_PASSWORD_TEXT]
        for field in fields:
            if not (field.name or "").strip():
                self.findings.append("%s: the password field has no name" % where)
            shown = []
            try:
                text = field.queryText()
                shown.append(text.getText(0, -1))
            except NotImplementedError:
                pass
            shown.append(field.name or "")
            shown.append(field.description or "")
            for value in shown:
                if typed and typed in value:
                    self.findings.append("%s: the password field gives its text to the bus" % where)
                if value and any(c.isalnum() for c in value) and value == typed:
                    self.findings.append("%s: the password field shows the password" % where)
        return fields


def focus(env, title):
    """Gives the keyboard to the window of that title (no window manager does it here)."""
    subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", title,
                    "windowfocus", "--sync"], env=env, check=True, capture_output=True,
                   timeout=20)
    time.sleep(0.3)


def key(env, *keys):
    subprocess.run(["xdotool", "key", "--delay", "60"] + list(keys), env=env, check=True)
    time.sleep(0.4)


def type_text(env, text):
    subprocess.run(["xdotool", "type", "--delay", "20", text], env=env, check=True)
    time.sleep(0.3)


def main():
    if len(sys.argv) != 4:
        fail("usage: screenreader_tree.py PROGRAM NOTEBOOK PASSWORD")
    program, notebook, password = sys.argv[1:]
    if not shutil.which("xdotool"):
        fail("xdotool is not installed (scripts/install-deps.sh installs it)")
    session = Session()
    try:
        env = dict(os.environ)
        env.update(HOME=session.home, QT_QPA_PLATFORM="xcb", LANG="C.UTF-8", LC_ALL="C.UTF-8",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
                   NO_AT_BRIDGE="0")
        env.pop("WAYLAND_DISPLAY", None)
        config = os.path.join(session.home, ".config", "Hushleaf")
        os.makedirs(config)
        with open(os.path.join(config, "settings.properties"), "w") as settings:
            settings.write("language=en\n")
        copy = os.path.join(session.home, "notes.hushleaf")
        shutil.copyfile(notebook, copy)

        start_x(session, env)
        start_buses(session, env)
        app_process = session.start([program, copy], env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
        # The client reads the bus once the program has registered there (its first window is
        # up): a client started earlier may keep an empty list of applications.
        subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "Hushleaf|Passw"],
                       env=env, capture_output=True, timeout=60)
        time.sleep(1)
        try:
            import pyatspi
        except ImportError:
            fail("python3-pyatspi is not installed (scripts/install-deps.sh installs it)")
        findings = []
        reader = Reader(pyatspi, findings)
        app = wait_for("the program on the accessibility bus", reader.application)
        global show_windows
        show_windows = lambda: ", ".join(describe(w) for w in reader.showing_windows(app))

        # The password prompt: named controls; what is typed stays off the bus.
        prompt = wait_for("the password prompt",
                          lambda: reader.window(app, pyatspi.ROLE_DIALOG))
        reader.check_names(prompt, "password prompt")
        focus(env, prompt.name)
        type_text(env, password)
        fields = reader.check_password_fields(prompt, "password prompt", password)
        if not fields:
            findings.append("password prompt: no password field on the bus")
        key(env, "Return")

        main_window = wait_for("the main window",
                               lambda: reader.window(app, pyatspi.ROLE_FRAME, "Hushleaf"))
        focus(env, "Hushleaf$")
        key(env, "ctrl+shift+m")  # the preview
        wait_for("the preview", lambda: [n for n in walk(main_window)
                                         if n.name == "Preview"
                                         and state_of(n, pyatspi, pyatspi.STATE_SHOWING)])
        named = reader.check_names(main_window, "main window")
        everything = list(walk(main_window))

        def by_name(role, name):
            return [n for n in everything if n.getRole() == role and n.name == name]

        for role, name, what in [(pyatspi.ROLE_TREE, "Entries", "the entry tree"),
                                 (pyatspi.ROLE_TEXT, "Entry text", "the editor"),
                                 (pyatspi.ROLE_TEXT, "Preview", "the preview")]:
            if not by_name(role, name):
                # Qt may give the tree another list role; accept any node of that name.
                if not [n for n in everything if n.name == name]:
                    findings.append("main window: %s is not on the bus as %r" % (what, name))
        entries = [n for n in everything if n.getRole() in (pyatspi.ROLE_TREE_ITEM,
                                                            pyatspi.ROLE_TABLE_CELL,
                                                            pyatspi.ROLE_LIST_ITEM)]
        if not entries:
            findings.append("main window: the tree shows no entries to the bus")
        for entry in entries:
            if not (entry.name or "").strip():
                findings.append("main window: an entry of the tree has no name")

        # Search: its field and its results.
        focus(env, "Hushleaf$")
        key(env, "ctrl+f")
        search = wait_for("the search window", lambda: reader.window(app, pyatspi.ROLE_DIALOG))
        focus(env, search.name)
        type_text(env, "a")
        time.sleep(0.5)
        reader.check_names(search, "search window")
        search_nodes = list(walk(search))
        if not [n for n in search_nodes if n.name == "Search for"]:
            findings.append("search window: the search field is not named \"Search for\"")
        if not [n for n in search_nodes if n.name == "Search results"]:
            findings.append("search window: the results are not named \"Search results\"")
        key(env, "Escape")
        wait_for("the search window to close",
                 lambda: reader.window(app, pyatspi.ROLE_DIALOG) is None)

        # Every dialog of the menus, opened as a keyboard user does.
        dialogs = [("Set Password", ["alt+t", "p"]),
                   ("Password Generator", ["alt+t", "g"]),
                   ("Settings", ["alt+t", "e"]),
                   ("About", ["alt+h", "a"])]
        for title, keys in dialogs:
            focus(env, "Hushleaf$")
            key(env, *keys)
            dialog = wait_for("the %s dialog" % title,
                              lambda: reader.window(app, pyatspi.ROLE_DIALOG))
            reader.check_names(dialog, title)
            if title == "Set Password":
                focus(env, dialog.name)
                type_text(env, "secret-typed-here")
                if len(reader.check_password_fields(dialog, title, "secret-typed-here")) < 2:
                    findings.append("Set Password: fewer than two password fields on the bus")
            key(env, "Escape")
            wait_for("the %s dialog to close" % title,
                     lambda: reader.window(app, pyatspi.ROLE_DIALOG) is None)

        # The text encryption window is a window of its own.
        focus(env, "Hushleaf$")
        key(env, "alt+t", "t")
        crypt = wait_for("the text encryption window",
                         lambda: reader.window(app, pyatspi.ROLE_FRAME, "Text Encryption"))
        reader.check_names(crypt, "text encryption window")
        focus(env, "Text Encryption")
        key(env, "alt+f", "c")
        time.sleep(0.5)

        # Locked: the field that takes the password is named and keeps its text off the bus.
        main_window = wait_for("the main window",
                               lambda: reader.window(app, pyatspi.ROLE_FRAME, "Hushleaf"))
        focus(env, "Hushleaf$")
        key(env, "ctrl+l")
        wait_for("the lock field", lambda: [n for n in walk(main_window)
                                            if n.getRole() == pyatspi.ROLE_PASSWORD_TEXT
                                            and state_of(n, pyatspi, pyatspi.STATE_SHOWING)])
        focus(env, "Hushleaf$")
        type_text(env, "not-the-password")
        lock_fields = reader.check_password_fields(main_window, "lock field", "not-the-password")
        if not lock_fields:
            findings.append("lock: no password field on the bus while locked")
        reader.check_names(main_window, "locked main window")

        if app_process.poll() is not None:
            findings.append("the program ended during the walk")
        for finding in findings:
            print("FAILED: " + finding)
        if findings:
            sys.exit(1)
        print("read the accessibility tree: password prompt, main window (%d named controls), "
              "search, %d dialogs, text encryption window, lock field"
              % (sum(len(v) for v in named.values()), len(dialogs)))
    finally:
        session.close()


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    main()
