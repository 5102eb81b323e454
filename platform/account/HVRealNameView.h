#pragma once

#include "platform/core/HVBaseView.h"

// The real-name form (name and identity-card number). With type 1 a
// successful verification goes on along the login road; with any other type
// the form pops itself. Its form is still to come. Main thread.
class HVRealNameView : public HVBaseView {
public:
    HVRealNameView();

    int64_t toType() const { return m_toType; }
    void setToType(int64_t type) { m_toType = type; }

private:
    int64_t m_toType = 0;
};
