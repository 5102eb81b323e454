/*
 * Opens a media file on a worker, downloading it first when the item was made from an address, and
 * brings the outcome back to the main run loop. A successful download joins the plain-file route
 * at startOpening, so both end in the same status change and observer calls. Status, message and
 * file info sit in a State behind its mutex, while the path and the observer map have no lock and
 * rely on the main thread.
 */
#include "os/media/Player.h"

#include "os/foundation/Crypto.h"
#include "os/foundation/FileIO.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/SerialQueue.h"
#include "os/foundation/UrlDataTask.h"
#include "os/media/VideoDecoder.h"

#include <vector>

namespace media {

// What opening found, written once on the main thread when the status moves.
struct PlayerItem::State {
    mutable std::mutex mutex;
    PlayerItemStatus status = PlayerItemStatus::Unknown;
    std::string errorMessage;
    VideoFileInfo info;
};

std::shared_ptr<PlayerItem> PlayerItem::create(const std::string& filePath)
{
    // A shared_ptr must own the item before startOpening runs: weak_from_this on an unowned object
    // gives an empty pointer, and the callbacks would then find no item to update.
    std::shared_ptr<PlayerItem> item(new PlayerItem(filePath));
    item->startOpening();
    return item;
}

PlayerItem::PlayerItem(std::string filePath)
    : m_filePath(std::move(filePath))
    , m_state(std::make_shared<State>())
{
}

std::shared_ptr<PlayerItem> PlayerItem::createWithUrl(const std::string& url)
{
    std::shared_ptr<PlayerItem> item(new PlayerItem(std::string()));
    item->m_url = url;
    item->startFetching();
    return item;
}

PlayerItem::~PlayerItem()
{
    // Null for a file item and again once the answer has arrived, so only a fetch still under way
    // is cancelled.
    if (m_fetch)
        m_fetch->cancel();
}

void PlayerItem::startFetching()
{
    // A strong capture would keep the item alive until the answer came, so the destructor could
    // not cancel the fetch.
    std::weak_ptr<PlayerItem> weak = weak_from_this();
    foundation::UrlRequest request;
    request.url = m_url;
    m_fetch = foundation::startDataTask(std::move(request), [weak](const foundation::UrlDataResult& result) {
        auto item = weak.lock();
        if (!item)
            return;
        item->m_fetch.reset();
        if (result.error) {
            item->fail("The video could not be fetched: " + result.error->message);
            return;
        }
        // No response counts as status 0 and fails the same range check; 204 passes, 304 does not.
        const long status = result.response ? result.response->statusCode : 0;
        if (status < 200 || status > 299) {
            item->fail("The video could not be fetched: the server answered " + std::to_string(status) + ".");
            return;
        }
        // The copy is written off the main thread; the item is opened from it
        // once it is whole.
        const std::string path = foundation::cachesDirectory() + "/"
            + foundation::sha256HexLower(item->m_url.data(), item->m_url.size());
        foundation::GlobalQueue::shared().async([weak, path, data = result.data] {
            foundation::FileError error;
            const bool written = foundation::writeFileAtomically(path, data, error);
            foundation::RunLoop::main().post([weak, path, written, message = error.message] {
                auto fetched = weak.lock();
                if (!fetched)
                    return;
                if (!written) {
                    fetched->fail("The video could not be stored: " + message);
                    return;
                }
                // Set before startOpening, which copies m_filePath for its worker; the status
                // stays Unknown until that opening ends.
                fetched->m_filePath = path;
                fetched->startOpening();
            });
        });
    });
}

void PlayerItem::fail(const std::string& message)
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->status = PlayerItemStatus::Failed;
        m_state->errorMessage = message;
    }
    // Called after the lock is released: an observer asking for status() locks the same
    // non-recursive mutex and would otherwise deadlock.
    deliver(Event::StatusChanged);
}

void PlayerItem::startOpening()
{
    // The worker holds the item only weakly: an item released while its file
    // is being opened simply never hears the result.
    std::weak_ptr<PlayerItem> weak = weak_from_this();
    foundation::GlobalQueue::shared().async([weak, path = m_filePath] {
        VideoDecoderResult result = VideoDecoder::open(path);
        const bool opened = result.decoder != nullptr;
        VideoFileInfo info = opened ? result.decoder->info() : VideoFileInfo {};
        // The decoder serves only to read the file's info, so it is closed here on the worker and
        // just the copied info travels to the main thread.
        result.decoder.reset();
        foundation::RunLoop::main().post([weak, opened, info, message = std::move(result.errorMessage)] {
            auto item = weak.lock();
            if (!item)
                return;
            {
                std::lock_guard lock(item->m_state->mutex);
                item->m_state->status = opened ? PlayerItemStatus::ReadyToPlay : PlayerItemStatus::Failed;
                item->m_state->errorMessage = opened ? std::string() : message;
                if (opened)
                    item->m_state->info = info;
            }
            item->deliver(Event::StatusChanged);
        });
    });
}

PlayerItemStatus PlayerItem::status() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->status;
}

std::string PlayerItem::errorMessage() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->errorMessage;
}

double PlayerItem::duration() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->info.duration;
}

int PlayerItem::videoWidth() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->info.width;
}

int PlayerItem::videoHeight() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->info.height;
}

bool PlayerItem::hasAudio() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->info.hasAudio;
}

int PlayerItem::addObserver(Event event, std::function<void()> observer)
{
    // Tokens only rise, so a removed one is not handed out again, and the map's key order is the
    // order of adding that deliver relies on.
    const int token = m_nextToken++;
    m_observers.emplace(token, std::make_pair(event, std::move(observer)));
    return token;
}

void PlayerItem::removeObserver(int token)
{
    m_observers.erase(token);
}

void PlayerItem::post(Event event)
{
    // An item released before the run loop gets to this loses the event; otherwise the locked
    // pointer keeps it alive while deliver runs.
    std::weak_ptr<PlayerItem> weak = weak_from_this();
    foundation::RunLoop::main().post([weak, event] {
        if (auto item = weak.lock())
            item->deliver(event);
    });
}

void PlayerItem::deliver(Event event)
{
    // Observers may add or remove observers (their own included) while
    // called: each is looked up again just before its call, so one removed
    // by an earlier observer is skipped. The caller keeps the item alive.
    std::vector<int> tokens;
    // Only tokens present now are called, so an observer added during delivery waits for the next
    // event. With 1, 2 and 3 registered and 1 removing 2, the calls are 1 and 3.
    for (const auto& [token, entry] : m_observers) {
        if (entry.first == event)
            tokens.push_back(token);
    }
    for (int token : tokens) {
        auto found = m_observers.find(token);
        if (found == m_observers.end())
            continue;
        // A copy, because an observer that removes itself erases the map entry and would destroy
        // the function while it runs.
        auto observer = found->second.second;
        if (observer)
            observer();
    }
}

} // namespace media
