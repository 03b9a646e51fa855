"""Writes ASE scene files laid out as a modelling package exports them
(nested blocks, tab indents, a header line, node transforms, animation
tracks, camera settings, helpers and groups): shared by the scripts that make
the tools demo and the scene fuzzer's seeds."""


def fmt(v):
    return "%.4f" % v


def triple(values):
    return "\t".join(fmt(v) for v in values)


class Scene:
    def __init__(self, name="scene.max"):
        self.lines = ["*3DSMAX_ASCIIEXPORT\t200",
                      '*COMMENT "made by the project\'s scripts"',
                      "*SCENE {", '\t*SCENE_FILENAME "%s"' % name, "\t*SCENE_FIRSTFRAME 0",
                      "\t*SCENE_LASTFRAME 100", "\t*SCENE_FRAMESPEED 30", "\t*SCENE_TICKSPERFRAME 160", "}"]

    def add(self, *lines, indent=0):
        self.lines.extend("\t" * indent + line for line in lines)

    def materials(self, names):
        self.add("*MATERIAL_LIST {", "\t*MATERIAL_COUNT %d" % len(names))
        for i, name in enumerate(names):
            self.add("\t*MATERIAL %d {" % i, '\t\t*MATERIAL_NAME "%s"' % name,
                     '\t\t*MATERIAL_CLASS "Standard"', "\t\t*MATERIAL_DIFFUSE\t0.5\t0.5\t0.5",
                     "\t\t*MAP_DIFFUSE {", '\t\t\t*MAP_NAME "Map #%d"' % (i + 1),
                     '\t\t\t*BITMAP "maps\\texture <%d>.pcx"' % i, "\t\t\t*UVW_U_OFFSET 0.0000", "\t\t}", "\t}")
        self.add("}")

    def node_tm(self, name, pos, axis=(0, 0, 1), angle=0.0, scale=(1, 1, 1), indent=1):
        self.add("*NODE_TM {", '\t*NODE_NAME "%s"' % name, "\t*INHERIT_POS 0 0 0",
                 "\t*TM_ROW0 1.0000\t0.0000\t0.0000", "\t*TM_ROW1 0.0000\t1.0000\t0.0000",
                 "\t*TM_ROW2 0.0000\t0.0000\t1.0000", "\t*TM_ROW3 %s" % triple(pos),
                 "\t*TM_POS %s" % triple(pos), "\t*TM_ROTAXIS %s" % triple(axis),
                 "\t*TM_ROTANGLE %s" % fmt(angle), "\t*TM_SCALE %s" % triple(scale),
                 "\t*TM_SCALEAXIS 0.0000\t0.0000\t0.0000", "\t*TM_SCALEAXISANG 0.0000", "}", indent=indent)

    def animation(self, name, positions=(), rotations=(), scales=(), tcb=False, indent=1):
        """positions: (tick, (x, y, z)); rotations: (tick, axis, angle); scales: (tick, (x, y, z))."""
        self.add("*TM_ANIMATION {", '\t*NODE_NAME "%s"' % name, indent=indent)
        if positions:
            kind = "TCB_POS_TRACK" if tcb else "POS_TRACK"
            key = "*CONTROL_TCB_POS_KEY" if tcb else "*CONTROL_POS_SAMPLE"
            tail = "\t0.0000\t0.0000\t0.0000\t0.0000\t0.0000" if tcb else ""
            self.add("\t*CONTROL_%s {" % kind, indent=indent)
            for tick, p in positions:
                self.add("\t\t%s %d\t%s%s" % (key, tick, triple(p), tail), indent=indent)
            self.add("\t}", indent=indent)
        if rotations:
            self.add("\t*CONTROL_ROT_TRACK {", indent=indent)
            for tick, axis, angle in rotations:
                self.add("\t\t*CONTROL_ROT_SAMPLE %d\t%s\t%s" % (tick, triple(axis), fmt(angle)), indent=indent)
            self.add("\t}", indent=indent)
        if scales:
            self.add("\t*CONTROL_SCALE_TRACK {", indent=indent)
            for tick, s in scales:
                self.add("\t\t*CONTROL_TCB_SCL_KEY %d\t%s\t0.0000\t0.0000\t0.0000\t0.0000\t0.0000\t0.0000"
                         % (tick, triple(s)), indent=indent)
            self.add("\t}", indent=indent)
        self.add("}", indent=indent)

    def mesh(self, vertices, faces, tverts=(), material=0, indent=1):
        """vertices: (x, y, z); faces: (a, b, c), all sides visible; tverts: (u, v) one per vertex."""
        self.add("*MESH {", "\t*TIMEVALUE 0", "\t*MESH_NUMVERTEX %d" % len(vertices),
                 "\t*MESH_NUMFACES %d" % len(faces), "\t*MESH_VERTEX_LIST {", indent=indent)
        for i, v in enumerate(vertices):
            self.add("\t\t*MESH_VERTEX %5d\t%s" % (i, triple(v)), indent=indent)
        self.add("\t}", "\t*MESH_FACE_LIST {", indent=indent)
        for i, (a, b, c) in enumerate(faces):
            self.add("\t\t*MESH_FACE %5d:    A: %5d B: %5d C: %5d AB:    1 BC:    1 CA:    1"
                     "\t *MESH_SMOOTHING 1 \t*MESH_MTLID %d" % (i, a, b, c, material), indent=indent)
        self.add("\t}", indent=indent)
        if tverts:
            self.add("\t*MESH_NUMTVERTEX %d" % len(tverts), "\t*MESH_TVERTLIST {", indent=indent)
            for i, (u, v) in enumerate(tverts):
                self.add("\t\t*MESH_TVERT %d\t%s\t%s\t0.0000" % (i, fmt(u), fmt(v)), indent=indent)
            self.add("\t}", "\t*MESH_NUMTVFACES %d" % len(faces), "\t*MESH_TFACELIST {", indent=indent)
            for i, (a, b, c) in enumerate(faces):
                self.add("\t\t*MESH_TFACE %d\t%d\t%d\t%d" % (i, a, b, c), indent=indent)
            self.add("\t}", indent=indent)
        self.add("}", indent=indent)

    def geomobject(self, name, pos, parent=None, mesh=None, **animation):
        self.add("*GEOMOBJECT {", '\t*NODE_NAME "%s"' % name)
        if parent:
            self.add('\t*NODE_PARENT "%s"' % parent)
        self.node_tm(name, pos, **{k: animation.pop(k) for k in ("axis", "angle", "scale") if k in animation})
        if mesh:
            self.mesh(*mesh)
        self.add("\t*PROP_MOTIONBLUR 0", "\t*PROP_CASTSHADOW 1", "\t*PROP_RECVSHADOW 1")
        if animation:
            self.animation(name, **animation)
        self.add("\t*MATERIAL_REF 0", "}")

    def helper(self, name, pos, parent=None, **animation):
        self.add("*HELPEROBJECT {", '\t*NODE_NAME "%s"' % name)
        if parent:
            self.add('\t*NODE_PARENT "%s"' % parent)
        self.add('\t*HELPER_CLASS "Dummy"')
        self.node_tm(name, pos)
        self.add("\t*BOUNDINGBOX_MIN -1.0000\t-1.0000\t-1.0000", "\t*BOUNDINGBOX_MAX 1.0000\t1.0000\t1.0000")
        if animation:
            self.animation(name, **animation)
        self.add("}")

    def camera(self, name, pos, target, fovs=((0, 0.785398),), positions=()):
        self.add("*CAMERAOBJECT {", '\t*NODE_NAME "%s"' % name, "\t*CAMERA_TYPE Target")
        self.node_tm(name, pos)
        self.node_tm(name + ".Target", target)
        for tick, fov in fovs:
            self.add("\t*CAMERA_SETTINGS {", "\t\t*TIMEVALUE %d" % tick, "\t\t*CAMERA_NEAR 0.0000",
                     "\t\t*CAMERA_FAR 1000.0000", "\t\t*CAMERA_FOV %s" % fmt(fov), "\t\t*CAMERA_TDIST 100.0000",
                     "\t}")
        if positions:
            self.animation(name, positions=positions)
        self.add("}")

    def light(self, name, kind, pos, positions=()):
        self.add("*LIGHTOBJECT {", '\t*NODE_NAME "%s"' % name, "\t*LIGHT_TYPE %s" % kind)
        self.node_tm(name, pos)
        self.add("\t*LIGHT_SHADOWS Off", "\t*LIGHT_USELIGHT 1", "\t*LIGHT_SETTINGS {", "\t\t*TIMEVALUE 0",
                 "\t\t*LIGHT_COLOR 1.0000\t1.0000\t1.0000", "\t\t*LIGHT_INTENS 1.0000", "\t}")
        if positions:
            self.animation(name, positions=positions, tcb=True)
        self.add("}")

    def group(self, name, build):
        self.add('*GROUP "%s" {' % name)
        build()
        self.add("}")

    def shape(self, name, pos):
        self.add("*SHAPEOBJECT {", '\t*NODE_NAME "%s"' % name)
        self.node_tm(name, pos)
        self.add("\t*SHAPE_LINECOUNT 1", "\t*SHAPE_LINE 0 {", "\t\t*SHAPE_VERTEXCOUNT 2",
                 "\t\t*SHAPE_VERTEX_KNOT 0\t0.0000\t0.0000\t0.0000",
                 "\t\t*SHAPE_VERTEX_KNOT 1\t10.0000\t0.0000\t0.0000", "\t}", "}")

    def text(self):
        return "\n".join(self.lines) + "\n"

    def write(self, path):
        with open(path, "w", newline="\n") as out:
            out.write(self.text())
