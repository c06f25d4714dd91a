/*
 * Ties the application's start, exit and error callbacks to the startup code through a static
 * object, whose constructor registers them during static initialization.
 */
#include "app/startup.h"

bool gAppCallbacksRegistered = false;

namespace {

int StartHook(CApplication &application) {
    // A failed start requests exit with code 1; the hook still returns 1.
    if (!AppStart(application))
        application.Exit(1);
    return 1;
}

int ExitHook(CApplication &) {
    AppExit();
    return 0;
}

int ErrorHook(const std::exception &exception) {
    ShowRunTimeException(exception.what());
    return 0;
}

// Installs the three application hooks before the entry point runs.
struct RegisterAppCallbacks {
    RegisterAppCallbacks() {
        SetStartCallback(CAppHook(&StartHook));
        SetExitCallback(CAppHook(&ExitHook));
        SetErrorCallback(CErrorHook(&ErrorHook));
        gAppCallbacksRegistered = true;
    }
} sRegisterAppCallbacks;

} // namespace
