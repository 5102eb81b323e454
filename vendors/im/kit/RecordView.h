#pragma once

#include "os/ui/View.h"

#include <memory>
#include <string>

namespace ui {
class Label;
}

namespace vendors::im {

// What the recording overlay shows, numbered as the input bar passes them.
enum class RecordStatus { TooShort = 0, TooLong = 1, Recording = 2, Cancel = 3 };

// The kit's overlay while a voice message is being recorded: a dark card in
// the middle of the screen with the microphone level as bars and a line of
// text under it, over a clear full-screen view that swallows touches. The
// statuses: recording (the level and "slide up to cancel"), cancel ("release
// to cancel", on red), too short and too long (their texts, no level).
// Voice messages last at least kMinimumSeconds and at most kMaximumSeconds;
// from kCountDownSeconds on, countDownText gives the text of the seconds
// left. Main thread.
class RecordView : public ui::View {
public:
    static constexpr double kMinimumSeconds = 1;
    static constexpr double kCountDownSeconds = 55;
    static constexpr double kMaximumSeconds = 60;
    // Level bars shown at most.
    static constexpr int kLevelSteps = 8;

    explicit RecordView(const ui::Rect& frame);

    RecordStatus status() const { return m_status; }
    void setStatus(RecordStatus status);
    // The microphone's average power in decibels (-160 silence, 0 full);
    // shown only while recording.
    void setPower(int decibels);
    // Bars the level shows now, 0..kLevelSteps.
    int levelSteps() const { return m_levelSteps; }
    // The line of text under the level; the input bar writes the count-down
    // into it.
    ui::Label& title() { return *m_title; }

    // The count-down for a recording `seconds` long: the kit's text with the
    // whole seconds left plus one, from kCountDownSeconds until
    // kMaximumSeconds; empty before and after.
    static std::string countDownText(double seconds);

private:
    void showLevel();

    RecordStatus m_status = RecordStatus::Recording;
    int m_levelSteps = 0;
    std::shared_ptr<ui::View> m_card;
    std::shared_ptr<ui::View> m_level;
    std::shared_ptr<ui::Label> m_title;
};

} // namespace vendors::im
