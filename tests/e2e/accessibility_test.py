"""Reads the real window through the accessibility bus, as a screen reader does.

    accessibility_test.py WORK PROGRAM XDRIVE DBUS_DAEMON BUS_LAUNCHER

WORK is a scratch directory of this run and DISPLAY a private X server (accessibility.sh provides
both). The script starts a D-Bus session bus and the accessibility bus inside WORK, with WORK as
the runtime directory, so that runs in parallel never share a bus; then it starts the program in a
fresh working directory, walks every page in both languages and checks what each control reports:
its role, its name in the current language and the actions a user has on it. It also moves a
radio pair with the arrow keys, uses an up-down, a list and a link through their actions, and
checks that the page recomputes. Every wait polls for what it waits for; the limits are there for
a hang only.
"""

import os
import subprocess
import sys
import warnings

from atspi_session import HANG, Failure, Processes, atspi_module, check, start_buses, wait_for

TITLE = "Tolvane v1.95"

RUSSIAN, ENGLISH = "ru", "en"

# The pages, in order, as a reader names them in each language: in full words where the tabs
# are abbreviated.
TABS = {
    RUSSIAN: ["Битрейт", "Место на диске", "Калькулятор пропорций", "Калькулятор", "Хэлп",
              "Кто?"],
    ENGLISH: ["Video rate", "Disk space", "Proportions calculator", "Calculator", "Help",
              "About"],
}

# The keys of the Calc! page; their captions are the same in both languages.
KEYS = ["1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "=", "/", "*", "-", "+", "*16",
        "/16", "*32", "/32", "C"]


def page_expectations(language):
    """What a reader must find on each page, as (role, name). A list is named by the label
    linked to it (its own name is the item it shows); a result is a label named by its value and
    described by the label beside it, written here as ("result", description). An edit with an
    up-down is one spin box, named once."""
    ru = language == RUSSIAN

    def t(russian, english):
        return russian if ru else english

    length = t("Введите длину фильма в минутах", "Input Length Video (minutes)")
    space = t("Место в мегабайтах", "Input space in megabytes")
    from_list = t("Место из списка", "Space from the list")
    custom_space = t("Своё место в мегабайтах", "Custom space in megabytes")
    ratio = t("Размер кадра, ширина к высоте", "Aspect ratios, width to height")
    ratio_from_list = t("Размер кадра из списка", "Aspect ratio from the list")
    custom_ratio = t("Свой размер кадра", "Custom aspect ratio")
    width = t("Введите ширину кадра", "Input width frame")
    bitrate = t("Введите битрейт DivX в килобитах в секунду",
                "Input DivX bitrate in kilobits per second")
    pictures = {
        "length": t("Длина фильма", "Video length"),
        "sound": t("Звук", "Sound"),
        "disk": t("Место на диске", "Disk space"),
        "bitrate": t("Битрейт", "Bitrate"),
    }
    return [
        [  # VideoRate
            ("spin button", length),
            ("combo box", t("Введите поток аудио", "Input Sound Rate")),
            ("combo box", t("Введите поток аудио 2", "Input Sound Rate 2")),
            ("combo box", t("Введите поток аудио 3", "Input Sound Rate 3")),
            ("combo box", space),
            ("radio button", from_list), ("radio button", custom_space),
            ("spin button", custom_space),
            ("result", t("Установите битрейт DivX", "Set Video DivX Bitrate")),
            ("image", pictures["length"]), ("image", pictures["sound"]),
            ("image", pictures["disk"]), ("image", pictures["bitrate"]),
        ],
        [  # DiskSpace
            ("spin button", length),
            ("combo box", t("Введите поток аудио", "Input Sound Rate")),
            ("combo box", t("Введите поток аудио 2", "Input Sound Rate 2")),
            ("combo box", t("Введите поток аудио 3", "Input Sound Rate 3")),
            ("spin button", bitrate),
            ("result", t("Необходимое место на диске", "Need hard disk space")),
            ("image", pictures["length"]), ("image", pictures["sound"]),
            ("image", pictures["bitrate"]), ("image", pictures["disk"]),
        ],
        [  # Prop.Calc.
            ("combo box", ratio),
            ("radio button", ratio_from_list), ("radio button", custom_ratio),
            ("spin button", custom_ratio + t(", к 100", ", to 100")),
            ("spin button", width),
            ("result", t("Необходимая высота кадра", "Set height frame")),
            ("result", t("Ближайшая правильная высота", "Nearest right height")),
            ("image", t("Схема кадра", "Frame diagram")),
        ],
        # Calc!: the keys, and the display named as the result it shows.
        [("push button", key) for key in KEYS] + [("text", t("Результат", "Result"))],
        [("text", t("Справка", "Help"))],  # Help!
        # About: four links named by their addresses, checked apart, and the picture.
        [("image", "Tolvane")],
    ]


def window_expectations(language):
    ru = language == RUSSIAN
    return [
        ("combo box", "Язык" if ru else "Language"),
        ("push button", "Пока!" if ru else "See You!"),
        ("link", "Логотип Tolvane" if ru else "Tolvane logo"),
    ]


# ---------------------------------------------------------------------------------------------
# Reading the tree.


Atspi = None


def role(node):
    """The role's name as these checks name it, whatever this AT-SPI calls it (2.56 says
    "button" for a push button): checks go by the role itself."""
    found = node.get_role()
    for name in ROLE_NAMES:
        if found == getattr(Atspi.Role, name.upper().replace(" ", "_")):
            return name
    return node.get_role_name()


ROLE_NAMES = ["push button", "spin button", "combo box", "radio button", "page tab list",
              "page tab", "layered pane", "scroll pane", "scroll bar", "filler", "panel",
              "grouping", "viewport", "image", "label", "link", "text", "frame",
              "notification"]


def has_state(node, state):
    return node.get_state_set().contains(state)


def actions(node):
    if "Action" not in node.get_interfaces():
        return []
    with warnings.catch_warnings():
        # The call that replaces it is missing from the Python bindings of libatspi.
        warnings.simplefilter("ignore", DeprecationWarning)
        return [Atspi.Action.get_action_name(node, i) for i in range(node.get_n_actions())]


def act(node, name):
    names = actions(node)
    check(name in names, "%s %r has no action %r, only %r" % (role(node), node.get_name(), name,
                                                               names))
    check(node.do_action(names.index(name)), "action %r of %r failed" % (name, node.get_name()))


def children(node):
    return [node.get_child_at_index(i) for i in range(node.get_child_count())]


def labels_of(node):
    names = []
    for relation in node.get_relation_set():
        if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
            names += [relation.get_target(i).get_name() for i in range(relation.get_n_targets())]
    return names


def text_of(node):
    # Through the text interface: AT-SPI 2.56 gives the accessible a get_text of its own.
    return Atspi.Text.get_text(node, 0, -1) if "Text" in node.get_interfaces() else ""


CONTAINERS = {"filler", "panel", "layered pane", "grouping", "scroll pane", "viewport"}


def controls(node):
    """The controls under a node, in order: containers are looked into, a list's popup and a
    memo's scroll bars are parts of their control, and what is hidden from a reader (the arrows
    that an edit's spin box carries, a notice between its moments) is passed by."""
    found = []
    for child in children(node):
        if not has_state(child, Atspi.StateType.VISIBLE):
            continue
        if role(child) in CONTAINERS:
            found += controls(child)
        elif role(child) != "scroll bar":
            found.append(child)
    return found


class Reading:
    """What a reader gets from one control."""

    def __init__(self, node):
        self.node = node
        self.role = role(node)
        self.name = node.get_name()
        self.description = node.get_description()
        self.actions = actions(node)
        self.focusable = has_state(node, Atspi.StateType.FOCUSABLE)
        self.editable = has_state(node, Atspi.StateType.EDITABLE)
        self.labels = labels_of(node)
        self.value = ""
        if self.role == "text":
            self.value = text_of(node)
        elif "Value" in node.get_interfaces():
            self.value = "%g" % node.get_current_value()

    @property
    def key(self):
        """How the expectations name it."""
        if self.role == "combo box":
            return (self.role, self.labels[0] if self.labels else "")
        if self.role == "label" and self.description:
            return ("result", self.description)
        return (self.role, self.name)

    def line(self):
        parts = ["%-12s %r" % (self.role, self.name)]
        if self.labels:
            parts.append("label %r" % self.labels[0])
        if self.description:
            parts.append("description %r" % self.description)
        if self.value and self.role in ("text", "spin button"):
            parts.append("value %r" % self.value[:24])
        parts.append("actions %s" % (",".join(self.actions) or "-"))
        return "  " + "; ".join(parts)


def check_reading(reading, where):
    """The rules every control meets, whatever page it is on."""
    what = "%s: %s %r" % (where, reading.role, reading.name)
    if reading.role == "combo box":
        check(len(reading.labels) == 1 and reading.labels[0],
              what + " is announced by no label")
        check(reading.name, what + " reads no item")
        check("Press" in reading.actions or "ShowMenu" in reading.actions, what + " cannot open")
    elif reading.role == "radio button":
        check(reading.name, what + " has no name")
        check("Toggle" in reading.actions, what + " has no toggle action")
    elif reading.role in ("push button", "page tab"):
        check(reading.name, what + " has no name")
        check("Press" in reading.actions, what + " has no press action")
    elif reading.role == "spin button":
        check(reading.name, what + " has no name")
        check({"Increase", "Decrease"} <= set(reading.actions), what + " has no arrows")
        check(reading.value, what + " has no value")
    elif reading.role == "text":
        # A text that takes no focus and shows no result is read by its text alone.
        check(reading.name or (not reading.focusable and reading.value), what + " has no name")
        if reading.editable:
            check("EditableText" in reading.node.get_interfaces(), what + " cannot be typed into")
    elif reading.role == "link":
        check(reading.name, what + " has no name")
        check("Press" in reading.actions, what + " cannot be opened")
    elif reading.role == "image":
        check(reading.name and reading.description, what + " is not described")
    elif reading.role == "label":
        check(reading.name or not reading.description, what + " shows no result")
    else:
        raise Failure(what + ": a role no control of the window has")
    if reading.focusable:
        check(reading.actions or reading.editable, what + " takes the focus but offers no action")


def check_expected(readings, expected, where):
    found = [r.key for r in readings if r.role != "label" or r.description]
    missing = [e for e in expected if e not in found]
    check(not missing, "%s: nothing reads as %r; found %r" % (where, missing, found))
    for reading in readings:
        if reading.role == "label" and reading.description:
            check(reading.name, "%s: the result %r is empty" % (where, reading.description))


# ---------------------------------------------------------------------------------------------
# The run.


class Window:
    def __init__(self, processes, work, program, xdrive):
        self.xdrive = xdrive
        self.opened = os.path.join(work, "opened")
        # The desktop's opener stands in with one that notes the address.
        bin_dir = os.path.join(work, "bin")
        os.makedirs(bin_dir)
        opener = os.path.join(bin_dir, "xdg-open")
        with open(opener, "w") as file:
            file.write("#!/bin/sh\nprintf '%%s\\n' \"$1\" >> '%s'\n" % self.opened)
        os.chmod(opener, 0o755)
        run_dir = os.path.join(work, "run")
        os.makedirs(run_dir)
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   PATH=bin_dir + os.pathsep + os.environ["PATH"])
        self.process = processes.start("program", [program], cwd=run_dir, env=env)
        found = subprocess.run([xdrive, "find", TITLE, str(int(HANG * 1000))],
                               capture_output=True, text=True)
        check(found.returncode == 0, "no window titled %r" % TITLE)
        self.x_window = found.stdout.strip()

        def application():
            desktop = Atspi.get_desktop(0)
            for app in children(desktop):
                if app.get_process_id() == self.process.pid:
                    return app
            return None

        self.app = wait_for("the program on the accessibility bus", application)
        # Every question goes to the program; nothing is answered from a stale copy.
        self.app.set_cache_mask(Atspi.Cache.NONE)
        self.frame = wait_for("the window", lambda: next(
            (c for c in children(self.app) if c.get_name() == TITLE), None))

    def keys(self, *chords):
        done = subprocess.run([self.xdrive, "key", self.x_window, *chords])
        check(done.returncode == 0, "cannot send keys %r" % (chords,))

    def tab_widget(self):
        return next(c for c in children(self.frame) if role(c) == "filler")

    def tabs(self):
        tab_list = next(c for c in children(self.tab_widget()) if role(c) == "page tab list")
        return [c for c in children(tab_list) if role(c) == "page tab"]

    def page(self, index):
        """The page on screen, the only one the page control offers a reader; it must be the
        page of that index."""
        stack = next(c for c in children(self.tab_widget()) if role(c) != "page tab list")
        check(role(stack) != "layered pane", "the pages are offered as a layered pane")
        pages = children(stack)
        check(len(pages) == 1, "the page control offers %d pages, not the one on screen"
              % len(pages))
        names = [TABS[language][index] for language in TABS]
        check(pages[0].get_name() in names, "page %d on screen is named %r" % (
            index, pages[0].get_name()))
        return pages[0]

    def window_controls(self):
        """What lies below the pages: the strip with the language list and the banner."""
        return [c for c in children(self.frame)
                if role(c) != "filler" and has_state(c, Atspi.StateType.VISIBLE)]

    def activate(self):
        """Gives the window the keyboard, as clicking into it would."""
        self.keys("Shift_L")
        wait_for("the window to be active", lambda: has_state(self.frame, Atspi.StateType.ACTIVE))

    def find(self, index, wanted_role, name):
        for node in controls(self.page(index)):
            reading = Reading(node)
            if reading.key == (wanted_role, name):
                return node
        raise Failure("no %s %r on page %d" % (wanted_role, name, index))

    def show_page(self, index):
        act(self.tabs()[index], "Press")
        wait_for("page %d to show" % index, lambda: has_state(self.page(index),
                                                              Atspi.StateType.SHOWING)
                 and controls(self.page(index)))
        check(has_state(self.page(index), Atspi.StateType.VISIBLE),
              "page %d shows but is not visible" % index)

    def language_is(self, language):
        return [t.get_name() for t in self.tabs()] == TABS[language]

    def close(self):
        subprocess.run([self.xdrive, "close", self.x_window], check=True)
        try:
            status = self.process.wait(timeout=HANG)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end")
        check(status == 0, "the program ended with status %d" % status)


def walk_pages(window, language):
    where = "window (%s)" % language
    print("%s:" % where)
    check(window.language_is(language), "%s: the tabs read %r" % (
        where, [t.get_name() for t in window.tabs()]))
    readings = [Reading(n) for n in window.window_controls()]
    for reading in readings:
        print(reading.line())
        check_reading(reading, where)
    check_expected(readings, window_expectations(language), where)
    # Below the pages the banner is opened by a click only; the Tab key passes it by.
    check(not any(r.role == "link" and r.focusable for r in readings),
          where + ": the banner takes the focus")
    for tab in window.tabs():
        check_reading(Reading(tab), where)

    for index, expected in enumerate(page_expectations(language)):
        window.show_page(index)
        where = "%s (%s)" % (TABS[language][index], language)
        print("%s:" % where)
        readings = [Reading(n) for n in controls(window.page(index))]
        for reading in readings:
            print(reading.line())
            check_reading(reading, where)
        check_expected(readings, expected, where)
        if index == 5:
            # The page's only controls: the Tab key reaches them there.
            links = [r for r in readings if r.role == "link"]
            check(len(links) == 4, "%s: %d links, not 4" % (where, len(links)))
            check(all(link.focusable for link in links), where + ": a link takes no focus")


def output_of(window):
    """The VideoRate result, while the window speaks Russian."""
    return Reading(window.find(0, "result", "Установите битрейт DivX")).name


def radio_pair_moves_with_arrows(window):
    """Right on the selected button selects its partner, which runs the page's calculator; Left
    goes back. The custom size differs from the preset, so the result changes both times."""
    window.show_page(0)
    first = window.find(0, "radio button", "Место из списка")
    second = window.find(0, "radio button", "Своё место в мегабайтах")
    check(has_state(first, Atspi.StateType.CHECKED), "VideoRate starts on the media list")
    preset_output = output_of(window)

    custom = window.find(0, "spin button", "Своё место в мегабайтах")
    custom.set_text_contents("700")
    wait_for("the custom size to be taken", lambda: text_of(custom) == "700")
    check(output_of(window) == preset_output, "the custom size counted while the list is chosen")

    first.grab_focus()
    wait_for("the first radio button to take the focus",
             lambda: has_state(first, Atspi.StateType.FOCUSED))
    window.keys("Right")
    wait_for("Right to select the custom size",
             lambda: has_state(second, Atspi.StateType.CHECKED)
             and not has_state(first, Atspi.StateType.CHECKED))
    wait_for("the focus to follow", lambda: has_state(second, Atspi.StateType.FOCUSED))
    custom_output = wait_for("the result for 700 MB",
                             lambda: output_of(window) != preset_output and output_of(window))
    print("  Right: %r -> %r" % (preset_output, custom_output))

    window.keys("Left")
    wait_for("Left to select the media list again",
             lambda: has_state(first, Atspi.StateType.CHECKED)
             and has_state(first, Atspi.StateType.FOCUSED))
    wait_for("the result for the preset", lambda: output_of(window) == preset_output)


def actions_reach_the_page(window):
    """An up-down's Increase is the up arrow; a radio button's Toggle is a click; a link's Press
    opens its address."""
    length = "Введите длину фильма в минутах"
    entry = window.find(0, "spin button", length)
    before, output = text_of(entry), output_of(window)
    act(entry, "Increase")
    wait_for("Increase to step the length",
             lambda: text_of(entry) == str(int(before) + 1) and output_of(window) != output)

    window.show_page(2)
    custom = window.find(2, "radio button", "Свой размер кадра")
    height = window.find(2, "result", "Необходимая высота кадра")
    factor = window.find(2, "spin button", "Свой размер кадра, к 100")
    factor.set_text_contents("200")
    wait_for("the custom ratio to be taken", lambda: text_of(factor) == "200")
    before = Reading(height).name
    act(custom, "Toggle")
    wait_for("Toggle to select the custom ratio",
             lambda: has_state(custom, Atspi.StateType.CHECKED)
             and not has_state(window.find(2, "radio button", "Размер кадра из списка"),
                               Atspi.StateType.CHECKED))
    wait_for("the height for the custom ratio", lambda: Reading(height).name != before)

    window.show_page(5)
    links = [n for n in controls(window.page(5)) if role(n) == "link"]
    for link in links:
        act(link, "Press")
    names = [link.get_name() for link in links]
    expected = [n if "://" in n else "mailto:" + n for n in names]

    def opened():
        with open(window.opened) as file:
            return file.read().split()

    # Each address goes to an opener of its own, and they may finish in any order.
    wait_for("the four addresses to open", lambda: len(opened()) >= 4)
    check(sorted(opened()) == sorted(expected), "opened %r, not %r" % (opened(), expected))


def switch_language(window, language):
    """As a keyboard user does: Tab round to the language list, then an arrow key."""
    lang_box = next(c for c in window.window_controls() if role(c) == "combo box")
    for _ in range(64):
        if has_state(lang_box, Atspi.StateType.FOCUSED):
            break
        window.keys("Tab")
    check(has_state(lang_box, Atspi.StateType.FOCUSED), "Tab never reaches the language list")
    window.keys("Down" if language == ENGLISH else "Up")
    wait_for("the captions in %s" % language, lambda: window.language_is(language))
    check(lang_box.get_name() == ("English" if language == ENGLISH else "Русский"),
          "the language list reads %r" % lang_box.get_name())


def main():
    global Atspi
    work, program, xdrive, daemon, launcher = map(os.path.abspath, sys.argv[1:6])
    processes = Processes(work)
    window = None
    try:
        start_buses(processes, work, daemon, launcher)
        Atspi = atspi_module()
        window = Window(processes, work, program, xdrive)
        # A first start restores the defaults, Russian among them, and shows VideoRate.
        wait_for("the restore", lambda: window.language_is(RUSSIAN) and has_state(
            window.page(0), Atspi.StateType.SHOWING) and output_of(window))
        window.activate()

        walk_pages(window, RUSSIAN)
        radio_pair_moves_with_arrows(window)
        actions_reach_the_page(window)
        switch_language(window, ENGLISH)
        walk_pages(window, ENGLISH)
        window.close()
    except Failure as failure:
        print("FAIL: %s" % failure, file=sys.stderr)
        for name in ("program", "session-bus", "a11y-launcher"):
            text = processes.log(name).strip()
            if text:
                print("--- %s:\n%s" % (name, text), file=sys.stderr)
        return 1
    finally:
        processes.stop_all()
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
