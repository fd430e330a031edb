#!/usr/bin/env python3
"""Fault sweep of the runtime and the uninstaller under Wine (scripts/fault-sweep.sh runs it).

The example product, built silent by the real pavo, is installed once whole;
then the installer is cut at every 512 bytes of its head and at 64 points of
its data, and 1,000 single bits are flipped over head and data. For each run:
the exit code, no hang (a bounded time), no crash, and after a failure nothing
left behind (no ".$$?" file, nothing installed). The installed uninstaller is
then run with its log cut and flipped: nothing outside the log may go, and a
refused log removes nothing at all. Prints a summary table; exits 1 when any
run hung, crashed, left something behind or removed what it must not.
"""
import argparse
import hashlib
import json
import os
import random
import shutil
import subprocess
import sys
import time

MARKER = bytes([0x77, 0x77, 0x67, 0x54, 0x29, 0x48])
PRODUCT = "Pavo Example"


class Session:
    """The private Wine session of the sweep: its environment and drive C:."""

    def __init__(self, folder):
        self.env = dict(os.environ)
        with open(os.path.join(folder, "env")) as f:
            for line in f:
                line = line.strip()
                if not line.startswith("export "):
                    continue
                for part in split_exports(line[len("export "):]):
                    name, _, value = part.partition("=")
                    self.env[name] = value.strip('"')
        self.prefix = self.env["WINEPREFIX"]
        self.c = os.path.join(self.prefix, "drive_c")

    def run(self, exe_unix, args, timeout):
        """Runs a program; returns (exit code or None on a timeout, seconds, stderr)."""
        start = time.time()
        try:
            p = subprocess.run(["wine", exe_unix] + args, env=self.env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=timeout,
                               cwd=os.path.dirname(exe_unix))
            return p.returncode, time.time() - start, p.stderr.decode("latin-1")
        except subprocess.TimeoutExpired as e:
            return None, time.time() - start, (e.stderr or b"").decode("latin-1")

    def own_processes(self, name_part):
        """Processes of this prefix whose command line holds name_part (case ignored)."""
        found = []
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                with open(f"/proc/{pid}/environ", "rb") as f:
                    environ = f.read()
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    cmdline = f.read().decode("latin-1").lower()
            except OSError:
                continue
            if ("WINEPREFIX=" + self.prefix).encode() in environ.split(b"\0") and name_part in cmdline:
                found.append(int(pid))
        return found

    def wait_until_gone(self, name_part, timeout):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if not self.own_processes(name_part):
                return True
            time.sleep(0.05)
        return False


def split_exports(text):
    parts, current, quoted = [], "", False
    for ch in text:
        if ch == '"':
            quoted = not quoted
        if ch == " " and not quoted:
            if current:
                parts.append(current)
            current = ""
        else:
            current += ch
    if current:
        parts.append(current)
    return parts


def tree(path):
    """Relative path -> sha256 of every file, and every folder, below path."""
    out = {}
    if not os.path.isdir(path):
        return out
    for root, dirs, files in os.walk(path):
        rel = os.path.relpath(root, path)
        for d in dirs:
            out[os.path.normpath(os.path.join(rel, d)) + "/"] = ""
        for f in files:
            with open(os.path.join(root, f), "rb") as fh:
                out[os.path.normpath(os.path.join(rel, f))] = hashlib.sha256(fh.read()).hexdigest()
    return out


def temporary_files(path):
    left = []
    for root, _, files in os.walk(path):
        left += [os.path.join(root, f) for f in files if f[-4:-1].lower() == ".$$"]
    return left


class Places:
    """Where the example product puts things on drive C: of the prefix."""

    def __init__(self, session):
        c = session.c
        self.destination = os.path.join(c, "Program Files", PRODUCT)
        users = os.path.join(c, "users")
        user = next(u for u in sorted(os.listdir(users)) if u not in ("Public",))
        self.desktop_link = os.path.join(users, user, "Desktop", PRODUCT + ".lnk")
        self.group = os.path.join(users, user, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu",
                                  "Programs", PRODUCT)
        self.temp = os.path.join(users, user, "AppData", "Local", "Temp")

    def installed(self):
        # A shortcut holds its target's file times: only its presence counts.
        return {"destination": tree(self.destination), "link": os.path.exists(self.desktop_link),
                "group": sorted(tree(self.group))}

    def clean(self):
        shutil.rmtree(self.destination, ignore_errors=True)
        shutil.rmtree(self.group, ignore_errors=True)
        if os.path.exists(self.desktop_link):
            os.remove(self.desktop_link)


def classify_installer_run(code, stderr, places, whole):
    if code is None:
        return "hang"
    if "Unhandled" in stderr:
        return "crash"
    now = places.installed()
    if code == 0:
        # Damage in a stream of another language leaves this installation whole.
        return "installed whole" if now == whole else "installed damaged"
    left = bool(now["destination"]) or now["link"] or bool(now["group"])
    left = left or bool(temporary_files(os.path.join(places.destination, "..")))
    return "left behind" if left else "refused, nothing left"


def pe_image_end(data):
    """The end of a PE image's sections (and a certificate table right after them)."""
    pe = int.from_bytes(data[0x3C:0x40], "little")
    sections = int.from_bytes(data[pe + 6:pe + 8], "little")
    optional = int.from_bytes(data[pe + 20:pe + 22], "little")
    table = pe + 24 + optional
    end = 0
    for i in range(sections):
        s = table + 40 * i
        raw_size = int.from_bytes(data[s + 16:s + 20], "little")
        raw_at = int.from_bytes(data[s + 20:s + 24], "little")
        end = max(end, raw_at + raw_size)
    return end


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--pavo", required=True)
    ap.add_argument("--runtime", required=True)
    ap.add_argument("--uninstaller", required=True)
    ap.add_argument("--project", required=True)
    ap.add_argument("--session", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--flips", type=int, default=1000)
    ap.add_argument("--data-cuts", type=int, default=64)
    ap.add_argument("--head-step", type=int, default=512)
    ap.add_argument("--log-flips", type=int, default=1000)
    ap.add_argument("--log-step", type=int, default=8)
    ap.add_argument("--timeout", type=float, default=30)
    ap.add_argument("--seed", type=int, default=12)
    a = ap.parse_args()

    session = Session(a.session)
    places = Places(session)
    os.makedirs(a.work, exist_ok=True)
    setup = os.path.join(a.work, "setup.exe")
    subprocess.run([a.pavo, "build", "-q", "--silent", "--runtime", a.runtime, "--uninstaller", a.uninstaller,
                    "-o", setup, a.project], check=True)
    good = open(setup, "rb").read()
    info = json.loads(subprocess.run([a.pavo, "inspect", "--json", setup], check=True,
                                     capture_output=True).stdout)
    marker = info["markerOffset"]
    data_start = info["dataAreaStart"]
    assert good[marker:marker + 6] == MARKER

    # ---- the installer, whole ----
    places.clean()
    code, _, err = session.run(setup, ["/N"], a.timeout)
    if code != 0:
        sys.exit(f"the whole installer fails: exit {code}\n{err}")
    whole = places.installed()
    pristine = os.path.join(a.work, "pristine")
    shutil.rmtree(pristine, ignore_errors=True)
    shutil.copytree(places.destination, os.path.join(pristine, "destination"))
    shutil.copytree(places.group, os.path.join(pristine, "group"))
    shutil.copy2(places.desktop_link, os.path.join(pristine, "desktop.lnk"))
    places.clean()

    # ---- the installer, damaged ----
    rng = random.Random(a.seed)
    cases = []
    for at in range(marker, data_start, a.head_step):
        cases.append(("head cut", at, None))
    for i in range(a.data_cuts):
        cases.append(("data cut", data_start + (len(good) - data_start) * i // a.data_cuts, None))
    for _ in range(a.flips):
        at = rng.randrange(marker, len(good))
        cases.append(("head flip" if at < data_start else "data flip", at, rng.randrange(8)))

    variant = os.path.join(a.work, "case", "setup.exe")
    os.makedirs(os.path.dirname(variant), exist_ok=True)
    table = {}
    faults = []
    slowest = 0.0
    for kind, at, bit in cases:
        b = bytearray(good[:at] if bit is None else good)
        if bit is not None:
            b[at] ^= 1 << bit
        with open(variant, "wb") as f:
            f.write(b)
        code, seconds, err = session.run(variant, ["/N"], a.timeout)
        slowest = max(slowest, seconds)
        outcome = classify_installer_run(code, err, places, whole)
        places.clean()
        exit_text = "timeout" if code is None else str(code - 256 if code > 127 else code)
        row = table.setdefault(kind, {})
        row[(exit_text, outcome)] = row.get((exit_text, outcome), 0) + 1
        if outcome in ("hang", "crash", "left behind", "installed damaged"):
            faults.append(f"installer {kind} at {at}" + ("" if bit is None else f" bit {bit}") +
                          f": exit {exit_text}, {outcome}")

    # ---- the uninstaller with its log cut and flipped ----
    uninstaller = open(os.path.join(pristine, "destination", "Uninstal.exe"), "rb").read()
    log_start = pe_image_end(uninstaller)
    sentinels = [os.path.join(places.destination, "my notes.txt"),
                 os.path.join(places.destination, "docs", "my own.txt"),
                 os.path.join(places.destination, "logs", "today.log"),
                 os.path.join(session.c, "Data", "readme.txt"),
                 os.path.join(session.c, "Data", "hello.cmd")]
    ucases = [("log cut", at, None) for at in range(log_start, len(uninstaller), a.log_step)]
    for _ in range(a.log_flips):
        ucases.append(("log flip", rng.randrange(log_start, len(uninstaller)), rng.randrange(8)))

    def restore(damaged):
        places.clean()
        shutil.copytree(os.path.join(pristine, "destination"), places.destination)
        shutil.copytree(os.path.join(pristine, "group"), places.group)
        shutil.copy2(os.path.join(pristine, "desktop.lnk"), places.desktop_link)
        for s in sentinels:
            os.makedirs(os.path.dirname(s), exist_ok=True)
            with open(s, "w") as f:
                f.write("not the product's\n")
        with open(os.path.join(places.destination, "Uninstal.exe"), "wb") as f:
            f.write(damaged)

    utable = {}
    for kind, at, bit in ucases:
        b = bytearray(uninstaller[:at] if bit is None else uninstaller)
        if bit is not None:
            b[at] ^= 1 << bit
        restore(bytes(b))
        before = places.installed()
        code, seconds, err = session.run(os.path.join(places.destination, "Uninstal.exe"), ["/Q"], a.timeout)
        copies_ended = session.wait_until_gone("pvu", a.timeout)
        slowest = max(slowest, seconds)
        kept = all(os.path.exists(s) for s in sentinels)
        if code is None or not copies_ended:
            outcome = "hang"
        elif "Unhandled" in err:
            outcome = "crash"
        elif not kept:
            outcome = "removed what the log does not name"
        elif code == 2:
            outcome = "refused, nothing removed" if places.installed() == before else "refused, yet removed"
        else:
            outcome = "removed"
        for f in os.listdir(places.temp) if os.path.isdir(places.temp) else []:
            if f.lower().startswith("pvu"):
                try:
                    os.remove(os.path.join(places.temp, f))
                except OSError:
                    pass
        exit_text = "timeout" if code is None else str(code)
        row = utable.setdefault(kind, {})
        row[(exit_text, outcome)] = row.get((exit_text, outcome), 0) + 1
        if outcome not in ("refused, nothing removed", "removed"):
            faults.append(f"uninstaller {kind} at {at - log_start} of the log" +
                          ("" if bit is None else f" bit {bit}") + f": exit {exit_text}, {outcome}")
    places.clean()
    for s in sentinels:
        if os.path.exists(s):
            os.remove(s)
    shutil.rmtree(os.path.join(session.c, "Data"), ignore_errors=True)

    print(f"installer {len(good)} bytes: head {data_start - marker} bytes from {marker}, "
          f"data {len(good) - data_start} bytes; uninstaller log {len(uninstaller) - log_start} bytes")
    print(f"{'program':<12} {'case':<10} {'runs':>5}  {'exit':>7}  outcome")
    for name, t in (("installer", table), ("uninstaller", utable)):
        for kind, row in t.items():
            total = sum(row.values())
            first = True
            for (exit_text, outcome), n in sorted(row.items(), key=lambda kv: -kv[1]):
                print(f"{name if first else '':<12} {kind if first else '':<10} {total if first else '':>5}  "
                      f"{exit_text:>7}  {outcome} ({n})")
                first = False
    print(f"slowest run {slowest:.1f} s (bound {a.timeout:.0f} s)")
    if faults:
        print(f"{len(faults)} faults:")
        for f in faults:
            print("  " + f)
        return 1
    print("no hang, no crash, nothing left behind, nothing removed outside the log")
    return 0


if __name__ == "__main__":
    sys.exit(main())
