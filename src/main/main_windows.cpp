/*
 * Windows entry point: runs the program with its embedded front-end assets.
 */
#include <windows.h>

#include "framework/embedded_assets.h"
#include "main/run.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return pinnacove::program::Run(pinnacove::framework::EmbeddedAssets());
}
