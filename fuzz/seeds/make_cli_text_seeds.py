#!/usr/bin/env python3
"""Writes the seeds of the cli_text fuzzer: names with controls and with bytes that are no UTF-8,
and SPC headers whose tags hold them. Run from this folder."""
import os

SEEDS = {
    "plain": b"07 Title.spc",
    "utf8": "Caf\u00e9 \u266a \U0001f3b5.spc".encode(),
    "controls": b"\x1b]0;owned\x07 a\rb\nc\t\x7f \xc2\x9b31m",
    "latin1": b"caf\xe9.spc",
    "broken": b"cut \xe2\x99 overlong \xc0\xaf \xe0\x80\xaf surrogate \xed\xa0\x80 max \xf4\x90\x80\x80 \\x41",
}


def spc(song, game, artist):
    b = bytearray(0x100)
    b[0:33] = b"SNES-SPC700 Sound File Data v0.30"
    b[0x21:0x24] = bytes([26, 26, 26])
    for at, text in ((0x2E, song), (0x4E, game), (0xB1, artist)):
        b[at:at + len(text)] = text[:32]
    return bytes(b)


SEEDS["tags"] = spc(b"\x1b]0;owned\x07", b"a\rb\nc", b"\x1b[2J\x81\x8d\x9b")
os.makedirs("cli_text", exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join("cli_text", name), "wb") as f:
        f.write(data)
