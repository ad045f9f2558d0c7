"""What a blind user hears: the real Orca screen reader, driven with real keys.

    screen_reader_test.py WORK PROGRAM REFERENCE XDRIVE DBUS_DAEMON BUS_LAUNCHER ORCA SPEECHD

WORK is a scratch directory of this run and DISPLAY a private X server (screen_reader.sh provides
both). Inside WORK the script starts a D-Bus session bus, the accessibility bus, speech-dispatcher
with only its generic module, which writes each utterance as a line of WORK/spoken instead of
sounding it (libao's null driver stands in for a sound card), and Orca, speaking through it. Then
it starts the program on a first start (Russian) and walks what a keyboard user does: the exit
button, typing a length, an up arrow in an edit, a list stepped with the arrow keys, Ctrl+Tab
through every page, the results of DiskSpace and Prop.Calc. (a red height and a black one), keys
of the keypad, an About link opened with Enter; then it switches to English and walks it again.
Each step waits for the line it must hear; what was heard is what counts, and every limit is one
only a hang reaches. Last, a plain Qt dialog (REFERENCE) shows the Qt 6.4 limits that the
program works around (a result that changes is not heard, nor a closed list's item) and the one it
cannot: a page that Orca's review saw hidden stays empty to the review once shown.
"""

import os
import subprocess
import sys
import time

from atspi_session import HANG, Failure, Processes, check, start_buses, wait_for

TITLE = "Tolvane v1.95"
RUSSIAN, ENGLISH = "ru", "en"

# What the window says in each language, as the program's captions and spoken texts give it.
SAID = {
    RUSSIAN: {
        "exit": "Пока!",
        "pages": ["Битрейт", "Диск.Место", "Проп.Кальк", "Кальк!", "Хэлп", "Кто?"],
        "length": "Введите длину фильма (мин)",
        "sound": "Введ. поток Аудио:",
        "bitrate": "Устан. DivX битрейт",
        "space": "Необход. Диск. Место",
        "height": "Необход. высота кадра",
        "red": "не делится на 16",
        "nearest": "Ближ. правильная высота",
        "display": "Результат",
        "language": "Русский",
        # A length typed, its bitrate, the length one up, its bitrate, and the bitrate with the
        # first sound stream stepped down the list.
        "numbers": ("120", "227", "121", "221", "413"),
    },
    ENGLISH: {
        "exit": "See You!",
        "pages": ["VideoRate", "DiskSpace", "Prop.Calc", "Calc!", "Help", "About"],
        "length": "Input Length Video (minutes)",
        "sound": "Input Sound Rate:",
        "bitrate": "Set Video DivX Bitrate",
        "space": "Need HDD Space",
        "height": "Set height frame",
        "red": "not a multiple of 16",
        "nearest": "Nearest right height",
        "display": "Result",
        "language": "English",
        "numbers": ("140", "121", "141", "117", "309"),
    },
}


class Heard:
    """The lines speech-dispatcher wrote, read up to where the test has listened."""

    def __init__(self, path):
        self.path = path
        self.lines = []
        self.listened = 0  # lines before this one have been matched or passed over

    def read(self):
        try:
            with open(self.path, encoding="utf-8", errors="replace") as file:
                self.lines = file.read().splitlines()
        except OSError:
            self.lines = []
        return self.lines

    def skip(self):
        """Whatever was said so far is passed over."""
        self.listened = len(self.read())

    def expect(self, *parts):
        """Waits for the next line that holds every part, and returns its number."""
        def found():
            for number in range(self.listened, len(self.read())):
                if all(part in self.lines[number] for part in parts):
                    return number + 1
            return None
        number = wait_for("to hear %r" % " ... ".join(parts), found) - 1
        self.listened = number + 1
        return number

    def between(self, first, last):
        return self.lines[first + 1:last]


class Reader:
    """speech-dispatcher writing to a file, and Orca speaking through it."""

    def __init__(self, processes, work, orca, speechd):
        home = os.environ["HOME"]
        with open(os.path.join(home, ".libao"), "w") as file:
            file.write("default_driver=null\n")
        self.spoken = os.path.join(work, "spoken")
        config = os.path.join(work, "speechd")
        os.makedirs(os.path.join(config, "modules"))
        with open(os.path.join(config, "speechd.conf"), "w") as file:
            file.write('LogDir "%s"\nAudioOutputMethod "libao"\n'
                       'AddModule "generic" "sd_generic" "generic.conf"\n'
                       'DefaultModule generic\nDefaultLanguage "en"\n' % work)
        # One line per utterance: no delimiter the texts hold splits one.
        with open(os.path.join(config, "modules", "generic.conf"), "w") as file:
            file.write('GenericExecuteSynth "printf \'%%s\\\\n\' \'$DATA\' >> %s"\n'
                       'GenericDelimiters "`"\nGenericMaxChunkLength 100000\n'
                       'GenericLanguage "en" "en" "utf-8"\nGenericLanguage "ru" "ru" "utf-8"\n'
                       'AddVoice "en" "MALE1" "en"\nAddVoice "ru" "MALE1" "ru"\n' % self.spoken)
        socket = os.path.join(work, "speechd.sock")
        processes.start("speech-dispatcher", [speechd, "--run-single", "--timeout", "0",
                                              "--config-dir", config, "--socket-path", socket,
                                              "--communication-method", "unix_socket"])
        os.environ["SPEECHD_ADDRESS"] = "unix_socket:" + socket
        wait_for("speech-dispatcher", lambda: os.path.exists(socket))

        # Orca will not start while it finds another Orca of the same user with pgrep, even one
        # on another desktop's buses; this one has buses of its own, so the look finds none.
        bin_dir = os.path.join(work, "reader-bin")
        os.makedirs(bin_dir)
        with open(os.path.join(bin_dir, "pgrep"), "w") as file:
            file.write("#!/bin/sh\nexit 1\n")
        os.chmod(os.path.join(bin_dir, "pgrep"), 0o755)
        processes.start("orca", [orca, "--user-prefs", os.path.join(work, "orca"),
                                 "--enable", "speech", "--disable", "braille"],
                        env=dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"]))
        self.heard = Heard(self.spoken)
        self.heard.expect("Screen reader on")


class Window:
    """A program's window, given the keyboard as clicking into it would."""

    def __init__(self, processes, name, argv, title, xdrive, cwd, env):
        self.xdrive = xdrive
        self.process = processes.start(name, argv, cwd=cwd, env=env)
        found = subprocess.run([xdrive, "find", title, str(int(HANG * 1000))],
                               capture_output=True, text=True)
        check(found.returncode == 0, "no window titled %r" % title)
        self.x_window = found.stdout.strip()

    def keys(self, *chords):
        done = subprocess.run([self.xdrive, "key", self.x_window, *chords])
        check(done.returncode == 0, "cannot send keys %r" % (chords,))

    def type(self, text):
        done = subprocess.run([self.xdrive, "type", self.x_window, text])
        check(done.returncode == 0, "cannot type %r" % text)

    def close(self):
        subprocess.run([self.xdrive, "close", self.x_window], check=True)
        try:
            status = self.process.wait(timeout=HANG)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end")
        check(status == 0, "the program ended with status %d" % status)


def walk(window, heard, opened, language, on_about=False):
    """One walk through the window, from the language list with the focus on it, and the
    VideoRate page on screen or, after a first walk, the About page."""
    s = SAID[language]
    pages = s["pages"]
    print("%s:" % language, flush=True)

    window.keys("Tab")
    exit_line = heard.expect(s["exit"], "push button")
    check("=" not in heard.lines[exit_line],
          "the exit button is read with its equals signs: %r" % heard.lines[exit_line])

    window.keys("Tab", "Tab")
    if on_about:
        # Ctrl+Tab from the last page comes round to the first.
        heard.expect("https://example.org/ link")
        window.keys("ctrl+Tab")
    heard.expect(pages[0], "page tab")
    heard.expect(s["length"], "90", "spin button")

    # A length typed digit by digit: the new bitrate, once the typing pauses. Each walk its own
    # numbers: Orca keeps quiet about a spin box's value that equals the last it spoke.
    length, bitrate, up, up_bitrate, stepped_bitrate = s["numbers"]
    window.type(length)
    heard.expect("notification", "%s %s Kbit/s" % (s["bitrate"], bitrate))
    # Up in the edit: the new number, as a spin box's, then the result for it.
    window.keys("Up")
    heard.expect(up)
    heard.expect("notification", "%s %s Kbit/s" % (s["bitrate"], up_bitrate))

    # A list says its item when it takes the focus, and as the arrow keys step it.
    window.keys("Tab")
    heard.expect(s["sound"], "combo box")
    heard.expect("384 kBit/s, Dolby Digital 5.1")
    window.keys("Down")
    heard.expect("notification", "192 kBit/s, Dolby Digital 2.1")
    heard.expect("notification", "%s %s Kbit/s" % (s["bitrate"], stepped_bitrate))

    # Ctrl+Tab: the next page, named, and its first control.
    window.keys("ctrl+Tab")
    heard.expect(pages[1], "page tab")
    heard.expect(s["length"], "90", "spin button")
    window.keys("Tab", "Tab")
    heard.expect("650", "spin button")
    window.type("700")
    heard.expect("notification", s["space"] + " 1157 Mbyte")

    window.keys("ctrl+Tab")
    heard.expect(pages[2], "page tab")
    window.keys("Tab")
    heard.expect("spin button")
    window.keys("ctrl+a")
    window.type("592")
    red = heard.expect("notification", "%s 473, %s, %s 480" % (s["height"], s["red"],
                                                               s["nearest"]))
    window.keys("ctrl+a")
    window.type("720")
    black = heard.expect("notification", "%s 576, %s 576" % (s["height"], s["nearest"]))
    check(s["red"] not in heard.lines[black], "a black height is said as red")
    print("  %s\n  %s" % (heard.lines[red], heard.lines[black]), flush=True)

    # The keypad: its display after every key, even a key that leaves it as it was.
    window.keys("ctrl+Tab")
    heard.expect(pages[3], "page tab")
    heard.expect("1 push button")
    window.keys("space")
    heard.expect("notification", s["display"] + " 1.")
    window.keys("Tab", "space")
    heard.expect("notification", s["display"] + " 12.")
    window.keys(*["Tab"] * 9)
    heard.expect("= push button")
    window.keys("space")
    heard.expect("notification", s["display"] + " 12.")
    window.keys(*["Tab"] * 5)
    heard.expect("*16 push button")
    window.keys("space")
    heard.expect("notification", s["display"] + " 192.")

    # The About links, reached with Tab and opened with Enter.
    window.keys("ctrl+Tab")
    # In English the help text bears the page's name, and a reader says the name once. The
    # text is read line by line with the arrow keys.
    heard.expect(pages[4])
    window.keys("ctrl+Home", "Down")
    heard.expect("Tolvane")
    window.keys("ctrl+Tab")
    heard.expect(pages[5], "page tab")
    heard.expect("https://example.org/ link")
    window.keys("Tab")
    heard.expect("https://example.com/ link")
    before = len(opened())
    window.keys("Return")
    wait_for("the link to open", lambda: len(opened()) > before)
    check(opened()[-1] == "https://example.com/", "opened %r" % opened()[-1])

    # Round to the language list.
    window.keys("Tab", "Tab", "Tab")
    heard.expect("combo box")
    heard.expect(s["language"])


def reference_limits(processes, reference, xdrive, heard, env):
    """The same kind of widgets as Qt 6.4 gives them, without the program's help."""
    print("reference:", flush=True)
    window = Window(processes, "reference", [reference], "Reference", xdrive, None, env)
    window.keys("Shift_L")
    heard.expect("Length", "90", "spin button")

    # The spin box speaks its new value, but the result beside it changes unheard, and so does
    # the spin box's description that a program sets to it.
    window.keys("Up")
    value = heard.expect("91")
    window.keys("Tab")
    focus = heard.expect("Fruit", "combo box")
    unheard = [line for line in heard.between(value, focus) if "Kbit/s" in line]
    check(not unheard, "Qt now says a changed result: %r" % unheard)
    print("  after Up heard only %r" % heard.lines[value:focus + 1], flush=True)

    # A closed list names its item neither on the focus nor on the arrow keys.
    window.keys("Down", "Tab")
    other = heard.expect("Other", "text")
    item = [line for line in heard.between(focus, other) if "Apple" in line or "Banana" in line]
    check(not item, "Qt now says a closed list's item: %r" % item)
    print("  on a list heard only %r" % heard.lines[focus:other + 1], flush=True)

    # A page that a reader's review saw hidden stays empty to the review once it is shown: Qt
    # tells the reader that the page shows again, not that its controls are visible.
    window.keys("KP_Subtract")
    heard.expect("Entering flat review")
    window.keys("KP_Subtract")
    heard.expect("Leaving flat review")
    window.keys("ctrl+Tab")
    heard.expect("Name", "text")
    window.keys("KP_Subtract")
    review = heard.expect("Entering flat review")
    window.keys("KP_Page_Up")
    empty = heard.expect("layered pane")
    seen = [line for line in heard.between(review, empty) if "Yarrow" in line]
    check(not seen, "Qt now shows a page to a review that saw it hidden: %r" % seen)
    print("  a review of the second page heard %r" % heard.lines[review:empty + 1], flush=True)
    window.keys("KP_Subtract")
    heard.expect("Leaving flat review")
    window.close()


def main():
    work, program, reference, xdrive, daemon, launcher, orca, speechd = map(
        os.path.abspath, sys.argv[1:9])
    processes = Processes(work)
    reader = None
    try:
        start_buses(processes, work, daemon, launcher)
        # Orca's own words in one language whatever the machine's, UTF-8 for the Russian.
        os.environ.update({"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "LANGUAGE": "en"})
        reader = Reader(processes, work, orca, speechd)
        heard = reader.heard

        # The desktop's opener stands in with one that notes the address.
        bin_dir = os.path.join(work, "bin")
        os.makedirs(bin_dir)
        opened_file = os.path.join(work, "opened")
        with open(os.path.join(bin_dir, "xdg-open"), "w") as file:
            file.write("#!/bin/sh\nprintf '%%s\\n' \"$1\" >> '%s'\n" % opened_file)
        os.chmod(os.path.join(bin_dir, "xdg-open"), 0o755)

        def opened():
            try:
                with open(opened_file) as file:
                    return file.read().split()
            except OSError:
                return []

        run_dir = os.path.join(work, "run")
        os.makedirs(run_dir)
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   PATH=bin_dir + os.pathsep + os.environ["PATH"])
        started = time.monotonic()
        window = Window(processes, "program", [program], TITLE, xdrive, run_dir, env)
        # With no window manager, the window gets the keyboard as a click would give it; the
        # focus starts in the language list, which says its item.
        window.keys("Shift_L")
        heard.expect("Language", "combo box")
        heard.expect(SAID[RUSSIAN]["language"])

        walk(window, heard, opened, RUSSIAN)
        window.keys("Down")
        heard.expect("notification", SAID[ENGLISH]["language"])
        walk(window, heard, opened, ENGLISH, on_about=True)
        window.close()
        print("heard %d lines in %.0f s" % (len(heard.read()), time.monotonic() - started))

        reference_limits(processes, reference, xdrive, heard, env)
    except Failure as failure:
        print("FAIL: %s" % failure, file=sys.stderr)
        if reader:
            print("--- heard:\n" + "\n".join(reader.heard.read()[-60:]), file=sys.stderr)
        for name in ("program", "reference", "orca", "speech-dispatcher"):
            text = processes.log(name).strip()
            if text:
                print("--- %s:\n%s" % (name, text[-3000:]), file=sys.stderr)
        return 1
    finally:
        processes.stop_all()
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
