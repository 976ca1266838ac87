// Defines a function of a lazily opened library under its own name, hidden in
// the core: the first call looks the real one up, and a call that finds none
// returns `failed` (or does nothing). The library's header must have been
// included after `#define DECLSPEC` (empty), so that its declarations leave the
// visibility to these definitions.
#pragma once

#include "engine/platform/LazyLibrary.h"

#define QEV_LAZY_FORWARD(library, failed, result, name, params, args)                        \
    extern "C" __attribute__((visibility("hidden"))) result name params {                    \
        static const auto real = reinterpret_cast<decltype(&name)>((library).symbol(#name)); \
        return real ? real args : failed;                                                    \
    }

#define QEV_LAZY_FORWARD_VOID(library, name, params, args)                                   \
    extern "C" __attribute__((visibility("hidden"))) void name params {                      \
        static const auto real = reinterpret_cast<decltype(&name)>((library).symbol(#name)); \
        if (real) real args;                                                                 \
    }
