// SPDX-License-Identifier: MIT
// The desktop theme's sounds through libcanberra, loaded at the first one.
#include "platform/SoundTheme.h"

#include "platform/LibrarySymbol.h"

#include <canberra.h>

SoundTheme::~SoundTheme()
{
    if (context_)
        destroy_(context_);
}

void SoundTheme::load()
{
    tried_ = true;
    library_.setFileNameAndVersion(QStringLiteral("canberra"), 0);
    if (!library_.load())
        return;
    Create create = nullptr;
    Variadic changeProps = nullptr;
    if (!resolve(library_, "ca_context_create", create) || !resolve(library_, "ca_context_change_props", changeProps) ||
        !resolve(library_, "ca_context_destroy", destroy_) || !resolve(library_, "ca_context_play", play_) ||
        create(&context_) != CA_SUCCESS) {
        context_ = nullptr;
        return;
    }
    changeProps(context_, CA_PROP_APPLICATION_NAME, "Ponto Eletrônico", CA_PROP_APPLICATION_ID, "ponto", nullptr);
}

bool SoundTheme::play(const char *eventId, const char *description)
{
    if (!tried_)
        load();
    return context_ &&
           play_(context_, 0, CA_PROP_EVENT_ID, eventId, CA_PROP_EVENT_DESCRIPTION, description, nullptr) ==
               CA_SUCCESS;
}
