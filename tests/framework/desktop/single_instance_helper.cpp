// A later start for the single-instance tests: builds an app with the single-instance plug-in
// for the identifier in argv[1]. Handing over ends the process with status 0 inside the build;
// any other outcome exits with a status the test reports (2: the build failed, 3: this start
// became the first instance).
#include <cstdio>
#include <filesystem>

#include "framework/app.h"
#include "framework/desktop/single_instance.h"

int main(int argc, char** argv) {
    using namespace pinnacove::framework;
    if (argc < 2) return 4;
    AppBuilder builder;
    builder.Config({argv[1], "Single instance helper", "1.0.0"})
        .Paths(std::make_unique<FixedPathResolver>(std::filesystem::temp_directory_path()))
        .Loop(CreateWin32MainLoop())
        .AddPlugin(
            std::make_unique<SingleInstancePlugin>([](const AppHandle&, std::vector<std::string>, std::string) {}));
    auto app = builder.Build();
    if (!app) {
        std::fprintf(stderr, "%s\n", app.error().c_str());
        return 2;
    }
    return 3;
}
