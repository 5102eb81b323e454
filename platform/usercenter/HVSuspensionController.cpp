#include "platform/usercenter/HVSuspensionController.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVControlInsets.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVNotification.h"
#include "platform/core/HVNotificationNames.h"
#include "platform/core/HVString.h"
#include "platform/core/HVUserInfo.h"
#include "platform/usercenter/HVWindow.h"

#include "os/ui/Color.h"
#include "os/ui/View.h"

#include <nlohmann/json.hpp>

#include <functional>

namespace {

// The controller's view: clear, passing touches to the ball window, and
// placing the pill on every layout pass.
class SuspensionPillHostView final : public ui::View {
public:
    explicit SuspensionPillHostView(std::function<void()> layout)
        : m_layout(std::move(layout))
    {
    }
    void layoutSubviews() override
    {
        ui::View::layoutSubviews();
        if (m_layout)
            m_layout();
    }

private:
    std::function<void()> m_layout;
};

std::optional<std::string> welfareText(const nlohmann::json& data, const char* key)
{
    const auto found = data.find(key);
    if (found == data.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

} // namespace

void from_json(const nlohmann::json& json, HVWelfareTipsModel& model)
{
    model.info = json.is_object() ? welfareText(json, "info") : std::nullopt;
    model.type = json.is_object() ? welfareText(json, "type") : std::nullopt;
}

void to_json(nlohmann::json& json, const HVWelfareTipsModel& model)
{
    json = nlohmann::json::object();
    if (model.info)
        json["info"] = *model.info;
    if (model.type)
        json["type"] = *model.type;
}

unsigned HVSuspensionController::supportedInterfaceOrientations() const
{
    return static_cast<unsigned>(HVConfigure::orientationMask());
}

const std::shared_ptr<ui::Label>& HVSuspensionController::tipLabel()
{
    if (!m_tipLabel) {
        m_tipLabel = std::make_shared<ui::Label>();
        m_tipLabel->setTextColor(ui::Color::whiteColor());
        m_tipLabel->setBackgroundColor(ui::Color::rgba(1, 59.0 / 255, 48.0 / 255));
        m_tipLabel->setFont(hv_regularFontOfSize(11));
        m_tipLabel->setTextAlignment(ui::TextAlignment::Center);
        setHv_edgeInsets(*m_tipLabel, { dp(4), dp(8), dp(4), dp(8) });
        m_tipLabel->setHidden(true);
    }
    return m_tipLabel;
}

void HVSuspensionController::loadView()
{
    // The host view only calls back into a controller that still lives.
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    setView(std::make_shared<SuspensionPillHostView>([weakSelf] {
        if (auto self = std::static_pointer_cast<HVSuspensionController>(weakSelf.lock()))
            self->layoutUI();
    }));
}

void HVSuspensionController::viewDidLoad()
{
    // The ball window itself tracks the touches: taps and drags.
    view()->setBackgroundColor(ui::Color::clearColor());
    view()->setUserInteractionEnabled(false);
    setupUI();
    sendGiftTipRequest();
}

void HVSuspensionController::setupUI()
{
    view()->addSubview(tipLabel());
}

void HVSuspensionController::layoutUI()
{
    // Its top dp(6) below the view's, its centre on the view's right edge,
    // as large as its text with the insets; rounded into a pill.
    ui::Label& pill = *tipLabel();
    const ui::Size size = pill.sizeThatFits({ 1e9, 1e9 });
    const double right = view()->bounds().size.width;
    pill.setFrame({ right - size.width / 2, dp(6), size.width, size.height });
    pill.setCornerRadius(size.height / 2);
    pill.setClipsToBounds(true);
}

void HVSuspensionController::sendGiftTipRequest()
{
    HVParameters parameters;
    parameters["gameId"] = HVConfigure::gameId().value_or("");
    const auto& user = HVGlobal::global().userInfo();
    parameters["userId"] = user ? user->userId : std::string();
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    HVNetworkHelper::requestWelfareTipsWithParameters(parameters,
        [weakSelf](bool success, int, const std::string&, const nlohmann::json&, const nlohmann::json& data) {
            if (auto self = std::static_pointer_cast<HVSuspensionController>(weakSelf.lock()))
                self->handleWelfareReply(success, data);
        });
}

void HVSuspensionController::handleWelfareReply(bool success, const nlohmann::json& data)
{
    ui::Label& pill = *tipLabel();
    const auto* ball = dynamic_cast<const HVWindow*>(view()->window());
    // A reply after the first tap, or while the ball is away, is dropped.
    if (!success || m_isOpend || (ball && (ball->isUserHiden() || ball->isHidden()))) {
        pill.setHidden(true);
        return;
    }
    m_model = data.get<HVWelfareTipsModel>();
    if (hv_isEmptyString(m_model->info)) {
        pill.setHidden(true);
        return;
    }
    pill.setText(*m_model->info);
    pill.setHidden(false);
    view()->setNeedsLayout();
}

void HVSuspensionController::userTapped()
{
    if (!m_isOpend && m_model)
        HVNotification::postNotificationName(HVNotification_userInterface_show, {}, { { "tipsModel", *m_model } });
    else
        HVNotification::postNotificationName(HVNotification_userInterface_show);
    tipLabel()->setHidden(true);
    m_isOpend = true;
}
