#pragma once
// The C signatures of the six APU_DLL functions, as the library exports them and the binding looks
// them up by name. On Windows they are __stdcall, as a hardware library of that name has them.

#ifdef _WIN32
#define APU_DLL_CALL __stdcall
#else
#define APU_DLL_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int(APU_DLL_CALL* ReadSPC700Fn)(int port);
typedef void(APU_DLL_CALL* WriteSPC700Fn)(int port, int value);
typedef void(APU_DLL_CALL* ResetAPUFn)(void);
typedef void(APU_DLL_CALL* SetPort0Fn)(int index);
// The 16 bytes, lowest address first. A result greater than 0 is a failure.
typedef int(APU_DLL_CALL* Write16bytesFn)(unsigned char b0, unsigned char b1, unsigned char b2,
                                          unsigned char b3, unsigned char b4, unsigned char b5,
                                          unsigned char b6, unsigned char b7, unsigned char b8,
                                          unsigned char b9, unsigned char b10, unsigned char b11,
                                          unsigned char b12, unsigned char b13, unsigned char b14,
                                          unsigned char b15);
// 1 is a failure.
typedef int(APU_DLL_CALL* WriteSPC700_WP0IFn)(int port, int value);
// Optional, not one of the six: only the virtual APU's library has it, and the binding goes on
// without it. A line about the sound for the user: null while the APU has not started, empty
// while it is heard.
typedef const char*(APU_DLL_CALL* KanteloAudioNoticeFn)(void);
#define APU_DLL_AUDIO_NOTICE_NAME "KanteloAudioNotice"
// Optional as the notice is, for a look inside the running virtual APU. Each returns 0 while the
// APU has not started. The 128 S-DSP registers into registers; 1 when filled.
typedef int(APU_DLL_CALL* KanteloDspRegistersFn)(unsigned char* registers);
#define APU_DLL_DSP_REGISTERS_NAME "KanteloDspRegisters"
// The state as an SPC snapshot file of APU_DLL_SNAPSHOT_SIZE bytes into file when size holds it;
// returns the file's size either way (once started).
typedef int(APU_DLL_CALL* KanteloStateSnapshotFn)(unsigned char* file, int size);
#define APU_DLL_STATE_SNAPSHOT_NAME "KanteloStateSnapshot"
#define APU_DLL_SNAPSHOT_SIZE 66048
// Voices (bit n: voice n) left out of the output only; 1 when set.
typedef int(APU_DLL_CALL* KanteloSetVoiceMuteFn)(int voices);
#define APU_DLL_SET_VOICE_MUTE_NAME "KanteloSetVoiceMute"
// Optional too: the fade at a song's end on the sound the virtual APU plays, counted in 32 kHz
// frames of that sound from the call on (start frames at full volume, then fade frames falling to
// silence). A negative start takes the fade away. The chips are not affected.
typedef void(APU_DLL_CALL* KanteloSetFadeFn)(int startFrames, int fadeFrames);
#define APU_DLL_SET_FADE_NAME "KanteloSetFade"

// Optional too: the board model of the virtual APU's library, each call costing the caller a port
// board's time (nanoseconds per byte-port access, per Write16bytes and per WriteSPC700_WP0I, the
// latter two at the least). A negative access cost turns the model off. 1 when set.
typedef int(APU_DLL_CALL* KanteloSetBoardFn)(int accessNs, int block16Ns, int wp0iNs);
#define APU_DLL_SET_BOARD_NAME "KanteloSetBoard"
// The APU's clock: cycles run since the library created it into cycles; 1 when filled (0 while the
// APU has not started).
typedef int(APU_DLL_CALL* KanteloApuCyclesFn)(unsigned long long* cycles);
#define APU_DLL_APU_CYCLES_NAME "KanteloApuCycles"

#ifdef __cplusplus
}
#endif
