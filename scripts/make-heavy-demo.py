#!/usr/bin/env python3
"""Makes a heavy demo for finding where a frame's time goes at large screen
sizes: a twirl warper under a scroller, metaballs over a plasma warper under
a radial blur, and lit, depth-buffered tori in fog over a ray-cast tunnel,
8 seconds each. The pictures and the mesh are the sample demo's (made by the
sample's scripts); config.txt and main.txt are written for the size given.

usage: make-heavy-demo.py FOLDER [WIDTH HEIGHT]   (default 640 400)
"""
import os
import shutil
import sys

here = os.path.dirname(os.path.abspath(__file__))
sample = os.path.join(here, "..", "demos", "sample")
folder = sys.argv[1]
width, height = (int(sys.argv[2]), int(sys.argv[3])) if len(sys.argv) > 3 else (640, 400)
os.makedirs(folder, exist_ok=True)
for name in ("police.pcx", "warp_texture.pcx", "scene_texture.pcx", "scene_torus.msh", "scene_light.pcx",
             "glow.pcx"):
    shutil.copy(os.path.join(sample, name), os.path.join(folder, name))

with open(os.path.join(folder, "config.txt"), "w", newline="\n") as out:
    out.write(f"# The heavy demo's settings: {width} x {height}, no music.\n"
              f"sizex = {width}\nsizey = {height}\nheight = {height}\nheight_offset = 0\n"
              "max_64k_slots = 64\nmax_screen_slots = 8\nmax_polys = 20000\nmax_verts = 40000\nmax_edges = 40000\n"
              "NOSOUND\n")

with open(os.path.join(folder, "main.txt"), "w", newline="\n") as out:
    out.write(f"""# The heavy demo's timeline (written by scripts/make-heavy-demo.py).
create Layer32bpp warp_texture = warp_texture.pcx
create Layer32bpp scene_texture = scene_texture.pcx
create Layer32bpp glyphs = police.pcx
create Layer32bpp glow = glow.pcx
create Camera camera
execute SetCameraTransformations {{ camera = camera position = const ( 0 , -60 , 300 ) lookat = const ( 0 , 0 , 0 ) fov = const 60 }}

# 0 to 8 s: a twirl warper with a scroller across the lower part of the screen.
create Disto32bpp twirl {{ map = warp_texture type = "twirl" }}
create PutString32bpp scroller {{
  police = glyphs
  string = "HEAVY DEMO   A TWIRL WARPER UNDER A SCROLLER   METABALLS   FOG   DEPTH"
  position = create Vector2 scroll_at = linear [ ( 1.1 , 0.6 ) , ( -5 , 0.6 ) , 0.125 ]
  scale = const 4
  spaces = const 112
  render = const 288
}}
play twirl 0 8 0 40 0
play scroller 0 8 0 1 1

# 8 to 16 s: metaballs over a plasma warper, under a radial blur.
create Disto32bpp plasma {{ map = warp_texture type = "strell" }}
create Material shiny
execute SetMaterial {{ material = shiny style = "texture32bpp" map32bpp = scene_texture }}
create Isosurface blobs = 48 0.4
create BuildIsosurface blobs_build {{ isosurface = blobs material = shiny nbr_balls = const 4 isolevel = const 4 }}
create EnvmapIsosurface blobs_reflect {{ isosurface = blobs rotation = const ( 0 , 0 , 1 ) }}
create Node blobs_root
execute LinkIsosurfaceToNode {{ node = blobs_root isosurface = blobs }}
execute SetNodeTransformations {{ node = blobs_root scale = const ( 18 , 18 , 18 ) }}
create ScenePlayerPainter32bpp blobs_scene {{ root = blobs_root }}
create Radialblur32bpp streaks {{ intensity = const 0.5 smoothness = const 8 }}
play plasma 8 16 0 1 0
play blobs_build 8 16 0 1 1
play blobs_reflect 8 16 0 1 2
play blobs_scene 8 16 0 1 3
play streaks 8 16 0 1 4

# 16 to 24 s: two lit tori filling most of the screen, drawn through a depth
# buffer and fogged by depth.
create Material torus_material
execute SetMaterial {{ material = torus_material style = "texture32bpp" map32bpp = scene_texture }}
create Material ring_material
execute SetMaterial {{ material = ring_material style = "flatColor32bpp" }}
create Mesh torus = scene_torus.msh torus_material
create Mesh ring = scene_torus.msh ring_material
create Node scene_root
create Node torus_node
create Node ring_node
execute LinkMeshToNode {{ node = torus_node mesh = torus }}
execute LinkMeshToNode {{ node = ring_node mesh = ring }}
execute LinkNodeToNode {{ parent = scene_root node = torus_node }}
execute LinkNodeToNode {{ parent = scene_root node = ring_node }}
create SetNodeTransformations torus_spin {{
  node = torus_node
  rotation = create Vector3 torus_angles = linear [ ( 0 , 0 , 0 ) , ( 6.2832 , 9.4248 , 0 ) , 0.125 ]
}}
create SetNodeTransformations ring_spin {{
  node = ring_node
  scale = const ( 1.7 , 0.25 , 1.7 )
  rotation = create Vector3 ring_angles = linear [ ( 0.4 , 0 , 0 ) , ( 0.4 , 3.1416 , 0 ) , 0.125 ]
}}
create Camera scene_camera
execute SetCameraTransformations {{ camera = scene_camera position = const ( 0 , -50 , 170 ) lookat = const ( 0 , 0 , 0 ) fov = const 60 }}
create Directlight sun
execute SetLightTransformations {{ type = "directlight" directlight = sun position = const ( 0 , -300 , 300 ) lookat = const ( 0 , 0 , 0 ) }}
create Palette light_ramp = scene_light.pcx
create LightMesh32bpp ring_light {{ node = ring_node type = "directlight" directlight = sun palette = light_ramp }}
create FillColor32bpp ground {{ color = const ( 16 , 24 , 56 ) }}
create Zbuffer zbuffer = {width} {height}
create UpdateZbuffer depth_step {{ }}
create ScenePlayerZbuffer32bpp scene {{ root = scene_root camera = scene_camera }}
create FogZbuffer32bpp fog {{ source = screen color = const ( 16 , 24 , 56 ) }}
play ground 16 24 0 1 0
play depth_step 16 24 0 1 1
play torus_spin 16 24 0 1 2
play ring_spin 16 24 0 1 3
play ring_light 16 24 0 1 4
play scene 16 24 0 1 5
play fog 16 24 0 1 6

wait 24
end
""")
