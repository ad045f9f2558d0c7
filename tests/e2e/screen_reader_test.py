"""What a blind user hears: the real Orca screen reader, driven with real keys.

    screen_reader_test.py WORK PROGRAM REFERENCE XDRIVE DBUS_DAEMON BUS_LAUNCHER ORCA SPEECHD

WORK is a scratch directory of this run and DISPLAY a private X server (screen_reader.sh provides
both). Inside WORK the script starts a D-Bus session bus, the accessibility bus, speech-dispatcher
with only its generic module, which writes each utterance as a line of WORK/spoken instead of
sounding it (libao's null driver stands in for a sound card), and Orca, speaking through it.

Then it starts the program on a first start (Russian) and does the everyday job as a blind user
does it: type a film's length, pick a disc, hear the bitrate, hear it again with the result key,
switch the language; the lines heard are printed as the transcript of that job. Then, in English
and again in Russian, it walks every page: the page named once on the way in and the number of an
edit said once, a list stepped with the arrow keys, the hint of the third sound list said as a
stream is added and not at a visit, the result key, and Orca's flat review of the page, which must
read the page's own result and nothing of another page. Last, it counts the noise of the whole
run: "layered pane", "selected"/"unselected" as numbers are typed over, the help's rules read out
as "24 equals characters", and "notification" before each message where the toolkit has
announcements (Qt 6.8 and later; Qt 6.4 has no other way to have a message spoken, and Orca names
the notification it speaks).

It runs with Orca 43 (Debian 12) and Orca 48 (Debian 13), which shape their utterances
differently ("push button" or "button"; a list's label, item and role in one utterance or two).
Each step waits for the line it must hear; what was heard is what counts, and every limit is one
only a hang reaches. A plain Qt dialog (REFERENCE) then shows the toolkit's limits that the
program works around.
"""

import os
import re
import subprocess
import sys
import time

from atspi_session import HANG, Failure, Processes, atspi_module, check, start_buses, wait_for

TITLE = "Tolvane v1.95"
RUSSIAN, ENGLISH = "ru", "en"

# What the window says in each language, as the program's spoken texts give them.
SAID = {
    RUSSIAN: {
        "language": "Русский",
        "language label": "Язык",
        "exit": "Пока!",
        "pages": ["Битрейт", "Место на диске", "Калькулятор пропорций", "Калькулятор", "Хэлп",
                  "Кто?"],
        "length": "Введите длину фильма в минутах",
        "sound": "Введите поток аудио",
        "sound 3": "Введите поток аудио 3",
        "space": "Место в мегабайтах",
        "from list": "Место из списка",
        "bitrate": "Установите битрейт DivX",
        "disk space": "Необходимое место на диске",
        "height": "Необходимая высота кадра",
        "red": "не делится на 16",
        "nearest": "Ближайшая правильная высота",
        "display": "Результат",
        "hint": "Второй поток добавьте программой AVIMux",
        "no result": "на этой странице нет результата",
        "result key": "Клавиша F2 на любой странице повторяет её результат",
    },
    ENGLISH: {
        "language": "English",
        "language label": "Language",
        "exit": "See You!",
        "pages": ["Video rate", "Disk space", "Proportions calculator", "Calculator", "Help",
                  "About"],
        "length": "Input Length Video (minutes)",
        "sound": "Input Sound Rate",
        "sound 3": "Input Sound Rate 3",
        "space": "Input space in megabytes",
        "from list": "Space from the list",
        "bitrate": "Set Video DivX Bitrate",
        "disk space": "Need hard disk space",
        "height": "Set height frame",
        "red": "not a multiple of 16",
        "nearest": "Nearest right height",
        "display": "Result",
        "hint": "Use AVIMux for added second stream",
        "no result": "this page has no result",
        "result key": "F2 on any page says its result again",
    },
}

# The length stepped with an arrow key in each walk, and the bitrates that follow: the length
# stepped, then the first sound list stepped down, then the third sound list stepped up twice.
# Each walk its own numbers: Orca keeps quiet about a spin box's value that equals the last it
# spoke.
STEPS = {
    ENGLISH: ("Up", "91", ("463", "655", "647", "639")),
    RUSSIAN: ("Down", "89", ("485", "677", "669", "661")),
}

# What only one page shows, for a review that must read its own page and no other.
OWN_TEXT = {
    0: lambda s: s["bitrate"],
    1: lambda s: s["disk space"],
    2: lambda s: s["nearest"],
    3: lambda s: "*16",
    4: lambda s: "Low-Motion DivX",
    5: lambda s: "Special Thanks",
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

    def expect_line(self, holds):
        """Waits for the next line for which holds(line) is true, and returns its number."""
        def found():
            for number in range(self.listened, len(self.read())):
                if holds(self.lines[number]):
                    return number + 1
            return None
        number = wait_for("to hear a line of its kind", found) - 1
        self.listened = number + 1
        return number

    def expect_any(self, choices):
        """Waits for the next line that holds one of the choices, and returns its number."""
        def found():
            for number in range(self.listened, len(self.read())):
                if any(choice in self.lines[number] for choice in choices):
                    return number + 1
            return None
        number = wait_for("to hear one of %r" % (choices,), found) - 1
        self.listened = number + 1
        return number

    def any_new(self):
        """Waits for the next line, whatever it says, and returns it."""
        number = self.listened
        wait_for("to hear anything", lambda: len(self.read()) > number)
        self.listened = number + 1
        return self.lines[number]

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
        # One line per utterance: no delimiter the texts hold splits one. Every language Orca
        # may ask for is written in UTF-8, Russian as Russian: Orca 48 asks for the language of
        # its own locale, "C" here, which the module would otherwise recode to ISO-8859-1.
        with open(os.path.join(config, "modules", "generic.conf"), "w") as file:
            file.write('GenericExecuteSynth "printf \'%%s\\\\n\' \'$DATA\' >> %s"\n'
                       'GenericDelimiters "`"\nGenericMaxChunkLength 100000\n'
                       'GenericLanguage "en" "en" "utf-8"\nGenericLanguage "ru" "ru" "utf-8"\n'
                       'GenericLanguage "c" "en" "utf-8"\nGenericLanguage "C" "en" "utf-8"\n'
                       'AddVoice "en" "MALE1" "en"\nAddVoice "ru" "MALE1" "ru"\n'
                       'AddVoice "c" "MALE1" "en"\nAddVoice "C" "MALE1" "en"\n' % self.spoken)
        socket = os.path.join(work, "speechd.sock")
        processes.start("speech-dispatcher", [speechd, "--run-single", "--timeout", "0",
                                              "--config-dir", config, "--socket-path", socket,
                                              "--communication-method", "unix_socket"])
        os.environ["SPEECHD_ADDRESS"] = "unix_socket:" + socket
        wait_for("speech-dispatcher", lambda: os.path.exists(socket))

        version = subprocess.run([orca, "--version"], capture_output=True, text=True).stdout
        found = re.search(r"(\d+)\.\d+", version)
        check(found, "cannot tell the version of Orca: %r" % version)
        self.version = int(found.group(1))

        # Orca will not start while it finds another Orca of the same user with pgrep, even one
        # on another desktop's buses; this one has buses of its own, so the look finds none.
        bin_dir = os.path.join(work, "reader-bin")
        os.makedirs(bin_dir)
        with open(os.path.join(bin_dir, "pgrep"), "w") as file:
            file.write("#!/bin/sh\nexit 1\n")
        os.chmod(os.path.join(bin_dir, "pgrep"), 0o755)
        # TOLVANE_ORCA_DEBUG names a file for Orca's own account of every event and utterance.
        debug = os.environ.get("TOLVANE_ORCA_DEBUG")
        processes.start("orca", [orca, "--user-prefs", os.path.join(work, "orca"),
                                 "--enable", "speech", "--disable", "braille"]
                        + (["--debug-file", debug] if debug else []),
                        env=dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"]))
        self.heard = Heard(self.spoken)
        self.heard.expect("Screen reader on")

    def button(self):
        """What this Orca calls a push button."""
        return "push button" if self.version < 48 else "button"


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


class Run:
    """One run against the program: the reader, the window, and what the toolkit can do."""

    def __init__(self, reader, window, qt_version):
        self.reader = reader
        self.heard = reader.heard
        self.window = window
        # Announcements, which a reader speaks as they are, came with Qt 6.8.
        self.announces = qt_version >= (6, 8)
        self.switched = False

    def message(self, *parts):
        """Waits for a message of the window's own."""
        line = self.heard.expect(*parts)
        if self.announces:
            check("notification" not in self.heard.lines[line],
                  "a message is said as a notification: %r" % self.heard.lines[line])
        return line

    def enter_page(self, s, page, value, first_parts):
        """The focus has just been sent into a page: its name, once for the page, and its first
        control with its number said once, as the only utterances on the way."""
        start = self.heard.listened - 1
        line = self.heard.expect(*first_parts)
        on_the_way = self.heard.between(start, line)
        if value:
            check(value in self.heard.lines[line] and self.heard.lines[line].count(value) == 1,
                  "the number is not said once with its edit: %r" % self.heard.lines[line])
            check(not any(l.strip(" .") in (value, "selected") for l in on_the_way),
                  "entering the page says the number apart: %r" % on_the_way)
        named = [l for l in on_the_way + [self.heard.lines[line]] if s["pages"][page] in l]
        # Orca 48 says the new containers of a spin button twice (its speech generator adds
        # them before and after the name), which no program can change.
        most = 2 if self.reader.version >= 48 and "spin button" in first_parts else 1
        check(1 <= len(named) <= most, "the page is not named once: %r" % (on_the_way,))
        return line

    def list_parts(self, label):
        """What a list that takes the focus is announced by. Orca 48.1 keeps the label it first
        read for a control as long as it runs (its cache of labels is never cleared: the method
        that would clear it is replaced by another of the same name); after a language switch it
        still says the label of the language it first heard."""
        if self.reader.version >= 48 and self.switched:
            return ("combo box",)
        return (label, "combo box")

    def step(self, key, *parts):
        """One key, and the line it must bring before the next key goes: keys sent in a burst
        may reach the window before the reader has spoken of the stops between."""
        self.window.keys(key)
        return self.heard.expect(*parts)

    def tab_to(self, *parts):
        """Tab from stop to stop, each heard before the next key, to the one that says parts."""
        roles = ("combo box", "spin button", "button", "radio button", "page tab", "link",
                 "text")
        for _ in range(40):
            self.window.keys("Tab")
            line = self.heard.expect_any(roles)
            if all(part in self.heard.lines[line] for part in parts):
                return line
        raise Failure("Tab never comes to %r" % (parts,))

    def result_key(self, expected):
        """The result key says the page's result, and the number heard is the one shown."""
        self.window.keys("F2")
        return self.message(*expected)

    def review(self, s, page, result, first_parts):
        """Orca's flat review, from the top of the window down, reads this page's own text with
        its result, and nothing that only another page shows. It is done from the exit button:
        Qt gives a reader a tenth of a second to take a key before it hands it to the window, and
        Orca 43 may be slower on a busy machine; a keypad key that reaches the exit button changes
        nothing. Then the focus goes back to the page's first control."""
        own = OWN_TEXT[page](s)
        self.tab_to(s["exit"], self.reader.button())
        self.window.keys("KP_Subtract")
        self.heard.expect("Entering flat review")
        # The review starts where the focus is, and says the word there.
        self.heard.expect(s["exit"].split()[0].rstrip("!"))
        self.window.keys("insert+KP_Home")
        lines = [self.heard.any_new()]

        def read():
            return any(own in line for line in lines) and any(result in line for line in lines)
        for _ in range(16):
            if read():
                break
            self.window.keys("KP_Page_Up")
            lines.append(self.heard.any_new())
        check(read(), "the review of page %d reads no %r with %r: %r" % (page, own, result,
                                                                         lines))
        foreign = [OWN_TEXT[other](s) for other in OWN_TEXT if other != page]
        stray = [line for line in lines if any(text in line for text in foreign)]
        check(not stray, "the review of page %d reads another page: %r" % (page, stray))
        check(not any("layered pane" in line for line in lines),
              "the review reads a layered pane: %r" % lines)
        self.window.keys("KP_Subtract")
        self.heard.expect("Leaving flat review")
        self.step("Tab", s["pages"][page], "page tab")
        self.step("Tab", *first_parts)
        return lines


def everyday_job(run):
    """Type a length, pick a disc, hear the bitrate, hear it again, switch the language. Starts
    with the focus in the language list on a first start, Russian."""
    heard, window, s = run.heard, run.window, SAID[RUSSIAN]
    first = heard.listened
    window.keys("Tab", "Tab", "Tab")
    run.enter_page(s, 0, "90", (s["length"], "spin button"))
    window.type("120")
    run.message("%s 227 Kbit/s" % s["bitrate"])
    # Past the two sound lists (no hint on the way) to the disc list.
    window.keys("Tab", "Tab", "Tab")
    heard.expect(s["space"], "combo box")
    window.keys("Down")
    heard.expect("1 CD (80min)")
    disc = run.message("%s 284 Kbit/s" % s["bitrate"])
    window.keys("F2")
    again = run.message("%s 284 Kbit/s" % s["bitrate"])
    check(heard.lines[again] == heard.lines[disc], "the result key says another result")

    # Back to the language list, and English picked with the arrow key: the language once,
    # then what the switch put back on the page, in English.
    run.step("shift+Tab", s["sound"] + " 2", "combo box")
    run.step("shift+Tab", s["sound"], "combo box")
    run.step("shift+Tab", s["length"], "spin button")
    # The tab bar: Orca 43 names it as a list by its tab, Orca 48 says the tab.
    run.step("shift+Tab", s["pages"][0], "page tab")
    run.step("shift+Tab", s["exit"], run.reader.button())
    run.step("shift+Tab", s["language label"], "combo box")
    window.keys("Down")
    run.switched = True
    e = SAID[ENGLISH]
    changed = run.message("%s 90" % e["length"], "%s 474 Kbit/s" % e["bitrate"])
    window.keys("F2")
    sentinel = run.message("%s 474 Kbit/s" % e["bitrate"])
    said = [l for l in heard.lines[first:sentinel] if "English" in l]
    check(len(said) == 1, "the language picked is not said once: %r" % said)
    check("1 CD (74min)" in heard.lines[changed], "the disc put back is not said: %r"
          % heard.lines[changed])
    print("everyday job, as Orca %d spoke it:" % run.reader.version, flush=True)
    for line in heard.lines[first:sentinel + 1]:
        print("  | " + line, flush=True)
    return first, sentinel


def walk(run, language, from_about):
    """Every page, from the language list with the focus on it, VideoRate on screen or, after a
    first walk, About."""
    heard, window, s = run.heard, run.window, SAID[language]
    pages = s["pages"]
    print("%s:" % language, flush=True)
    first = heard.listened

    window.keys("Tab")
    exit_line = heard.expect(s["exit"], run.reader.button())
    check("=" not in heard.lines[exit_line],
          "the exit button is read with its equals signs: %r" % heard.lines[exit_line])
    window.keys("Tab", "Tab")
    if from_about:
        heard.expect("https://example.org/", "link")
        window.keys("ctrl+Tab")
    run.enter_page(s, 0, "90", (s["length"], "spin button"))

    # An arrow in the edit: the new number, as a spin box's, then the result for it; the result
    # key says it again.
    key, length, (stepped, sound, added, third) = STEPS[language]
    window.keys(key)
    heard.expect(length)
    run.message("%s %s Kbit/s" % (s["bitrate"], stepped))
    run.result_key(("%s %s Kbit/s" % (s["bitrate"], stepped),))

    # The first sound list stepped with the arrow keys: its item, then the result.
    window.keys("Tab")
    heard.expect(*run.list_parts(s["sound"]))
    window.keys("Down")
    heard.expect("192 kBit/s, Dolby Digital 2.1")
    run.message("%s %s Kbit/s" % (s["bitrate"], sound))

    # The radio button that chooses the disc list says so.
    window.keys("Tab", "Tab", "Tab", "Tab")
    radio = heard.expect(s["from list"])
    if "radio button" not in heard.lines[radio]:  # Orca 43 says the role apart
        heard.expect("radio button")
    # The third sound list: no hint at the visit; a stream added, the hint, once.
    window.keys("Tab")
    visit = heard.expect(*run.list_parts(s["sound 3"]))
    window.keys("Up")
    hint = run.message(s["hint"])
    run.message("%s %s Kbit/s" % (s["bitrate"], added))
    window.keys("Up")
    heard.expect("16 kBit/s, Mono")
    run.message("%s %s Kbit/s" % (s["bitrate"], third))
    for line in heard.lines[visit:hint] + heard.lines[hint + 1:heard.listened]:
        check("AVIMux" not in line, "the hint is said where it does not help: %r" % line)
    run.review(s, 0, "%s Kbit/s" % third, (s["length"], "spin button"))

    window.keys("ctrl+Tab")
    run.enter_page(s, 1, "90", (s["length"], "spin button"))
    run.result_key((s["disk space"], "Mbyte"))
    run.review(s, 1, "Mbyte", (s["length"], "spin button"))

    window.keys("ctrl+Tab")
    run.enter_page(s, 2, "", ("spin button",))
    window.keys("Tab")
    heard.expect("Input width frame" if language == ENGLISH else "Введите ширину кадра",
                 "spin button")
    window.type("592")
    red = run.message("%s 473, %s, %s 480" % (s["height"], s["red"], s["nearest"]))
    # Back and forth with the Tab key, which selects the number to be typed over.
    run.step("shift+Tab", "spin button")
    run.step("Tab", "spin button", "592")
    window.type("720")
    black = run.message("%s 576, %s 576" % (s["height"], s["nearest"]))
    check(s["red"] not in heard.lines[black], "a black height is said as red")
    print("  %s\n  %s" % (heard.lines[red], heard.lines[black]), flush=True)
    run.result_key(("%s 576, %s 576" % (s["height"], s["nearest"]),))
    run.review(s, 2, "576", ("spin button",))

    # The keypad: its display after every key, even a key that leaves it as it was.
    window.keys("ctrl+Tab")
    run.enter_page(s, 3, "", ("1", run.reader.button()))
    window.keys("space")
    run.message(s["display"] + " 1")
    window.keys("Tab", "space")
    run.message(s["display"] + " 12")
    window.keys(*["Tab"] * 9)
    heard.expect("=", run.reader.button())
    window.keys("space")
    run.message(s["display"] + " 12")
    window.keys(*["Tab"] * 5)
    heard.expect("*16", run.reader.button())
    window.keys("space")
    run.message(s["display"] + " 192")
    run.result_key((s["display"] + " 192",))
    run.review(s, 3, "192", ("1", run.reader.button()))

    # The help: where the result key is told, read line by line, its rules silent.
    window.keys("ctrl+Tab")
    heard.expect(s["result key"])
    window.keys("ctrl+Home", "Down")
    heard.expect("Tolvane")
    window.keys("Down")
    heard.expect("Version 1.95")
    # The line under it only draws a rule: blank, not "24 equals characters".
    window.keys("Down")
    rule = heard.expect_line(lambda line: not line.strip(" .") or "blank" in line
                             or "characters" in line or "=" in line)
    rule = heard.lines[rule]
    check("characters" not in rule and "=" not in rule, "a rule is read out: %r" % rule)
    run.result_key(("%s, %s" % (pages[4], s["no result"]),))
    run.review(s, 4, "Version 1.95", (s["result key"],))

    # The About links, reached with Tab and opened with Enter.
    window.keys("ctrl+Tab")
    heard.expect(pages[5], "page tab")
    heard.expect("https://example.org/", "link")
    run.result_key(("%s, %s" % (pages[5], s["no result"]),))
    run.review(s, 5, "https://example.org/", ("https://example.org/", "link"))
    window.keys("Tab")
    heard.expect("https://example.com/", "link")
    return first


def switch_on_about(run, language):
    """The language picked on a page it changes nothing of: the language, once."""
    heard, window, s = run.heard, run.window, SAID[language]
    window.keys("Tab", "Tab", "Tab")
    heard.expect(*run.list_parts(
        SAID[ENGLISH if language == RUSSIAN else RUSSIAN]["language label"]))
    first = heard.listened
    window.keys("Up" if language == RUSSIAN else "Down")
    heard.expect(s["language"])
    window.keys("F2")
    sentinel = run.message("%s, %s" % (s["pages"][5], s["no result"]))
    said = [l for l in heard.lines[first:sentinel] if s["language"] in l]
    check(len(said) == 1, "the language picked is not said once: %r" % said)


def count_noise(run, lines):
    """What a blind user would call noise, counted over the program's part of the run."""
    counts = {
        "layered pane": sum("layered pane" in l for l in lines),
        "selected or unselected": sum(l.strip(" .").lower() in ("selected", "text unselected")
                                      for l in lines),
        "rules read out": sum(bool(re.search(r"\d+ (equals|dash) characters", l))
                              for l in lines),
        "notification": sum("notification" in l for l in lines),
    }
    print("noise: %s" % ", ".join("%s %d" % item for item in counts.items()), flush=True)
    for name in ("layered pane", "selected or unselected", "rules read out"):
        check(counts[name] == 0, "%s: %d times" % (name, counts[name]))
    if run.announces:
        check(counts["notification"] == 0, "notification: %d times" % counts["notification"])
    else:
        # Qt 6.4 has no announcement: a message is a notification that appears, which Orca
        # names as it speaks it.
        print("  (Qt 6.4: each message is a notification, and Orca says so)", flush=True)


def reference_limits(run, processes, reference, xdrive, env):
    """The same kind of widgets as Qt gives them, without the program's help."""
    heard = run.heard
    print("reference:", flush=True)
    window = Window(processes, "reference", [reference], "Reference", xdrive, None, env)
    # A window can show before its toolkit joins the accessibility bus; the keyboard given to it
    # sooner would make news that no reader hears.
    qt_version_of(window.process.pid)
    window.keys("Shift_L")
    heard.expect("Length", "spin button")

    # Before Qt 6.8 the spin box speaks its new value, but the result beside it changes unheard,
    # and so does the spin box's description that a program sets to it; Qt 6.8 tells a reader
    # the new description.
    window.keys("Up")
    value = heard.expect_line(lambda line: "91" in line or "Kbit/s" in line)
    window.keys("Tab")
    focus = heard.expect("combo box")
    unheard = [line for line in heard.lines[value:focus] if "Kbit/s" in line]
    if not run.announces:
        check(not unheard, "Qt now says a changed result: %r" % unheard)
    print("  after Up heard %r" % heard.lines[value:focus + 1], flush=True)

    # A closed list stepped with the keys: Qt 6.8 tells a reader its new item, before that a
    # reader hears nothing of it.
    if run.announces:
        window.keys("Down")
        heard.expect("Banana")
        window.keys("Tab")
        other = heard.expect("Other", "text")
    else:
        window.keys("Down", "Tab")
        other = heard.expect("Other", "text")
        item = [line for line in heard.between(focus, other) if "Banana" in line]
        check(not item, "Qt now says a closed list's item: %r" % item)
    print("  on a list heard %r" % heard.lines[focus:other + 1], flush=True)

    # A page that a reader met hidden stays out of Orca 43's review once shown: Qt tells a reader
    # that the page shows, never that it became visible.
    window.keys("KP_Subtract")
    heard.expect("Entering flat review")
    window.keys("KP_Subtract")
    heard.expect("Leaving flat review")
    # Qt's own page control leaves the focus on the new page's edit or on its tab, by the order
    # in which a busy machine runs it.
    window.keys("ctrl+Tab")
    heard.expect_line(lambda line: "Name" in line or "Second" in line)
    window.keys("KP_Subtract")
    heard.expect("Entering flat review")
    heard.any_new()  # the word where the focus is
    # Its top line and its bottom line: the page's edit would be the bottom one.
    window.keys("insert+KP_Home")
    lines = [heard.any_new()]
    window.keys("insert+KP_Page_Up")
    lines.append(heard.any_new())
    seen = [line for line in lines if "Yarro" in line]
    # Orca 48 reads states afresh where Orca 43 keeps what it first read.
    if run.reader.version < 48:
        check(not seen, "Qt now shows a page to a review that met it hidden: %r" % seen)
    print("  a review of the second page heard %r" % lines, flush=True)
    window.keys("KP_Subtract")
    heard.expect("Leaving flat review")
    window.close()


def qt_version_of(pid):
    Atspi = atspi_module()

    def application():
        desktop = Atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(index)
            if app and app.get_process_id() == pid:
                return app
        return None

    app = wait_for("the program on the accessibility bus", application)
    version = app.get_toolkit_version()
    found = re.match(r"(\d+)\.(\d+)", version or "")
    check(found, "cannot tell the program's Qt: %r" % version)
    return int(found.group(1)), int(found.group(2))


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

        run_dir = os.path.join(work, "run")
        os.makedirs(run_dir)
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   PATH=bin_dir + os.pathsep + os.environ["PATH"])
        started = time.monotonic()
        window = Window(processes, "program", [program], TITLE, xdrive, run_dir, env)
        run = Run(reader, window, qt_version_of(window.process.pid))
        print("Orca %d, Qt %d.%d" % ((reader.version,) + qt_version_of(window.process.pid)),
              flush=True)
        # With no window manager, the window gets the keyboard as a click would give it; the
        # focus starts in the language list, which says its item.
        window.keys("Shift_L")
        heard.expect(SAID[RUSSIAN]["language label"], "combo box")
        first = heard.listened

        everyday_job(run)
        walk(run, ENGLISH, from_about=False)
        switch_on_about(run, RUSSIAN)
        walk(run, RUSSIAN, from_about=True)
        last = heard.listened
        window.close()
        count_noise(run, heard.lines[first:last])
        print("heard %d lines in %.0f s" % (len(heard.read()), time.monotonic() - started))

        reference_limits(run, processes, reference, xdrive, env)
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
