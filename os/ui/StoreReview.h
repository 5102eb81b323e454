#pragma once

#include <mutex>

namespace ui {

// The store's in-app review request. There is no store here: a request is
// counted and written to the transcript, where a person would have seen the
// platform's rating prompt (the platform decides whether it shows). Tests
// and the programs choose whether the request is supported. Main thread.
class StoreReview {
public:
    static StoreReview& shared();

    // True unless set otherwise.
    bool supportsRequest() const;
    void setSupportsRequest(bool supported);

    // Counts the request and records a "store-review" transcript entry.
    void requestReview();
    int requestCount() const;
    void resetCountForTesting();

private:
    mutable std::mutex m_mutex;
    bool m_supported = true;
    int m_requests = 0;
};

} // namespace ui
