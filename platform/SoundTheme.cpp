#include "platform/SoundTheme.h"

#include <canberra.h>

SoundTheme::~SoundTheme()
{
    if (context_)
        destroy_(context_);
}

bool SoundTheme::Load()
{
    tried_ = true;
    library_.setFileNameAndVersion(QStringLiteral("canberra"), 0);
    if (!library_.load())
        return false;
    const auto create = reinterpret_cast<Create>(library_.resolve("ca_context_create"));
    const auto changeProps = reinterpret_cast<Variadic>(library_.resolve("ca_context_change_props"));
    destroy_ = reinterpret_cast<Destroy>(library_.resolve("ca_context_destroy"));
    play_ = reinterpret_cast<PlayFn>(library_.resolve("ca_context_play"));
    if (!create || !changeProps || !destroy_ || !play_ || create(&context_) != CA_SUCCESS) {
        context_ = nullptr;
        return false;
    }
    changeProps(context_, CA_PROP_APPLICATION_NAME, "Ponto Eletrônico", CA_PROP_APPLICATION_ID, "ponto", nullptr);
    return true;
}

bool SoundTheme::Play(const char *eventId, const char *description)
{
    if (!tried_)
        Load();
    return context_ &&
           play_(context_, 0, CA_PROP_EVENT_ID, eventId, CA_PROP_EVENT_DESCRIPTION, description, nullptr) ==
               CA_SUCCESS;
}
