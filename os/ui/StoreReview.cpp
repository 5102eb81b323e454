/*
 * Keeps one process-wide, mutex-guarded count of review requests and a support flag, which
 * requestReview does not consult.
 */
#include "os/ui/StoreReview.h"

#include "os/foundation/Transcript.h"

namespace ui {

StoreReview& StoreReview::shared()
{
    static StoreReview review;
    return review;
}

bool StoreReview::supportsRequest() const
{
    std::lock_guard lock(m_mutex);
    return m_supported;
}

void StoreReview::setSupportsRequest(bool supported)
{
    std::lock_guard lock(m_mutex);
    m_supported = supported;
}

void StoreReview::requestReview()
{
    {
        // The inner block releases the mutex before the transcript is called, so no other object's
        // code runs while it is held.
        std::lock_guard lock(m_mutex);
        ++m_requests;
    }
    foundation::Transcript::shared().record("store-review");
}

int StoreReview::requestCount() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void StoreReview::resetCountForTesting()
{
    std::lock_guard lock(m_mutex);
    m_requests = 0;
}

} // namespace ui
