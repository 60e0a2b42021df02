#include "audio/ffmpeg/ffmpegbackend.h"

// The one symbol of lurimo_ffmpeg.so that the audio library looks up (kDecoderModuleEntry).
extern "C" __attribute__((visibility("default"))) audio::DecoderBackend* lurimoDecoderBackend()
{
    return &audio::ffmpegDecoderBackend();
}
