#!/usr/bin/env python3
"""bench-data.py OUT [--seed N] [--quick]: the benchmarks' synthetic product,
the same bytes for the same seed on every machine. --quick makes a tenth of
the files and an eighth of the big file, for smoke runs.

  OUT/files/dNN/sN/fNNNN.txt|c|bin  2,000 files, 150 MiB: by count 45% text,
                                    35% code-like, 20% incompressible data;
                                    many small, a few up to about 800 KiB
  OUT/big/big.bin                   one 256 MiB file of 1 MiB pieces: 45% text,
                                    40% code, 15% incompressible
  OUT/empty/                        nothing
  OUT/product/bin|include|doc/...   a realistic product of 60 MiB from this
                                    machine's Debian packages: 24 MiB of Windows
                                    DLLs (Wine's PE builds), 21 MiB of C headers,
                                    15 MiB of already compressed documentation
                                    (.gz); the first files by name of each, so
                                    the same on machines with the same packages

Every choice comes from one splitmix64 sequence and the incompressible bytes
from SHAKE-128, both fixed algorithms, so no library's random generator (whose
output may change between versions) is involved. OUT/.complete records the
seed, this generator's own hash and a SHA-256 over every file; the data is
made again only when one of the first two differs. Prints that digest line.
"""
import hashlib
import os
import shutil
import sys

MASK = (1 << 64) - 1
FILE_COUNT, FILES_TOTAL = 2000, 150 << 20
BIG_PIECES, PIECE = 256, 1 << 20
CORPUS = 4 << 20
WORDS = ("install folder product setup the of and to a in is that for it with as was on be by this "
         "file data version window page button licence destination program registry shortcut "
         "compress stream record volume language text message item checksum").split()


class SplitMix64:
    def __init__(self, seed):
        self.state = seed & MASK

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        return z ^ (z >> 31)

    def below(self, n):
        return self.next() % n


def text_corpus(r):
    lines, size = [], 0
    while size < CORPUS:
        words = [WORDS[r.below(len(WORDS))] for _ in range(4 + r.below(11))]
        line = " ".join(words).capitalize() + ".\n"
        lines.append(line)
        size += len(line)
    return "".join(lines).encode()[:CORPUS]


def code_corpus(r):
    parts, size, i = [], 0, 0
    while size < CORPUS:
        i += 1
        name = WORDS[r.below(len(WORDS))] + WORDS[r.below(len(WORDS))].capitalize()
        block = ("int %s%d(const Item* item, size_t count) {\n    for (size_t i = 0; i < count; ++i) {\n"
                 "        if (item[i].flags & 0x%x) return %d;\n    }\n    return %s(item, %d);\n}\n\n"
                 % (name, i, r.below(1 << 16), r.below(100), name, r.below(1000)))
        parts.append(block)
        size += len(block)
    return "".join(parts).encode()[:CORPUS]


class Pieces:
    def __init__(self, seed):
        self.r = SplitMix64(seed)
        self.seed = seed
        self.text, self.code = text_corpus(self.r), code_corpus(self.r)
        self.noise = 0

    def piece(self, kind, n):
        if kind == "random":
            self.noise += 1
            return hashlib.shake_128(b"pavo bench %d %d" % (self.seed, self.noise)).digest(n)
        src = self.text if kind == "text" else self.code
        at = self.r.below(len(src) - n) if n < len(src) else 0
        return src[at:at + n]

    def write(self, path, kind, n):
        with open(path, "wb") as f:
            while n:
                k = min(n, PIECE)
                f.write(self.piece(kind, k))
                n -= k


def generate(out, seed, quick):
    global FILE_COUNT, FILES_TOTAL, BIG_PIECES
    if quick:
        FILE_COUNT, FILES_TOTAL, BIG_PIECES = FILE_COUNT // 10, FILES_TOTAL // 10, BIG_PIECES // 8
    p = Pieces(seed)
    # Many small files and a few large ones: a mantissa times a power of two.
    raw = []
    for _ in range(FILE_COUNT):
        v = p.r.next()
        raw.append((1 + v % 1024) << ((v >> 10) % 10))
    sizes = [max(1, s * FILES_TOTAL // sum(raw)) for s in raw]
    sizes[-1] += FILES_TOTAL - sum(sizes)
    for i, n in enumerate(sizes):
        kind = ("text", "code", "random")[0 if i % 20 < 9 else 1 if i % 20 < 16 else 2]
        folder = os.path.join(out, "files", "d%02d" % (i % 40), "s%d" % (i % 3))
        os.makedirs(folder, exist_ok=True)
        p.write(os.path.join(folder, "f%04d.%s" % (i, {"text": "txt", "code": "c", "random": "bin"}[kind])), kind, n)
    os.makedirs(os.path.join(out, "big"), exist_ok=True)
    with open(os.path.join(out, "big", "big.bin"), "wb") as f:
        for i in range(BIG_PIECES):
            f.write(p.piece(("text", "code", "random")[0 if i % 20 < 9 else 1 if i % 20 < 17 else 2], PIECE))
    os.makedirs(os.path.join(out, "empty"), exist_ok=True)
    generate_product(out, quick)


PRODUCT = (("bin", "/usr/lib/i386-linux-gnu/wine/i386-windows", (".dll", ".exe"), 24 << 20),
           ("include", "/usr/include", (".h",), 21 << 20),
           ("doc", "/usr/share/doc", (".gz",), 15 << 20))


def generate_product(out, quick):
    for name, source, endings, total in PRODUCT:
        want = total // 10 if quick else total
        if not os.path.isdir(source):
            print("no %s: the product has no %s part" % (source, name), file=sys.stderr)
            continue
        paths = []
        for folder, dirs, files in os.walk(source):
            dirs.sort()
            paths += [os.path.join(folder, f) for f in sorted(files) if f.endswith(endings)]
        taken = 0
        names = set()   # Windows folds case: one file of each folded name
        for path in paths:
            if taken >= want:
                break
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            n = os.path.getsize(path)
            folded = os.path.relpath(path, source).lower()
            if n == 0 or taken + n > want + (1 << 20) or folded in names:
                continue
            names.add(folded)
            target = os.path.join(out, "product", name, os.path.relpath(path, source))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(path, target)
            taken += n


def digest(out):
    h = hashlib.sha256()
    for folder, dirs, files in os.walk(out):
        dirs.sort()
        for name in sorted(files):
            if name == ".complete":
                continue
            path = os.path.join(folder, name)
            h.update(os.path.relpath(path, out).encode() + b"\0")
            with open(path, "rb") as f:
                for block in iter(lambda: f.read(1 << 20), b""):
                    h.update(block)
    return h.hexdigest()


def main(argv):
    args = argv[1:]
    quick = "--quick" in args
    if quick:
        args.remove("--quick")
    if len(args) not in (1, 3) or (len(args) == 3 and args[1] != "--seed"):
        sys.exit("usage: bench-data.py OUT [--seed N] [--quick]")
    out, seed = os.path.abspath(args[0]), int(args[2]) if len(args) == 3 else 2024
    with open(__file__, "rb") as f:
        recipe = "seed %d%s generator %s" % (seed, " quick" if quick else "", hashlib.sha1(f.read()).hexdigest())
    stamp = os.path.join(out, ".complete")
    if os.path.exists(stamp):
        with open(stamp) as f:
            line = f.read().strip()
        if line.startswith(recipe + " "):
            print(line)
            return
    print("generating the benchmark data under %s ..." % out, file=sys.stderr)
    shutil.rmtree(out, ignore_errors=True)
    generate(out, seed, quick)
    line = "%s sha256 %s" % (recipe, digest(out))
    with open(stamp, "w") as f:
        f.write(line + "\n")
    print(line)


if __name__ == "__main__":
    main(sys.argv)
