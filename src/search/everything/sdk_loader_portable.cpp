// Systems without the engine: its Windows library cannot be loaded here.
#include "search/everything/sdk_library.h"

namespace pinnacove::search {

Result<EverythingSdkApi> LoadEverythingSdk(const std::string& libraryPath) {
    return Err("Failed to load Everything DLL " + libraryPath + ": Windows libraries cannot be loaded on this system");
}

Result<std::uint32_t> IncrementEverythingRunCount(const std::string& libraryPath, const std::string&) {
    return Err("Failed to load Everything DLL " + libraryPath + ": Windows libraries cannot be loaded on this system");
}

}  // namespace pinnacove::search
