// SPDX-License-Identifier: MIT
// The desktop theme's sounds through libcanberra, loaded at the first one.
#include "platform/SoundTheme.h"

#include "platform/LibrarySymbol.h"

#include <canberra.h>

SoundTheme::~SoundTheme() { close(); }

void SoundTheme::load()
{
    tried_ = true;
    library_.setFileNameAndVersion(QStringLiteral("canberra"), 0);
    if (!library_.load() || !resolve(library_, "ca_context_create", create_) ||
        !resolve(library_, "ca_context_change_props", changeProps_) ||
        !resolve(library_, "ca_context_destroy", destroy_) || !resolve(library_, "ca_context_play", play_))
        create_ = nullptr;
}

bool SoundTheme::createContext()
{
    if (!create_ || create_(&context_) != CA_SUCCESS) {
        context_ = nullptr;
        return false;
    }
    changeProps_(context_, CA_PROP_APPLICATION_NAME, "Ponto Eletrônico", CA_PROP_APPLICATION_ID, "ponto", nullptr);
    return true;
}

void SoundTheme::close()
{
    if (context_)
        destroy_(context_);
    context_ = nullptr;
}

bool SoundTheme::play(const char *eventId, const char *description)
{
    if (!tried_)
        load();
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!context_ && !createContext())
            return false;
        if (play_(context_, 0, CA_PROP_EVENT_ID, eventId, CA_PROP_EVENT_DESCRIPTION, description, nullptr) == CA_SUCCESS)
            return true;
        close();
    }
    return false;
}
