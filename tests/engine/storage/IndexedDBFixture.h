#pragma once

#include "engine/files/FileUtils.h"
#include "engine/storage/IDBDatabase.h"
#include "engine/storage/IDBObjectStore.h"
#include "engine/storage/IndexedDB.h"
#include "os/foundation/TestSupport.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>

namespace ostrel::test {

// A work directory in a fresh folder per test; every connection is closed
// afterwards, as the runtime's stop does.
class IndexedDBTest : public testing::Test {
protected:
    void SetUp() override { FileUtils::shared().setWorkDirectory(workDirectory()); }
    void TearDown() override
    {
        IndexedDB::closeAll();
        FileUtils::shared().reset();
    }

    std::string workDirectory() const { return m_temp / "work/"; }
    std::string databaseFile(const std::string& name) const { return workDirectory() + "databases/" + name; }

    // Opens the database; fails the test when it cannot be opened.
    ObjectRef<IDBDatabase> open(const std::string& name, uint32_t version = 1)
    {
        IndexedDB::OpenedDatabase opened = IndexedDB::openDatabase(name, version);
        EXPECT_TRUE(opened.database) << "cannot open " << name;
        return opened.database;
    }

    foundation::test::ScopedTempDir m_temp;
};

// The text of a successful result; fails the test for anything else.
inline std::string successText(const std::optional<IDBResult>& result)
{
    if (!result || !result->success || result->isCount) {
        ADD_FAILURE() << (result ? "failed" : "nothing ran");
        return "<failed>";
    }
    return result->text;
}

inline bool failed(const std::optional<IDBResult>& result) { return result && !result->success; }

// Whether the text is one JSON document.
inline bool isJson(const std::string& text)
{
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    return !document.HasParseError();
}

} // namespace ostrel::test
