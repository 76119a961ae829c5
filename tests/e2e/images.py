"""Pictures as the cases read and write them: binary PPM from ImageMagick,
and PNG read chunk by chunk (the header and the palette) or written plain."""

import struct
import subprocess
import zlib

from .checks import check

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def read_ppm(data):
    """A binary PPM (P6, 8 bits) as (width, height, list of row bytes)."""
    fields, position = [], 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position) + 1
            continue
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    check(fields[0] == b"P6" and fields[3] == b"255", f"not an 8-bit binary PPM: {fields}")
    width, height = int(fields[1]), int(fields[2])
    position += 1
    rows = [data[position + y * width * 3:position + (y + 1) * width * 3] for y in range(height)]
    return width, height, rows


def image_as_ppm(path, *convert_options):
    """Any image ImageMagick reads, after these options, as read_ppm gives it."""
    result = subprocess.run(["convert", path, *convert_options, "-depth", "8", "ppm:-"],
                            capture_output=True, timeout=30)
    check(result.returncode == 0, f"convert {path} failed: {result.stderr.decode().strip()}")
    return read_ppm(result.stdout)


def png_header_and_palette(path):
    """(width, height, bit depth, colour type) from IHDR, and PLTE as a list
    of RGB triples in index order (None without one). Every chunk's CRC is
    checked."""
    with open(path, "rb") as png:
        data = png.read()
    check(data[:8] == PNG_SIGNATURE, f"{path} is not a PNG")
    position, header, palette = 8, None, None
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        crc = struct.unpack(">I", data[position + 8 + length:position + 12 + length])[0]
        check(zlib.crc32(kind + body) == crc, f"{path}: bad CRC in {kind!r}")
        if kind == b"IHDR":
            header = struct.unpack(">IIBB", body[:10])
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        position += 12 + length
    check(header is not None, f"{path} has no IHDR")
    return header, palette


def write_png(path, width, height, rgb_rows, texts=()):
    """An 8-bit RGB PNG of these rows (each width x 3 bytes), with these
    (keyword, text) pairs as tEXt chunks before the image."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + bytes(row) for row in rgb_rows)
    with open(path, "wb") as out:
        out.write(PNG_SIGNATURE)
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        for keyword, text in texts:
            out.write(chunk(b"tEXt", keyword.encode("latin-1") + b"\0" + text.encode("latin-1")))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def png_texts(path):
    """The keywords and texts of a PNG's tEXt chunks, each chunk's CRC checked."""
    with open(path, "rb") as png:
        data = png.read()
    check(data[:8] == PNG_SIGNATURE, f"{path} is not a PNG")
    position, texts = 8, {}
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        crc = struct.unpack(">I", data[position + 8 + length:position + 12 + length])[0]
        check(zlib.crc32(kind + body) == crc, f"{path}: bad CRC in {kind!r}")
        if kind == b"tEXt":
            keyword, _, text = body.partition(b"\0")
            texts[keyword.decode("latin-1")] = text.decode("latin-1")
        position += 12 + length
    return texts
