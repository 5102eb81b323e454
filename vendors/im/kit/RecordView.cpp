#include "vendors/im/kit/RecordView.h"

#include "vendors/im/kit/ImKitStrings.h"

#include "os/ui/Label.h"

#include <algorithm>
#include <cmath>

namespace vendors::im {

namespace {

constexpr double kCardSide = 150;
constexpr double kTitleHeight = 30;
// The quietest level that still shows a bar.
constexpr double kQuietestShown = -60;

} // namespace

RecordView::RecordView(const ui::Rect& frame)
    : ui::View(frame)
    , m_card(std::make_shared<ui::View>())
    , m_level(std::make_shared<ui::View>())
    , m_title(std::make_shared<ui::Label>())
{
    setBackgroundColor(ui::Color::clearColor());
    m_card->setFrame({ (frame.width() - kCardSide) / 2, (frame.height() - kCardSide) / 2, kCardSide, kCardSide });
    m_card->setBackgroundColor(ui::Color::rgba(0, 0, 0, 0.6));
    m_card->setCornerRadius(8);
    m_card->setClipsToBounds(true);
    addSubview(m_card);
    m_level->setFrame({ 30, 20, kCardSide - 60, kCardSide - 40 - kTitleHeight });
    m_card->addSubview(m_level);
    m_title->setFrame({ 8, kCardSide - kTitleHeight - 8, kCardSide - 16, kTitleHeight });
    m_title->setFont(ui::Font::systemFont(14));
    m_title->setTextColor(ui::Color::whiteColor());
    m_title->setTextAlignment(ui::TextAlignment::Center);
    m_title->setCornerRadius(4);
    m_title->setClipsToBounds(true);
    m_card->addSubview(m_title);
    setStatus(RecordStatus::Recording);
}

void RecordView::setStatus(RecordStatus status)
{
    m_status = status;
    const ImKitStrings& strings = ImKitStrings::shared();
    m_title->setBackgroundColor(ui::Color::clearColor());
    switch (status) {
    case RecordStatus::Recording:
        m_title->setText(strings.text("recordRecording"));
        break;
    case RecordStatus::Cancel:
        m_title->setText(strings.text("recordCancel"));
        m_title->setBackgroundColor(ui::Color::rgba(0.76, 0.2, 0.2, 1));
        break;
    case RecordStatus::TooShort:
        m_title->setText(strings.text("recordTooShort"));
        break;
    case RecordStatus::TooLong:
        m_title->setText(strings.text("recordTooLong"));
        break;
    }
    if (status != RecordStatus::Recording)
        m_levelSteps = 0;
    showLevel();
}

void RecordView::setPower(int decibels)
{
    if (m_status != RecordStatus::Recording)
        return;
    const double share = (std::clamp<double>(decibels, kQuietestShown, 0) - kQuietestShown) / -kQuietestShown;
    m_levelSteps = static_cast<int>(std::ceil(share * kLevelSteps));
    showLevel();
}

void RecordView::showLevel()
{
    for (const auto& bar : std::vector<std::shared_ptr<ui::View>>(m_level->subviews()))
        bar->removeFromSuperview();
    const double height = m_level->bounds().height() / kLevelSteps;
    for (int step = 0; step < m_levelSteps; ++step) {
        auto bar = std::make_shared<ui::View>(ui::Rect(0, m_level->bounds().height() - (step + 1) * height,
            m_level->bounds().width() * (step + 1) / kLevelSteps, height - 2));
        bar->setBackgroundColor(ui::Color::whiteColor());
        m_level->addSubview(bar);
    }
}

std::string RecordView::countDownText(double seconds)
{
    if (!(seconds >= kCountDownSeconds && seconds < kMaximumSeconds))
        return {};
    const int left = static_cast<int>(kMaximumSeconds - seconds) + 1;
    std::string text = ImKitStrings::shared().text("recordCountDown");
    if (const size_t at = text.find("%@"); at != std::string::npos)
        text.replace(at, 2, std::to_string(left));
    return text;
}

} // namespace vendors::im
