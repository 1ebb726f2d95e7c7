#!/usr/bin/env python3
"""orvanta-bench-big-folder: a folder of N real photos, opened by the real program.

Builds a folder of N photos (hard links to a few dozen real JPEG photos of 1.3 to 24 MP, many
progressive, some with an orientation tag, named so that the natural order mixes them), starts
the real program on it under a private Xvfb (1280x1024x24) with a private HOME and XDG folders
and the picture limit set to 0, and prints side by side, in one run:

  - time to the first screenful and to the whole wall, next to vipsthumbnail -s 512x512 over
    the same files;
  - the same for a second open (fresh process, same cache folder);
  - peak RSS (VmHWM);
  - frames per second while flying (an arrow key held with xdotool), with the whole wall in
    view and close up after Home, at the window size of the screen;
  - idle CPU (% of one core over 10 s once everything has settled);
  - cold start: launch to the first picture on screen, against feh launch to its window mapped
    on the same picture (several runs, median);
  - the goals next to each figure, and how busy the machine was with other work meanwhile.

The program reports its own moments through ORVANTA_BENCH_LOG (src/app/BenchLog.h). A benchmark,
run by hand, never by ctest: figures taken while other work runs on the machine are noisy, so
each row says how many cores other processes kept busy during it.
"""

import argparse
import hashlib
import json
import math
import os
import random
import re
import resource
import shutil
import signal
import statistics
import subprocess
import sys
import threading
import time

SOURCE_DIR = "@CMAKE_SOURCE_DIR@"
PROGRAM = "@ORVANTA_BIN_DIR@/orvanta"
BUILD_TYPE = "@CMAKE_BUILD_TYPE@"

SCREEN = (1280, 1024)
CLK_TCK = os.sysconf("SC_CLK_TCK")
PARTS = ("vips", "open", "fly", "idle", "second", "cold")

# The first view at start (window at its first size, 5 columns, the camera where it starts)
# shows slots 1-3 and 6-8 of the wall; in the wall's order that is the first 8 pictures.
FIRST_SCREENFUL = 8

# Photo variants made from each source photo: (megapixels or None for the source's own size,
# progressive, quality, chroma sampling). Orientation tags are added to every fourth variant.
VARIANTS = [
    (None, True, 92, "2x1"),
    (1.3, True, 88, "2x2"),
    (2.5, False, 90, "1x1"),
    (5.0, True, 90, "2x2"),
    (16.0, False, 92, "2x1"),
    (24.0, True, 90, "2x2"),
]
ORIENTATIONS = (6, 8, 3)
PHOTOS_STAMP = "photos-v1"


def log(text):
    print(text, file=sys.stderr, flush=True)


def load_average():
    return "%.2f %.2f %.2f" % os.getloadavg()


# --- processes and the machine ----------------------------------------------------------------

def proc_cpu_ticks(pid):
    """utime + stime of a live process, in clock ticks (None once it is gone)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except (OSError, IndexError, ValueError):
        return None


def proc_status_kb(pid, key):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
    except (OSError, ValueError):
        pass
    return None


def machine_busy_ticks():
    with open("/proc/stat") as f:
        values = [int(v) for v in f.readline().split()[1:]]
    # user nice system idle iowait irq softirq steal (guest time is inside user already)
    return sum(values[:8]) - values[3] - values[4]


def children_ticks():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (r.ru_utime + r.ru_stime) * CLK_TCK


class Phase:
    """How many cores other processes kept busy while one measurement ran."""

    def __init__(self, pids):
        self.pids = [p for p in pids if p]
        self.start = time.monotonic()
        self.busy = machine_busy_ticks()
        self.own = {p: proc_cpu_ticks(p) or 0 for p in self.pids}
        self.children = children_ticks()
        self.load = os.getloadavg()[0]

    def others(self):
        seconds = time.monotonic() - self.start
        busy = machine_busy_ticks() - self.busy
        own = children_ticks() - self.children
        for p, t in self.own.items():
            now = proc_cpu_ticks(p)
            if now is not None:
                own += now - t
        return max(0.0, (busy - own) / CLK_TCK / max(seconds, 1e-6))

    def describe(self):
        return "others %.1f cores, load %.1f" % (self.others(), self.load)


class Xvfb:
    """A private X server: a display number far from the usual ones and a cookie of its own, so
    no other client on the machine draws on it or sends it keys."""

    def __init__(self, work):
        self.auth = os.path.join(work, "Xauthority")
        open(self.auth, "w").close()
        cookie = "%032x" % random.SystemRandom().getrandbits(128)
        for number in range(180, 400):
            if os.path.exists("/tmp/.X%d-lock" % number) or os.path.exists("/tmp/.X11-unix/X%d" % number):
                continue
            display = ":%d" % number
            subprocess.run(["xauth", "-f", self.auth, "add", display, ".", cookie], check=True)
            self.proc = subprocess.Popen(
                ["Xvfb", display, "-auth", self.auth, "-screen", "0", "%dx%dx24" % SCREEN, "-nolisten", "tcp"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.display = display
            for _ in range(100):
                if self.proc.poll() is not None:
                    break
                if subprocess.run(["xdpyinfo"], env=self.env(), stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL).returncode == 0:
                    return
                time.sleep(0.1)
            self.stop()
        raise RuntimeError("could not start Xvfb")

    def env(self, base=None):
        return dict(base if base is not None else os.environ, DISPLAY=self.display, XAUTHORITY=self.auth)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


class MapWatcher:
    """Times when top-level windows are mapped on the display (xev on the root's substructure)."""

    def __init__(self, xvfb):
        self.proc = subprocess.Popen(["stdbuf", "-oL", "xev", "-root", "-event", "substructure"],
                                     env=xvfb.env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.maps = []
        self.unmaps = []
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()
        time.sleep(0.3)  # xev has selected its events before anything is started

    def _read(self):
        for line in self.proc.stdout:
            if line.startswith("MapNotify"):
                with self.lock:
                    self.maps.append(time.monotonic())
            elif line.startswith("UnmapNotify"):
                with self.lock:
                    self.unmaps.append(time.monotonic())

    def first_map_after(self, t):
        with self.lock:
            later = [m for m in self.maps if m >= t]
        return later[0] if later else None

    def unmapped_between(self, a, b):
        with self.lock:
            return [u for u in self.unmaps if a <= u <= b]

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


# --- the photos -------------------------------------------------------------------------------

def corpus_dir():
    for d in (os.path.join(SOURCE_DIR, "tests", "corpus", "jpeg"),
              os.path.join(SOURCE_DIR, "..", "shared", "corpus", "jpeg")):
        if os.path.isdir(d):
            return os.path.normpath(d)
    return None


def identify(path):
    """(width, height, progressive, orientation) or None when ImageMagick cannot read it."""
    try:
        out = subprocess.run(["identify", "-format", "%w %h %[interlace] %[EXIF:Orientation]\n", path],
                             capture_output=True, text=True, timeout=60).stdout.split("\n")[0].split()
        orientation = int(out[3]) if len(out) > 3 and out[3].isdigit() else 1
        return int(out[0]), int(out[1]), out[2] == "JPEG", orientation
    except (subprocess.SubprocessError, IndexError, ValueError):
        return None


def source_photos(folder):
    sources = []
    for name in sorted(os.listdir(folder)):
        if not name.lower().endswith((".jpg", ".jpeg", ".jpe")):
            continue
        path = os.path.join(folder, name)
        info = identify(path)
        if info and 1.3e6 <= info[0] * info[1] <= 24.5e6:
            sources.append(path)
    return sources


def make_photo_set(work, corpus):
    """The few dozen distinct photos, made once into WORK/photos and reused by later runs."""
    target = os.path.join(work, "photos")
    stamp = os.path.join(target, PHOTOS_STAMP + ".json")
    sources = source_photos(corpus)
    if not sources:
        raise SystemExit("no JPEG photos of 1.3 to 24 MP in %s" % corpus)
    # Keyed by content, so the same set serves wherever the corpus lies (runs stay comparable).
    key = [[os.path.basename(s), os.path.getsize(s), file_digest(s)] for s in sources]
    if os.path.exists(stamp):
        with open(stamp) as f:
            if json.load(f).get("sources") == key:
                return sorted(os.path.join(target, n) for n in os.listdir(target) if n.endswith(".jpg"))
    shutil.rmtree(target, ignore_errors=True)
    os.makedirs(target)
    log("making the photo set from %d photos of %s (once; kept in %s) ..." % (len(sources), corpus, target))
    jobs = []
    made = []
    variant_number = 0
    for i, src in enumerate(sources):
        base = os.path.splitext(os.path.basename(src))[0]
        own = os.path.join(target, "%02d-%s-source.jpg" % (i, base))
        link_or_copy(src, own)
        made.append((own, None))
        w, h = identify(src)[:2]
        for mp, progressive, quality, sampling in VARIANTS:
            out = os.path.join(target, "%02d-%s-%s%s.jpg" % (i, base, "own" if mp is None else "%gmp" % mp,
                                                             "-prog" if progressive else ""))
            cmd = ["nice", "convert", src]
            if mp is not None:
                scale = math.sqrt(mp * 1e6 / (w * h))
                cmd += ["-filter", "Triangle", "-resize", "%dx%d!" % (round(w * scale), round(h * scale))]
            cmd += ["-quality", str(quality), "-sampling-factor", sampling]
            if progressive:
                cmd += ["-interlace", "JPEG"]
            cmd.append(out)
            variant_number += 1
            orientation = ORIENTATIONS[(variant_number // 4) % len(ORIENTATIONS)] if variant_number % 4 == 0 else None
            jobs.append((cmd, out, orientation))
    running = []
    for cmd, out, orientation in jobs:
        while len(running) >= 2:
            running.pop(0).wait()
        running.append(subprocess.Popen(cmd))
        made.append((out, orientation))
    for p in running:
        p.wait()
    for out, orientation in made:
        if orientation:
            subprocess.run(["exiftool", "-q", "-overwrite_original", "-n", "-Orientation=%d" % orientation, out],
                           check=True)
    for out, _ in made:
        if not os.path.exists(out) or identify(out) is None:
            raise SystemExit("could not make %s" % out)
    with open(stamp, "w") as f:
        json.dump({"sources": key}, f)
    return sorted(out for out, _ in made)


def file_digest(path):
    with open(path, "rb") as f:
        return hashlib.sha1(f.read()).hexdigest()


def link_or_copy(src, dst):
    try:
        os.link(src, dst)
    except OSError:
        shutil.copy2(src, dst)


def describe_photos(photos):
    infos = [identify(p) for p in photos]
    mps = [w * h / 1e6 for w, h, _, _ in infos]
    return "%d distinct photos, %.1f-%.1f MP (median %.1f), %d progressive, %d with an orientation tag" % (
        len(photos), min(mps), max(mps), statistics.median(mps),
        sum(1 for i in infos if i[2]), sum(1 for i in infos if i[3] != 1))


def build_folder(work, photos, n):
    """N links named photo-1.jpg .. photo-N.jpg; consecutive names are different photos."""
    folder = os.path.join(work, "folder-%d" % n)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    rng = random.Random(17)
    order = []
    while len(order) < n:
        batch = list(photos)
        rng.shuffle(batch)
        if order and batch[0] == order[-1]:
            batch.append(batch.pop(0))
        order += batch
    files = []
    for i in range(n):
        path = os.path.join(folder, "photo-%d.jpg" % (i + 1))
        link_or_copy(order[i], path)
        files.append(path)
    return folder, files


# --- the program --------------------------------------------------------------------------------

class BenchLog:
    """Reads the program's ORVANTA_BENCH_LOG file as it grows."""

    def __init__(self, path):
        self.path = path
        self.offset = 0
        self.partial = ""
        self.clock = None      # CLOCK_MONOTONIC ms of the program's start-up
        self.events = []       # (monotonic seconds, event, value)

    def read(self):
        try:
            with open(self.path) as f:
                f.seek(self.offset)
                text = f.read()
                self.offset = f.tell()
        except OSError:
            return
        text = self.partial + text
        lines = text.split("\n")
        self.partial = lines.pop()
        for line in lines:
            parts = line.split()
            if len(parts) != 3:
                continue
            ms, event, value = float(parts[0]), parts[1], parts[2]
            if event == "clock":
                self.clock = float(value)
                continue
            if self.clock is not None:
                self.events.append(((self.clock + ms) / 1000.0, event, float(value)))

    def first(self, event, after=0.0, at_least=None):
        for t, e, v in self.events:
            if e == event and t >= after and (at_least is None or v >= at_least):
                return t, v
        return None

    def frames_between(self, a, b):
        return [t for t, e, _ in self.events if e == "frame" and a <= t <= b]

    def drawn_after(self, t):
        """When a frame started after t was surely drawn: the frame update after the one that
        followed t (a frame update is drawn after it returns)."""
        frames = [f for f, e, _ in self.events if e == "frame" and f > t]
        return frames[1] if len(frames) > 1 else None


class Program:
    def __init__(self, args, env, log_path, target, stdout_path):
        if os.path.exists(log_path):
            os.remove(log_path)
        self.log = BenchLog(log_path)
        self.launch = time.monotonic()
        self.out = open(stdout_path, "w")
        self.proc = subprocess.Popen([args.program, target], env=dict(env, ORVANTA_BENCH_LOG=log_path),
                                     stdout=self.out, stderr=subprocess.STDOUT)
        self.pid = self.proc.pid
        self.rss = []          # (seconds since launch, VmRSS MB)
        self.exit_note = ""

    def hwm_mb(self):
        kb = proc_status_kb(self.pid, "VmHWM")
        return kb / 1024 if kb else None

    def sample(self):
        self.log.read()
        kb = proc_status_kb(self.pid, "VmRSS")
        if kb:
            self.rss.append((time.monotonic() - self.launch, kb / 1024))

    def wait_for(self, condition, timeout, rss_cap_mb=None, every=0.05):
        end = time.monotonic() + timeout
        last_rss = 0.0
        while time.monotonic() < end:
            self.log.read()
            if time.monotonic() - last_rss >= 1.0:
                self.sample()
                last_rss = time.monotonic()
                if rss_cap_mb and self.rss and self.rss[-1][1] > rss_cap_mb:
                    return "rss-cap"
            if condition():
                return "done"
            if self.proc.poll() is not None:
                self.log.read()
                return "done" if condition() else "exited"
            time.sleep(every)
        return "timeout"

    def window(self, xvfb):
        for _ in range(50):
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid)],
                                 env=xvfb.env(), capture_output=True, text=True).stdout.split()
            if not out:
                out = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "Orvanta"],
                                     env=xvfb.env(), capture_output=True, text=True).stdout.split()
            if out:
                return out[-1]
            time.sleep(0.1)
        return None

    def stop(self):
        if self.proc.poll() is not None:
            self.exit_note = "had exited by itself (code %s)" % self.proc.returncode
            self.out.close()
            return
        t = time.monotonic()
        self.proc.send_signal(signal.SIGTERM)
        try:
            code = self.proc.wait(30)
            self.exit_note = "exit code %d, %.1f s after SIGTERM" % (code, time.monotonic() - t)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            self.exit_note = "did not end within 30 s of SIGTERM: killed"
        self.out.close()


def private_env(work, xvfb, clear_cache):
    home = os.path.join(work, "home")
    for sub in (".config", ".local/share", "run"):
        os.makedirs(os.path.join(home, sub), exist_ok=True)
    os.chmod(os.path.join(home, "run"), 0o700)
    cache = os.path.join(home, ".cache")
    if clear_cache:
        shutil.rmtree(cache, ignore_errors=True)
    os.makedirs(cache, exist_ok=True)
    config = os.path.join(home, ".config", "Tamsorel", "Orvanta")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "options.txt"), "w") as f:
        f.write("spnMaxPicturesAtOnce=0\n")
    env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "QT_", "ORVANTA_"))}
    env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_CACHE_HOME=cache,
               XDG_DATA_HOME=os.path.join(home, ".local", "share"), XDG_RUNTIME_DIR=os.path.join(home, "run"),
               LIBGL_ALWAYS_SOFTWARE="1", QT_QPA_PLATFORM="xcb")
    return xvfb.env(env)


def xdotool(xvfb, *args):
    subprocess.run(["xdotool"] + list(args), env=xvfb.env(),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def screenshot(xvfb, path):
    subprocess.run(["import", "-window", "root", path], env=xvfb.env(),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def open_folder(args, xvfb, env, folder, n, label, results, full):
    """One open of the folder by a fresh process. With full, also flies and idles."""
    r = {"label": label}
    phase = Phase([xvfb.proc.pid])
    watcher = MapWatcher(xvfb)
    prog = Program(args, env, os.path.join(results, label + ".log"), folder, os.path.join(results, label + ".out"))
    phase.pids.append(prog.pid)
    phase.own[prog.pid] = 0
    L = prog.log

    def screenful():
        hit = L.first("attached", at_least=min(args.first_screenful, n))
        return hit and L.drawn_after(hit[0])

    shot = {"taken": not args.screenshots}

    def loaded():
        if not shot["taken"] and screenful():
            shot["taken"] = True
            screenshot(xvfb, os.path.join(results, label + "-first-screenful.png"))
        return L.first("load-end")

    status = prog.wait_for(loaded, args.timeout, args.rss_cap)
    if status == "done":
        prog.wait_for(screenful, 2)
    prog.sample()
    launch = prog.launch
    ready = L.first("ready")
    r["ready_s"] = ready[0] - launch if ready else None
    s = screenful()
    r["first_screenful_s"] = s - launch if s else None
    end = L.first("load-end")
    attached = [v for _, e, v in L.events if e == "attached"]
    r["attached"] = int(max(attached)) if attached else 0
    r["whole_wall_s"] = end[0] - launch if end and r["attached"] >= n else None
    if L.clock is None:
        r["status"] = "no bench log (is src/app/BenchLog wired in?)"
    elif r["whole_wall_s"] is not None:
        r["status"] = "finished"
    elif status == "done":
        r["status"] = "load ended early"
    else:
        r["status"] = status
    closed = watcher.unmapped_between(launch, time.monotonic())
    if closed:
        r["window_unmapped_s"] = [u - launch for u in closed]
    watcher.stop()
    r["load_cpu_s"] = (proc_cpu_ticks(prog.pid) or 0) / CLK_TCK
    r["hwm_load_mb"] = prog.hwm_mb()
    r["others_load"] = phase.describe()
    if r["status"] != "finished":
        r["elapsed_s"] = (end[0] if end else time.monotonic()) - launch
        log("%s: %s after %.0f s with %d of %d pictures attached, RSS %.0f MB%s" % (
            label, r["status"], r["elapsed_s"], r["attached"], n, prog.rss[-1][1] if prog.rss else 0,
            "; a window was unmapped at %s s" % ", ".join("%.1f" % u for u in r["window_unmapped_s"])
            if closed else ""))
    if args.screenshots:
        screenshot(xvfb, os.path.join(results, label + "-loaded.png"))

    if full and r["status"] == "finished" and prog.proc.poll() is None:
        win = prog.window(xvfb)
        if win is None:
            r["fly_note"] = "window not found"
        else:
            # The camera frames the wall after the load: let it settle, then fly at screen size.
            time.sleep(args.settle)
            if "fly" in args.parts:
                xdotool(xvfb, "windowmove", "--sync", win, "0", "0")
                xdotool(xvfb, "windowsize", "--sync", win, str(SCREEN[0]), str(SCREEN[1]))
                xdotool(xvfb, "windowfocus", "--sync", win)
                xdotool(xvfb, "key", "KP_Multiply")  # frame the whole wall again at the new size
                time.sleep(args.settle)
                r["fly_far"] = fly(args, xvfb, prog, [xvfb.proc.pid, prog.pid])
                if args.screenshots:
                    screenshot(xvfb, os.path.join(results, label + "-after-fly-far.png"))
                xdotool(xvfb, "key", "Home")
                time.sleep(args.settle)
                r["fly_close"] = fly(args, xvfb, prog, [xvfb.proc.pid, prog.pid])
                if args.screenshots:
                    screenshot(xvfb, os.path.join(results, label + "-after-fly-close.png"))
                time.sleep(args.settle)
            if "idle" in args.parts:
                p = Phase([xvfb.proc.pid, prog.pid])
                t0, c0 = time.monotonic(), proc_cpu_ticks(prog.pid)
                time.sleep(args.idle_seconds)
                t1, c1 = time.monotonic(), proc_cpu_ticks(prog.pid)
                prog.sample()
                time.sleep(0.3)
                L.read()
                r["idle_cpu_pct"] = 100.0 * (c1 - c0) / CLK_TCK / (t1 - t0) if c0 is not None and c1 is not None else None
                r["idle_fps"] = len(L.frames_between(t0, t1)) / (t1 - t0)
                r["others_idle"] = p.describe()
    prog.sample()
    r["hwm_mb"] = prog.hwm_mb()
    prog.stop()
    r["exit"] = prog.exit_note
    if prog.rss:
        with open(os.path.join(results, label + "-rss.tsv"), "w") as f:
            f.write("seconds\tVmRSS_MB\n")
            for t, mb in prog.rss:
                f.write("%.1f\t%.1f\n" % (t, mb))
        r["rss_max_sampled_mb"] = max(mb for _, mb in prog.rss)
    return r


def fly(args, xvfb, prog, pids):
    phase = Phase(pids)
    t0 = time.monotonic()
    xdotool(xvfb, "keydown", args.fly_key)
    time.sleep(args.fly_seconds)
    xdotool(xvfb, "keyup", args.fly_key)
    t1 = time.monotonic()
    time.sleep(0.5)  # frame lines reach the log at most 100 ms late
    prog.log.read()
    frames = prog.log.frames_between(t0, t1)
    gaps = [b - a for a, b in zip(frames, frames[1:])]
    return {"fps": len(frames) / (t1 - t0), "frames": len(frames), "longest_gap_ms": 1000 * max(gaps) if gaps else None,
            "others": phase.describe()}


def run_vips(args, files, results):
    out = os.path.join(results, "vips-out")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    jobs = args.vips_processes
    chunks = [files[i::jobs] for i in range(jobs)]
    env = dict(os.environ, VIPS_CONCURRENCY=str(args.vips_threads))
    phase = Phase([])
    t = time.monotonic()
    c = children_ticks()
    procs = [subprocess.Popen(["vipsthumbnail", "-s", "512x512", "-o", os.path.join(out, "%s.jpg")] + chunk,
                              env=env, stdout=subprocess.DEVNULL, stderr=open(os.path.join(results, "vips.err"), "a"))
             for chunk in chunks if chunk]
    codes = [p.wait() for p in procs]
    seconds = time.monotonic() - t
    made = len(os.listdir(out))
    shutil.rmtree(out, ignore_errors=True)
    return {"seconds": seconds, "cpu_s": (children_ticks() - c) / CLK_TCK, "made": made, "codes": codes,
            "others": phase.describe()}


def cold_starts(args, xvfb, work, picture, results):
    watcher = MapWatcher(xvfb)
    ours, fehs, windows = [], [], []
    notes = []
    for run in range(args.cold_runs):
        env = private_env(os.path.join(work, "cold"), xvfb, clear_cache=not args.keep_cache)
        prog = Program(args, env, os.path.join(results, "cold-%d.log" % run), picture,
                       os.path.join(results, "cold-%d.out" % run))
        L = prog.log

        def shown():
            hit = L.first("attached", at_least=1)
            return hit and L.drawn_after(hit[0])

        status = prog.wait_for(shown, 60, every=0.005)
        t = shown()
        if t:
            ours.append(t - prog.launch)
        else:
            notes.append("orvanta run %d: %s" % (run, status))
        m = watcher.first_map_after(prog.launch)
        if m:
            windows.append(m - prog.launch)
        prog.stop()
        if "exit code 0" not in prog.exit_note:
            notes.append("orvanta run %d: %s" % (run, prog.exit_note))

        launch = time.monotonic()
        feh = subprocess.Popen(["feh", "--scale-down", picture], env=xvfb.env(),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end = launch + 30
        m = None
        while time.monotonic() < end and m is None:
            time.sleep(0.005)
            m = watcher.first_map_after(launch)
        if m:
            fehs.append(m - launch)
        else:
            notes.append("feh run %d: no window within 30 s" % run)
        feh.terminate()
        feh.wait()
        time.sleep(0.3)
    watcher.stop()
    return {"orvanta": ours, "orvanta_window": windows, "feh": fehs, "notes": notes}


# --- the report -------------------------------------------------------------------------------

def fmt_s(v):
    return "-" if v is None else ("%.2f s" % v if v < 10 else "%.1f s" % v)


def verdict(ok):
    return "" if ok is None else ("met" if ok else "MISSED")


def report(args, n, photos_text, res):
    rows = []

    def row(what, ours, peer, goal, ok, load):
        rows.append((what, ours, peer, goal, verdict(ok), load))

    vips = res.get("vips")
    vips_s = vips["seconds"] if vips else None
    vips_text = "-"
    if vips:
        vips_text = "vipsthumbnail %s (%d x %d thr, cpu %.0f s)" % (
            fmt_s(vips_s), args.vips_processes, args.vips_threads, vips["cpu_s"])
    big = n >= 10000
    for key, name in (("open", "open"), ("second", "second open")):
        o = res.get(key)
        if not o:
            continue
        load = o["others_load"]
        if o["status"] != "finished":
            row("%s: whole wall (%d)" % (name, n),
                "%s: %d attached after %s%s" % (o["status"], o["attached"], fmt_s(o.get("elapsed_s")),
                                                 ", window unmapped" if o.get("window_unmapped_s") else ""),
                "", "", False, load)
        fs = o["first_screenful_s"]
        if not big:
            goal_fs = 1.0
            row("%s: first screenful (%d)" % (name, args.first_screenful), fmt_s(fs), "", "<= 1 s",
                fs is not None and fs <= goal_fs, load)
        ww = o["whole_wall_s"]
        if o["status"] == "finished":
            if key == "open" and not big:
                goal = 0.5 * vips_s if vips_s else None
                ratio = " (x%.2f)" % (ww / vips_s) if vips_s else ""
                row("%s: whole wall (%d)" % (name, n), fmt_s(ww) + ratio, vips_text,
                    "<= 0.5 x vips" + (" = %s" % fmt_s(goal) if goal else ""),
                    (ww <= goal) if goal else None, load)
            elif key == "second" and not big:
                row("%s: whole wall (%d)" % (name, n), fmt_s(ww), "", "<= 5 s", ww <= 5.0, load)
            else:
                row("%s: whole wall (%d)" % (name, n), fmt_s(ww), vips_text if key == "open" else "",
                    "finishes", True, load)
        row("%s: process CPU during load" % name, "%.0f s" % o["load_cpu_s"], "", "", None, "")
        hwm = o.get("hwm_mb")
        cap = 800 if big else 500
        if hwm:
            row("%s: peak RSS (VmHWM)" % name, "%.0f MB" % hwm, "", "<= %d MB" % cap, hwm <= cap, "")
        for fkey, fname in (("fly_far", "fps flying, wall framed (numpad *)"), ("fly_close", "fps flying, first picture framed (Home)")):
            f = o.get(fkey)
            if f:
                row(fname, "%.1f fps" % f["fps"],
                    "longest gap %.0f ms" % f["longest_gap_ms"] if f["longest_gap_ms"] else "",
                    ">= 50 fps", f["fps"] >= 50, f["others"])
        if o.get("idle_cpu_pct") is not None:
            row("idle CPU (%d s)" % args.idle_seconds, "%.1f %%" % o["idle_cpu_pct"],
                "%.0f frame updates/s" % o["idle_fps"], "< 3 %", o["idle_cpu_pct"] < 3, o["others_idle"])
        if o.get("exit"):
            row("%s: end" % name, o["exit"], "", "", None, "")
    c = res.get("cold")
    if c:
        med = lambda v: statistics.median(v) if v else None
        ours, feh = med(c["orvanta"]), med(c["feh"])
        spread = lambda v: " [%s]" % " ".join("%.3f" % x for x in v) if v else ""
        row("cold start: launch to picture", fmt_s(ours) + spread(c["orvanta"]),
            "feh " + fmt_s(feh) + spread(c["feh"]), "<= feh",
            (ours <= feh) if ours is not None and feh is not None else None, c["others"])
        if c["orvanta_window"]:
            row("cold start: launch to window mapped", fmt_s(med(c["orvanta_window"])), "", "", None, "")

    head = ("measure", "Orvanta", "peer", "goal", "", "machine meanwhile")
    widths = [max(len(str(x[i])) for x in rows + [head]) for i in range(len(head))]
    lines = []
    lines.append("Orvanta big-folder benchmark: N = %d, %s" % (n, photos_text))
    lines.append("program %s (%s), screen %dx%d, Mesa software OpenGL, %d cores; load average at start %s" % (
        args.program, BUILD_TYPE, SCREEN[0], SCREEN[1], os.cpu_count(), res["load_at_start"]))
    lines.append("first screenful = first %d pictures attached and a frame drawn after; "
                 "fps = frame updates while %s is held %g s; cold start: median of %d runs" % (
                     args.first_screenful, args.fly_key, args.fly_seconds, args.cold_runs))
    lines.append("")
    lines.append("  ".join(h.ljust(w) for h, w in zip(head, widths)))
    lines.append("  ".join("-" * w for w in widths))
    for r in rows:
        lines.append("  ".join(str(x).ljust(w) for x, w in zip(r, widths)).rstrip())
    for note in (c or {}).get("notes", []):
        lines.append("note: " + note)
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0],
                                 formatter_class=argparse.RawDescriptionHelpFormatter, epilog=__doc__)
    ap.add_argument("-n", "--count", type=int, default=1000, help="pictures in the folder (default 1000)")
    ap.add_argument("--photos", help="folder of JPEG photos to use instead of the set made from the corpus")
    ap.add_argument("--program", default=PROGRAM, help="the program (default %(default)s)")
    ap.add_argument("--work", default=os.path.join(os.environ.get("TMPDIR", "/tmp"), "orvanta-big-folder"),
                    help="work folder: photo set, folders, private home (default %(default)s)")
    ap.add_argument("--results", help="folder for the raw output (default WORK/results/<time>)")
    ap.add_argument("--keep-cache", action="store_true",
                    help="keep the cache folder of earlier runs for the first open (default: cleared first)")
    ap.add_argument("--skip", default="", help="parts to leave out, comma-separated: " + ",".join(PARTS))
    ap.add_argument("--only", default="", help="only these parts, comma-separated (e.g. cold)")
    ap.add_argument("--timeout", type=float, default=1800, help="seconds one open may take (default 1800)")
    ap.add_argument("--rss-cap", type=float, default=6000, help="stop an open whose RSS passes this many MB")
    ap.add_argument("--first-screenful", type=int, default=FIRST_SCREENFUL)
    ap.add_argument("--fly-key", default="Up", help="held to fly; Up moves the camera down the wall")
    ap.add_argument("--fly-seconds", type=float, default=4)
    ap.add_argument("--idle-seconds", type=float, default=10)
    ap.add_argument("--settle", type=float, default=3, help="seconds to let the camera settle (default 3)")
    ap.add_argument("--vips-processes", type=int, default=2)
    ap.add_argument("--vips-threads", type=int, default=1)
    ap.add_argument("--cold-runs", type=int, default=7)
    ap.add_argument("--cold-picture", help="picture for the cold start (default: an 8 MP photo of the set)")
    ap.add_argument("--screenshots", action="store_true", help="save screenshots next to the raw output")
    args = ap.parse_args()

    parts = set(PARTS)
    if args.only:
        parts = set(p.strip() for p in args.only.split(",") if p.strip())
    parts -= set(p.strip() for p in args.skip.split(",") if p.strip())
    unknown = parts - set(PARTS)
    if unknown:
        ap.error("unknown parts: " + ", ".join(sorted(unknown)))
    args.parts = parts
    for tool in ("Xvfb", "xdotool", "xev", "stdbuf", "identify", "convert", "exiftool") + \
            (("vipsthumbnail",) if "vips" in parts else ()) + (("feh",) if "cold" in parts else ()):
        if shutil.which(tool) is None:
            raise SystemExit("%s is missing (scripts/install-deps installs the benchmark's packages)" % tool)
    if not os.access(args.program, os.X_OK):
        raise SystemExit("no program at %s: build it first" % args.program)

    n = args.count
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    results = os.path.abspath(args.results or os.path.join(work, "results", time.strftime("%Y%m%d-%H%M%S")))
    os.makedirs(results, exist_ok=True)
    res = {"load_at_start": load_average(), "count": n, "parts": sorted(parts)}

    if args.photos:
        photos = sorted(os.path.join(args.photos, f) for f in os.listdir(args.photos)
                        if f.lower().endswith((".jpg", ".jpeg")))
    else:
        corpus = corpus_dir()
        if corpus is None:
            raise SystemExit("no photo corpus found; give --photos")
        photos = make_photo_set(work, corpus)
    photos_text = describe_photos(photos)
    log(photos_text)
    folder, files = build_folder(work, photos, n)

    xvfb = Xvfb(work)
    try:
        if "vips" in parts:
            log("vipsthumbnail over %d files ..." % n)
            res["vips"] = run_vips(args, files, results)
            if res["vips"]["made"] != n:
                log("vipsthumbnail made %d of %d thumbnails" % (res["vips"]["made"], n))
        if "open" in parts:
            log("first open of %d pictures ..." % n)
            env = private_env(work, xvfb, clear_cache=not args.keep_cache)
            res["open"] = open_folder(args, xvfb, env, folder, n, "open-1", results, full=True)
        if "second" in parts:
            log("second open ...")
            env = private_env(work, xvfb, clear_cache=False)
            res["second"] = open_folder(args, xvfb, env, folder, n, "open-2", results, full=False)
        if "cold" in parts:
            picture = args.cold_picture
            if picture is None:
                eight = [p for p in photos if "8mp" in os.path.basename(p) and "source" in p]
                picture = eight[0] if eight else photos[len(photos) // 2]
            log("cold start, %d runs each, on %s ..." % (args.cold_runs, picture))
            phase = Phase([xvfb.proc.pid])
            res["cold"] = cold_starts(args, xvfb, work, picture, results)
            res["cold"]["picture"] = picture
            res["cold"]["others"] = phase.describe()
    finally:
        xvfb.stop()

    text = report(args, n, photos_text, res)
    print(text)
    with open(os.path.join(results, "report.txt"), "w") as f:
        f.write(text + "\n")
    with open(os.path.join(results, "summary.json"), "w") as f:
        json.dump(res, f, indent=1, default=str)
    log("raw output in " + results)


if __name__ == "__main__":
    main()
