#!/usr/bin/env python3
"""Pavo beside NSIS on the same payloads, in one run on this machine.

  python3 bench/compare.py [--quick] [--runs N] [--gib] [--only ROW...]

Payloads (scripts/bench-data.py, seeded, the same bytes on every run):
"mixed" = 2,000 files, 150 MiB of prose, code and incompressible data;
"big" = one 256 MiB file; "product" = a realistic 60 MiB product (Windows
DLLs, C headers, already compressed documents) from this machine's packages.
--quick uses a tenth of the files and of the product and a 32 MiB big file.
Each payload is built with `pavo` and with `makensis` (Debian's `nsis`
package, installed here when missing) at zlib, bzip2 and LZMA, level 9, one
file per stream, and at "lzma solid": pavo's solid blocks
(`solid_block_mib`, its default) beside makensis's /SOLID; neither carries an
uninstaller. Both installers then install silently into C:\\bench under
one Wine session, alternating run by run; every install is checked file by
file against the source's SHA-256 before it counts. The table gives medians.

Build time is wall time on all cores; "cores used" is the process's CPU time
(user and system, its waited-for children included) over its wall time; peak
memory is the process's maximum resident set. Install memory is that of the Wine
process running the installer, Wine's own part included for both. --gib adds
the build peak of a 1 GiB product. Not a test: it prints figures.
"""
import argparse
import hashlib
import os
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build")
PAVO = os.environ.get("PAVO", os.path.join(BUILD, "native", "tool", "pavo"))
RUNTIME = os.environ.get("RUNTIME")   # default: the build tree's runtime of each row's method


def runtime_of(method):
    return RUNTIME or os.path.join(BUILD, "win32", "runtime", "setup_%s.exe" % method)
NSIS_STUBS = "/usr/share/nsis/Stubs"
METHODS = ("zlib", "bzip2", "lzma", "lzma-solid")
PAYLOADS = ("mixed", "big", "product")


def codec(method):
    """The compression method of a row ("lzma-solid" is LZMA)."""
    return method.split("-")[0]


def log(*a):
    print(*a, file=sys.stderr, flush=True)


def run(cmd, poll=True, **kw):
    """Runs cmd to its end: (seconds, peak resident KiB, exit code, cores
    used: CPU seconds over wall seconds). The peak
    is the process's VmHWM read every 2 ms: wait4's maximum would count this
    script's own memory, which the child had before its exec."""
    start = time.perf_counter()
    p = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, **kw)
    peak = 0
    while True:
        if poll:
            try:
                with open("/proc/%d/status" % p.pid) as f:
                    for line in f:
                        if line.startswith("VmHWM:"):
                            peak = max(peak, int(line.split()[1]))
            except OSError:
                pass
        pid, status, usage = os.wait4(p.pid, os.WNOHANG if poll else 0)
        if pid:
            break
        time.sleep(0.002)
    p.returncode = os.waitstatus_to_exitcode(status)
    wall = time.perf_counter() - start
    cores = (usage.ru_utime + usage.ru_stime) / wall if wall > 0 else 0.0
    return wall, peak if poll else usage.ru_maxrss, p.returncode, cores


def ensure_makensis():
    if shutil.which("makensis"):
        return
    log("makensis is missing: installing Debian's nsis package")
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.check_call(["apt-get", "install", "-y", "nsis"], env=env, stdout=subprocess.DEVNULL)


def manifest(folder):
    """Relative path -> SHA-256 of every file below folder."""
    out = {}
    for base, dirs, files in os.walk(folder):
        for name in files:
            path = os.path.join(base, name)
            h = hashlib.sha256()
            with open(path, "rb") as f:
                for block in iter(lambda: f.read(1 << 20), b""):
                    h.update(block)
            out[os.path.relpath(path, folder)] = h.hexdigest()
    return out


def pavo_project(path, source, method, target):
    with open(path, "w") as f:
        f.write('[product]\nname = "Bench"\ndefault_directory = "%s"\n' % target.replace("\\", "\\\\"))
        f.write('[compression]\nmethod = "%s"\nlevel = 9\n' % codec(method))
        if method == "lzma":
            f.write("solid_block_mib = 0\n")
        f.write('[options]\nsilent = true\n')
        f.write('[[files]]\nsource = "%s"\n' % source)


def nsis_script(path, source, method, out, target):
    with open(path, "w") as f:
        solid = "/SOLID " if method.endswith("-solid") else ""
        f.write('Name "Bench"\nOutFile "%s"\nSetCompressor %s/FINAL %s\nSilentInstall silent\n' % (out, solid, codec(method)))
        f.write('RequestExecutionLevel user\nInstallDir "%s"\n' % target)
        f.write('Section\n  SetOutPath "$INSTDIR"\n  File /r "%s"\nSectionEnd\n' % source)


class Session:
    """One private Wine session for every install (scripts/wine-session.sh)."""

    def __init__(self, folder):
        self.folder = folder
        subprocess.check_call(["bash", os.path.join(ROOT, "scripts", "wine-session.sh"), "start", folder],
                              stdout=subprocess.DEVNULL)
        self.env = dict(os.environ)
        with open(os.path.join(folder, "env")) as f:
            for line in f:
                for part in line.replace("export ", "").split():
                    if "=" in part:
                        k, v = part.split("=", 1)
                        self.env[k] = v.strip('"')
        self.drive_c = os.path.join(self.env["WINEPREFIX"], "drive_c")

    def install(self, exe, args):
        return run(["wine", exe] + args, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop(self):
        subprocess.call(["bash", os.path.join(ROOT, "scripts", "wine-session.sh"), "stop", self.folder],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def verify(expected, folder):
    got = manifest(folder) if os.path.isdir(folder) else {}
    bad = [k for k, v in expected.items() if got.get(k) != v]
    if bad:
        raise SystemExit("install into %s differs from the source: %d files, e.g. %s" % (folder, len(bad), bad[0]))


def mib(n):
    return n / 1048576.0


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--quick", action="store_true", help="small payloads, 3 runs: a smoke run")
    ap.add_argument("--runs", type=int, help="install runs per installer and row (default 5, quick 3)")
    ap.add_argument("--gib", action="store_true", help="also build a 1 GiB product with pavo (peak memory)")
    ap.add_argument("--only", nargs="*", default=[], help="rows to run, e.g. mixed-zlib big-bzip2")
    a = ap.parse_args()
    runs = a.runs or (3 if a.quick else 5)
    for f in (PAVO,) + tuple(runtime_of(codec(m)) for m in METHODS):
        if not os.path.exists(f):
            raise SystemExit("missing %s: run scripts/build.sh first (or set PAVO / RUNTIME)" % f)
    ensure_makensis()
    work = os.path.join(BUILD, "bench-compare" + ("-quick" if a.quick else ""))
    data = os.path.join(BUILD, "bench-data" + ("-quick" if a.quick else ""))
    os.makedirs(work, exist_ok=True)
    gen = [sys.executable, os.path.join(ROOT, "scripts", "bench-data.py"), data] + (["--quick"] if a.quick else [])
    log("data: " + subprocess.check_output(gen).decode().strip())
    sources = {"mixed": os.path.join(data, "files"), "big": os.path.join(data, "big"),
               "product": os.path.join(data, "product")}
    sizes = {k: sum(os.path.getsize(os.path.join(b, n)) for b, _, fs in os.walk(v) for n in fs)
             for k, v in sources.items()}
    expected = {k: manifest(v) for k, v in sources.items()}
    rows = [(p, m) for p in PAYLOADS for m in METHODS if not a.only or "%s-%s" % (p, m) in a.only]
    threads = os.cpu_count() or 1

    # Builds, one of each, wall time and peak memory.
    built = {}
    for payload, method in rows:
        name = "%s-%s" % (payload, method)
        pavo_exe, nsis_exe = os.path.join(work, name + "-pavo.exe"), os.path.join(work, name + "-nsis.exe")
        toml, nsi = os.path.join(work, name + ".toml"), os.path.join(work, name + ".nsi")
        pavo_project(toml, sources[payload] + "/**", method, "C:\\bench\\pavo")
        nsis_script(nsi, sources[payload] + "/*", method, nsis_exe, "C:\\bench\\nsis")
        log("building %s with pavo and makensis ..." % name)
        pavo_cmd = [PAVO, "build", "-q", "--no-uninstaller", "--runtime", runtime_of(codec(method)), "-o", pavo_exe, toml]
        pb = run(pavo_cmd + ["--threads", str(threads)])
        p1 = run(pavo_cmd + ["--threads", "1"]) if payload == "big" and method == "zlib" else None
        nb = run(["makensis", "-V1", nsi], stdout=subprocess.DEVNULL)
        if pb[2] or nb[2] or (p1 and p1[2]):
            raise SystemExit("a build of %s failed (pavo %d, makensis %d)" % (name, pb[2], nb[2]))
        built[name] = dict(pavo=pavo_exe, nsis=nsis_exe, pavo_build=pb, pavo_build1=p1, nsis_build=nb)

    gib = None
    if a.gib:
        big_src = os.path.join(sources["big"], "big.bin")
        gib_dir = os.path.join(data, "gib")
        gib_file = os.path.join(gib_dir, "gib.bin")
        want = (1 << 30) if not a.quick else (256 << 20)
        if not os.path.exists(gib_file) or os.path.getsize(gib_file) != want:
            os.makedirs(gib_dir, exist_ok=True)
            with open(gib_file, "wb") as out, open(big_src, "rb") as f:
                chunk = f.read()
                while out.tell() < want:
                    out.write(chunk[:want - out.tell()])
        toml = os.path.join(work, "gib.toml")
        pavo_project(toml, gib_file, "zlib", "C:\\bench\\pavo")
        exe = os.path.join(work, "gib-pavo.exe")
        log("building the %d MiB product with pavo ..." % (want >> 20))
        gib = [run([PAVO, "build", "-q", "--no-uninstaller", "--runtime", runtime_of("zlib"), "-o", exe, toml,
                    "--threads", str(t)]) for t in (threads, 1)]
        os.remove(exe)

    # Installs: one Wine session, the two installers alternating.
    session = Session(os.path.join(BUILD, "wine-bench-compare"))
    times = {}
    try:
        target = {"pavo": os.path.join(session.drive_c, "bench", "pavo"),
                  "nsis": os.path.join(session.drive_c, "bench", "nsis")}
        args = {"pavo": [], "nsis": ["/S"]}
        for payload, method in rows:
            name = "%s-%s" % (payload, method)
            for who in ("pavo", "nsis"):
                times[(name, who)] = []
            log("installing %s, %d runs each ..." % (name, runs))
            for r in range(runs):
                order = ("pavo", "nsis") if r % 2 == 0 else ("nsis", "pavo")
                for who in order:
                    shutil.rmtree(target[who], ignore_errors=True)
                    os.sync()
                    t, peak, code, cores = session.install(built[name][who], args[who])
                    if code != 0:
                        raise SystemExit("%s installer of %s exited with %d" % (who, name, code))
                    verify(expected[payload], target[who])
                    times[(name, who)].append((t, peak, cores))
                    shutil.rmtree(target[who], ignore_errors=True)
    finally:
        session.stop()

    # The table.
    def line(label, pavo, nsis, fmt):
        ratio = "%.2f" % (pavo / nsis) if nsis else "-"
        print("| %-34s | %14s | %14s | %11s |" % (label, fmt(pavo), fmt(nsis), ratio))

    secs = lambda v: "%.2f s" % v
    mibs = lambda v: "%.1f MiB" % mib(v)
    kib_mib = lambda v: "%.1f MiB" % (v / 1024.0)
    size_b = lambda v: "{:,} B".format(v)
    print("pavo %s, %s, %s, %d cores (load average %.1f at the end), %d runs each (medians), payloads: mixed %d "
          "files %.1f MiB, big %.1f MiB"
          % (subprocess.check_output([PAVO, "--version"]).decode().splitlines()[0].strip(),
             subprocess.check_output(["makensis", "-VERSION"]).decode().strip().join(["NSIS ", ""]),
             subprocess.check_output(["wine", "--version"], env=session.env).decode().strip(), threads,
             os.getloadavg()[0], runs,
             len(expected["mixed"]), mib(sizes["mixed"]), mib(sizes["big"])) +
          ", product %d files %.1f MiB" % (len(expected["product"]), mib(sizes["product"])))
    print("| %-34s | %14s | %14s | %11s |" % ("", "Pavo", "NSIS", "Pavo / NSIS"))
    print("|%s|%s|%s|%s|" % ("-" * 36, "-" * 16, "-" * 16, "-" * 13))
    for payload, method in rows:
        name = "%s-%s" % (payload, method)
        b = built[name]
        pi = [t for t, _, _ in times[(name, "pavo")]]
        ni = [t for t, _, _ in times[(name, "nsis")]]
        pt, nt = statistics.median(pi), statistics.median(ni)
        line("install %s, %s" % (payload, method), pt, nt, secs)
        line("  MiB/s", mib(sizes[payload]) / pt, mib(sizes[payload]) / nt, lambda v: "%.1f" % v)
        line("  install peak memory", max(m for _, m, _ in times[(name, "pavo")]),
             max(m for _, m, _ in times[(name, "nsis")]), kib_mib)
        line("  install cores used", statistics.median(c for _, _, c in times[(name, "pavo")]),
             statistics.median(c for _, _, c in times[(name, "nsis")]), lambda v: "%.2f" % v)
        line("build %s, %s, all cores" % (payload, method), b["pavo_build"][0], b["nsis_build"][0], secs)
        line("  build cores used", b["pavo_build"][3], b["nsis_build"][3], lambda v: "%.2f" % v)
        line("  setup size", os.path.getsize(b["pavo"]), os.path.getsize(b["nsis"]), mibs)
        line("  build peak memory", b["pavo_build"][1], b["nsis_build"][1], kib_mib)
        if b["pavo_build1"]:
            line("  build peak memory, pavo 1 thread", b["pavo_build1"][1], b["nsis_build"][1], kib_mib)
    for m in ("zlib", "bzip2", "lzma"):
        line("bare runtime / stub (%s)" % m, os.path.getsize(runtime_of(m)),
             os.path.getsize(os.path.join(NSIS_STUBS, "%s-x86-ansi" % m)), size_b)
    if gib:
        print("%d MiB product, zlib: build %.2f s, peak %.1f MiB on %d threads; %.2f s, peak %.1f MiB on 1 thread"
              % ((1 << 30 if not a.quick else 256 << 20) >> 20, gib[0][0], gib[0][1] / 1024.0, threads,
                 gib[1][0], gib[1][1] / 1024.0))
    print("install times: " + "; ".join("%s %s %s" % (n, w, " ".join("%.2f" % t for t, _, _ in v))
                                        for (n, w), v in sorted(times.items())))


if __name__ == "__main__":
    main()
