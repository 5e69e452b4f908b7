#include "platform/AlsaLibrary.h"

#include "platform/LibrarySymbol.h"

namespace {

const AlsaLibrary *loaded()
{
    static QLibrary library;
    static AlsaLibrary alsa{};
    library.setFileNameAndVersion(QStringLiteral("asound"), 2);
    if (!library.load())
        return nullptr;
    const bool complete = resolve(library, "snd_lib_error_set_handler", alsa.lib_error_set_handler) &&
                          resolve(library, "snd_pcm_open", alsa.pcm_open) &&
                          resolve(library, "snd_pcm_set_params", alsa.pcm_set_params) &&
                          resolve(library, "snd_pcm_writei", alsa.pcm_writei) &&
                          resolve(library, "snd_pcm_recover", alsa.pcm_recover) &&
                          resolve(library, "snd_pcm_drain", alsa.pcm_drain) &&
                          resolve(library, "snd_pcm_prepare", alsa.pcm_prepare) &&
                          resolve(library, "snd_pcm_close", alsa.pcm_close);
    return complete ? &alsa : nullptr;
}

} // namespace

const AlsaLibrary *AlsaLibrary::load()
{
    static const AlsaLibrary *const alsa = loaded();
    return alsa;
}
