#!/usr/bin/env python3
"""Writes the SPC seeds of fuzz/seeds/spc: small synthetic files, each reaching another part of the
reader, the tags or the preparation. Run it from anywhere; it rewrites the seeds in place."""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent / "spc"


def snapshot(text_tags=True, ram_fill=None, dsp=None):
    f = bytearray(0x10200)
    f[0:33] = b"SNES-SPC700 Sound File Data v0.30"
    f[0x21:0x23] = b"\x1a\x1a"
    f[0x23] = 26 if text_tags else 27
    f[0x24] = 30
    f[0x25:0x2C] = bytes([0x00, 0x05, 0x12, 0x34, 0x56, 0x02, 0xEF])  # PC $0500, A, X, Y, PSW, SP
    if text_tags:
        f[0x2E:0x2E + 10] = b"Seed Song\0"
        f[0x4E:0x4E + 10] = b"Seed Game\0"
        f[0x9E:0x9E + 10] = b"12/24/2026"
        f[0xA9:0xAC] = b"120"
        f[0xAC:0xB1] = b"10000"
        f[0xB1:0xB1 + 12] = b"Seed Artist\0"
    if ram_fill:
        ram_fill(f)
    regs = dsp or {}
    for r, v in regs.items():
        f[0x10100 + r] = v
    return f


def free_run(f):
    for a in range(0x4000, 0x4100):
        f[0x100 + a] = 0xFF
    f[0x100 + 0xF1] = 0x01


def no_run(f):
    for a in range(0x10000):
        f[0x100 + a] = (a * 7 + (a >> 8)) & 0xFF


def xid6(items):
    body = bytearray()
    for ident, kind, payload in items:
        if kind == 0:
            body += struct.pack("<BBH", ident, kind, payload)
        else:
            data = payload if isinstance(payload, bytes) else struct.pack("<I", payload)
            body += struct.pack("<BBH", ident, kind, len(data)) + data
            body += b"\0" * (-len(data) % 4)
    return b"xid6" + struct.pack("<I", len(body)) + body


def main():
    HERE.mkdir(exist_ok=True)
    echo = {0x6C: 0x20, 0x6D: 0x80, 0x7D: 0x01}
    (HERE / "text_tags.spc").write_bytes(snapshot(ram_fill=free_run, dsp=echo))
    (HERE / "echo_only.spc").write_bytes(snapshot(ram_fill=no_run, dsp={0x6C: 0x00, 0x6D: 0x01, 0x7D: 0x02}))
    (HERE / "no_room.spc").write_bytes(snapshot(text_tags=False, ram_fill=no_run))
    (HERE / "short.spc").write_bytes(snapshot()[:0x100])
    chunk = xid6([
        (0x01, 1, "Song from the chunk\0".encode("cp1252")),
        (0x02, 1, "Gam\xe9\0".encode("cp1252")),
        (0x03, 1, b"Artist\0"),
        (0x13, 0, 0x0102),
        (0x14, 0, 2026),
        (0x30, 4, 64000 * 60),
        (0x33, 4, 3),
    ])
    (HERE / "xid6.spc").write_bytes(snapshot(ram_fill=free_run, dsp=echo) + chunk)
    # An item whose length runs past the end of the chunk.
    bad = bytearray(chunk)
    bad[0x0A:0x0C] = struct.pack("<H", 0xFFF0)
    (HERE / "xid6_overlong.spc").write_bytes(snapshot(ram_fill=free_run, dsp=echo) + bytes(bad))


if __name__ == "__main__":
    main()
