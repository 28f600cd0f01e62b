#!/usr/bin/python3
"""Pictara.wlx inside the real Double Commander (Qt5 build) on a private Xvfb display.

The file manager gets a configuration folder of its own that registers the library with the
detect string the library itself returns; the library's settings name a converter that logs every
call before it runs rsvg-convert, and a box colour no host paints, so every picture checked below
is known to have come through our library and not through the host's own image viewer.

Steps: F3 opens a drawing (its pixels fill the viewer), N (the host's next file), Space (our own
navigation, skipping a broken drawing), keypad + (zoom); the host's Copy (Ctrl+C) leaves our PNG
on the clipboard; a right click opens our menu, whose "Source..." opens the source window (Ctrl+A, Ctrl+C
copy its text), which Esc closes while the viewer stays; "Convert File..." writes the PNG at the size typed into the size
dialog; "Background Color..." writes the colour chosen in the colour dialog to the settings and
paints it; Esc (the viewer window closes); two
viewers at once; Quick View follows the cursor and Esc leaves the main window alone. Files live in
a folder with blanks and non-ASCII letters. Nothing may be left behind: no temporary raster, no
converter process. Every wait waits for what it needs (a window, a log line, a painted picture,
a process gone); the cap only ends a broken run.

Usage: dc_host_test.py <Pictara.wlx> <doublecmd program> <work folder>
"""
import ctypes
import os
import shutil
import signal
import subprocess
import sys
import time
import io
import xml.sax.saxutils

from PIL import Image

CAP_SECONDS = 60
MAGENTA = (255, 0, 255)  # BackgroundColor=$00FF00FF: the box around the picture
RED, GREEN, BLUE = (204, 34, 0), (34, 170, 51), (34, 68, 204)


def fail(message):
    print("FAILED: " + message, flush=True)
    raise SystemExit(1)


def wait_for(what, predicate):
    """Polls `predicate` until it gives a true value, which is returned."""
    deadline = time.monotonic() + CAP_SECONDS
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            if Display.last:
                Display.last.run("import", "-window", "root", Display.last.shot_path.replace("shot.png", "failed.png"))
            fail("gave up waiting for " + what)
        time.sleep(0.05)


def close_to(pixel, colour, tolerance=12):
    return all(abs(int(a) - int(b)) <= tolerance for a, b in zip(pixel[:3], colour))


class Display:
    last = None  # the display whose screen a failed wait keeps as failed.png

    def __init__(self, work):
        Display.last = self
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                     pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        with os.fdopen(read, "rb") as pipe:  # Xvfb writes its number once it accepts clients
            number = pipe.readline().strip()
        if not number:
            fail("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=":" + number.decode())
        self.shot_path = os.path.join(work, "shot.png")

    def run(self, *args):
        return subprocess.run(list(args), env=self.env, capture_output=True, text=True).stdout.strip()

    def key(self, *keys):
        self.run("xdotool", "key", *keys)

    def windows(self, name):
        return [w for w in self.run("xdotool", "search", "--onlyvisible", "--name", name).split() if w]

    def window(self, name):
        return wait_for("a window named " + name, lambda: (self.windows(name) or [None])[0])

    def geometry(self, window):
        values = dict(line.split("=", 1) for line in self.run("xdotool", "getwindowgeometry", "--shell", window).splitlines())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def place(self, window, x, y, width, height):
        self.run("xdotool", "windowmove", "--sync", window, str(x), str(y))
        self.run("xdotool", "windowsize", "--sync", window, str(width), str(height))

    def focus(self, window):
        self.run("xdotool", "windowfocus", "--sync", window)

    def shot(self):
        self.run("import", "-window", "root", self.shot_path)
        return Image.open(self.shot_path).convert("RGB")

    def keep(self, name):
        """The last screenshot, kept under steps/ in the work folder for a person to look at."""
        steps = os.path.join(os.path.dirname(self.shot_path), "steps")
        os.makedirs(steps, exist_ok=True)
        shutil.copy(self.shot_path, os.path.join(steps, name + ".png"))

    def stop(self):
        self.xvfb.terminate()
        self.xvfb.wait()


def clipboard(display, target):
    """What the clipboard holds as `target`, as another program reads it (None: not offered)."""
    found = subprocess.run(["xclip", "-selection", "clipboard", "-t", target, "-o"], env=display.env,
                           capture_output=True, timeout=CAP_SECONDS)
    return found.stdout if found.returncode == 0 else None


def settings_text(places):
    return "".join(open(p, encoding="utf-8", errors="replace").read() for p in places if os.path.exists(p))


def longest_run(image, points, colour):
    best = run = 0
    for point in points:
        run = run + 1 if close_to(image.getpixel(point), colour) else 0
        best = max(best, run)
    return best


def row_span(image, box, colour, y):
    """Longest run of `colour` on row y inside box (x, y, w, h)."""
    return longest_run(image, ((x, y) for x in range(box[0], box[0] + box[2])), colour)


def column_span(image, box, colour, x):
    return longest_run(image, ((x, y) for y in range(box[1], box[1] + box[3])), colour)


def count(image, box, colour):
    x0, y0, w, h = box
    return sum(1 for y in range(y0, y0 + h, 2) for x in range(x0, x0 + w, 2) if close_to(image.getpixel((x, y)), colour, 2))


def shows(display, box, colour, fitted=True):
    """The picture in `colour` is painted by our widget in the window's area `box`: our box colour
    beside a fitted picture, which fills the viewer's height."""
    image = display.shot()
    x, y, w, h = box
    if not close_to(image.getpixel((x + w // 2, y + h // 2)), colour):
        return None
    if fitted and (count(image, box, MAGENTA) < 500 or column_span(image, box, colour, x + w // 2) < h * 0.6):
        return None
    return image


class Leftovers:
    def __init__(self, work, temp):
        self.work, self.temp = work, temp

    def rasters(self):
        return [n for n in os.listdir(self.temp) if n.startswith("svg")]

    def converters(self):
        found = subprocess.run(["pgrep", "-f", "logconv|" + self.temp], capture_output=True, text=True).stdout.split()
        return [p for p in found if int(p) != os.getpid()]

    def none(self):
        return not self.rasters() and not self.converters()


def main():
    plugin, doublecmd, work = sys.argv[1:4]
    if not os.access(doublecmd, os.X_OK):
        print("SKIPPED: no Double Commander at %s (scripts/setup unpacks it)" % doublecmd)
        raise SystemExit(77)
    shutil.rmtree(work, ignore_errors=True)
    folder = os.path.join(work, "files with blanks ÄÖ ü")
    plug, config, temp, home = (os.path.join(work, n) for n in ("plug", "config", "tmp", "home"))
    for f in (folder, plug, config, temp, home):
        os.makedirs(f)

    # The library, its settings and a converter that logs before it renders.
    shutil.copy(plugin, os.path.join(plug, "Pictara.wlx"))
    log = os.path.join(work, "converter.log")
    with open(os.path.join(plug, "logconv"), "w") as f:
        f.write('#!/bin/sh\necho "$@" >> "%s"\nexec rsvg-convert "$@"\n' % log)
    os.chmod(os.path.join(plug, "logconv"), 0o755)
    with open(os.path.join(plug, "Pictara.ini"), "w") as f:
        f.write("[Setup]\nRSVGPath=logconv\nBackgroundColor=$00FF00FF\n")

    drawings = {"a red field.svg": RED, "b grün field ß.svg": GREEN, "c blue field.svg": BLUE}
    for name, (r, g, b) in drawings.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write('<svg xmlns="http://www.w3.org/2000/svg" width="800" height="600">'
                    '<rect width="800" height="600" fill="#%02x%02x%02x"/></svg>\n' % (r, g, b))
    with open(os.path.join(folder, "d broken.svg"), "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"\n  <rect')

    # Registered with the detect string the library gives.
    buffer = ctypes.create_string_buffer(2048)
    ctypes.CDLL(plugin).ListGetDetectString(buffer, 2048)
    detect = buffer.value.decode()
    if "SVG" not in detect:
        fail("no detect string from the library: %r" % detect)
    with open(os.path.join(config, "doublecmd.xml"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<doublecmd DCVersion="1.0.10" ConfigVersion="13">\n'
                '  <Plugins><WlxPlugins><WlxPlugin Enabled="True"><Name>Pictara</Name><Path>%s</Path>'
                '<DetectString>%s</DetectString></WlxPlugin></WlxPlugins></Plugins>\n</doublecmd>\n'
                % (xml.sax.saxutils.escape(os.path.join(plug, "Pictara.wlx")), xml.sax.saxutils.escape(detect)))

    display = Display(work)
    env = dict(display.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), TMPDIR=temp)
    host = subprocess.Popen([doublecmd, "--config-dir=" + config, "--no-splash", "-L", os.path.join(folder, "a red field.svg")],
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    leftovers = Leftovers(work, temp)
    try:
        def converted(name):
            return lambda: os.path.exists(log) and any(name in line for line in open(log, encoding="utf-8"))

        main_window = display.window("^Double Commander")
        display.place(main_window, 0, 0, 1000, 700)
        display.focus(main_window)
        # Keys are lost until the panel is active with its cursor on the drawing (the -L file): wait
        # for the cursor bar on the first row after ".." (the left panel of a window at 0,0).
        # Now and then the host starts with no panel active (the focus given above came before it
        # was ready, and no window manager hands it over later): then a click on the drawing's row,
        # as a user would do, makes the panel active with its cursor there.
        def cursor_on_drawing():
            image = display.shot()
            for y in range(200, 262):
                r, g, b = image.getpixel((300, y))
                if b > 150 and r < 120 and b - r > 80:
                    return True
            display.run("xdotool", "windowfocus", main_window)
            display.run("xdotool", "mousemove", "100", "227", "click", "1")
            return False
        wait_for("the panel's cursor on the drawing", cursor_on_drawing)

        # F3: the viewer window with our picture.
        display.key("F3")
        viewer = display.window("a red field")
        display.place(viewer, 0, 0, 640, 480)
        box = (0, 0, 640, 480)
        wait_for("the red drawing through the library", converted("a red field.svg"))
        wait_for("the red drawing filling the viewer", lambda: shows(display, box, RED))
        display.keep("f3")
        print("F3: shown", flush=True)

        # N: the host's next file, through ListLoadNext.
        display.focus(viewer)
        display.key("n")
        wait_for("the green drawing through the library", converted("b grün field ß.svg"))
        wait_for("the green drawing after N", lambda: shows(display, box, GREEN))
        display.keep("n")
        print("N: shown", flush=True)

        # Space: our own navigation; then on past the broken drawing, round to the first.
        display.key("space")
        wait_for("the blue drawing after Space", lambda: shows(display, box, BLUE))
        display.key("space")
        wait_for("the broken drawing tried", converted("d broken.svg"))
        wait_for("the red drawing after the broken one was skipped", lambda: shows(display, box, RED))
        display.keep("space")
        print("Space: shown, broken drawing skipped", flush=True)

        # Keypad +: one zoom step makes the picture wider on screen.
        before = row_span(display.shot(), box, RED, box[3] // 2)
        display.key("KP_Add")
        wait_for("a zoom step", lambda: row_span(display.shot(), box, RED, box[3] // 2) > before)
        display.keep("zoom")
        print("keypad +: zoomed", flush=True)

        # The host's Copy (its Edit menu, Ctrl+C) reaches us through ListSendCommand: the picture is
        # on the clipboard as image/png, at its natural size, for any program to paste.
        display.focus(viewer)
        display.key("ctrl+c")
        png = wait_for("image/png on the clipboard after Ctrl+C",
                       lambda: (lambda b: b if b and b.startswith(b"\x89PNG") else None)(clipboard(display, "image/png")))
        pasted = Image.open(io.BytesIO(png))
        if pasted.size != (800, 600) or not close_to(pasted.convert("RGB").getpixel((400, 300)), RED):
            fail("the clipboard's PNG is %r, not the 800 x 600 red drawing" % (pasted.size,))
        print("Ctrl+C: image/png on the clipboard", flush=True)

        def open_menu():
            """A right click on the picture opens our context menu (its window is named PopupMenu1)."""
            display.run("xdotool", "mousemove", str(box[2] // 2), str(box[3] // 2), "click", "3")
            return display.window("^PopupMenu1$")

        def choose(menu, steps):
            """An entry of the open menu by the keyboard: Down from the top, Up from the bottom."""
            display.focus(viewer)
            display.key(*steps, "Return")
            wait_for("the menu to close", lambda: not display.windows("^PopupMenu1$"))

        # The menu, then "Source..." (second from the bottom): the source window; Esc closes it and
        # the viewer stays with its picture.
        menu = open_menu()
        display.shot()
        display.keep("menu")
        choose(menu, ["Up", "Up"])
        source = display.window("^Source of .*a red field.svg")
        display.focus(source)
        display.shot()
        display.keep("source-window")
        # Its keys are its own, not the host's: Ctrl+A, Ctrl+C put the text on the clipboard.
        display.key("ctrl+a", "ctrl+c")
        wait_for("the source text on the clipboard", lambda: (clipboard(display, "UTF8_STRING") or b"").startswith(
            b'<svg xmlns="http://www.w3.org/2000/svg" width="800"'))
        display.key("Escape")
        wait_for("the source window to close", lambda: not display.windows("^Source of "))
        if viewer not in display.windows("field"):
            fail("Esc in the source window closed the viewer")
        wait_for("the viewer's picture after the source window", lambda: shows(display, box, RED, fitted=False))
        print("menu: Source... opened the source window, Esc closed it, the viewer stayed", flush=True)

        # "Convert File..." (second from the top): the save dialog, then the size dialog; the file is
        # rendered anew at the size typed there.
        # (typed by xdotool, which loses non-ASCII letters now and then: the name has blanks only; the
        # drawings' own folder has the non-ASCII letters)
        target = os.path.join(work, "converted here", "red at 400.png")
        os.makedirs(os.path.dirname(target))
        choose(open_menu(), ["Down", "Down"])
        save = display.window("^Save As$")
        display.focus(save)
        display.key("ctrl+a")
        display.run("xdotool", "type", "--delay", "20", target)
        display.shot()
        display.keep("save-dialog")
        display.key("Return")
        size = display.window("^Select max image dimensions$")
        display.focus(size)
        display.key("ctrl+a")
        display.run("xdotool", "type", "--delay", "20", "400")
        display.key("Tab", "Tab")
        display.key("ctrl+a")
        display.run("xdotool", "type", "--delay", "20", "400")
        display.shot()
        display.keep("size-dialog")
        display.key("Return")
        written = wait_for("the converted file", lambda: os.path.exists(target) and os.path.getsize(target) > 0 and target)
        wait_for("the converted file complete", lambda: not display.windows("^Select max image dimensions$"))
        with Image.open(written) as picture:
            if picture.format != "PNG" or picture.size != (400, 300):
                fail("Convert File wrote %s %r, not a 400 x 300 PNG" % (picture.format, picture.size))
        print("Convert File: 400 x 300 PNG written", flush=True)

        # "Background Color..." (fifth from the top): the colour typed into the dialog is painted
        # around the picture and written to the settings; then the magenta of the steps below again.
        places = [os.path.join(plug, "Pictara.ini"), os.path.join(home, ".config", "pictara", "Pictara.ini")]
        for colour, text, written_as in (((0x12, 0x34, 0x56), "#123456", "BackgroundColor=$00563412"),
                                         (MAGENTA, "#ff00ff", "BackgroundColor=$00FF00FF")):
            choose(open_menu(), ["Down"] * 5)
            dialog = display.window("^Select Colou?r$")
            display.focus(dialog)
            display.key("alt+h")
            display.key("ctrl+a")
            display.run("xdotool", "type", "--delay", "20", text)
            if colour != MAGENTA:
                display.shot()
                display.keep("colour-dialog")
            display.key("Return")
            wait_for("the colour dialog to close", lambda: not display.windows("^Select Colou?r$"))
            wait_for(written_as + " in the settings", lambda: written_as in settings_text(places))
            wait_for("the box in the colour chosen", lambda: count(display.shot(), box, colour) > 500)
        print("Background Color: chosen colour painted and written to the settings", flush=True)

        # Esc: the viewer window closes; the host's main window stays. (This display has no window
        # manager to give the viewer's window the focus back after the dialogs: the user's click.)
        display.focus(viewer)
        display.key("Escape")
        wait_for("the viewer window to close", lambda: not display.windows("field"))
        if not display.windows("^Double Commander"):
            fail("the main window went with the viewer")
        wait_for("no raster file and no converter left after the viewer", leftovers.none)
        print("Esc: closed, nothing left", flush=True)

        # Two viewers at once, each with its own picture.
        display.focus(main_window)
        display.key("Home", "Down", "F3")
        first = display.window("a red field")
        display.place(first, 0, 0, 620, 460)
        display.focus(main_window)
        display.key("Down", "F3")
        second = display.window("field ß")
        display.place(second, 640, 0, 620, 460)
        wait_for("two viewers side by side", lambda: shows(display, (0, 0, 620, 460), RED)
                 and shows(display, (640, 0, 620, 460), GREEN))
        display.keep("two-viewers")
        for window in (first, second):
            display.focus(window)
            display.key("Escape")
        wait_for("both viewers to close", lambda: not display.windows("field"))
        print("two viewers: shown and closed", flush=True)

        # Quick View: the file under the cursor, following its moves; Esc closes nothing of the host.
        display.focus(main_window)
        display.key("Home", "Down", "ctrl+q")
        right = (510, 150, 480, 400)
        wait_for("Quick View of the red drawing", lambda: shows(display, right, RED, fitted=False)
                 and count(display.shot(), right, MAGENTA) > 200)
        display.key("Down")
        wait_for("Quick View following the cursor", lambda: shows(display, right, GREEN, fitted=False)
                 and count(display.shot(), right, MAGENTA) > 200)
        display.keep("quick-view")
        display.run("xdotool", "mousemove", str(right[0] + right[2] // 2), str(right[1] + right[3] // 2), "click", "1")
        display.key("Escape")
        display.focus(main_window)
        display.key("Down")
        if host.poll() is not None or not display.windows("^Double Commander"):
            fail("Esc in Quick View closed the main window")
        print("Quick View: followed the cursor, main window kept", flush=True)

        # The host's own exit (its Exit button: this display has no window manager for Alt+X to
        # reach it through): it closes every plug-in window it holds on the way out.
        display.run("xdotool", "mousemove", "940", "688", "click", "1")
        wait_for("the host to exit", lambda: host.poll() is not None)
    finally:
        if host.poll() is None:
            os.killpg(host.pid, signal.SIGTERM)
        host.wait()
        display.stop()
    wait_for("no raster file and no converter left at the end", leftovers.none)
    print("PASSED", flush=True)


if __name__ == "__main__":
    main()
