#include "vendors/im/ImLocalStore.h"
#include "vendors/im/V2TIMTypes.h"

#include "os/foundation/Sandbox.h"
#include "support/ScopedTempDir.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vendors::im {
namespace {

// A message kept on the device: written to the user's local store and read
// back from it as the history reads it.
class ImKeptMessageTest : public ::testing::Test {
protected:
    void SetUp() override { foundation::setHomeDirectory(home.path()); }
    void TearDown() override { foundation::setHomeDirectory(""); }

    std::optional<V2TIMMessage> keptAndReadBack(const nlohmann::json& record)
    {
        ImLocalStore store("writer");
        EXPECT_TRUE(store.isOpen());
        EXPECT_TRUE(store.insertMessage("group:g", record));
        const std::vector<nlohmann::json> kept = store.messagesOf("group:g");
        EXPECT_TRUE(store.removeMessage(record.value("msgID", "")));
        return kept.empty() ? std::nullopt : V2TIMMessage::fromStoredJson(kept.back());
    }
    // A message of the writer with the sender's names and picture, as the
    // chat row shows them.
    static V2TIMMessage written(V2TIMElemType type)
    {
        V2TIMMessage message;
        message.msgID = "local-1800000000-0";
        message.sender = "501";
        message.nickName = "Demo";
        message.faceURL = "http://127.0.0.1/face/501.png";
        message.nameCard = "群里的Demo";
        message.localKey = "1800000000000000-1";
        message.timestamp = 1'800'000'000;
        message.groupID = "g";
        message.cloudCustomData = R"({"ownerRole":300})";
        message.elemType = type;
        return message;
    }

    testsupport::ScopedTempDir home { "im-kept" };
};

// Every kind of message comes back from its kept record with what its row
// shows and what a re-send uploads: local files, image sizes, durations,
// the video's type and snapshot, the file's name, and the writer's names,
// picture and key.
TEST_F(ImKeptMessageTest, AKeptRecordReadsBackWhole)
{
    const std::string folder = foundation::documentsDirectory() + "/com_tencent_imsdk_data/";
    V2TIMMessage image = written(V2TIM_ELEM_TYPE_IMAGE);
    image.imageElem = V2TIMImageElem { folder + "image/image_1.jpg",
        { { "u_1", V2TIM_IMAGE_TYPE_ORIGIN, 377, 400, 291, "http://127.0.0.1/im/media/u/1" },
            { "u_2", V2TIM_IMAGE_TYPE_THUMB, 120, 198, 144, "http://127.0.0.1/im/media/u/2" } } };
    V2TIMMessage sound = written(V2TIM_ELEM_TYPE_SOUND);
    sound.soundElem = V2TIMSoundElem { folder + "voice/voice_501_1.m4a", "s-uuid", "http://127.0.0.1/im/media/s", 3 };
    V2TIMMessage video = written(V2TIM_ELEM_TYPE_VIDEO);
    video.videoElem = V2TIMVideoElem { folder + "video/clip.mp4", "mp4", folder + "video/clip.jpg", "v-uuid",
        "http://127.0.0.1/im/media/v", "p-uuid", "http://127.0.0.1/im/media/p", 7 };
    V2TIMMessage file = written(V2TIM_ELEM_TYPE_FILE);
    file.fileElem = V2TIMFileElem { folder + "file/report.pdf", "报告.pdf", "f-uuid", "http://127.0.0.1/im/media/f" };
    V2TIMMessage text = written(V2TIM_ELEM_TYPE_TEXT);
    text.textElem = V2TIMTextElem { "切换前写的" };
    text.groupAtUserList = { "502" };

    for (const V2TIMMessage* message : { &image, &sound, &video, &file, &text }) {
        SCOPED_TRACE(message->elemType);
        nlohmann::json record = message->toStoredJson();
        record["msgID"] = message->msgID;
        record["timestamp"] = message->timestamp;
        record["groupID"] = message->groupID;
        const std::optional<V2TIMMessage> back = keptAndReadBack(record);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->msgID, message->msgID);
        EXPECT_EQ(back->sender, "501");
        EXPECT_EQ(back->nickName, "Demo");
        EXPECT_EQ(back->faceURL, "http://127.0.0.1/face/501.png");
        EXPECT_EQ(back->nameCard, "群里的Demo");
        EXPECT_EQ(back->localKey, message->localKey);
        EXPECT_EQ(back->timestamp, message->timestamp);
        EXPECT_EQ(back->groupID, "g");
        EXPECT_EQ(back->cloudCustomData, message->cloudCustomData);
        EXPECT_EQ(back->elemType, message->elemType);
        EXPECT_EQ(back->toStoredJson(), message->toStoredJson());
    }
    // The fields the comparison of whole objects stands for, spelled out.
    const nlohmann::json imageRecord = image.toStoredJson();
    const std::optional<V2TIMMessage> imageBack = V2TIMMessage::fromStoredJson(imageRecord);
    ASSERT_TRUE(imageBack && imageBack->imageElem);
    EXPECT_EQ(imageBack->imageElem->path, folder + "image/image_1.jpg");
    ASSERT_EQ(imageBack->imageElem->imageList.size(), 2u);
    EXPECT_EQ(imageBack->imageElem->imageList[1].type, V2TIM_IMAGE_TYPE_THUMB);
    EXPECT_EQ(imageBack->imageElem->imageList[1].width, 198);
    EXPECT_EQ(imageBack->imageElem->imageList[1].height, 144);
    const std::optional<V2TIMMessage> videoBack = V2TIMMessage::fromStoredJson(video.toStoredJson());
    ASSERT_TRUE(videoBack && videoBack->videoElem);
    EXPECT_EQ(videoBack->videoElem->videoPath, folder + "video/clip.mp4");
    EXPECT_EQ(videoBack->videoElem->snapshotPath, folder + "video/clip.jpg");
    EXPECT_EQ(videoBack->videoElem->duration, 7);
    const std::optional<V2TIMMessage> soundBack = V2TIMMessage::fromStoredJson(sound.toStoredJson());
    ASSERT_TRUE(soundBack && soundBack->soundElem);
    EXPECT_EQ(soundBack->soundElem->path, folder + "voice/voice_501_1.m4a");
    EXPECT_EQ(soundBack->soundElem->duration, 3);
    // What the client sends keeps the local files and the key on the device.
    for (const V2TIMMessage* message : { &image, &sound, &video, &file }) {
        const std::string sent = message->toJson().dump();
        EXPECT_EQ(sent.find("com_tencent_imsdk_data"), std::string::npos) << sent;
        EXPECT_EQ(sent.find(message->localKey), std::string::npos) << sent;
    }
}

// A kept path is read and uploaded by a re-send, so one that leads out of
// the sandbox (an edited store) is left out; the message still reads.
TEST_F(ImKeptMessageTest, AKeptPathOutsideTheSandboxIsLeftOut)
{
    const std::string documents = foundation::documentsDirectory();
    struct Row {
        std::string path;
        std::string expected;
    };
    const Row rows[] = {
        { documents + "/com_tencent_imsdk_data/image/a.jpg", documents + "/com_tencent_imsdk_data/image/a.jpg" },
        { documents + "/../../../etc/passwd", "" },
        { "/etc/passwd", "" },
        { "Documents/../../etc/passwd", "" },
    };
    for (const Row& row : rows) {
        V2TIMMessage file = written(V2TIM_ELEM_TYPE_FILE);
        file.fileElem = V2TIMFileElem { row.path, "a", {}, {} };
        const std::optional<V2TIMMessage> back = V2TIMMessage::fromStoredJson(file.toStoredJson());
        ASSERT_TRUE(back && back->fileElem) << row.path;
        EXPECT_EQ(back->fileElem->path, row.expected) << row.path;
        EXPECT_EQ(back->fileElem->filename, "a") << row.path;
    }
}

// A kept record names its files relative to the home, so the same files
// under another home (the home folder moved, or given another path) are
// still found; a file outside the home keeps its path and is left out.
TEST_F(ImKeptMessageTest, AKeptRecordFindsItsFilesUnderAMovedHome)
{
    const std::string oldHome = foundation::homeDirectory();
    const std::string relative = "Documents/com_tencent_imsdk_data/video/clip.mp4";
    V2TIMMessage video = written(V2TIM_ELEM_TYPE_VIDEO);
    video.videoElem = V2TIMVideoElem { oldHome + "/" + relative, "mp4", "/etc/passwd", {}, {}, {}, {}, 7 };
    nlohmann::json record = video.toStoredJson();
    EXPECT_EQ(record["local"].value("videoPath", ""), relative);
    record["msgID"] = video.msgID;
    {
        ImLocalStore store("writer");
        ASSERT_TRUE(store.insertMessage("group:g", record));
    }

    testsupport::ScopedTempDir moved { "im-kept-moved" };
    std::filesystem::rename(oldHome, moved.path() + "/home");
    foundation::setHomeDirectory(moved.path() + "/home");
    ImLocalStore store("writer");
    const std::vector<nlohmann::json> kept = store.messagesOf("group:g");
    ASSERT_EQ(kept.size(), 1u);
    const std::optional<V2TIMMessage> back = V2TIMMessage::fromStoredJson(kept[0]);
    ASSERT_TRUE(back && back->videoElem);
    EXPECT_EQ(back->videoElem->videoPath, moved.path() + "/home/" + relative);
    EXPECT_EQ(back->videoElem->snapshotPath, "");
    std::filesystem::create_directories(oldHome);
}

// Records kept before the local files and the writer's names were kept
// still read as they did.
TEST_F(ImKeptMessageTest, RecordsKeptEarlierStillRead)
{
    const nlohmann::json text = nlohmann::json::parse(R"({"sender":"501","msgID":"local-1800000000-0",
        "elemType":"text","text":"切换前写的","timestamp":1800000000,"groupID":"g","sendFailed":true})");
    const std::optional<V2TIMMessage> textBack = keptAndReadBack(text);
    ASSERT_TRUE(textBack && textBack->textElem);
    EXPECT_EQ(textBack->textElem->text, "切换前写的");
    EXPECT_EQ(textBack->sender, "501");
    EXPECT_EQ(textBack->nickName, "");
    EXPECT_EQ(textBack->timestamp, 1'800'000'000);

    const nlohmann::json image = nlohmann::json::parse(R"({"sender":"501","msgID":"local-1800000000-1",
        "elemType":"image","images":[],"timestamp":1800000000,"groupID":"g","sendFailed":true})");
    const std::optional<V2TIMMessage> imageBack = keptAndReadBack(image);
    ASSERT_TRUE(imageBack && imageBack->imageElem);
    EXPECT_EQ(imageBack->imageElem->path, "");
    EXPECT_TRUE(imageBack->imageElem->imageList.empty());
    EXPECT_EQ(imageBack->localKey, "");
}

} // namespace
} // namespace vendors::im
