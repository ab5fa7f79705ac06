/*
 * Starts the program on Windows: the embedded assets go to the shared Run, whose result becomes
 * the exit code.
 */
#include <windows.h>

#include "framework/embedded_assets.h"
#include "lib/run.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return pinnacove::lib::Run(pinnacove::framework::EmbeddedAssets());
}
