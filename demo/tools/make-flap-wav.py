#!/usr/bin/env python3
"""Writes demo/game/flap.wav, the sound the demo game plays on each flap.

A short rising chirp (600 Hz to 1400 Hz over 0.18 s) with a quick attack and
a fading tail, 16-bit mono at 22050 Hz, computed here and written with the
standard library only, so the file in the tree can always be regenerated:
python3 demo/tools/make-flap-wav.py
"""
import math
import os
import struct
import wave

RATE = 22050
SECONDS = 0.18
START_HZ = 600.0
END_HZ = 1400.0


def samples():
    count = int(RATE * SECONDS)
    phase = 0.0
    for i in range(count):
        t = i / count
        frequency = START_HZ + (END_HZ - START_HZ) * t
        phase += 2 * math.pi * frequency / RATE
        attack = min(1.0, i / (RATE * 0.01))
        envelope = attack * (1.0 - t) ** 2
        yield int(round(math.sin(phase) * envelope * 0.6 * 32767))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = os.path.join(here, "..", "game", "flap.wav")
    with wave.open(target, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", s) for s in samples()))


if __name__ == "__main__":
    main()
