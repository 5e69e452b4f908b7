// SPDX-License-Identifier: MIT
#pragma once
#include <QLibrary>

// A function of a library loaded at run time, as the caller's pointer type;
// false when the library lacks it.
template <class Function> bool resolve(QLibrary &library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    return function != nullptr;
}
