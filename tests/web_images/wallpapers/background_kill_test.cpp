// A save killed at any moment must leave the old picture or the new one, whole: each run keeps
// an old picture, forks a child that saves a new one of another (or the same) type, kills it
// after a random delay within the time a save takes, and loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "base/random.h"
#include "library/image_data/base64.h"
#include "web_images/wallpapers/background_original.h"

namespace pinnacove::web_images {
namespace {

namespace fs = std::filesystem;

std::string DataUri(const std::string& mime, const std::string& bytes) {
    return "data:" + mime + ";base64," +
           icons::image_data::EncodeBase64({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

TEST(BackgroundOriginalKill, AKilledSaveLeavesTheOldPictureOrTheNewOne) {
    // A memory file system where there is one: a flush there costs nothing, so a few hundred
    // runs stay quick, and a kill lands in the write, the rename or the removals alike.
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path dir = base / ("pinnacove-background-kill-" + RandomHex(8).value());
    fs::create_directories(dir);
    const BackgroundPathResolver resolve = [&dir](std::string_view name) -> Result<fs::path> {
        return dir / std::string(name);
    };
    const std::string mimes[] = {"image/jpeg", "image/png", "image/webp"};
    // Big enough that a save takes a few milliseconds.
    const std::string oldBytes(128 << 10, 'o'), newBytes(128 << 10, 'n');
    std::vector<std::string> oldUris, newUris;
    for (const std::string& mime : mimes) {
        oldUris.push_back(DataUri(mime, oldBytes));
        newUris.push_back(DataUri(mime, newBytes));
    }

    // The quickest of a few saves: the first one is cold, and on a loaded machine one slow save
    // would stretch every run's delay (300 runs of it once took past the test's time limit).
    long long saveMicros = 0;
    for (int probe = 0; probe < 5; ++probe) {
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(SaveBackgroundOriginal(resolve, newUris[1]));
        const long long micros =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
        saveMicros = probe == 0 ? micros : std::min(saveMicros, micros);
    }

    std::mt19937 random(2026);
    int sawOld = 0, sawNew = 0;
    for (int run = 0; run < 300; ++run) {
        // Every pair of old and new types, the same type included.
        const std::string& oldUri = oldUris[run % 3];
        const std::string& newUri = newUris[(run / 3) % 3];
        ASSERT_TRUE(ClearBackgroundOriginal(resolve));
        ASSERT_TRUE(SaveBackgroundOriginal(resolve, oldUri));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) _exit(SaveBackgroundOriginal(resolve, newUri) ? 0 : 2);
        // The child also decodes the base64 before it writes: spread the kills over all of it.
        usleep(std::uniform_int_distribution<int>(0, static_cast<int>(saveMicros * 3 + 2000))(random));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "run " << run;

        auto loaded = LoadBackgroundOriginal(resolve);
        ASSERT_TRUE(loaded) << "run " << run << ": " << loaded.error();
        ASSERT_TRUE(loaded->has_value()) << "run " << run;
        if (**loaded == oldUri) {
            ++sawOld;
        } else {
            ASSERT_EQ(**loaded == newUri, true)
                << "run " << run << ": a picture that is neither, " << (*loaded)->size() << " characters";
            ++sawNew;
        }
    }
    // The kills fell before and after the replacement, not all on one side.
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
}  // namespace pinnacove::web_images
