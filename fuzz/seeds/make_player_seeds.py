#!/usr/bin/env python3
"""Writes the seeds of the length and archive fuzzers: small SPC headers with each kind of length
tag, and small archives of them with the entries a listing must survive. Run from this folder."""
import gzip
import io
import struct
import tarfile
import zipfile

SNAPSHOT = 0x10200


def spc(text=None, binary=None, xid6=b"", full=False):
    b = bytearray(SNAPSHOT if full or xid6 else 0x100)
    b[0:33] = b"SNES-SPC700 Sound File Data v0.30"
    b[0x21:0x24] = bytes([26, 26, 26])
    b[0x24] = 30
    b[0x2E:0x32] = b"Song"
    if text:
        seconds, fade = text
        b[0x9E:0xA8] = b"12/25/2004"
        b[0xA9:0xA9 + len(seconds)] = seconds
        b[0xAC:0xAC + len(fade)] = fade
        b[0xB1:0xB5] = b"Name"
    if binary:
        seconds, fade = binary
        b[0x9E:0xA2] = bytes([25, 12]) + struct.pack("<H", 2004)
        b[0xA9:0xAC] = struct.pack("<I", seconds)[:3]
        b[0xAC:0xB0] = struct.pack("<I", fade)
        b[0xB0:0xB4] = b"Name"
    if xid6:
        b += b"xid6" + struct.pack("<i", len(xid6)) + xid6
    return bytes(b)


def item_int(i, value):
    return bytes([i, 4]) + struct.pack("<H", 4) + struct.pack("<I", value & 0xFFFFFFFF)


def item_data(i, value):
    return bytes([i, 0]) + struct.pack("<H", value)


timed = (item_int(0x30, 60 * 64000) + item_int(0x31, 30 * 64000) + item_data(0x35, 2)
         + item_int(0x32, -64000) + item_int(0x33, 8 * 64000) + item_data(0x12, 7 << 8))
seeds = {
    "length/text.spc": spc(text=(b"180", b"10000")),
    "length/binary.spc": spc(binary=(150, 8000)),
    "length/garbage.spc": spc(text=(b"1x0", b"\x01\xff")),
    "length/xid6.spc": spc(text=(b"90", b"5000"), xid6=timed),
    "length/xid6_overlong.spc": spc(xid6=b"\x30\x04\xff\xff" + timed)[:SNAPSHOT + 20],
}
for name, data in seeds.items():
    open(name, "wb").write(data)

songs = [("Set/01 a.spc", seeds["length/text.spc"]), ("Set/02 b.spc", seeds["length/binary.spc"])]

out = io.BytesIO()
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    for name, data in songs + [("Set/info.txt", b"notes")]:
        z.writestr(zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0)), data, zipfile.ZIP_DEFLATED)
open("archive/set.zip", "wb").write(out.getvalue())

tar = io.BytesIO()
with tarfile.open(fileobj=tar, mode="w", format=tarfile.USTAR_FORMAT) as t:
    for entry, data in songs:
        info = tarfile.TarInfo(entry)
        info.size = len(data)
        info.mtime = 1700000000
        t.addfile(info, io.BytesIO(data))
    for kind, entry in ((tarfile.SYMTYPE, "link.spc"), (tarfile.LNKTYPE, "hard.spc"), (tarfile.DIRTYPE, "dir.spc")):
        info = tarfile.TarInfo(entry)
        info.type = kind
        info.linkname = "Set/01 a.spc" if kind != tarfile.DIRTYPE else ""
        info.mtime = 1700000000
        t.addfile(info)
open("archive/odd.tar", "wb").write(tar.getvalue())
open("archive/odd.tar.gz", "wb").write(gzip.compress(tar.getvalue(), mtime=0))
