#include "audio/audiolibrary.h"

// Placeholder so that callers link while the library is written.
namespace audio {

std::optional<OutputKind> init(OutputKind, int) { return std::nullopt; }
void shutdown() { }
bool isInitialized() { return false; }
int outputSampleRate() { return 0; }
int outputLatencyFrames() { return 0; }
Handle openFile(const std::string&) { return 0; }
void release(Handle) { }
bool play(Handle) { return false; }
bool pause(Handle) { return false; }
bool stop(Handle) { return false; }
ActiveState state(Handle) { return ActiveState::Stopped; }
std::int64_t lengthBytes(Handle) { return -1; }
std::int64_t positionBytes(Handle) { return -1; }
double bytesToSeconds(Handle, std::int64_t) { return -1.0; }
std::int64_t secondsToBytes(Handle, double) { return -1; }
bool setPositionBytes(Handle, std::int64_t) { return false; }
bool setVolume(Handle, float) { return false; }
std::optional<float> volume(Handle) { return std::nullopt; }
void setOutputVolume(float) { }
float outputVolume() { return 1.0f; }
bool setLoop(Handle, bool) { return false; }
std::optional<bool> isLooping(Handle) { return std::nullopt; }
bool sampleData(Handle, std::span<std::int16_t, 1024>) { return false; }
bool fftData(Handle, std::span<float, 512>) { return false; }
Handle addPeakingEq(Handle) { return 0; }
bool peakingEqParams(Handle, PeakingEqParams&) { return false; }
bool setPeakingEqParams(Handle, const PeakingEqParams&) { return false; }
bool removeEffect(Handle, Handle) { return false; }
std::size_t render(std::span<float> out) { return out.size() / 2; }

} // namespace audio
