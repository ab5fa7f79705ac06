// A writer killed at any moment while replacing the library must leave a library that loads
// with every confirmed item and no duplicate. Each run forks a child that appends items one
// write at a time and reports each confirmed write through a pipe; the parent kills it after
// a random short delay and checks the file.
#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <set>

#include <sys/wait.h>
#include <unistd.h>

#include "library/icons/library_fixture.h"
#include "library/icons/snapshot_store.h"

namespace pinnacove::icons::testing {
namespace {

class KillTest : public LibraryTest {};

TEST_F(KillTest, AKilledWriterNeverLosesOrDuplicatesItems) {
    std::mt19937 random(12345);
    for (int run = 0; run < 300; ++run) {
        std::filesystem::remove(LibraryFile());
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            LibraryContext context = Context();
            records::IconSnapshot library{2, {}};
            for (std::uint32_t i = 0;; ++i) {
                records::SnapshotIconItem item;
                item.id = "item-" + std::to_string(i);
                item.displayOrder = i + 1;
                item.name = std::string(200, 'n');  // big enough that a write is not one syscall's worth of luck
                library.icons.push_back(item);
                if (!WriteIconSnapshot(context, IconKind::kLibrary, library)) _exit(2);
                if (write(pipeFds[1], &i, sizeof i) != sizeof i) _exit(3);
            }
        }
        close(pipeFds[1]);
        usleep(std::uniform_int_distribution<int>(0, 20000)(random));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        std::int64_t confirmed = -1;
        std::uint32_t value = 0;
        while (read(pipeFds[0], &value, sizeof value) == sizeof value) confirmed = value;
        close(pipeFds[0]);

        auto loaded = ReadIconSnapshot(Context(), IconKind::kLibrary);
        ASSERT_TRUE(loaded.ok()) << "run " << run << ": " << loaded.error();
        if (confirmed < 0 && !*loaded) continue;  // killed before the first write landed
        ASSERT_TRUE(loaded->has_value()) << "run " << run;
        const auto& items = (*loaded)->icons;
        // Every confirmed write is there; at most the one in flight more.
        ASSERT_GE(static_cast<std::int64_t>(items.size()), confirmed + 1) << "run " << run;
        ASSERT_LE(static_cast<std::int64_t>(items.size()), confirmed + 2) << "run " << run;
        std::set<std::string> ids;
        for (const auto& item : items) ids.insert(item.id);
        ASSERT_EQ(ids.size(), items.size()) << "run " << run;
    }
}

}  // namespace
}  // namespace pinnacove::icons::testing
