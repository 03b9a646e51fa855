#!/usr/bin/env bash
# Rebuilds the seed corpus of the image reader fuzzers from pictures made here,
# with the netpbm, ImageMagick and libjpeg-turbo tools, and that of the MPEG
# audio start check from tones lame encodes (scripts/install-deps.sh tests).
# The files are committed; run this only to change them.
set -euo pipefail
mkdir -p "$(dirname "$0")/corpus"
cd "$(dirname "$0")/corpus"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A width x height PPM with at most `colours` colours, in blocks and stripes.
picture() {
  python3 - "$1" "$2" "$3" >"$work/$4" <<'PY'
import sys
w, h, n = map(int, sys.argv[1:4])
out = bytearray(b"P6\n%d %d\n255\n" % (w, h))
for y in range(h):
    for x in range(w):
        c = (x // 3 + y * 7 + (x * y) % 5) % n
        s = (c * 2654435761 + 12345) & 0xFFFFFFFF
        out += bytes(((s >> 24) & 255, (s >> 16) & 255, (s >> 8) & 255))
sys.stdout.buffer.write(out)
PY
}
picture 13 9 40 odd.ppm
picture 12 8 40 even.ppm
picture 13 9 12 sixteen.ppm
picture 13 9 2 two.ppm
picture 16 16 5 few.ppm

rm -rf pcx gif bmp jpeg rle
mkdir -p pcx gif bmp jpeg rle
ppmtopcx -8bit "$work/odd.ppm" >pcx/odd-width.pcx 2>/dev/null
ppmtopcx -8bit "$work/even.ppm" >pcx/even-width.pcx 2>/dev/null
ppmtopcx -8bit "$work/few.ppm" >pcx/long-runs.pcx 2>/dev/null
convert "$work/odd.ppm" PCX:pcx/three-planes.pcx

ppmtogif "$work/odd.ppm" >gif/colours.gif 2>/dev/null
ppmtogif "$work/few.ppm" >gif/small-table.gif 2>/dev/null
pamtogif -interlace -comment "made here" "$work/odd.ppm" >gif/interlaced-comment.gif 2>/dev/null
pamtogif -transparent "#000000" "$work/two.ppm" >gif/extension.gif 2>/dev/null
convert "$work/odd.ppm" -interlace GIF -page 20x12+3+2 GIF:gif/interlaced-offset.gif
# Minimum code size 1 (clear code 2, end code 3, first codes of 2 bits): a
# 1 x 1 picture as such files come, and a two-colour 13 x 9 one.
python3 - <<'PY'
import struct
def gif(name, width, height, indices, size):
    # As tests/layers/ImageFixtures.cpp's gifFile codes them: the code width
    # grows as the decoders' table does, and a string whose code does not
    # fit the width yet is not taken.
    clear, end = 1 << size, (1 << size) + 1
    state = {"bits": 0, "data": 0, "width": size + 1, "next": clear + 2, "count": 0}
    def emit(code):
        state["data"] |= code << state["bits"]
        state["bits"] += state["width"]
        if code in (clear, end):
            return
        if state["count"] > 0 and state["next"] < 4096:
            state["next"] += 1
            if state["next"] >= 1 << state["width"] and state["width"] < 12:
                state["width"] += 1
        state["count"] += 1
    strings, next_code, prefix = {}, clear + 2, None
    emit(clear)
    for index in indices:
        if prefix is None:
            prefix = index
        elif strings.get((prefix, index), 4096) < 1 << state["width"]:
            prefix = strings[(prefix, index)]
        else:
            emit(prefix)
            if next_code < 4096:
                strings.setdefault((prefix, index), next_code)
                next_code += 1
            prefix = index
    emit(prefix)
    emit(end)
    stream = state["data"].to_bytes((state["bits"] + 7) // 8, "little")
    blocks = b"".join(bytes([len(stream[i:i + 255])]) + stream[i:i + 255] for i in range(0, len(stream), 255))
    out = b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80, 0, 0) + bytes((10, 20, 30, 240, 200, 100))
    out += b"," + struct.pack("<HHHHB", 0, 0, width, height, 0) + bytes([size]) + blocks + b"\0;"
    open("gif/" + name, "wb").write(out)
gif("code-size-1-1x1.gif", 1, 1, [1], 1)
gif("code-size-1.gif", 13, 9, [(i // 3 + i // 13 + i % 7 // 5) & 1 for i in range(13 * 9)], 1)
PY

ppmtobmp -bpp 24 "$work/odd.ppm" >bmp/24-bit.bmp 2>/dev/null
ppmtobmp -bpp 8 "$work/odd.ppm" >bmp/8-bit.bmp 2>/dev/null
ppmtobmp -bpp 4 "$work/sixteen.ppm" >bmp/4-bit.bmp 2>/dev/null
ppmtobmp -bpp 1 "$work/two.ppm" >bmp/1-bit.bmp 2>/dev/null
convert "$work/odd.ppm" -type Palette -compress RLE bmp3:bmp/rle8.bmp
convert "$work/odd.ppm" -type Palette -compress None BMP:bmp/8-bit-v5.bmp
# The file size field counting a colour profile after the rows (as ImageMagick
# writes it), bytes after the rows, or 0: the rows are a padded row apart.
python3 - "$work/profile.icc" <<'PY'
import struct, sys
header = struct.pack(">I4sI4s4s4s", 132, b"none", 0x02100000, b"mntr", b"RGB ", b"XYZ ") + bytes(12) + b"acsp"
open(sys.argv[1], "wb").write(header + bytes(132 - len(header)))
PY
convert "$work/odd.ppm" -profile "$work/profile.icc" -type TrueColor BMP:bmp/24-bit-v5-profile.bmp
convert "$work/sixteen.ppm" -profile "$work/profile.icc" -type Palette -compress None BMP:bmp/4-bit-v5-profile.bmp
python3 - bmp/24-bit.bmp bmp/8-bit.bmp <<'PY'
import struct, sys
for source, name, extra, size in ((sys.argv[1], "bmp/24-bit-bytes-after.bmp", b"\x5a" * 40, None),
                                  (sys.argv[2], "bmp/8-bit-size-0.bmp", b"", 0)):
    data = bytearray(open(source, "rb").read()) + extra
    struct.pack_into("<I", data, 2, len(data) if size is None else size)
    open(name, "wb").write(data)
PY
# BI_RLE4, 7 x 2: a run, an absolute stretch of 5 with its pad, a delta, end of picture.
printf 'BM\x88\x00\x00\x00\x00\x00\x00\x00\x76\x00\x00\x00\x28\x00\x00\x00\x07\x00\x00\x00\x02\x00\x00\x00\x01\x00\x04\x00\x02\x00\x00\x00' >bmp/rle4.bmp
head -c 20 /dev/zero >>bmp/rle4.bmp
for i in $(seq 0 15); do printf "\\x$(printf %02x $((i * 16)))\\x$(printf %02x $((255 - i)))\\x07\\x00" >>bmp/rle4.bmp; done
printf '\x02\x12\x00\x05\x34\x56\x70\x00\x00\x00\x00\x02\x01\x00\x03\x9a\x00\x01' >>bmp/rle4.bmp

cjpeg -quality 80 "$work/odd.ppm" >jpeg/baseline.jpg
cjpeg -grayscale "$work/odd.ppm" >jpeg/grey.jpg
cjpeg -progressive "$work/even.ppm" >jpeg/progressive.jpg
cjpeg -sample 1x1 -optimize "$work/odd.ppm" >jpeg/444-optimized.jpg
cjpeg -arithmetic -restart 1 "$work/even.ppm" >jpeg/arithmetic-restart.jpg
convert "$work/even.ppm" -colorspace CMYK -quality 90 jpeg/cmyk.jpg
# The same without its Adobe marker: four components read as plain CMYK.
python3 - <<'PY'
data, out, at = open("jpeg/cmyk.jpg", "rb").read(), bytearray(b"\xff\xd8"), 2
while data[at + 1] != 0xDA:
    length = data[at + 2] << 8 | data[at + 3]
    if data[at + 1] != 0xEE:
        out += data[at:at + 2 + length]
    at += 2 + length
open("jpeg/cmyk-no-adobe-marker.jpg", "wb").write(out + data[at:])
PY

# Packed sprites: header, a palette, line offsets and tokens (runs, a literal, pairs).
python3 - <<'PY'
import struct
def sprite(name, width, lines):
    table, body = [], b""
    for tokens in lines:
        table.append(4 * len(lines) + len(body))
        body += tokens
    packed = b"".join(struct.pack("<I", t) for t in table) + body
    palette = bytes(v & 255 for i in range(256) for v in (i, 255 - i, i // 2, 0))
    header = struct.pack("<IIII", 0xBEEF, len(packed), width, len(lines))
    open("rle/" + name, "wb").write(header + palette + packed)
run = lambda n, a, i: struct.pack("<hBB", -n, a, i)
literal = lambda a, idx: struct.pack("<hB", len(idx), a) + bytes(idx)
pairs = lambda ps: struct.pack("<h", 1024 + len(ps)) + b"".join(bytes(p) for p in ps)
sprite("runs.rle", 8, [run(8, 255, 5), run(4, 0, 0) + run(4, 128, 9)])
sprite("mixed.rle", 9, [literal(255, [1, 2, 3]) + run(4, 255, 7) + pairs([(9, 1), (40, 2)]),
                        pairs([(i * 20, i) for i in range(9)])])
PY

# MPEG audio starts: a tenth of a second of a 440 Hz tone at each rate, as
# lame's raw input, made into MPEG 2.5 with an ID3v1 tag, a free-format
# stream, MPEG 1 after an ID3v2 tag and 300 bytes of junk, the first inside a
# WAV file of MPEG layer 3, and a WAV file of PCM (refused).
for rate in 8000 16000 44100; do
  python3 - "$rate" >"$work/tone$rate.raw" <<'PY'
import math, struct, sys
rate = int(sys.argv[1])
sys.stdout.buffer.write(b"".join(struct.pack("<h", int(12000 * math.sin(2 * math.pi * 440 * i / rate)))
                                 for i in range(rate // 10)))
PY
done
rm -rf mp3start
mkdir -p mp3start
raw="lame --quiet -r --bitwidth 16 --signed --little-endian -m m"
$raw -s 8 -b 8 --id3v1-only --tt Seed "$work/tone8000.raw" mp3start/mpeg25-id3v1.mp3 2>/dev/null
$raw -s 16 --resample 16 --freeformat -b 40 "$work/tone16000.raw" mp3start/free-format.mp3 2>/dev/null
$raw -s 44.1 -b 32 --id3v2-only --tt Seed "$work/tone44100.raw" "$work/tagged.mp3" 2>/dev/null
python3 - "$work/tagged.mp3" "$work/tone8000.raw" <<'PY'
import random, struct, sys, wave
tagged = open(sys.argv[1], "rb").read()
tag_end = 10 + sum(b << (7 * (3 - i)) for i, b in enumerate(tagged[6:10]))
junk = bytes(random.Random(1).randrange(1, 256) for _ in range(300))
open("mp3start/id3v2-junk.mp3", "wb").write(tagged[:tag_end] + junk + tagged[tag_end:])
stream = open("mp3start/mpeg25-id3v1.mp3", "rb").read()
fmt = struct.pack("<HHIIHH", 0x55, 1, 8000, 1000, 1, 0)
chunks = b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(stream)) + stream
open("mp3start/riff-mpeg.wav", "wb").write(b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks)
pcm = wave.open("mp3start/riff-pcm.wav", "wb")
pcm.setnchannels(1), pcm.setsampwidth(2), pcm.setframerate(8000)
pcm.writeframes(open(sys.argv[2], "rb").read()[:400])
pcm.close()
PY
