#pragma once
// The port backends: every implementation of ApuPortLibrary (port/port_library.h), one file pair
// each, named by what stands behind the six functions. Those on the virtual APU live here; the
// binding lives with the port library, since the front ends use it without the player.
//
//   port/dynamic_port_library.h          the binding: an APU_DLL found at run time (hardware or ours)
//   port/counting_port.h                 a pass-through that counts the calls, for the CLI and benches
//   player/backends/virtual_apu_port.h   in-process and deterministic: a fixed APU time per access, for
//                                        tests, render and the CLI's own load
//   player/backends/real_time_apu.h      the virtual APU kept on the wall clock behind a lock, with the
//                                        board model (each call costs a port board's time)
//   player/backends/apu_dll/apu_dll.cpp  the real-time APU's C face: libAPU_DLL.so / APU_DLL.DLL
//   tests/support/fake_port.h            scripted, for tests that pin exact port traffic
//   tests/support/forwarding_port.h      a base for test doubles that change a few calls
