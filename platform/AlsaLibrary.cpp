#include "platform/AlsaLibrary.h"

#include "platform/LibrarySymbol.h"

namespace {

const AlsaLibrary *Loaded()
{
    static QLibrary library;
    static AlsaLibrary alsa{};
    library.setFileNameAndVersion(QStringLiteral("asound"), 2);
    if (!library.load())
        return nullptr;
    const bool complete = Resolve(library, "snd_lib_error_set_handler", alsa.lib_error_set_handler) &&
                          Resolve(library, "snd_pcm_open", alsa.pcm_open) &&
                          Resolve(library, "snd_pcm_set_params", alsa.pcm_set_params) &&
                          Resolve(library, "snd_pcm_writei", alsa.pcm_writei) &&
                          Resolve(library, "snd_pcm_recover", alsa.pcm_recover) &&
                          Resolve(library, "snd_pcm_drain", alsa.pcm_drain) &&
                          Resolve(library, "snd_pcm_prepare", alsa.pcm_prepare) &&
                          Resolve(library, "snd_pcm_close", alsa.pcm_close);
    return complete ? &alsa : nullptr;
}

} // namespace

const AlsaLibrary *AlsaLibrary::Load()
{
    static const AlsaLibrary *const alsa = Loaded();
    return alsa;
}
