// The OpenAL extensions this backend may use beyond OpenAL 1.1 (EFX low-pass, float
// buffers, source radius, deferred updates, loopback rendering). Each is looked up at
// run time and skipped when absent. OpenAL Soft's headers declare them on the desktop;
// the browser's OpenAL (over WebAudio) has none of them and no such headers, so there
// only the function types and enum values the lookups need are given.
#pragma once
#include <AL/al.h>
#include <AL/alc.h>

#ifndef __EMSCRIPTEN__
#include <AL/alext.h>
#include <AL/efx.h>
#else
#define AL_FORMAT_MONO_FLOAT32 0x10010
#define AL_SOURCE_RADIUS 0x1031
#define AL_DIRECT_FILTER 0x20005
#define AL_FILTER_TYPE 0x8001
#define AL_FILTER_NULL 0x0000
#define AL_FILTER_LOWPASS 0x0001
#define AL_LOWPASS_GAIN 0x0001
#define AL_LOWPASS_GAINHF 0x0002
#define ALC_FORMAT_CHANNELS_SOFT 0x1990
#define ALC_FORMAT_TYPE_SOFT 0x1991
#define ALC_HRTF_SOFT 0x1992
#define ALC_OUTPUT_LIMITER_SOFT 0x199A
#define ALC_SHORT_SOFT 0x1402
#define ALC_FLOAT_SOFT 0x1406
#define ALC_STEREO_SOFT 0x1501
using LPALGENFILTERS = void (*)(ALsizei, ALuint*);
using LPALDELETEFILTERS = void (*)(ALsizei, const ALuint*);
using LPALFILTERI = void (*)(ALuint, ALenum, ALint);
using LPALFILTERF = void (*)(ALuint, ALenum, ALfloat);
using LPALDEFERUPDATESSOFT = void (*)();
using LPALPROCESSUPDATESSOFT = void (*)();
using LPALCLOOPBACKOPENDEVICESOFT = ALCdevice* (*)(const ALCchar*);
using LPALCISRENDERFORMATSUPPORTEDSOFT = ALCboolean (*)(ALCdevice*, ALCsizei, ALCenum, ALCenum);
using LPALCRENDERSAMPLESSOFT = void (*)(ALCdevice*, ALCvoid*, ALCsizei);
#endif
