/*
 * Keeps each suite in two forms: the JSON values the page reads, and the finished text of each
 * file member, from which the file is put together. set() and clear() change the values at once
 * and record the change in m_pending; applyAndWrite later folds those records into m_written and
 * rewrites the files flagged in m_unsaved. It runs on the queue for a frame's changes and on the
 * caller's thread otherwise, so the main thread waits for the write in flight before touching
 * either member. noteOutcome turns each result into deferred or synchronous writing.
 */
#include "engine/storage/StorageSuiteFiles.h"

#include "engine/base/Log.h"
#include "os/foundation/FileIO.h"
#include "os/foundation/SerialQueue.h"

#include <cerrno>
#include <exception>
#include <filesystem>
#include <utility>

namespace ostrel {
namespace {

nlohmann::json loadSuiteFile(const std::string& path)
{
    if (path.empty())
        return nlohmann::json::object();
    foundation::FileError error;
    if (std::optional<nlohmann::json> values = foundation::readJsonObjectFile(path, error))
        return std::move(*values);
    // A missing file is the normal first start and is not logged. After any other error the suite
    // is empty too, and its next write replaces the file.
    if (error.code != ENOENT)
        logMessage(kLogError, "localStorage: ignoring the unreadable store %s: %s", path.c_str(), error.message.c_str());
    return nlohmann::json::object();
}

void restoreSuiteKey(nlohmann::json& suite, const std::string& key, const std::optional<nlohmann::json>& old)
{
    if (old)
        suite[key] = *old;
    else
        suite.erase(key);
}

// One member of a suite's file, as a two-space indented dump of the whole
// object writes it: the text between "{\n" and "\n}" of a dump of an object
// that holds the member alone.
std::string suiteMemberText(const std::string& key, nlohmann::json value)
{
    nlohmann::json single = nlohmann::json::object();
    single[key] = std::move(value);
    const std::string text = foundation::dumpJson(single, 2);
    // For key "a" and value 1 the dump has 12 characters; dropping two at each end leaves the 8 of
    // the indented member, without a line break.
    return text.substr(2, text.size() - 4);
}

// The file text of a suite from its members in key order, byte for byte what
// foundation::dumpJson(suite, 2) gives, which sorts an object's keys too.
std::string suiteFileText(const std::map<std::string, std::string>& members)
{
    if (members.empty())
        return "{}";
    // The exact size: two bytes for the opening, and two per member for its separator, where the
    // last member's two pay for the closing. Members of 8 and 10 bytes give 2 + 10 + 12 = 24.
    size_t size = 2;
    for (const auto& member : members)
        size += member.second.size() + 2;
    std::string text;
    text.reserve(size);
    text += "{\n";
    bool first = true;
    for (const auto& member : members) {
        if (!first)
            text += ",\n";
        text += member.second;
        first = false;
    }
    text += "\n}";
    return text;
}

std::map<std::string, std::string> suiteMembers(const nlohmann::json& suite)
{
    std::map<std::string, std::string> members;
    for (const auto& item : suite.items())
        members.emplace(item.key(), suiteMemberText(item.key(), item.value()));
    return members;
}

void setSuiteMember(std::map<std::string, std::string>& members, const std::string& key,
    const std::optional<nlohmann::json>& value)
{
    if (value)
        members[key] = suiteMemberText(key, *value);
    else
        members.erase(key);
}

} // namespace

StorageSuiteFiles::StorageSuiteFiles(std::vector<std::string> paths)
    : m_paths(std::move(paths))
    , m_pending(m_paths.size())
    , m_unsaved(m_paths.size(), false)
    , m_queue(std::make_unique<foundation::SerialQueue>("OstrelLocalStorage"))
{
    for (const std::string& path : m_paths) {
        m_values.push_back(loadSuiteFile(path));
        // The writer's copy starts equal to the loaded values with no unsaved flag raised, so
        // loading alone causes no write.
        m_written.push_back(suiteMembers(m_values.back()));
    }
}

StorageSuiteFiles::~StorageSuiteFiles()
{
    // This also waits for the write in flight, whose task uses this object's members.
    writeChangesNow();
}

bool StorageSuiteFiles::set(size_t suite, const std::string& key, nlohmann::json value)
{
    nlohmann::json& values = m_values[suite];
    std::optional<nlohmann::json> old;
    if (auto found = values.find(key); found != values.end())
        old = *found;
    // Asked before the moves below, because a moved-from json is null and would make every change
    // look like a removal.
    const bool removal = value.is_null();
    if (removal) {
        if (!old)
            return true;
        values.erase(key);
    } else {
        values[key] = value;
    }
    if (!m_writesSynchronously) {
        m_pending[suite].items[key] = std::move(value);
        return true;
    }

    waitForWriteInFlight();
    m_pending[suite].items[key] = std::move(value);
    // Everything pending goes out, as changes gathered before the switch to synchronous writes may
    // still be waiting. The answer then depends on this suite's unsaved flag, not on the outcome,
    // which also fails when only another suite's file did.
    noteOutcome(applyAndWrite(std::exchange(m_pending, std::vector<Changes>(m_paths.size()))));
    // A removal the disk did not take stays removed for the page, as the
    // page asked; the next write that succeeds saves it.
    if (!m_unsaved[suite] || removal)
        return true;
    // Both copies go back to the old value. The unsaved flag stays up, so a later write retries
    // this suite, and it must not carry the refused value.
    restoreSuiteKey(values, key, old);
    setSuiteMember(m_written[suite], key, old);
    return false;
}

void StorageSuiteFiles::clear()
{
    for (size_t suite = 0; suite < m_paths.size(); ++suite) {
        m_values[suite] = nlohmann::json::object();
        // Changes recorded before the clear are dropped; later ones join this record and are
        // applied after it. m_written is left alone, since a write in flight may be using it.
        m_pending[suite] = Changes { true, {} };
    }
    if (m_writesSynchronously)
        writeChangesNow();
}

void StorageSuiteFiles::writeFrameChanges()
{
    waitForWriteInFlight();
    // Tested after the wait, which may have just switched the mode. This frame's changes then stay
    // in m_pending until the next synchronous write.
    if (m_writesSynchronously || !hasPendingChanges())
        return;
    // OPTIMIZATION: only the changes cross to the writer, which keeps its own
    // copy of the suites; the main thread neither copies nor serialises them.
    auto write = std::make_shared<std::packaged_task<WriteOutcome()>>(
        [this, changes = std::exchange(m_pending, std::vector<Changes>(m_paths.size()))]() mutable {
            // An exception that escaped would be kept in the future and thrown on the main thread
            // by waitForWriteInFlight.
            try {
                return applyAndWrite(std::move(changes));
            } catch (const std::exception& error) {
                return WriteOutcome { false, error.what() };
            }
        });
    m_writeInFlight = write->get_future();
    m_queue->async([write] { (*write)(); });
}

bool StorageSuiteFiles::writeChangesNow()
{
    waitForWriteInFlight();
    if (!hasPendingChanges())
        return true;
    const WriteOutcome outcome = applyAndWrite(std::exchange(m_pending, std::vector<Changes>(m_paths.size())));
    noteOutcome(outcome);
    return outcome.succeeded;
}

StorageSuiteFiles::WriteOutcome StorageSuiteFiles::applyAndWrite(std::vector<Changes> changes)
{
    for (size_t suite = 0; suite < changes.size(); ++suite) {
        Changes& change = changes[suite];
        std::map<std::string, std::string>& written = m_written[suite];
        // The clear comes before the items: a clear followed by setting "a" leaves "a" alone in
        // the file.
        if (change.cleared) {
            written.clear();
            m_unsaved[suite] = true;
        }
        for (auto& [key, value] : change.items) {
            if (value.is_null())
                written.erase(key);
            else
                written[key] = suiteMemberText(key, std::move(value));
            // The change has left m_pending for good and now lives in m_written, so this flag is
            // what makes a later write retry it after a failure.
            m_unsaved[suite] = true;
        }
    }
    WriteOutcome outcome;
    for (size_t suite = 0; suite < m_paths.size(); ++suite) {
        if (!m_unsaved[suite])
            continue;
        std::string failure;
        if (writeSuite(suite, failure)) {
            m_unsaved[suite] = false;
        } else if (outcome.succeeded) {
            outcome = { false, std::move(failure) };
        }
    }
    return outcome;
}

bool StorageSuiteFiles::writeSuite(size_t suite, std::string& failure)
{
    const std::string& path = m_paths[suite];
    if (path.empty())
        return true; // a memory-only suite has nothing to write
    // A folder that cannot be made shows up as the write's failure.
    std::error_code folderError;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), folderError);
    foundation::FileError error;
    if (foundation::writeFileAtomically(path, suiteFileText(m_written[suite]), error))
        return true;
    failure = path + ": " + error.message;
    return false;
}

void StorageSuiteFiles::waitForWriteInFlight()
{
    // get() empties the future, so each outcome is noted once.
    if (m_writeInFlight.valid())
        noteOutcome(m_writeInFlight.get());
}

bool StorageSuiteFiles::hasPendingChanges() const
{
    // Reads m_unsaved, so callers first wait for the write in flight.
    for (size_t suite = 0; suite < m_paths.size(); ++suite) {
        if (m_pending[suite].cleared || !m_pending[suite].items.empty() || m_unsaved[suite])
            return true;
    }
    return false;
}

void StorageSuiteFiles::noteOutcome(const WriteOutcome& outcome)
{
    // Success means every flagged suite was saved; one file that still fails keeps all suites in
    // synchronous mode.
    if (outcome.succeeded) {
        if (m_writesSynchronously)
            logMessage(kLogInfo, "localStorage: the store is saved again; changes are written once a frame");
        m_writesSynchronously = false;
        return;
    }
    logMessage(kLogError, "localStorage: cannot save the store: %s", outcome.failure.c_str());
    if (!m_writesSynchronously)
        logMessage(kLogError, "localStorage: every change is now written at once until the store is saved again");
    m_writesSynchronously = true;
}

} // namespace ostrel
