#!/usr/bin/env python3
"""Longest run of silence inside a recorded tone: 16-bit little-endian stereo
at 44.1 kHz on standard input or in the file named; the left channel between
its first and last loud sample. Prints: samples milliseconds seconds_of_tone."""
import array
import sys

LOUD = 64  # a -6 dB sine is about 16000; a zero crossing passes below this for a sample or two

data = open(sys.argv[1], "rb").read() if len(sys.argv) > 1 else sys.stdin.buffer.read()
samples = array.array("h")
samples.frombytes(data[: len(data) // 4 * 4])
left = samples[0::2]
loud = [i for i in range(len(left)) if abs(left[i]) > LOUD]
if not loud:
    print("0 0 0")
    sys.exit(1)
longest = 0
previous = loud[0]
for i in loud[1:]:
    longest = max(longest, i - previous - 1)
    previous = i
print(longest, "%.2f" % (longest * 1000 / 44100), "%.2f" % ((loud[-1] - loud[0] + 1) / 44100))
