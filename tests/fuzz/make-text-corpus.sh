#!/usr/bin/env bash
# Rebuilds the seeds of the text reader fuzzers (config, script, zip) and the
# script dictionary from the project's own files: the sample demo, scripts of
# the kind the tests run, and the reference manual of a built player (for the
# type and parameter names). The files are committed; run this only to change
# them:  tests/fuzz/make-text-corpus.sh build/demoplayer
set -euo pipefail
player=$(realpath "${1:?usage: make-text-corpus.sh PATH/TO/demoplayer}")
here=$(cd "$(dirname "$0")" && pwd)
sample="$here/../../demos/sample"
corpus="$here/corpus"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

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
sample_main=$(sed 's/{ filename = "fills.txt" }/{ }/; /ModulePlayer/d' "$sample/main.txt")
script sample.txt "$sample_main" "$(cat "$sample/fills.txt")"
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
PY

# ---- the dictionary: command words, type names, mover kinds, parameter names ----
(
  cd "$work"
  printf '%s\nNOSOUND DOCUMENTATION\n' "$small" >config.txt
  cp "$sample/police.pcx" .
  echo end >main.txt
  DEMOPLAYER_HEADLESS=1 DEMOPLAYER_FPS=10 "$player" . >/dev/null 2>&1
  {
    echo '# Words of the script language, for fuzz_script (made by make-text-corpus.sh).'
    for word in create modify execute destroy play wait waitframe end const true false \
      pivot linear coslerp sigmoid sound sinus lissajou random keytrack clip moverslist \
      spline cosine square wrap clamp none size sizeof pack null screen screen_window \
      police.pcx ball.pcx script.txt nan inf 1e39 '{' '}' '(' ')' '[' ']' '=' ',' '"' '#' '<' '>'; do
      echo "\"$word\""
    done
    sed -n 's/^\([A-Za-z0-9_]*\) -> .*/"\1"/p' reference_manual.txt
    sed -n 's/^  - \([a-z0-9_]*\) : .*/"\1"/p' reference_manual.txt | sort -u
  } >"$here/script.dict"
)
echo "seeds: $(ls "$corpus/config" | wc -l) config, $(ls "$corpus/script" | wc -l) script, $(ls "$corpus/zip" | wc -l) zip;" \
  "dictionary: $(grep -c '^"' "$here/script.dict") words"
