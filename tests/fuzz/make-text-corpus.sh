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
python3 - "$corpus/zip" "$sample" <<'PY'
import sys, zipfile
out, sample = sys.argv[1], sys.argv[2]
def archive(name, entries):
    with zipfile.ZipFile(f"{out}/{name}", "w") as z:
        for entry, data, method in entries:
            z.writestr(zipfile.ZipInfo(entry), data, compress_type=method)
main = open(f"{sample}/main.txt", "rb").read()
fills = open(f"{sample}/fills.txt", "rb").read()
ball = open(f"{sample}/ball.pcx", "rb").read()
archive("sample.zip", [("MAIN.TXT", main, zipfile.ZIP_DEFLATED), ("fills.txt", fills, zipfile.ZIP_STORED),
                       ("ball.pcx", ball, zipfile.ZIP_DEFLATED)])
archive("small.zip", [("a.txt", b"wait 0.02 end\n", zipfile.ZIP_STORED), ("b.txt", b"x" * 300, zipfile.ZIP_DEFLATED),
                      ("empty.txt", b"", zipfile.ZIP_STORED)])
# Entries of the same name but for case, and methods this reader refuses.
archive("same-name-cases.zip", [("MAIN.TXT", b"wait 1 end\n", zipfile.ZIP_DEFLATED),
                                ("main.txt", b"end\n", zipfile.ZIP_STORED)])
archive("methods.zip", [("bzip2.txt", fills, zipfile.ZIP_BZIP2), ("lzma.txt", fills, zipfile.ZIP_LZMA),
                        ("deflated.txt", fills, zipfile.ZIP_DEFLATED)])
# zip64 information in the local headers, as python writes it when asked.
with zipfile.ZipFile(f"{out}/zip64-local.zip", "w", zipfile.ZIP_DEFLATED) as z:
    for entry, data in (("main.txt", main), ("ball.pcx", ball)):
        with z.open(zipfile.ZipInfo(entry), "w", force_zip64=True) as e:
            e.write(data)
# Flags and fields changed in a copy of small.zip: an entry marked encrypted,
# one whose recorded CRC-32 is wrong, one of an unknown method.
data = bytearray(open(f"{out}/small.zip", "rb").read())
central = [i for i in range(len(data) - 3) if data[i:i + 4] == b"PK\x01\x02"]
local = [i for i in range(len(data) - 3) if data[i:i + 4] == b"PK\x03\x04"]
data[local[0] + 6] |= 1
data[central[0] + 8] |= 1
data[central[1] + 16] ^= 0x55
data[local[2] + 8] = data[central[2] + 10] = 77
open(f"{out}/damaged-fields.zip", "wb").write(data)
PY
# Info-ZIP's zip64 form (zip -fz): 0xFFFFFFFF in the size fields, the sizes
# in the zip64 information; the files' times and owners kept out.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$sample/main.txt" "$sample/ball.pcx" "$work/"
touch -d '2001-02-03 04:05:06 UTC' "$work/main.txt" "$work/ball.pcx"
(cd "$work" && TZ=UTC zip -q -X -fz zip64.zip main.txt ball.pcx)
cp "$work/zip64.zip" "$corpus/zip/zip64-info-zip.zip"

# ---- the dictionary: the registry's words ----
"$words" >"$out/script.dict"
echo "seeds: $(ls "$corpus/config" | wc -l) config, $(ls "$corpus/script" | wc -l) script, $(ls "$corpus/zip" | wc -l) zip;" \
  "dictionary: $(grep -c '^"' "$out/script.dict") words"
