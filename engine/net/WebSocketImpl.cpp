#include "engine/net/WebSocketImpl.h"

#include "engine/base/AsyncTaskSystem.h"
#include "engine/net/OstrelWebSocketIOS.h"
#include "engine/net/WebSocket.h"

#include <utility>
#include <vector>

namespace ostrel {

namespace {

// One counted reference to a bridge, released wherever the holder goes:
// when its completion has run, or when a completion is discarded unrun.
class ImplRef {
public:
    explicit ImplRef(WebSocketImpl* impl)
        : m_impl(impl)
    {
        m_impl->addRef();
    }
    ImplRef(ImplRef&& other) noexcept
        : m_impl(std::exchange(other.m_impl, nullptr))
    {
    }
    ImplRef(const ImplRef& other)
        : ImplRef(other.m_impl)
    {
    }
    // Takes over a reference the caller already holds.
    [[nodiscard]] static ImplRef adopt(WebSocketImpl* impl)
    {
        ImplRef ref(impl);
        impl->release();
        return ref;
    }
    ImplRef& operator=(const ImplRef&) = delete;
    ImplRef& operator=(ImplRef&&) = delete;
    ~ImplRef()
    {
        if (m_impl)
            m_impl->release();
    }
    WebSocketImpl* get() const { return m_impl; }

private:
    WebSocketImpl* m_impl;
};

} // namespace

WebSocketImpl::WebSocketImpl(WebSocket* owner)
    : m_owner(owner)
{
}

WebSocketImpl::~WebSocketImpl()
{
    if (m_platform) {
        m_platform->destroy();
        m_platform.reset();
    }
}

void WebSocketImpl::release()
{
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void WebSocketImpl::connect(const std::string& url, foundation::SerialQueue* queue)
{
    if (m_platform || !queue)
        return;
    m_platform = OstrelWebSocketIOS::initWithUrl(url, this, queue);
    m_platform->open();
}

void WebSocketImpl::close()
{
    if (m_platform)
        m_platform->close();
}

void WebSocketImpl::sendText(const std::string& text)
{
    if (m_platform)
        m_platform->sendMessage(text);
}

void WebSocketImpl::sendBinary(const uint8_t* bytes, size_t length)
{
    if (m_platform)
        m_platform->sendData(std::vector<uint8_t>(bytes, bytes + length));
}

void WebSocketImpl::detachOwner()
{
    std::lock_guard lock(m_mutex);
    m_owner = nullptr;
}

void WebSocketImpl::destroyPlatform()
{
    if (std::shared_ptr<OstrelWebSocketIOS> platform = std::move(m_platform))
        platform->destroy();
}

WebSocket* WebSocketImpl::owner()
{
    std::lock_guard lock(m_mutex);
    return m_owner;
}

template <class Handler>
void WebSocketImpl::postToOwner(Handler handler)
{
    std::lock_guard lock(m_mutex);
    if (!m_owner)
        return;
    AsyncTaskSystem::postCompletion([ref = ImplRef(this), handler = std::move(handler)] {
        // The owner is only ever cleared on the main thread, so it cannot go
        // between this check and the call.
        if (WebSocket* owner = ref.get()->owner()) {
            // A handler runs scripts, which may collect the owner's wrapper.
            ObjectRef<WebSocket> keep(owner);
            handler(*owner);
        }
    });
}

void WebSocketImpl::didOpen()
{
    postToOwner([](WebSocket& owner) { owner.onOpen(); });
}

void WebSocketImpl::didReceiveText(std::string text)
{
    postToOwner([text = std::move(text)](WebSocket& owner) { owner.onMessageText(text); });
}

void WebSocketImpl::didReceiveBinary(const uint8_t* bytes, size_t length)
{
    postToOwner([data = std::vector<uint8_t>(bytes, bytes + length)](WebSocket& owner) {
        owner.onMessageBinary(data.data(), data.size());
    });
}

void WebSocketImpl::didFail(std::string message)
{
    postToOwner([message = std::move(message)](WebSocket& owner) { owner.onError(message); });
}

void WebSocketImpl::didClose(int, const std::string&)
{
    // The platform side's reference travels with the close: released at
    // once without an owner, else after the owner's close handler.
    if (!owner()) {
        release();
        return;
    }
    // Posted without the lock: a completion discarded unrun releases the
    // reference at once, which may delete this bridge. The completion checks
    // the owner again when it runs.
    AsyncTaskSystem::postCompletion([platformRef = ImplRef::adopt(this)] {
        WebSocketImpl* impl = platformRef.get();
        if (WebSocket* owner = impl->owner()) {
            ObjectRef<WebSocket> keep(owner);
            owner->onClose();
            impl->detachOwner();
        }
    });
}

} // namespace ostrel
