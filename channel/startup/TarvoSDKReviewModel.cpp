/*
 * Decides when to ask for a store review and keeps the two facts the server wants for that
 * decision. First-open time and login count live as texts in one property list, which is read anew
 * for each question and written as a whole, so a change to one carries the other along. A review
 * request waits on the main run loop, reads both facts, sends them through TarvoSDKUtils and ends
 * in answerReview.
 */
#include "channel/startup/TarvoSDKReviewModel.h"

#include "channel/core/TarvoSDKStringUtil.h"
#include "channel/core/TarvoSDKUtils.h"

#include "os/foundation/Device.h"
#include "os/foundation/PropertyList.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/SystemLog.h"
#include "os/ui/StoreReview.h"

#include <charconv>
#include <chrono>
#include <cstdlib>

namespace {

constexpr auto kReviewDelay = std::chrono::seconds(5);

// nullopt means there is no usable file: reads then behave as if it were missing, and writes are
// logged and dropped.
std::optional<std::string> reviewFilePath()
{
    const std::string packageId = TarvoSDKUtils::getSharedInstance().getTarvoSDKInfoPlist_PackageId();
    // The package id comes from the host or the Info dictionary; a name that
    // would lead out of Documents is refused.
    if (packageId.find('/') != std::string::npos || packageId == "." || packageId == "..") {
        foundation::systemLog("TarvoSDK the review file name is not a file name: " + packageId);
        return std::nullopt;
    }
    return foundation::documentsDirectory() + "/TarvoSDK_review_" + packageId + ".plist";
}

std::optional<nlohmann::json> readReviewFile()
{
    const auto path = reviewFilePath();
    auto file = path ? foundation::readPropertyList(*path) : std::nullopt;
    // A root that is not a dictionary counts as no file, so entry() can search it by key and the
    // next write replaces it.
    if (file && !file->is_object())
        return std::nullopt;
    return file;
}

std::optional<std::string> entry(const std::optional<nlohmann::json>& file, const char* tableKey)
{
    if (!file)
        return std::nullopt;
    const auto found = file->find(tarvoSDKStr(tableKey));
    // Only texts count; an entry stored as a number is treated as missing.
    if (found == file->end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

// Writes both entries and drops whatever else the file held, so a caller must pass on the value it
// does not mean to change.
void writeReviewFile(const std::string& firstOpenTime, const std::string& loginTimes)
{
    const nlohmann::json file = { { tarvoSDKStr("TarvoSDKappfirstopentime"), firstOpenTime },
        { tarvoSDKStr("TarvoSDKlogintimes"), loginTimes } };
    const auto path = reviewFilePath();
    if (!path || !foundation::writePropertyList(*path, file))
        foundation::systemLog("TarvoSDK the review file cannot be written");
}

// Accepts the flag as a boolean, a number or a numeric text. atoi makes "1" true, but "0", "" and
// the word "true" all give 0 and so false.
bool isTrue(const nlohmann::json& reply, const char* tableKey)
{
    if (!reply.is_object())
        return false;
    const auto found = reply.find(tarvoSDKStr(tableKey));
    if (found == reply.end())
        return false;
    if (found->is_boolean())
        return found->get<bool>();
    if (found->is_number())
        return found->get<double>() != 0;
    if (found->is_string())
        return std::atoi(found->get<std::string>().c_str()) != 0;
    return false;
}

void answerReview(const nlohmann::json& reply)
{
    const float version = std::strtof(foundation::Device::current().systemVersion().c_str(), nullptr);
    const bool allowed = isTrue(reply, "TarvoSDKsuccess") && isTrue(reply, "TarvoSDKallow");
    foundation::systemLog(std::string("TarvoSDK review status answered, allowed = ") + (allowed ? "1" : "0"));
    // Versions are compared as floats: "10.3.1" parses to 10.3 and passes, "10.2.1" to 10.2 and
    // stops here.
    if (!allowed || version < 10.3f)
        return;
    ui::StoreReview& review = ui::StoreReview::shared();
    if (review.supportsRequest())
        review.requestReview();
}

} // namespace

TarvoSDKReviewModel& TarvoSDKReviewModel::instance()
{
    static TarvoSDKReviewModel model;
    return model;
}

void TarvoSDKReviewModel::showTarvoSDKReview(const std::string& type)
{
    // Waits on the main run loop, so that the wait follows the process clock;
    // the request itself does not block.
    foundation::RunLoop::main().postAfter(kReviewDelay, [this, type] {
        // Both values are read after the delay, so a login counted during the five seconds is
        // included. The captured this stays valid because the instance is a function-local static.
        const std::string loginTimes = getTarvoSDKLoginTimes().value_or("");
        const std::string firstOpen = getTarvoSDKAppFirstOpenTime().value_or("");
        TarvoSDKUtils::getSharedInstance().doTarvoSDKGetReviewStatus(type, loginTimes, firstOpen, answerReview);
    });
}

// Sets the time to now even when one is stored, and keeps the login count, or starts it at "0".
void TarvoSDKReviewModel::setTarvoSDKAppFirstOpenTime()
{
    const auto file = readReviewFile();
    foundation::systemLog("TarvoSDK setTarvoSDKAppFirstOpenTime appdataDic 0 = " + (file ? file->dump() : "(null)"));
    writeReviewFile(TarvoSDKUtils::getSharedInstance().getTarvoSDKTimestamp(),
        entry(file, "TarvoSDKlogintimes").value_or("0"));
}

std::optional<std::string> TarvoSDKReviewModel::getTarvoSDKAppFirstOpenTime()
{
    if (!entry(readReviewFile(), "TarvoSDKappfirstopentime"))
        setTarvoSDKAppFirstOpenTime();
    // Read again instead of returning the time just made, so that a failed write shows as nullopt.
    return entry(readReviewFile(), "TarvoSDKappfirstopentime");
}

void TarvoSDKReviewModel::addTarvoSDKLoginTimes()
{
    const auto file = readReviewFile();
    const std::string text = getTarvoSDKLoginTimes().value_or("0");
    int count = 0;
    // from_chars does not throw and leaves count at 0 when the text has no leading number or is
    // out of range. So "7" is stored as "8", and an unreadable count starts again at "1".
    std::from_chars(text.data(), text.data() + text.size(), count);
    writeReviewFile(entry(file, "TarvoSDKappfirstopentime").value_or(TarvoSDKUtils::getSharedInstance().getTarvoSDKTimestamp()),
        std::to_string(count + 1));
}

std::optional<std::string> TarvoSDKReviewModel::getTarvoSDKLoginTimes()
{
    const auto file = readReviewFile();
    // A missing file means no login has been counted yet; a file without the entry gives nullopt,
    // which the callers replace with their own default.
    if (!file)
        return "0";
    return entry(file, "TarvoSDKlogintimes");
}
