#!/usr/bin/env python3
"""The editor killed at random moments while it is being edited (typing,
paste, cut, Undo, Replace All through the Find panel, File/Revert answered
by a click on the alert's Revert button), and started
again: the recovery question is answered with Enter, the document is saved
(or, untitled, copied), and its bytes must be one of the states the user saw,
none older than a second before the kill.

recovery_kill.py BUILD TMP MODE, MODE one of
  root      SIGKILL, as the user running the test
  nobody    SIGKILL, the editor run as nobody
  segv      a fault inside the editor: a library loaded into it (LD_PRELOAD)
            writes through a null pointer on a thread of its, on SIGUSR2
  untitled  SIGKILL, an untitled window
TW_KILL_MOMENTS (default 3) kills per mode, TW_KILL_SEED the choices.
"""
import ctypes
import os
import platform
import random
import re
import signal
import subprocess
import sys
import time

build, tmp, mode = sys.argv[1], sys.argv[2], sys.argv[3]
moments = int(os.environ.get("TW_KILL_MOMENTS", "3"))
rng = random.Random(int(os.environ.get("TW_KILL_SEED", "20270102")))
untitled = mode == "untitled"
as_nobody = mode == "nobody" and os.geteuid() == 0
# Ones older than this before the kill must be in the journal; the margin is
# for keys xdotool has sent that the editor has not handled yet.
FLUSHED = 1.0 + 0.5


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def run(*args, **kw):
    return subprocess.run(list(args), capture_output=True, text=True, **kw)


def windows(title):
    out = run("xdotool", "search", "--onlyvisible", "--name", "^" + re.escape(title) + "$").stdout
    return out.split()


def wait(what, test, timeout=20):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = test()
        if value:
            return value
        time.sleep(0.05)
    fail("timed out waiting for " + what)


def focused():
    return run("xdotool", "getwindowfocus").stdout.strip()


def activate(wid):
    def done():
        run("xdotool", "windowactivate", wid)
        return focused() == wid
    wait("window %s to take the focus" % wid, done)


def keys(*names):
    run("xdotool", "key", "--delay", "30", *names)


def clipboard():
    return run("timeout", "5", "xclip", "-selection", "clipboard", "-o").stdout


xclips = []


def set_clipboard(text):
    p = subprocess.Popen(["xclip", "-selection", "clipboard", "-i", "-quiet"], stdin=subprocess.PIPE,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    p.stdin.write(text.encode())
    p.stdin.close()
    xclips.append(p)
    wait("the clipboard", lambda: clipboard() == text)


home = os.path.join(tmp, "home-" + mode)
os.makedirs(home, exist_ok=True)
doc = os.path.join(tmp, "doc-%s.bin" % mode)
with open(doc, "wb") as f:
    f.write(bytes(rng.randrange(256) for _ in range(40)))
if as_nobody:
    os.chmod(tmp, 0o755)
    for path in (home, doc):
        os.chown(path, 65534, 65534)
title = "Untitled 1" if untitled else os.path.basename(doc)


class Model:
    def __init__(self, data):
        self.bytes = bytearray(data)
        self.caret = 0
        self.checkpoint = bytes(data)
        self.undo = False
        self.modified = False
        self.seen = [(time.time(), bytes(data))]

    def saw(self):
        self.seen.append((time.time(), bytes(self.bytes)))

    def change(self):
        self.modified = True
        self.undo = True
        self.saw()


def start():
    env = dict(os.environ, HOME=home, XDG_STATE_HOME=os.path.join(home, "state"))
    env.pop("TARNWICKET_NO_RECOVERY", None)
    if mode == "segv":
        env["LD_PRELOAD"] = os.path.join(build, "e2e", "tw_fault_preload.so")
    prefix = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"] if as_nobody else []
    log = open(os.path.join(tmp, "editor-%s.log" % mode), "ab")
    return subprocess.Popen(prefix + [os.path.join(build, "tarnwicket")] + ([] if untitled else [doc]), env=env,
                            stdout=log, stderr=log)


def copied_bytes():
    """An untitled window's bytes, copied: nothing selected (an empty
    document) copies nothing."""
    set_clipboard("none")
    keys("ctrl+a", "ctrl+c")
    deadline = time.time() + 3
    text = "none"
    while time.time() < deadline and text == "none":
        time.sleep(0.05)
        text = clipboard()
    keys("ctrl+Up")
    return b"" if text == "none" else bytes.fromhex(re.sub("[^0-9A-Fa-f]", "", text))


def geometry(window):
    out = run("xwininfo", "-id", window).stdout
    value = lambda name: int(re.search(name + r":\s*(-?\d+)", out).group(1))
    return value("Absolute upper-left X"), value("Absolute upper-left Y")


def click(window, x, y):
    left, top = geometry(window)
    # Two motions: the first tells the window the pointer entered it.
    run("xdotool", "mousemove", str(left + x - 1), str(top + y))
    run("xdotool", "mousemove", str(left + x), str(top + y))
    time.sleep(0.05)
    run("xdotool", "click", "1")


def field(panel, y, text):
    click(panel, 150, y)
    keys("End", *(["BackSpace"] * 12))
    if text:
        run("xdotool", "type", "--delay", "30", text)


def replace_all(model, wid):
    """Replace All through the Find panel, in hex: a byte of the document by
    one or two bytes."""
    find = bytes([rng.choice(model.bytes)]) if model.bytes else b"\x00"
    replacement = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 3)))
    keys("ctrl+f")
    panel = wait("the Find panel", lambda: (windows("Find") or [None])[0])
    activate(panel)
    field(panel, 55, find.hex())
    field(panel, 95, replacement.hex())
    click(panel, 320, 121)
    time.sleep(0.3)
    activate(wid)
    keys("ctrl+Up")
    at = []
    data = bytes(model.bytes)
    p = data.find(find)
    while p >= 0:
        at.append(p)
        p = data.find(find, p + len(find))
    if at:
        before_last = bytearray()
        read = 0
        for q in at[:-1]:
            before_last += data[read:q] + replacement
            read = q + len(find)
        before_last += data[read:]
        model.checkpoint = bytes(before_last)
        last = at[-1] + (len(at) - 1) * (len(replacement) - len(find))
        model.bytes = bytearray(before_last[:last] + replacement + before_last[last + len(find):])
        model.change()
    model.caret = 0


def geometry_size(window):
    out = run("xwininfo", "-id", window).stdout
    return int(re.search(r"Width:\s*(\d+)", out).group(1)), int(re.search(r"Height:\s*(\d+)", out).group(1))


def revert(model, wid):
    """File/Revert: the File menu opened by a click on its title, its Revert
    row clicked, and the alert's Revert button clicked. The alert's buttons
    stand at its bottom right, Cancel (the default) rightmost, both of the
    usual width; it takes Enter, Escape and no Tab, so a click it is."""
    before = windows("File")
    click(wid, 12, 10)
    menu = wait("the File menu", lambda: ([w for w in windows("File") if w not in before] or [None])[0])
    # New, Open, Close, Save, Save As, Revert, a separator, About, a
    # separator, Quit: the items share the height the separators leave.
    _, height = geometry_size(menu)
    item = (height - 2 - 2 * 8) // 8
    click(menu, 20, 1 + 5 * item + item // 2)
    alert = wait("the Revert alert", lambda: (lambda f: f if f and f not in (wid, menu) else None)(focused()))
    width, height = geometry_size(alert)
    click(alert, width - 10 - 75 - 8 - 37, height - 22)
    wait("the alert to go", lambda: focused() == wid)
    with open(doc, "rb") as f:
        data = f.read()
    # The document is the file again (Cancel would have kept the changes).
    got = copied_bytes()
    if got != data:
        fail("after File/Revert the document is %s, the file %s" % (got.hex(), data.hex()))
    model.bytes = bytearray(data)
    model.checkpoint = data
    model.undo = False
    model.modified = False
    model.caret = 0
    model.saw()


performed = {}
faulted = {}


def fault(pid):
    """SIGUSR2 to one of the editor's threads, at random among those that
    take it: the library loaded into it faults there."""
    taking = []
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                status = f.read()
            name = open("/proc/%d/task/%s/comm" % (pid, tid)).read().strip()
        except OSError:
            continue
        blocked = int(re.search(r"SigBlk:\s*([0-9a-f]+)", status).group(1), 16)
        if not blocked & (1 << (signal.SIGUSR2 - 1)):
            taking.append((int(tid), "the main thread" if int(tid) == pid else "another thread (%s)" % name))
    tid, name = rng.choice(sorted(taking))
    number = {"x86_64": 234, "aarch64": 131}.get(platform.machine())
    if number is not None and ctypes.CDLL(None, use_errno=True).syscall(number, pid, tid, int(signal.SIGUSR2)) != 0:
        number = None  # the thread ended meanwhile
    if number is None:
        os.kill(pid, signal.SIGUSR2)
        name = "any"
    faulted[name] = faulted.get(name, 0) + 1


def act(model, wid):
    kind = rng.choice(["type", "type", "type", "paste", "cut", "undo", "top", "bottom", "replace", "revert"])
    if kind == "revert" and (untitled or not model.modified):
        kind = "top"
    performed[kind] = performed.get(kind, 0) + 1
    if kind == "replace":
        replace_all(model, wid)
        return
    if kind == "revert":
        revert(model, wid)
        return
    if kind == "type":
        for _ in range(rng.randrange(1, 4)):
            hi, lo = rng.randrange(16), rng.randrange(16)
            keys("%x" % hi)
            model.bytes.insert(model.caret, hi << 4)
            model.caret += 1
            model.change()
            keys("%x" % lo)
            model.bytes[model.caret - 1] = hi << 4 | lo
            model.change()
    elif kind == "paste":
        data = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 6)))
        set_clipboard(" ".join("%02X" % b for b in data))
        activate(wid)
        keys("ctrl+v")
        model.checkpoint = bytes(model.bytes)
        model.bytes[model.caret:model.caret] = data
        model.caret += len(data)
        model.change()
    elif kind == "cut":
        k = rng.randrange(1, 4)
        keys(*(["shift+Right"] * k), "ctrl+x")
        end = min(model.caret + k, len(model.bytes))
        model.checkpoint = bytes(model.bytes)
        if end > model.caret:
            del model.bytes[model.caret:end]
            model.change()
        else:
            model.undo = False
    elif kind == "undo":
        keys("ctrl+z", "ctrl+Up")
        if model.undo:
            model.bytes = bytearray(model.checkpoint)
            model.undo = False
            model.modified = True
            model.saw()
        model.caret = 0
    elif kind == "top":
        keys("ctrl+Up")
        model.caret = 0
    else:
        keys("ctrl+Down")
        model.caret = len(model.bytes)


with open(doc, "rb") as f:
    model = Model(b"" if untitled else f.read())
editor = start()
wid = wait("the window " + title, lambda: (windows(title) or [None])[0])
activate(wid)
checked = 0
for moment in range(moments):
    for _ in range(rng.randrange(2, 7)):
        act(model, wid)
    time.sleep(rng.uniform(0, 1.5))
    killed = time.time()
    if mode == "segv":
        fault(editor.pid)
        if editor.wait() != -signal.SIGSEGV:
            fail("moment %d: the editor stopped with %d, not by its own fault" % (moment, editor.returncode))
    else:
        editor.send_signal(signal.SIGKILL)
        editor.wait()
    allowed_from = 0
    for i, (t, _) in enumerate(model.seen):
        if t <= killed - FLUSHED:
            allowed_from = i
    allowed = [s for _, s in model.seen[allowed_from:]]

    editor = start()
    # The recovery question comes first, in front (when a journal was
    # written); Enter recovers.
    recovered = False
    deadline = time.time() + 20
    while not windows(title):
        if time.time() > deadline:
            fail("moment %d: no window %s after the restart (focus: %r)" % (moment, title, run("xdotool", "getwindowname", focused()).stdout))
        now = focused()
        if now and run("xdotool", "getwindowname", now).stdout.strip() in ("", "Tarnwicket"):
            keys("Return")
            recovered = True
            time.sleep(0.2)
        time.sleep(0.05)
    wid = windows(title)[0]
    activate(wid)
    if untitled:
        got = copied_bytes()
    else:
        before = os.stat(doc)
        keys("ctrl+s")
        if recovered:
            wait("the save", lambda: (lambda st: (st.st_ino, st.st_mtime_ns) != (before.st_ino, before.st_mtime_ns))(
                os.stat(doc)))

        def saved():
            with open(doc, "rb") as f:
                data = f.read()
            return data if data in allowed else None
        got = saved() or wait("the saved file to be one of the states seen", saved, timeout=10)
    if got not in allowed:
        fail("moment %d: the recovered document %s is none of the %d states seen in the last second (%s ...)"
             % (moment, got.hex(), len(allowed), allowed[-1].hex()))
    # On from what was recovered: the caret at the top, Undo off.
    model.bytes = bytearray(got)
    model.caret = 0
    model.checkpoint = bytes(got)
    model.undo = False
    model.modified = untitled and recovered
    model.seen = [(time.time(), bytes(got))]
    checked += 1

editor.send_signal(signal.SIGKILL)
editor.wait()
for p in xclips:
    p.kill()
print("%s: %d kills recovered after %s" % (mode, checked, ", ".join("%d %s" % (n, k) for k, n in sorted(performed.items()))))
if faulted:
    print("faults on " + ", ".join("%s (%d)" % (k, n) for k, n in sorted(faulted.items())))
