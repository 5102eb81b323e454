#pragma once

#include <ostream>
#include <string_view>

namespace standin {

// One line per answered request ("GET /index.html 200"), or nothing when
// quiet. Safe to call from any thread; the stream must outlive the log.
class RequestLog {
public:
    enum class Verbosity { Quiet, PerRequest };

    RequestLog(std::ostream& stream, Verbosity verbosity);

    void record(std::string_view method, std::string_view target, unsigned status);

private:
    std::ostream& m_stream;
    Verbosity m_verbosity;
};

} // namespace standin
