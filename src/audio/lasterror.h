#pragma once

#include <string>

namespace audio {

// Records why the call under way failed, for lastError() (audiolibrary.h). Only the core has it:
// the decoder module does not link the core, so its back end hands reasons back through
// DecoderBackend::open instead.
void setLastError(std::string reason);

} // namespace audio
