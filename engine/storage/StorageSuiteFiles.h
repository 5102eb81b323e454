#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace foundation {
class SerialQueue;
}

namespace ostrel {

// The suites of one localStorage: the values the page sees, and the JSON
// object files that keep them, in the form foundation::UserDefaults writes
// (two-space indented JSON, replaced atomically), so either reads the
// other's files.
//
// Writing: changes are gathered on the main thread and handed, at most once
// a frame (writeFrameChanges), to a serial queue of the store's own, which
// applies them to its copy of the suites and rewrites each changed file
// whole. At most one write is in flight: a frame's hand-over first waits for
// the write before it, so the changes of frame N are on disk once frame N+1
// has handed its own over, and a kill loses at most the changes of the frame
// before it. writeChangesNow writes synchronously (pause, exit, close).
//
// A full disk: when a background write fails, the failure is logged, the
// values stay as the page last saw them, and every later change is written
// synchronously as it is made; a change whose write fails is refused
// (set answers false) and its key keeps its old value, in memory and on
// disk. The first write that succeeds returns the suites to deferred writes.
//
// Threads: every public function runs on the main thread. The copy of the
// suites is touched by the queue's write in flight, or by the main thread
// once no write is in flight.
class StorageSuiteFiles {
public:
    // Loads each file; a missing one is an empty suite, an unreadable one is
    // logged and read as empty. An empty path keeps its suite in memory only.
    explicit StorageSuiteFiles(std::vector<std::string> paths);
    // Writes what is still pending, synchronously.
    ~StorageSuiteFiles();
    StorageSuiteFiles(const StorageSuiteFiles&) = delete;
    StorageSuiteFiles& operator=(const StorageSuiteFiles&) = delete;

    // The values of a suite as the page sees them.
    [[nodiscard]] const nlohmann::json& values(size_t suite) const { return m_values[suite]; }

    // Sets the key's value; a null value removes the key. False only while
    // writes are synchronous and this one fails: the key then keeps its old
    // value.
    [[nodiscard]] bool set(size_t suite, const std::string& key, nlohmann::json value);
    // Empties every suite; each file is then written once.
    void clear();

    // Hands the changes gathered since the last call to the background
    // writer, after waiting for the write in flight. Called once a frame.
    void writeFrameChanges();
    // Waits for the write in flight and writes every pending change now.
    // False when a file could not be written.
    bool writeChangesNow();

private:
    // The changes to one suite since the last hand-over.
    struct Changes {
        bool cleared = false;
        // A null value removes the key.
        std::map<std::string, nlohmann::json> items;
    };
    // What a write reports back: the first failure, if any.
    struct WriteOutcome {
        bool succeeded = true;
        std::string failure;
    };

    // Applies the changes to the writer's copy and writes each suite that
    // changed or that an earlier write failed to save. Any thread, with no
    // other write running.
    WriteOutcome applyAndWrite(std::vector<Changes> changes);
    // Writes one suite's copy to its file; false and the reason on failure.
    bool writeSuite(size_t suite, std::string& failure);
    // Waits for the write in flight, if any, and takes its outcome: a
    // failure switches to synchronous writes, a success back to deferred.
    void waitForWriteInFlight();
    [[nodiscard]] bool hasPendingChanges() const;
    void noteOutcome(const WriteOutcome& outcome);

    std::vector<std::string> m_paths;
    // What the page sees. Main thread.
    std::vector<nlohmann::json> m_values;
    // Changes not yet handed over, one entry per suite. Main thread.
    std::vector<Changes> m_pending;
    // The writer's copy of each suite, each member as the file's text of it
    // (OPTIMIZATION: a write serialises only the members that changed), and
    // whether the suite's file lacks it.
    std::vector<std::map<std::string, std::string>> m_written;
    std::vector<bool> m_unsaved;
    bool m_writesSynchronously = false;
    std::future<WriteOutcome> m_writeInFlight;
    std::unique_ptr<foundation::SerialQueue> m_queue;
};

} // namespace ostrel
