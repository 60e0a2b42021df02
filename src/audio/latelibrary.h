#pragma once

#include <cstdio>
#include <dlfcn.h>
#include <optional>

namespace audio {

// Looks up one call of a loaded library by name; false when the library lacks it.
template <typename Function> bool bindCall(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

// The calls of a shared library that is mapped only once they are first wanted, rather than at
// start: soname is loaded (and kept to the end, for threads or objects of it may outlive any user)
// and bindAll looks its calls up with bindCall(). nullptr, with one line on standard error, when
// either fails. One set of calls per Calls type. Any thread.
template <typename Calls>
const Calls* lateCalls(const char* soname, bool (*bindAll)(void* library, Calls& calls))
{
    static const std::optional<Calls> calls = [&]() -> std::optional<Calls> {
        Calls bound {};
        void* library = ::dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
        if (library && bindAll(library, bound))
            return bound;
        const char* why = ::dlerror();
        std::fprintf(
            stderr, "Lurimo: cannot load %s: %s\n", soname, why ? why : "a call is missing");
        return std::nullopt;
    }();
    return calls ? &*calls : nullptr;
}

} // namespace audio
