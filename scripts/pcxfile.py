"""Writes 8-bit run-length PCX pictures with a 256-colour palette, the kind
the player reads: shared by the scripts that draw the sample demo's images."""
import struct


def encode_row(row):
    out = bytearray()
    i = 0
    while i < len(row):
        value, run = row[i], 1
        while i + run < len(row) and row[i + run] == value and run < 63:
            run += 1
        if run > 1 or value >= 0xC0:
            out += bytes([0xC0 | run, value])
        else:
            out.append(value)
        i += run
    return out


def write_pcx(path, rows, palette):
    """rows: lists of indices, all as long; palette: up to 256 (r, g, b)."""
    width, height = len(rows[0]), len(rows)
    header = struct.pack("<BBBBHHHHHH", 10, 5, 1, 8, 0, 0, width - 1, height - 1, 72, 72)
    header += bytes(48) + bytes([0, 1]) + struct.pack("<HH", width, 1) + bytes(58)
    assert len(header) == 128
    data = bytearray(header)
    for row in rows:
        data += encode_row(row)
    colours = bytearray(768)
    for i, (r, g, b) in enumerate(palette):
        colours[3 * i:3 * i + 3] = bytes([r, g, b])
    data += bytes([12]) + colours
    with open(path, "wb") as out:
        out.write(data)
