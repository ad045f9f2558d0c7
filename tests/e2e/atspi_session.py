"""What the end-to-end tests that read the window through AT-SPI share: failures and waits, the
processes a run starts (all ended and reaped however the run ends), and a D-Bus session bus with
the accessibility bus, private to the run.

The buses live in the run's scratch directory, which is also the runtime directory and home, so
that runs in parallel never share a bus and nothing is written outside the directory. Every wait
polls for what it waits for; the limits are there for a hang only.
"""

import ctypes
import os
import signal
import subprocess
import time

HANG = 60.0  # seconds; only a hang waits this long


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, predicate, limit=HANG):
    deadline = time.monotonic() + limit
    last_error = None
    while True:
        try:
            result = predicate()
        except Exception as error:  # the tree changes under us while a page is built
            result, last_error = None, error
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure("gave up waiting for %s%s" % (
                what, " (last: %s)" % last_error if last_error else ""))
        time.sleep(0.05)


# ---------------------------------------------------------------------------------------------
# Processes: the buses and the program, all ended and reaped however the run ends.


class Processes:
    def __init__(self, work):
        self.work = work
        self.started = []
        # Children of what we start (the accessibility bus, the registry) come back to us when
        # their parent ends first, so that none is left behind as a zombie.
        libc = ctypes.CDLL(None, use_errno=True)
        PR_SET_CHILD_SUBREAPER = 36
        libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)

    def start(self, name, argv, **kwargs):
        log = open(os.path.join(self.work, name + ".log"), "wb")
        process = subprocess.Popen(argv, stdout=log, stderr=subprocess.STDOUT, **kwargs)
        self.started.append((name, process))
        return process

    def log(self, name):
        try:
            with open(os.path.join(self.work, name + ".log"), encoding="utf-8",
                      errors="replace") as file:
                return file.read()
        except OSError:
            return ""

    def stop_all(self):
        for _, process in reversed(self.started):
            if process.poll() is None:
                process.terminate()
        for _, process in reversed(self.started):
            try:
                process.wait(timeout=HANG)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        # What the buses started ends when its bus goes away; reap it, and end what lingers.
        deadline = time.monotonic() + HANG
        while self.children():
            self.reap()
            if time.monotonic() > deadline:
                for pid in self.children():
                    os.kill(pid, signal.SIGKILL)
                deadline = float("inf")
            time.sleep(0.05)

    @staticmethod
    def children():
        pids = []
        for task in os.listdir("/proc/self/task"):
            try:
                with open("/proc/self/task/%s/children" % task) as file:
                    pids += [int(pid) for pid in file.read().split()]
            except OSError:
                pass
        return pids

    @staticmethod
    def reap():
        try:
            while os.waitpid(-1, os.WNOHANG)[0] > 0:
                pass
        except ChildProcessError:
            pass


SESSION_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def start_buses(processes, work, daemon, launcher):
    """A session bus and the accessibility bus, both private to this run."""
    runtime = os.path.join(work, "runtime")
    home = os.path.join(work, "home")
    os.makedirs(runtime, mode=0o700)
    os.makedirs(home, mode=0o700)
    config = os.path.join(work, "session.conf")
    with open(config, "w") as file:
        file.write(SESSION_CONFIG.format(socket=os.path.join(work, "session-bus")))
    os.environ.update({
        "XDG_RUNTIME_DIR": runtime,
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        # Settings read by the bus launcher stay in memory, nothing is written under HOME.
        "GSETTINGS_BACKEND": "memory",
    })
    os.environ.pop("AT_SPI_BUS_ADDRESS", None)

    read_end, write_end = os.pipe()
    processes.start("session-bus", [daemon, "--config-file=" + config, "--nofork",
                                    "--print-address=%d" % write_end], pass_fds=(write_end,))
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        address = pipe.readline().strip()  # the daemon writes it once it listens
    check(address, "the session bus did not start: " + processes.log("session-bus"))
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = address

    # The launcher owns org.a11y.Bus on the session bus and starts the accessibility bus in the
    # runtime directory; the program's bridge and the reader both find it through the launcher.
    processes.start("a11y-launcher", [launcher, "--launch-immediately", "--a11y=1"])

    import gi
    gi.require_version("Gio", "2.0")
    from gi.repository import Gio, GLib
    session = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
        | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    def accessibility_bus():
        reply = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                  None, GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE,
                                  int(HANG * 1000), None)
        return reply.unpack()[0]

    address = wait_for("the accessibility bus", accessibility_bus)
    session.close_sync(None)
    check(runtime in address, "the accessibility bus is outside the runtime directory: " + address)


def atspi_module():
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
    return Atspi
