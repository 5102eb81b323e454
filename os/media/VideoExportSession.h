#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace media {

enum class ExportStatus { Unknown, Waiting, Exporting, Completed, Failed, Cancelled };

// Writes a video file again as an MPEG-4 file optimised for network use (the
// index before the media data), in the manner of the platform's export
// session: every video and sound stream that MPEG-4 can carry is copied as
// it is; any other is decoded and encoded again (pictures as H.264, or
// MPEG-4 part 2 where FFmpeg lacks an H.264 encoder; sound as AAC). The
// display matrix of the picture stream is kept.
//
// A file already at the output path is removed first, so an earlier export
// to that name does not stand in the way. A failed or cancelled export
// leaves nothing at the output path.
//
// Thread: the export runs on a worker of the global queue; status, error and
// cancel are callable from any thread; the completion runs on the main run
// loop once the status is final.
class VideoExportSession : public std::enable_shared_from_this<VideoExportSession> {
public:
    static std::shared_ptr<VideoExportSession> create(std::string sourcePath, std::string outputPath);

    const std::string& sourcePath() const { return m_sourcePath; }
    const std::string& outputPath() const { return m_outputPath; }

    // Starts the export; a session exports once, later calls are ignored.
    // The session keeps itself alive until the completion has run.
    void exportAsynchronously(std::function<void()> completion);
    // Stops the export at its next step (at once when it has not started);
    // the status becomes Cancelled unless it already was final.
    void cancelExport();

    ExportStatus status() const { return m_status.load(); }
    // Why the export failed; empty otherwise.
    std::string errorMessage() const;

private:
    VideoExportSession(std::string sourcePath, std::string outputPath);
    void run();
    void finish(ExportStatus status, std::string error);

    const std::string m_sourcePath;
    const std::string m_outputPath;
    std::atomic<ExportStatus> m_status { ExportStatus::Unknown };
    std::atomic<bool> m_cancelled { false };
    mutable std::mutex m_mutex;
    std::string m_error;
    std::function<void()> m_completion;
};

} // namespace media
