#!/usr/bin/env python3
"""The terminal commands with the real ffprobe and ffmpeg, as a script that encodes uses them.

    ffmpeg_test.py lengths TOLVANE FFMPEG FFPROBE
        ffprobe's durations of generated clips, in both forms it writes them, passed unchanged to
        video-rate and disk-space, against exact arithmetic; and its default form refused as a
        number of minutes.
    ffmpeg_test.py encodes TOLVANE FFMPEG FFPROBE [--report]
        Two-pass encodes with --container at a table of targets, lengths, frame rates and audio
        rates, in MP4, Matroska and WebM: every file at or under its target, and within a few per
        cent of it. With --report, also the same encodes at the plain result, and a table of both.
    ffmpeg_test.py manual TOLVANE FFMPEG FFPROBE MANUAL
        The manual page's two-pass example, run as it is written, twice in a row.

The clips are ffmpeg's testsrc2 picture with grain over it, so that every frame costs bits as a
film's do (testsrc2 alone is so plain that x264 cannot spend a film's bitrate on it), and a sine
tone; small frames (256x144) and seconds, so that the encodes stay quick.
"""

import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
from fractions import Fraction

TOLVANE = FFMPEG = FFPROBE = ""
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def run(args, **kwargs):
    result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            **kwargs)
    if result.returncode != 0:
        raise SystemExit("FAIL: %s ended with %d:\n%s" % (" ".join(args), result.returncode,
                                                          result.stderr[-3000:]))
    return result.stdout


def tolvane(*args):
    """The command's status, standard output and standard error."""
    result = subprocess.run([TOLVANE] + list(args), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, env=dict(os.environ, LC_ALL="C"))
    return result.returncode, result.stdout, result.stderr


def make_clip(path, seconds, size="256x144", fps="25", sample_rate=48000):
    run([FFMPEG, "-v", "error", "-y",
         "-f", "lavfi", "-i", "testsrc2=size=%s:rate=%s:duration=%s,noise=alls=10:allf=t"
         % (size, fps, seconds),
         "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=%d:duration=%s"
         % (sample_rate, seconds),
         "-c:v", "ffv1", "-c:a", "flac", path])


def probe(path, *entries):
    return run([FFPROBE, "-v", "error", "-of", "default=nw=1:nk=1"] + list(entries)
               + [path]).strip()


def exact_seconds(text):
    """A duration as ffprobe writes it, H:MM:SS.ffffff or S.ffffff, as an exact fraction."""
    seconds = Fraction(0)
    for part in text.split(":"):
        seconds = seconds * 60 + Fraction(part)
    return seconds


# ---- lengths


def lengths(scratch):
    # A clip under a second, one with a fraction, one over a minute; 64x36 frames, as nothing is
    # encoded from them.
    sizes = [("8MB", 8000000), ("25MB", 25000000), ("700", 700 * 1024 * 1024),
             ("4.7GB", 4700000000)]
    for duration in ["0.4", "7.3", "61.04"]:
        clip = os.path.join(scratch, "clip-%s.mkv" % duration)
        make_clip(clip, duration, size="64x36")
        plain = probe(clip, "-show_entries", "format=duration")
        sexagesimal = probe(clip, "-sexagesimal", "-show_entries", "format=duration")
        if not re.fullmatch(r"\d+\.\d{6}", plain) or \
                not re.fullmatch(r"\d+:\d\d:\d\d\.\d{6}", sexagesimal):
            fail("ffprobe wrote %r and %r, not the forms this test knows" % (plain, sexagesimal))
            continue
        seconds = math.ceil(exact_seconds(plain))
        if math.ceil(exact_seconds(sexagesimal)) != seconds:
            fail("ffprobe's two forms %r and %r differ" % (plain, sexagesimal))
        print("%s: ffprobe says %s and %s, %d s counted" % (clip, plain, sexagesimal, seconds))
        for audio in [[], ["128"], ["128", "64"]]:
            audio_args = [a for rate in audio for a in ("--audio", rate)]
            total = sum(int(rate) for rate in audio)
            for form in [("--seconds", plain), ("--length", sexagesimal)]:
                for size, size_bytes in sizes:
                    rate = size_bytes // (128 * seconds) - total
                    want = (0, "%d\n" % rate) if rate >= 1 else (1, "")
                    status, out, err = tolvane("video-rate", *form, "--size", size, *audio_args)
                    if (status, out) != want:
                        fail("video-rate %s %s --size %s %s: %d %r %r, expected %r"
                             % (*form, size, audio, status, out, err, want))
                for video in [250, 2500, 40000]:
                    megabytes = (video + total) * seconds // 8192
                    want = (0, "%d\n" % megabytes) if megabytes >= 1 else (1, "")
                    status, out, err = tolvane("disk-space", *form, "--video", str(video),
                                               *audio_args)
                    if (status, out) != want:
                        fail("disk-space %s %s --video %d %s: %d %r %r, expected %r"
                             % (*form, video, audio, status, out, err, want))
        # ffprobe's default form is never taken for minutes.
        status, out, err = tolvane("video-rate", "--length", plain, "--size", "700")
        if status != 2 or out or "--seconds" not in err:
            fail("--length %s: %d %r %r, not refused" % (plain, status, out, err))


# ---- encodes

# The manual's recipe: libx264 and AAC in MP4 and Matroska; libvpx-vp9 and Opus at a constant rate
# in WebM (-deadline good -cpu-used 8 -row-mt 1 only make VP9 quick enough for a test).
CODECS = {
    "mp4": (["-c:v", "libx264"], ["-c:a", "aac"]),
    "mkv": (["-c:v", "libx264"], ["-c:a", "aac"]),
    "webm": (["-c:v", "libvpx-vp9", "-deadline", "good", "-cpu-used", "8", "-row-mt", "1"],
             ["-c:a", "libopus", "-vbr", "off"]),
}

# Container, seconds, frame rate, sample rate, target, audio kbit/s (k = 1000, as ffmpeg's): the
# video between 450 and 750 kbit/s, which x264 and VP9 spend on these clips as on a film.
CASES = [
    ("mp4", 5, "25", 48000, "500kB", 96),
    ("mp4", 8, "30000/1001", 44100, "768KiB", 64),
    ("mp4", 12, "24000/1001", 48000, "1MB", 128),
    ("mkv", 6, "25", 48000, "600kB", 128),
    ("mkv", 10, "30000/1001", 44100, "1MiB", 96),
    ("webm", 6, "25", 48000, "500kB", 64),
    ("webm", 8, "30000/1001", 48000, "600kB", 96),
]
# Within a few per cent: what the encoders' rate control varies by, the share kept for it, and
# what the count of the container's bytes takes above the bytes written.
TOLERANCE = 0.05


def size_in_bytes(size):
    units = {"kB": 10**3, "MB": 10**6, "KiB": 2**10, "MiB": 2**20}
    number, unit = re.fullmatch(r"([\d.]+)(\w+)", size).groups()
    return math.floor(Fraction(number) * units[unit])


def encode(container, clip, rate, audio, out, passes):
    video, sound = CODECS[container]
    run([FFMPEG, "-y", "-v", "error", "-i", clip] + video
        + ["-b:v", "%dk" % rate, "-pass", "1", "-passlogfile", passes, "-an", "-f", "null",
           os.devnull])
    run([FFMPEG, "-y", "-v", "error", "-i", clip] + video
        + ["-b:v", "%dk" % rate, "-pass", "2", "-passlogfile", passes] + sound
        + ["-b:a", "%dk" % audio, out])
    return os.path.getsize(out)


def encodes(scratch, report):
    rows = []
    for container, seconds, fps, sample_rate, target, audio in CASES:
        clip = os.path.join(scratch, "clip-%d-%s-%d.mkv" % (seconds, fps.replace("/", "_"),
                                                            sample_rate))
        if not os.path.exists(clip):
            make_clip(clip, seconds, fps=fps, sample_rate=sample_rate)
        length = probe(clip, "-show_entries", "format=duration")
        frame_rate = probe(clip, "-select_streams", "v:0", "-show_entries",
                           "stream=avg_frame_rate")
        target_bytes = size_in_bytes(target)
        case = "%s, %s s at %s fps, %s with %dk audio" % (container, length, frame_rate, target,
                                                          audio)
        status, out, err = tolvane("video-rate", "--seconds", length, "--size", target,
                                   "--audio", str(audio), "--container", container,
                                   "--fps", frame_rate)
        if status != 0:
            fail("%s: video-rate said %r" % (case, err))
            continue
        rate = int(out)
        size = encode(container, clip, rate, audio, os.path.join(scratch, "out." + container),
                      os.path.join(scratch, "passes"))
        under = 1 - size / target_bytes
        row = [container, case, rate, size, target_bytes, under]
        if size > target_bytes:
            fail("%s: %d kbit/s made %d bytes, over the %d of the target" % (case, rate, size,
                                                                               target_bytes))
        elif under > TOLERANCE:
            fail("%s: %d kbit/s made %d bytes, %.2f %% under the target" % (case, rate, size,
                                                                               100 * under))
        if report:
            status, out, err = tolvane("video-rate", "--seconds", length, "--size", target,
                                       "--audio", str(audio))
            plain = int(out) if status == 0 else None
            size = encode(container, clip, plain, audio,
                          os.path.join(scratch, "out." + container),
                          os.path.join(scratch, "passes")) if plain else None
            row += [plain, size, 1 - size / target_bytes if size else None]
        rows.append(row)
        print("%-60s %6d kbit/s: %9d bytes of %9d, %5.2f %% under" % (case, rate, row[3],
                                                                        target_bytes,
                                                                        100 * under))
    print_spread(rows, 5, "with --container")
    if report:
        print("\nThe same without --container (the window's result):")
        for row in rows:
            print("%-60s %6s kbit/s: %9s bytes, %s" % (
                row[1], row[6], row[7],
                "%.2f %% %s" % (abs(100 * row[8]), "under" if row[8] >= 0 else "OVER")
                if row[8] is not None else "no bitrate"))
        print_spread([r for r in rows if r[8] is not None], 8, "without --container")


def print_spread(rows, column, title):
    print("\nDistance under the target, %s (negative: over):" % title)
    for container in ["mp4", "mkv", "webm"]:
        values = sorted(100 * row[column] for row in rows if row[0] == container)
        if not values:
            continue
        middle = len(values) // 2
        median = values[middle] if len(values) % 2 else (values[middle - 1] + values[middle]) / 2
        print("  %-5s %d encodes: closest %.2f %%, median %.2f %%, farthest %.2f %%"
              % (container, len(values), values[0], median, values[-1]))


# ---- the manual's example


def roff_to_shell(text):
    return (text.replace("\\-", "-").replace("\\e", "\\").replace("\\(aq", "'")
            .replace("\\(dq", '"').replace("\\~", " "))


def manual(scratch, manual_page):
    with open(manual_page, encoding="utf-8") as page:
        source = page.read()
    examples = source[source.index(".SH EXAMPLES"):]
    examples = examples[:examples.index("\n.SH ", 1)]
    scripts = [block for block in re.findall(r"^\.nf\n(.*?)^\.fi$", examples, re.M | re.S)
               if "ffmpeg" in block]
    if len(scripts) != 1:
        fail("the manual's examples hold %d scripts with ffmpeg, not one" % len(scripts))
        return
    script = roff_to_shell(scripts[0])
    target = size_in_bytes(re.search(r"\bsize=(\S+)", script).group(1))
    work = os.path.join(scratch, "work")
    temporary = os.path.join(scratch, "tmp")
    tools = os.path.join(scratch, "bin")
    for folder in [work, temporary, tools]:
        os.makedirs(folder)
    for tool in [TOLVANE, FFMPEG, FFPROBE]:
        os.symlink(tool, os.path.join(tools, os.path.basename(tool)))
    make_clip(os.path.join(work, "film.mkv"), 4)
    environment = dict(os.environ, PATH=tools + os.pathsep + os.environ["PATH"],
                       TMPDIR=temporary, LC_ALL="C")
    outputs = re.findall(r"(\S+\.mp4)\s*$", script, re.M)
    for attempt in [1, 2]:
        result = subprocess.run(["sh", "-c", script], cwd=work, env=environment,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, timeout=600)
        if result.returncode != 0:
            fail("the manual's example, run %d, ended with %d:\n%s" % (attempt, result.returncode,
                                                                      result.stderr[-3000:]))
            return
        if len(outputs) != 1 or not os.path.exists(os.path.join(work, outputs[0])):
            fail("the manual's example made no %s" % outputs)
            return
        size = os.path.getsize(os.path.join(work, outputs[0]))
        if size > target:
            fail("the manual's example made %d bytes, over its %d" % (size, target))
        if os.listdir(temporary):
            fail("the manual's example left %s in the temporary folder"
                 % os.listdir(temporary))
        print("run %d: %s of %d bytes, target %d" % (attempt, outputs[0], size, target))


def main():
    global TOLVANE, FFMPEG, FFPROBE
    if len(sys.argv) < 5:
        raise SystemExit(__doc__)
    mode = sys.argv[1]
    TOLVANE, FFMPEG, FFPROBE = (os.path.abspath(p) if os.sep in p else shutil.which(p)
                                for p in sys.argv[2:5])
    scratch = tempfile.mkdtemp(prefix="tolvane-ffmpeg-")
    try:
        if mode == "lengths":
            lengths(scratch)
        elif mode == "encodes":
            encodes(scratch, "--report" in sys.argv[5:])
        elif mode == "manual":
            manual(scratch, sys.argv[5])
        else:
            raise SystemExit(__doc__)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    if failures:
        raise SystemExit("%d failures" % len(failures))
    print("ok")


if __name__ == "__main__":
    main()
