#!/usr/bin/python3
# The reference for bench_png: Pillow decoding the same PNG files to their pixels (Image.load).
# Prints one line per file in milliseconds: the median wall time and the median processor time of
# several runs. Run with Debian's /usr/bin/python3 (python3-pil).
import os
import statistics
import sys
import time

from PIL import Image


def main():
    repeats = 15
    print("Pillow %s, Image.open + load, median of %d runs" % (Image.__version__, repeats))
    for path in sys.argv[1:]:
        with open(path, "rb") as f:
            data = f.read()
        walls, cpus = [], []
        for _ in range(repeats):
            import io
            w0, c0 = time.perf_counter(), time.process_time()
            im = Image.open(io.BytesIO(data))
            im.load()
            walls.append((time.perf_counter() - w0) * 1000)
            cpus.append((time.process_time() - c0) * 1000)
        print("pillow/%s wall %.3f ms cpu %.3f ms" % (os.path.basename(path), statistics.median(walls),
                                                      statistics.median(cpus)))


if __name__ == "__main__":
    main()
