/*
 * Checks the lookup of texts in an enciphered JSON table: deciphering with the key from the
 * settings, loading on demand, and the log line a lookup leaves. The fixture tests copy a small
 * bundle into a temporary directory and make it the main bundle, so a table object created
 * afterwards reads from there and a test may move or delete the file. The other tests use the
 * assembled bundle or call static helpers with hand-made JSON. The main bundle path and the
 * settings overrides are shared by the whole process, which is why TearDown resets both.
 */
#include "channel/core/TarvoSDKStringUtil.h"

#include "ChannelTestSupport.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/Settings.h"
#include "os/foundation/SystemLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using foundation::SystemLogCapture;

// The last exclamation mark is ASCII, those before it are full-width. The search compares bytes,
// so tidying them up would turn the counts to 0 and let the zero-count check pass without testing
// anything.
const std::string kMissingFileLine = "文件不存在！！！！！!";

// Counts lines, not occurrences: a line that holds the text twice still adds 1, because the result
// of the comparison is what is summed.
size_t countLines(const SystemLogCapture& log, const std::string& text)
{
    size_t count = 0;
    for (const std::string& line : log.lines())
        count += line.find(text) != std::string::npos;
    return count;
}

// The fixture bundle's table was enciphered with the openssl tool, not with
// our own code: openssl enc -aes-256-cbc -in fixture-plain.json with the
// settings' key and IV padded with zero bytes to 32 and 16 bytes (the key
// holds 24 characters, the IV 10), so it also checks how short ones are
// filled.
class StringTableFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tests rename and remove the table, so they work on a copy and the fixture in the source
        // tree stays whole.
        std::filesystem::copy(std::string(OSTREL_TEST_DATA_DIR) + "/fixture", m_bundle.path(),
            std::filesystem::copy_options::recursive);
        foundation::Bundle::setMainBundlePath(m_bundle.path());
    }
    void TearDown() override
    {
        // Members are destroyed after TearDown, so the path is reset while the temporary directory
        // still exists.
        foundation::Bundle::setMainBundlePath("");
        // An overridden key left in the shared settings would keep the tables of later tests from
        // deciphering.
        foundation::Settings::shared().removeAllOverrides();
    }
    std::string tablePath() const { return m_bundle / TarvoSDKStringUtil::kTableFileName; }

    testsupport::ScopedTempDir m_bundle { "string-table" };
    SystemLogCapture m_log;
};

TEST_F(StringTableFixture, DeciphersWithTheSettingsKeyAndLogsEachLookupWithoutSecrets)
{
    TarvoSDKStringUtil table;
    EXPECT_EQ(table.StrTarvoSDK("TarvoSDKmsg"), "消息");
    EXPECT_EQ(table.StrTarvoSDK("TarvoSDKAdSecret"), "ad-secret-text");
    EXPECT_TRUE(m_log.contains("TarvoSDK res[TarvoSDKmsg] = 消息"));
    // The masking concerns the log only: the lookup above returns the real text, while the log
    // shows asterisks in its place.
    EXPECT_TRUE(m_log.contains("TarvoSDK res[TarvoSDKAdSecret] = ***"));
    EXPECT_FALSE(m_log.contains("ad-secret-text"));
}

TEST_F(StringTableFixture, AMissingKeyGivesNothingAndLogsAnEmptyValue)
{
    TarvoSDKStringUtil table;
    EXPECT_EQ(table.StrTarvoSDK("TarvoSDKNoSuchKey"), std::nullopt);
    const auto lines = m_log.lines();
    ASSERT_FALSE(lines.empty());
    // The space after the equals sign is part of the expected line. Since back() is compared, the
    // lookup must log nothing after this line.
    EXPECT_EQ(lines.back(), "TarvoSDK res[TarvoSDKNoSuchKey] = ");
}

TEST_F(StringTableFixture, TheSecondLookupReadsNoFile)
{
    TarvoSDKStringUtil table;
    ASSERT_EQ(table.StrTarvoSDK("TarvoSDKcode"), "code");
    // The second lookup asks for another key than the first, so it succeeds only if the whole
    // table was kept, not just the entry found before.
    std::filesystem::remove(tablePath());
    EXPECT_EQ(table.StrTarvoSDK("TarvoSDKmsg"), "消息");
    EXPECT_EQ(countLines(m_log, kMissingFileLine), 0u);
}

TEST_F(StringTableFixture, AMissingFileIsLoggedAtEveryLookupUntilItAppears)
{
    const std::string saved = m_bundle / "saved-table";
    std::filesystem::rename(tablePath(), saved);
    TarvoSDKStringUtil table;
    EXPECT_EQ(table.StrTarvoSDK("TarvoSDKcode"), std::nullopt);
    EXPECT_EQ(table.StrTarvoSDK("TarvoSDKcode"), std::nullopt);
    // One line for each of the two lookups: a failed load is not remembered, so the file is tried
    // again each time.
    EXPECT_EQ(countLines(m_log, kMissingFileLine), 2u);
    EXPECT_FALSE(table.dicTarvoSDK());

    std::filesystem::rename(saved, tablePath());
    EXPECT_EQ(table.StrTarvoSDK("TarvoSDKcode"), "code");
    // Still 2, because the lookup that finds the file adds no such line.
    EXPECT_EQ(countLines(m_log, kMissingFileLine), 2u);
}

TEST_F(StringTableFixture, AWrongKeyGivesNothingAndTheRightOneLoadsLater)
{
    TarvoSDKStringUtil table;
    auto& settings = foundation::Settings::shared();
    // The wrong keys have 24, 0 and 41 characters: the right length with another last character,
    // none at all, and more than the 32 bytes the cipher takes. The same table object sees each of
    // them, so the key has to be read from the settings again at each attempt.
    for (const char* wrongKey : { "fixture-table-key-24chaX", "", "fixture-table-key-24char-and-more-than-32" }) {
        settings.setOverride(TarvoSDKStringUtil::kKeySetting, wrongKey);
        EXPECT_EQ(table.StrTarvoSDK("TarvoSDKcode"), std::nullopt) << wrongKey;
    }
    // A failed attempt must leave no table behind, otherwise the lookup after the reset would be
    // answered from it instead of loading.
    EXPECT_FALSE(table.dicTarvoSDK());
    settings.removeAllOverrides();
    EXPECT_EQ(table.StrTarvoSDK("TarvoSDKcode"), "code");
}

TEST(StringTable, TheAssembledBundleDeciphersToThePlaintextFile)
{
    channeltest::ChannelBundleScope bundle;
    auto table = TarvoSDKStringUtil::instance().readTarvoSDKTxt();
    ASSERT_TRUE(table);
    const nlohmann::json source = channeltest::sourceTable();
    EXPECT_EQ(*table, source);
    // The comparison with the source passes when both sides change together. This count and the
    // literal values below do not, so adding an entry to the source means raising the number here.
    EXPECT_EQ(table->size(), 294u);
    // The consent panel's links cover 6 characters of each caption and test
    // 7 characters of each link scheme.
    auto characters = [](const std::string& text) {
        // Counts UTF-8 characters by skipping continuation bytes, whose top two bits are 10. 消息
        // takes 6 bytes, of which 2 are lead bytes, so it counts as 2.
        return std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
    };
    for (const char* key : { "TarvoSDKUserAgent", "TarvoSDKPrivacyPolicy" })
        EXPECT_EQ(characters((*table)[key].get<std::string>()), 6) << key;
    for (const char* key : { "TarvoSDKyhxyScheme", "TarvoSDKyszcScheme" })
        EXPECT_EQ(characters((*table)[key].get<std::string>()), 7) << key;
    EXPECT_EQ((*table)["TarvoSDKSdkUserid"], "sdk_userid");
    EXPECT_EQ((*table)["TarvoSDKSdkToken"], "sdk_token");
    EXPECT_EQ((*table)["TarvoSDKKeyChainIDFV"], "TarvoSDK_KEYCHAIN_IDFV");
    EXPECT_EQ((*table)["TarvoSDKKeyChainUUID"], "TarvoSDK_KEYCHAIN_UUID");
}

TEST(StringTable, CheckEmptyCountsMissingNullAndZeroLengthValues)
{
    struct Row {
        const char* name;
        std::optional<nlohmann::json> value;
        bool empty;
    };
    // Only null and things of length zero are empty. The number 0 and false are values, and a
    // single space is text.
    const Row rows[] = {
        { "missing", std::nullopt, true },
        { "null", nlohmann::json(nullptr), true },
        { "empty text", nlohmann::json(""), true },
        { "one space", nlohmann::json(" "), false },
        { "empty array", nlohmann::json::array(), true },
        { "empty object", nlohmann::json::object(), true },
        { "zero", nlohmann::json(0), false },
        { "false", nlohmann::json(false), false },
        { "array", nlohmann::json::array({ 1 }), false },
    };
    // The missing row passes a null pointer, whereas the null row passes a pointer to a JSON null;
    // both must be accepted.
    for (const Row& row : rows)
        EXPECT_EQ(TarvoSDKStringUtil::checkEmptyTarvoSDK(row.value ? &*row.value : nullptr), row.empty) << row.name;
}

TEST(StringTable, CompactJsonOnlyForDictionariesThatAreValidJson)
{
    // The keys are given as b, a, c but expected as a, b, c, since nlohmann::json keeps object
    // members sorted. Compact means no space between tokens; the space inside the text stays, and
    // non-ASCII text is not escaped.
    const nlohmann::json dictionary = { { "b", { 1, 2 } }, { "a", "中 文" }, { "c", { { "d", nullptr } } } };
    EXPECT_EQ(TarvoSDKStringUtil::jsonStringCompactFormatForTarvoSDKDictionary(dictionary),
        R"({"a":"中 文","b":[1,2],"c":{"d":null}})");
    EXPECT_EQ(TarvoSDKStringUtil::jsonStringCompactFormatForTarvoSDKDictionary(nlohmann::json::array({ 1 })), std::nullopt);
    EXPECT_EQ(TarvoSDKStringUtil::jsonStringCompactFormatForTarvoSDKDictionary("text"), std::nullopt);
    // The bytes FF and FE occur nowhere in UTF-8. By default nlohmann's dump throws on such text,
    // and the helper has to answer with nothing instead of letting that out.
    const nlohmann::json notUtf8 = { { "key", std::string("\xff\xfe") } };
    EXPECT_EQ(TarvoSDKStringUtil::jsonStringCompactFormatForTarvoSDKDictionary(notUtf8), std::nullopt);
}

} // namespace
