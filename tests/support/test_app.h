#pragma once
// A real application for tests: its own temporary local-data folder, the portable main loop
// on a thread of its own, and the program's dispatcher.
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "framework/app.h"

namespace pinnacove::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

struct TestAppOptions {
    std::vector<framework::EmbeddedAsset> assets;
    std::string pathError;  // makes the local data folder unresolvable
    // Extra registrations (plug-ins, state objects) before the app is built.
    std::function<void(framework::AppBuilder&)> configure;
};

class TestApp {
public:
    explicit TestApp(TestAppOptions options = {});
    ~TestApp();

    framework::AppHandle handle() const { return m_app->Handle(); }
    // The local application-data folder the app resolves (without the identifier).
    const std::filesystem::path& localAppData() const { return m_dir.path(); }
    std::filesystem::path dataDir() const { return m_dir.path() / "com.zorvik.pinnacove"; }

private:
    TempDir m_dir;
    std::vector<framework::EmbeddedAsset> m_assets;
    std::unique_ptr<framework::App> m_app;
    std::thread m_main;
};

}  // namespace pinnacove::testing
