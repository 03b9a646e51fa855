#!/usr/bin/env python3
"""Composes the sample demo's music, music.xm: a FastTracker 2 module in A
minor (Am F C G, 125 BPM) that lasts 34.56 seconds (intro, verse, a second
tune, the verse again and a G to Am ending; the demo ends at 34 s and fades
it out over its last second, in main.txt), on seven channels: bass, a
broken-chord pluck, a pluck melody with its echo, kick, snare and hi-hat.
The five instruments are synthesised here as 16-bit samples (additive plucks, a warm
saturated bass, swept-sine kick, noise snare and hat), so the module holds
nothing made elsewhere. Deterministic: the same file on every run.

usage: make-sample-music.py OUTPUT.xm
"""
import math
import struct
import sys

RATE = 16726  # sample rate of the instruments: played at C-4 with relative note +12
C4 = 261.6256

# ---- instruments ----------------------------------------------------------


class Noise:
    """A small linear congruential generator, so the drums are the same on every run."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return self.state / 0x3FFFFFFF - 1.0


def attack(t, seconds):
    return min(1.0, t / seconds)


def pluck(n):
    """A soft mallet pluck at C4: harmonics that die faster the higher they are."""
    amplitudes = [1.0, 0.45, 0.25, 0.12, 0.06, 0.03]
    out = []
    for i in range(n):
        t = i / RATE
        v = sum(a * math.sin(2 * math.pi * (h + 1) * C4 * t) * math.exp(-(2.8 + 2.4 * h) * t)
                for h, a in enumerate(amplitudes))
        v += 0.08 * math.sin(2 * math.pi * 7.1 * C4 * t) * math.exp(-30 * t)  # the mallet's tine
        out.append(v * attack(t, 0.003))
    return out


def bass(n):
    """A round bass at C4 (played two octaves and more below), gently saturated."""
    out = []
    for i in range(n):
        t = i / RATE
        phase = 2 * math.pi * C4 * t
        v = math.sin(phase) + 0.3 * math.sin(2 * phase) + 0.1 * math.sin(3 * phase)
        out.append(math.tanh(1.4 * v) * math.exp(-2.6 * t) * attack(t, 0.004))
    return out


def kick(n):
    out, phase, noise = [], 0.0, Noise(7)
    for i in range(n):
        t = i / RATE
        phase += 2 * math.pi * (46 + 120 * math.exp(-30 * t)) / RATE
        click = 0.3 * noise.next() * math.exp(-900 * t)
        out.append(math.sin(phase) * math.exp(-9 * t) + click)
    return out


def snare(n):
    out, noise, smooth = [], Noise(11), 0.0
    for i in range(n):
        t = i / RATE
        smooth = 0.6 * smooth + 0.4 * noise.next()  # takes the hiss off the noise
        tone = math.sin(2 * math.pi * 190 * t) * math.exp(-32 * t)
        out.append(0.75 * smooth * math.exp(-19 * t) + 0.5 * tone)
    return out


def hat(n):
    out, noise, previous = [], Noise(23), 0.0
    for i in range(n):
        t = i / RATE
        white = noise.next()
        out.append((white - previous) * math.exp(-70 * t))  # a first difference: only the highs
        previous = white
    return out


def to16(wave):
    peak = max(abs(v) for v in wave) or 1.0
    return [int(round(v / peak * 30000)) for v in wave]


# name, samples, default volume (0-64), panning (0-255)
INSTRUMENTS = [
    ("pluck", to16(pluck(int(1.0 * RATE))), 54, 128),
    ("bass", to16(bass(int(0.7 * RATE))), 64, 128),
    ("kick", to16(kick(int(0.3 * RATE))), 64, 128),
    ("snare", to16(snare(int(0.22 * RATE))), 46, 112),
    ("hat", to16(hat(int(0.07 * RATE))), 24, 168),
]
PLUCK, BASS, KICK, SNARE, HAT = 1, 2, 3, 4, 5

# ---- the song ---------------------------------------------------------------

NOTE_NAMES = {"C": 0, "C#": 1, "D": 2, "D#": 3, "E": 4, "F": 5, "F#": 6, "G": 7, "G#": 8, "A": 9, "A#": 10, "B": 11}


def note(name):
    """"A4" -> the module's note number (C-0 is 1; C-4, 49, plays C4)."""
    return 12 * int(name[-1]) + NOTE_NAMES[name[:-1]] + 1


ROWS = 64
CHANNELS = 8  # bass, chords, melody, echo, kick, snare, hat, spare
BASS_CH, CHORD_CH, MELODY_CH, ECHO_CH, KICK_CH, SNARE_CH, HAT_CH = range(7)

# One bar of 16 rows a chord: bass root, then the three chord tones (low to high).
BARS = [("A2", ["A3", "C4", "E4"]), ("F2", ["A3", "C4", "F4"]),
        ("C3", ["G3", "C4", "E4"]), ("G2", ["G3", "B3", "D4"])]
MELODY = [  # (row in the bar, note) for each bar
    [(0, "E5"), (4, "D5"), (6, "C5"), (8, "B4"), (10, "C5"), (12, "A4")],
    [(0, "A4"), (4, "C5"), (6, "F5"), (8, "E5"), (12, "C5")],
    [(0, "E5"), (4, "G5"), (6, "E5"), (8, "D5"), (10, "C5"), (12, "G4")],
    [(0, "B4"), (4, "D5"), (6, "G5"), (8, "D5"), (12, "B4")],
]
SECOND_TUNE = [  # the same chords, higher and busier
    [(0, "C5"), (2, "E5"), (4, "A5"), (8, "G5"), (10, "E5"), (12, "C5")],
    [(0, "F5"), (4, "A5"), (6, "G5"), (8, "F5"), (12, "C5")],
    [(0, "E5"), (2, "G5"), (4, "C6"), (8, "B5"), (10, "G5"), (12, "E5")],
    [(0, "D5"), (4, "G5"), (6, "F5"), (8, "D5"), (12, "B4"), (14, "D5")],
]


class Pattern:
    def __init__(self, rows):
        self.rows = rows
        self.cells = {}  # (row, channel) -> (note, instrument, volume or None)

    def put(self, row, channel, pitch, instrument, volume=None):
        if row < self.rows:
            self.cells[(row, channel)] = (note(pitch), instrument, volume)

    def packed(self):
        data = bytearray()
        for row in range(self.rows):
            for channel in range(CHANNELS):
                cell = self.cells.get((row, channel))
                if cell is None:
                    data.append(0x80)  # packed, nothing follows
                    continue
                pitch, instrument, volume = cell
                if volume is None:
                    data += bytes([0x83, pitch, instrument])
                else:
                    data += bytes([0x87, pitch, instrument, 0x10 + volume])
        return bytes(data)


def transpose(name, semitones):
    number = note(name) - 1 + semitones
    names = sorted(NOTE_NAMES, key=NOTE_NAMES.get)
    return names[number % 12] + str(number // 12)


def groove(p, full, bars=BARS):
    """Chords, bass and drums of the bars, one every 16 rows; the intro's are sparser."""
    for bar, (root, (low, mid, high)) in enumerate(bars):
        at = 16 * bar
        broken = [low, mid, high, transpose(low, 12), high, mid, low, mid]
        for k, pitch in enumerate(broken):
            p.put(at + 2 * k, CHORD_CH, pitch, PLUCK, 34 if k % 2 else 42)
        # root, root, the octave, root, the fifth
        bass_line = [(0, 0), (6, 0), (8, 12), (11, 0), (14, 7)] if full else [(0, 0), (8, 12)]
        for row, interval in bass_line:
            p.put(at + row, BASS_CH, transpose(root, interval), BASS)
        p.put(at, KICK_CH, "C4", KICK)
        p.put(at + 8, KICK_CH, "C4", KICK)
        if full:
            if bar == len(bars) - 1:
                p.put(at + 10, KICK_CH, "C4", KICK, 52)
            p.put(at + 4, SNARE_CH, "C4", SNARE)
            p.put(at + 12, SNARE_CH, "C4", SNARE)
            for row in range(0, 16, 2):
                p.put(at + row, HAT_CH, "C4", HAT, 24 if row % 4 == 2 else 14)
        else:
            for row in (2, 6, 10, 14):
                p.put(at + row, HAT_CH, "C4", HAT, 16)


def tune_over_groove(tune):
    p = Pattern(ROWS)
    groove(p, full=True)
    for bar, notes in enumerate(tune):
        for row, pitch in notes:
            p.put(16 * bar + row, MELODY_CH, pitch, PLUCK)
            p.put(16 * bar + row + 3, ECHO_CH, pitch, PLUCK, 16)
    return p


def make_song():
    """Intro, verse, second tune, verse, ending: 4 x 64 + 32 rows of 0.12 s."""
    intro = Pattern(ROWS)
    groove(intro, full=False)
    verse = tune_over_groove(MELODY)
    second = tune_over_groove(SECOND_TUNE)
    ending = Pattern(32)  # a sparse bar of G, then the last Am, left to ring
    groove(ending, full=False, bars=BARS[3:])
    ending.put(0, MELODY_CH, "B4", PLUCK)
    ending.put(8, MELODY_CH, "D5", PLUCK)
    ending.put(16, BASS_CH, "A2", BASS)
    ending.put(16, CHORD_CH, "E4", PLUCK, 40)
    ending.put(16, MELODY_CH, "A4", PLUCK)
    ending.put(19, ECHO_CH, "A4", PLUCK, 16)
    ending.put(16, KICK_CH, "C4", KICK)
    ending.put(16, HAT_CH, "C4", HAT, 18)
    ending.put(24, CHORD_CH, "A3", PLUCK, 30)
    ending.put(27, ECHO_CH, "E4", PLUCK, 14)
    return [intro, verse, second, ending], [0, 1, 2, 1, 3]


# ---- the file ---------------------------------------------------------------


def text(s, width):
    return s.encode("ascii")[:width].ljust(width, b"\0")


def instrument_bytes(name, samples, volume, panning):
    header = struct.pack("<I", 263) + text(name, 22) + bytes([0]) + struct.pack("<HI", 1, 40)
    header += bytes(96 + 48 + 48)  # every note plays sample 0; no envelope points
    header += bytes(8) + bytes([0, 0]) + bytes(4) + struct.pack("<H", 0)  # envelopes off, no vibrato, no fadeout
    header = header.ljust(263, b"\0")
    deltas, previous = bytearray(), 0
    for value in samples:
        deltas += struct.pack("<h", ((value - previous + 0x8000) & 0xFFFF) - 0x8000)
        previous = value
    sample = struct.pack("<III", len(deltas), 0, 0) + bytes([volume, 0, 0x10, panning, 12, 0]) + text(name, 22)
    return header + sample + bytes(deltas)


def make_xm():
    patterns, orders = make_song()
    out = bytearray()
    out += b"Extended Module: " + text("demoplayer sample", 20) + b"\x1a" + text("make-sample-music", 20)
    out += struct.pack("<HI", 0x0104, 276)
    out += struct.pack("<8H", len(orders), 0, CHANNELS, len(patterns), len(INSTRUMENTS), 1, 6, 125)
    out += bytes(orders).ljust(256, b"\0")
    for p in patterns:
        data = p.packed()
        out += struct.pack("<IBHH", 9, 0, p.rows, len(data)) + data
    for name, samples, volume, panning in INSTRUMENTS:
        out += instrument_bytes(name, samples, volume, panning)
    return bytes(out)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], "wb") as f:
        f.write(make_xm())


if __name__ == "__main__":
    main()
