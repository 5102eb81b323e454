#pragma once

#include "engine/base/RuntimeOptions.h"
#include "engine/files/FileUtils.h"
#include "engine/storage/LocalStorage.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/SystemLog.h"
#include "os/foundation/TestSupport.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>
#include <string_view>
#include <vector>

namespace ostrel::test {

// A sandbox home and a work directory in a fresh folder for each test, no
// runtime options, the system log captured, and nothing left open afterwards.
// sessionStorage maps live for the whole process by design, so tests that
// use them pick identifications of their own.
class StorageTest : public testing::Test {
protected:
    void SetUp() override
    {
        clearOptions();
        foundation::setHomeDirectory(m_temp / "home");
        FileUtils::shared().setWorkDirectory(workDirectory());
    }
    void TearDown() override
    {
        LocalStorage::close();
        clearOptions();
        FileUtils::shared().reset();
        foundation::setHomeDirectory("");
    }

    std::string workDirectory() const { return m_temp / "work/"; }
    std::string suiteFile(const std::string& suite) const { return m_temp / ("home/Library/Preferences/" + suite + ".json"); }

    // Opens the database store at the relative path in runtime mode 1.
    LocalStorage& openDatabase(const std::string& relativePath)
    {
        setOption("runtime.mode", "1");
        setOption("localStorageDb", relativePath);
        return *LocalStorage::open("");
    }
    // Opens the user-defaults store of the identification in runtime mode 1.
    LocalStorage& openUserDefaults(const std::string& identification)
    {
        setOption("runtime.mode", "1");
        setOption("wx.identification", identification);
        return *LocalStorage::open("");
    }

    bool logged(std::string_view text) const { return m_log.contains(text); }

    foundation::test::ScopedTempDir m_temp;
    foundation::SystemLogCapture m_log;
};

// The keys of a database store's key list, checking the list's shape on the
// way: "limitSize" 10240, then "currentSize", then "keys", in that order.
inline std::vector<std::string> listedKeys(const std::string& keyList, long long* currentSize = nullptr)
{
    rapidjson::Document list;
    list.Parse(keyList.data(), keyList.size());
    std::vector<std::string> keys;
    if (!list.IsObject() || list.MemberCount() != 3) {
        ADD_FAILURE() << "unexpected key list " << keyList;
        return keys;
    }
    auto member = list.MemberBegin();
    EXPECT_STREQ(member->name.GetString(), "limitSize");
    EXPECT_EQ(member->value.GetInt(), 10240);
    ++member;
    EXPECT_STREQ(member->name.GetString(), "currentSize");
    if (currentSize)
        *currentSize = member->value.GetInt64();
    ++member;
    EXPECT_STREQ(member->name.GetString(), "keys");
    for (const auto& key : member->value.GetArray())
        keys.emplace_back(key.GetString(), key.GetStringLength());
    return keys;
}

} // namespace ostrel::test
