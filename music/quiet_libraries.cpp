/*
 * Silences FluidSynth's logging, and the ALSA library's errors when built with ALSA, by installing
 * handlers that do nothing. std::call_once makes every call after the first do nothing, from any
 * thread.
 */
#include "music/quiet_libraries.h"

#include <mutex>

#include <fluidsynth.h>
#if defined(SWARMLAB_HAVE_ALSA)
#include <alsa/asoundlib.h>
#endif

namespace swarm {

namespace {

void QuietLog(int, const char*, void*) {
}

#if defined(SWARMLAB_HAVE_ALSA)
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {
}
#endif

}  // namespace

void QuietAudioLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level) fluid_set_log_function(level, QuietLog, nullptr);
#if defined(SWARMLAB_HAVE_ALSA)
        snd_lib_error_set_handler(QuietAlsa);
#endif
    });
}

}  // namespace swarm
