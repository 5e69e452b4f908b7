// SPDX-License-Identifier: MIT
// alsa-lib's calls, resolved at the first tone.
#include "platform/AlsaLibrary.h"

#include "platform/LibrarySymbol.h"

#include <mutex>

namespace {

const AlsaLibrary *loaded()
{
    static QLibrary library;
    static AlsaLibrary alsa{};
    library.setFileNameAndVersion(QStringLiteral("asound"), 2);
    if (!library.load())
        return nullptr;
    const bool complete = resolve(library, "snd_lib_error_set_handler", alsa.libErrorSetHandler) &&
                          resolve(library, "snd_pcm_open", alsa.pcmOpen) &&
                          resolve(library, "snd_pcm_set_params", alsa.pcmSetParams) &&
                          resolve(library, "snd_pcm_writei", alsa.pcmWritei) &&
                          resolve(library, "snd_pcm_recover", alsa.pcmRecover) &&
                          resolve(library, "snd_pcm_drain", alsa.pcmDrain) &&
                          resolve(library, "snd_pcm_prepare", alsa.pcmPrepare) &&
                          resolve(library, "snd_pcm_close", alsa.pcmClose) &&
                          resolve(library, "snd_config_update_free_global", alsa.configUpdateFreeGlobal);
    return complete ? &alsa : nullptr;
}

} // namespace

// Tried again after a failure: one that came of a passing cause (no
// descriptor left) must not keep the tones silent for good.
const AlsaLibrary *AlsaLibrary::load()
{
    static std::mutex mutex;
    static const AlsaLibrary *alsa = nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    if (!alsa)
        alsa = loaded();
    return alsa;
}
