#!/usr/bin/env bash
# Rebuilds the seeds of the text reader fuzzers (config, script, zip) and the
# script dictionary from the project's own files: the sample demo's scripts,
# scripts of the kind the tests run (2D, 3D, isosurfaces, tools), and the
# words the registry gives (printed by script_words of a normal build with the
# tests). The files are committed; run this after changing what they come
# from:
#   tests/fuzz/make-text-corpus.sh build
# Given a folder, it writes them there instead (its corpus/ and script.dict),
# which is how the tests check that the committed ones are these.
set -euo pipefail
words=$(realpath "${1:?usage: make-text-corpus.sh BUILD_DIR [OUT_DIR]}")/tests/script_words
here=$(cd "$(dirname "$0")" && pwd)
out=${2:-$here}
sample="$here/../../demos/sample"
corpus="$out/corpus"

rm -rf "$corpus/config" "$corpus/script" "$corpus/zip"
mkdir -p "$corpus/config" "$corpus/script" "$corpus/zip"

# ---- config.txt ----
small='sizex = 64
sizey = 48
height = 40
height_offset = 4
max_64k_slots = 8
max_screen_slots = 4
max_polys = 64
max_verts = 64
max_edges = 64'
cp "$sample/config.txt" "$corpus/config/sample.txt"
printf '%s\nNOSOUND COUNTERS LOWQUALITY\n' "$small" >"$corpus/config/flags.txt"
printf '%s\n<a nested <comment>\n> WINDOWED # the rest\nDOCUMENTATION ARCHIVE demo.zip unknown\n' "$small" \
  >"$corpus/config/archive.txt"
printf 'sizex=64 sizey=48px height=4.5e1 height_offset=-0 max_64k_slots=1\n"text" (1,2) (1,2,3) true' \
  >"$corpus/config/numbers.txt"

# ---- scripts: main.txt, a 0 byte, script.txt ----
script() {  # name, main text, sub-script text
  { printf '%s' "$2"; printf '\0'; printf '%s' "$3"; } >"$corpus/script/$1"
}
# The sample's timeline with the fills as its sub-script, then each other
# script its interpreters read as a main.txt of its own (the media are in
# the fuzzers' folder; the fuzz run's screen is 64 x 40, so the depth buffer
# is made that size). Only those scripts: the sample's folder also gets the
# player's log and manual.
sections=()
drop=(-e 'filename = "')
while read -r player section; do
  [ "$section" = fills.txt ] && continue
  sections+=("$section")
  drop+=(-e "^play $player ")
done < <(sed -n 's/^create Interpreter \([A-Za-z0-9_]*\) { filename = "\([^"]*\)" }.*/\1 \2/p' "$sample/main.txt")
sample_main=$(sed 's/{ filename = "fills.txt" }/{ }/; /ModulePlayer/d' "$sample/main.txt" | grep -v "${drop[@]}")
script sample.txt "$sample_main" "$(cat "$sample/fills.txt")"
for section in "${sections[@]}"; do
  script "sample-$section" "$(sed 's/create Zbuffer zbuffer = 640 400/create Zbuffer zbuffer = 64 40/' "$sample/$section")" ''
done
script movers.txt '
create KeytrackFloat t = { 3 , [ { 0 , 0 } , { 1 , 10 } , { 2 , 0 } ] }
create KeytrackVector2 p = { 2 , [ { 0 , ( 0 , 0 ) } , { 1 , ( 1 , -1 ) } ] }
create Float k = keytrack [ spline , t , 2 ]
create Vector2 kp = keytrack [ cosine , p , 0.5 ]
create Float r = random [ 0 , 1 , 0.1 ]
create Float c = clip [ 0 , 4 , k , wrap ]
create Integer i = sigmoid [ 0 , 32 , 0.2 ]
create Float snd = sound [ 0 , 1 ]
create Float l = moverslist [ ( k , 0.5 ) , ( r , 0.25 ) , ( c , 0.25 ) ]
create Vector3 s = sinus [ ( 128 , 128 , 128 ) , ( 100 , 50 , 25 ) , 3 ]
create Vector3 ls = lissajou [ ( 1 , 2 , 3 ) , ( 1 , 1 , 1 ) , ( 0 , 0 , 0 ) , ( 1 , 1 , 1 ) , ( 0 , 0 , 0 ) ]
create Float lin = linear [ 0 , 1 , 2 ]
create Float cos = coslerp [ 0 , 1 , 2 ]
create FillColor32bpp f { color = s render = i }
modify c [ 0 , 4 , l , clamp ]
play f 0 10 0 1 0
waitframe
create Interpreter sub { framerate = const 25 }
play sub 0 10 0 2 1
wait 0.1
destroy cos
wait 99999
' 'create Float g = pivot 1
create FillColor32bpp h { color = const ( 255 , 0 , 0 ) render = const 16 }
play h 0 1 0 1 0
wait 0.5
execute FillColor32bpp { color = const ( 0 , 0 , 255 ) }
end
'
script layers.txt '
create Layer32bpp ball = ball.pcx
create Layer8bpp glyphs8 = police.pcx
create Palette pal = police.pcx
create LayerRle sprite = pack ball.pcx null
create Layer32bpp work = size 32 20
create Layer32bpp copy = sizeof work
create Zbuffer z = 64 40
create Window w
execute SetWindow { window = w layer32bpp = screen layer8bpp = glyphs8 }
create FillLayer32bpp tiles { source = ball offset = const ( 7 , 3 ) render = const 288 }
create MaskLayer32bpp mask { source = work alphamap = glyphs8 use_alphamap = false }
create FillAlphachannel32bpp alpha { }
create Crop32bpp crop { source = ball pos_x = const 1 }
create ScaleDown32bpp half { screen = work }
create PutSprite32bpp sp { source = ball render = const 288 position = const ( 0 , 0 ) }
create PutSpriteRle32bpp rle { source = sprite palette = pal }
create PutString32bpp text { police = ball string = "AB 12" }
create RotatePalette rot { palette = pal source = pal }
create UpdateZbuffer uz { zbuffer = z }
play tiles 0 9 0 1 0
play mask 0 9 0 1 1
play alpha 0 9 0 1 2
play crop 0 9 0 1 3
play half 0 9 0 1 4
play sp 0 9 0 1 5
play rle 0 9 0 1 6
play text 0 9 0 1 7
play rot 0 9 0 1 8
play uz 0 9 0 1 9
wait 1
end
' ''

script tree.txt '
create Node root
create Node arm
create Node hand
execute LinkNodeToNode { parent = root node = arm }
execute LinkNodeToNode { parent = arm node = hand }
create Material chrome
execute SetMaterial { material = chrome style = "gouraud32bpp" }
create Mesh ship = scene.ase chrome
create Mesh torus = scene_torus.msh chrome
execute LinkMeshToNode { node = hand mesh = ship }
execute LinkMeshToNode { node = arm mesh = torus }
create Vector3 spin_angles = linear [ ( 0 , 0 , 0 ) , ( 3 , 1 , 2 ) , 0.1 ]
create Vector3 slide = linear [ ( 0 , 0 , 0 ) , ( 10 , 0 , 0 ) , 0.5 ]
create Float wave = linear [ 0 , 3 , 0.25 ]
create SetNodeTransformations spin { node = arm rotation = spin_angles }
create SetNodeDrawmode wire { node = hand draw_edges = true }
create SetMeshColor color { mesh = ship color = spin_angles }
create EnvmapMesh envmap { mesh = torus rotation = spin_angles }
create MeshDelayer delayer { mesh = ship source = ship delay = const 0.1 rotation_mover = spin_angles position_mover = slide }
create Camera camera
execute SetCameraTransformations { camera = camera position = const ( 0 , -90 , 300 ) lookat = const ( 0 , 0 , 0 ) fov = const 60 }
create Omnilight lamp
create Layer32bpp glow = glow.pcx
create ScenePlayerPainter32bpp painter { root = root }
play spin 0 9 0 1 0
play wire 0 9 0 1 1
play color 0 9 0 1 2
play envmap 0 9 0 1 3
play delayer 0 9 0 1 4
play painter 0 9 0 1 5
wait 0.1
execute UnlinkNode { node = hand }
wait 1
end
' ''
script isosurface.txt '
create Camera camera
execute SetCameraTransformations { camera = camera position = const ( 0 , 0 , 8 ) lookat = const ( 0 , 0 , 0 ) fov = const 60 }
create Layer32bpp pattern = ball.pcx
create Layer32bpp glow = size 16 16
create Material flat
execute SetMaterial { material = flat style = "flatPattern32bpp" back32bpp = pattern }
create Isosurface blob = 32 0.125
create BuildIsosurface build { isosurface = blob material = flat nbr_balls = const 2 nbr_cubes = const 1 nbr_torii = const 1 isolevel = const 4 }
create EnvmapIsosurface uv { isosurface = blob rotation = const ( 0.3 , 0.2 , 0.1 ) modify_lightmap_ij = true }
create Node root
execute LinkIsosurfaceToNode { node = root isosurface = blob }
create ScenePlayerPainter32bpp painter { root = root }
play build 0 9 0 1 0
play uv 0 9 0 1 1
play painter 0 9 0 1 2
wait 1
end
' ''
script tools.txt "$(cat "$here/../../demos/tools/main.txt")" ''

# ---- archives ----
# Every byte of them is written here, the deflated data too, so that they are
# the same whichever python, zlib or zip the machine has. The fields are those
# python's zipfile writes for an entry dated 1980-01-01, and in the zip64
# seeds the forms python 3.11.7 (force_zip64) and Info-ZIP's zip -fz write.
python3 - "$corpus/zip" "$sample" <<'PY'
import struct, sys, zlib
out, sample = sys.argv[1], sys.argv[2]

LENGTHS = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163,
           195, 227, 258]
LENGTH_BITS = [0] * 8 + [n for n in range(1, 6) for _ in range(4)] + [0]
DISTANCES = [1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073,
             4097, 6145, 8193, 12289, 16385, 24577]
DISTANCE_BITS = [0, 0] + [n for n in range(14) for _ in range(2)]

def deflate(data):
    """One final block with the fixed codes, greedy matches of 3 to 258 bytes."""
    stream = bytearray()
    acc = count = 0
    def bits(value, n):  # least significant bit first
        nonlocal acc, count
        acc |= value << count
        count += n
        while count >= 8:
            stream.append(acc & 255)
            acc >>= 8
            count -= 8
    def code(value, n):  # Huffman codes go most significant bit first
        bits(int(format(value, f"0{n}b")[::-1], 2), n)
    def symbol(s):
        if s < 144: code(0x30 + s, 8)
        elif s < 256: code(0x190 + s - 144, 9)
        elif s < 280: code(s - 256, 7)
        else: code(0xC0 + s - 280, 8)
    def extra(table, extra_bits, value):
        k = max(i for i, base in enumerate(table) if base <= value)
        return k, value - table[k], extra_bits[k]
    bits(1, 1)
    bits(1, 2)
    seen = {}
    i = 0
    while i < len(data):
        length = distance = 0
        for j in reversed(seen.get(data[i:i + 3], [])):
            if i - j > 32768: break
            n = 0
            while n < 258 and i + n < len(data) and data[j + n] == data[i + n]: n += 1
            if n > length: length, distance = n, i - j
        step = length if length >= 3 else 1
        if step == 1:
            symbol(data[i])
        else:
            k, rest, n = extra(LENGTHS, LENGTH_BITS, length)
            symbol(257 + k)
            bits(rest, n)
            k, rest, n = extra(DISTANCES, DISTANCE_BITS, distance)
            code(k, 5)
            bits(rest, n)
        for p in range(i, min(i + step, len(data) - 2)):
            seen.setdefault(data[p:p + 3], []).append(p)
            del seen[data[p:p + 3]][:-16]
        i += step
    symbol(256)
    if count: stream.append(acc)
    assert zlib.decompress(bytes(stream), -15) == data
    return bytes(stream)

NEEDED = {0: 20, 8: 20, 12: 46, 14: 63}
FLAGS = {14: 2}  # python's LZMA entries say their data end with a marker

def archive(name, entries, form="python"):
    """entries: (name, data, method); a method other than stored and deflate
    gets the data as they are (this reader refuses it by its number)."""
    files, central = bytearray(), bytearray()
    for entry, data, method in entries:
        entry = entry.encode()
        payload = deflate(data) if method == 8 else data
        crc, flag = zlib.crc32(data), FLAGS.get(method, 0)
        sizes = (len(payload), len(data))
        version, made_by, when = NEEDED[method], 0x300 | NEEDED[method], (0, 0x21)
        local_sizes, local_extra, central_sizes, central_extra = sizes, b"", sizes, b""
        internal, external = 0, 0o600 << 16
        if form != "python":
            version, made_by = 45, 0x32D
            local_sizes, local_extra = (0xFFFFFFFF,) * 2, struct.pack("<HHQQ", 1, 16, len(data), len(payload))
        if form == "info-zip-zip64":  # 2001-02-03 04:05:06, a file of mode 644, text marked as text
            made_by, when = 0x31E, (0x20A3, 0x2A43)
            central_sizes, central_extra = (len(payload), 0xFFFFFFFF), struct.pack("<HHQ", 1, 8, len(data))
            internal, external = int(entry.endswith(b".txt")), 0o100644 << 16
        central += struct.pack("<4sHHHHHHIIIHHHHHII", b"PK\1\2", made_by, version, flag, method, *when, crc,
                               *central_sizes, len(entry), len(central_extra), 0, 0, internal, external,
                               len(files)) + entry + central_extra
        files += struct.pack("<4sHHHHHIIIHH", b"PK\3\4", version, flag, method, *when, crc, *local_sizes, len(entry),
                             len(local_extra)) + entry + local_extra + payload
    count, start, size = len(entries), len(files), len(central)
    records = b""
    if form == "info-zip-zip64":  # the zip64 end of central directory record and its locator
        records = struct.pack("<4sQHHIIQQQQ", b"PK\6\6", 44, 0x31E, 45, 0, 0, count, count, size, start)
        records += struct.pack("<4sIQI", b"PK\6\7", 0, start + size, 1)
        start = 0xFFFFFFFF
    data = bytes(files + central + records + struct.pack("<4sHHHHIIH", b"PK\5\6", 0, 0, count, count, size, start, 0))
    open(f"{out}/{name}", "wb").write(data)
    return data

main = open(f"{sample}/main.txt", "rb").read()
fills = open(f"{sample}/fills.txt", "rb").read()
ball = open(f"{sample}/ball.pcx", "rb").read()
archive("sample.zip", [("MAIN.TXT", main, 8), ("fills.txt", fills, 0), ("ball.pcx", ball, 8)])
small = archive("small.zip", [("a.txt", b"wait 0.02 end\n", 0), ("b.txt", b"x" * 300, 8), ("empty.txt", b"", 0)])
# Entries of the same name but for case, and methods this reader refuses.
archive("same-name-cases.zip", [("MAIN.TXT", b"wait 1 end\n", 8), ("main.txt", b"end\n", 0)])
archive("methods.zip", [("bzip2.txt", fills, 12), ("lzma.txt", fills, 14), ("deflated.txt", fills, 8)])
# A name longer than minizip's limit of 255 bytes, before one it finds.
archive("long-name.zip", [("n" * 296 + ".txt", b"wait 0.02 end\n", 0), ("main.txt", b"end\n", 0)])
# zip64 information in the local headers: python's form for stored entries,
# and Info-ZIP's for deflated ones (0xFFFFFFFF in the size fields, the sizes
# in the zip64 information, a zip64 end record).
archive("zip64-local.zip", [("main.txt", main, 0), ("ball.pcx", ball, 0)], "python-zip64")
archive("zip64-info-zip.zip", [("main.txt", main, 8), ("ball.pcx", ball, 8)], "info-zip-zip64")
# Flags and fields changed in a copy of small.zip: an entry marked encrypted,
# one whose recorded CRC-32 is wrong, one of an unknown method.
data = bytearray(small)
central = [i for i in range(len(data) - 3) if data[i:i + 4] == b"PK\x01\x02"]
local = [i for i in range(len(data) - 3) if data[i:i + 4] == b"PK\x03\x04"]
data[local[0] + 6] |= 1
data[central[0] + 8] |= 1
data[central[1] + 16] ^= 0x55
data[local[2] + 8] = data[central[2] + 10] = 77
open(f"{out}/damaged-fields.zip", "wb").write(data)
PY

# ---- the dictionary: the registry's words ----
"$words" >"$out/script.dict"
echo "seeds: $(ls "$corpus/config" | wc -l) config, $(ls "$corpus/script" | wc -l) script, $(ls "$corpus/zip" | wc -l) zip;" \
  "dictionary: $(grep -c '^"' "$out/script.dict") words"
