/*
 * Lets the player choose the touch display mode, a number that is 0 with the switch off and
 * otherwise the tag of one of two choice buttons. The shared settings record is read here but not
 * written: a change goes to the delegate, and the buttons are then brought in line. After a switch
 * change they follow the record as the delegate left it; after a choice they follow the touched
 * button's tag.
 */
#include "platform/touch_tools/HVDotShowSettingView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVControlInsets.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVSDKResource.h"
#include "platform/touch_tools/HVTouchConfig.h"
#include "platform/touch_tools/HVTouchToolMetrics.h"

#include "os/foundation/RunLoop.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/Switch.h"

HVDotShowSettingView::HVDotShowSettingView()
{
    const int64_t touch = HVTouchGlobalConfig::shared().touch();
    m_selectedIndex = touch;

    m_titleLabel = std::make_shared<ui::Label>();
    m_titleLabel->setText("触点显示");
    m_titleLabel->setTextColor(hv_LightWhiteColor());
    m_titleLabel->setFont(hv_mediumFontOfSize(15));
    addSubview(m_titleLabel);

    m_showSwitch = std::make_shared<ui::Switch>();
    m_showSwitch->setOnTintColor(hv_themeDarkBgColor());
    m_showSwitch->setThumbTintColor(hv_themeColor());
    m_showSwitch->setOn(touch != 0);
    m_showSwitch->addValueChangedAction([this](ui::Switch&) { showSwitchEvent(); });
    addSubview(m_showSwitch);

    m_runShowButton = makeChoice("运行触点", 1);
    m_allShowButton = makeChoice("所有触点", 2);
}

// The tag is both the button's identity and the mode it stands for, so it can be compared with the
// record directly. With touch 2 both choices show and the second is selected; with touch 0 both
// are made but hidden.
std::shared_ptr<ui::Button> HVDotShowSettingView::makeChoice(const char* title, int tag)
{
    const int64_t touch = HVTouchGlobalConfig::shared().touch();
    auto button = std::make_shared<ui::Button>();
    button->setTag(tag);
    const ui::Size side { dp(14), dp(14) };
    if (auto image = hv_imagePathForResource("touch_unselect"))
        button->setImage(*hv_imageResizeTo(*image, side));
    if (auto image = hv_imagePathForResource("touch_select"))
        button->setImage(*hv_imageResizeTo(*image, side), ui::ControlState::Selected);
    button->setTitle(title);
    button->setTitle(title, ui::ControlState::Selected);
    button->setTitleColor(hv_LightWhiteColor());
    button->setTitleFont(hv_regularFontOfSize(13));
    button->setSelected(touch == tag);
    button->setHidden(touch == 0);
    button->addTouchUpInsideAction([this](ui::Button& tapped) { showButtonEvent(tapped); });
    addSubview(button);
    return button;
}

void HVDotShowSettingView::setControlsEnabled(bool enabled)
{
    m_showSwitch->setEnabled(enabled);
    m_runShowButton->setEnabled(enabled);
    m_allShowButton->setEnabled(enabled);
}

void HVDotShowSettingView::layoutSubviews()
{
    ui::View::layoutSubviews();
    const double width = bounds().size.width;
    const ui::Size title = m_titleLabel->sizeThatFits({ width, dp(40) });
    m_titleLabel->setFrame({ dp(20), dp(20), title.width, title.height });
    const ui::Size toggle = m_showSwitch->sizeThatFits({});
    // Centred on the title's line: in dp, a title 21 high and a switch 31 high put the switch's
    // top at 20 + (21 - 31) / 2 = 15.
    m_showSwitch->setFrame({ width - hvTouchEdgeOffset(20) - toggle.width, dp(20) + (title.height - toggle.height) / 2,
        toggle.width, toggle.height });

    const double top = dp(20) + title.height + dp(16);
    for (const auto& button : { m_runShowButton, m_allShowButton }) {
        const ui::Size size = button->sizeThatFits({ width / 2, dp(40) });
        const double left = button == m_runShowButton ? dp(20) : width / 2;
        // The 2 dp of extra width make room for the same gap that is put between picture and title
        // on the next line.
        button->setFrame({ left, top, size.width + dp(2), size.height });
        hv_setImagePositionWithType(*button, 0, dp(2));
    }
}

void HVDotShowSettingView::showSwitchEvent()
{
    const bool on = m_showSwitch->isOn();
    // Switching on starts at mode 1, whatever was chosen before: from mode 2, off gives 0 and on
    // again gives 1.
    m_selectedIndex = on ? 1 : 0;
    m_runShowButton->setHidden(!on);
    m_allShowButton->setHidden(!on);
    if (m_delegate) {
        m_delegate->dotShowSettingView(*this, m_selectedIndex);
        m_delegate->dotShowSettingViewDotShow(*this, on);
    }
    // The delegate has just written the record's display mode.
    const int64_t touch = HVTouchGlobalConfig::shared().touch();
    // Read after both delegate calls, because reading earlier would show the old mode. A record of
    // 0 matches neither tag and clears both choices.
    m_runShowButton->setSelected(touch == m_runShowButton->tag());
    m_allShowButton->setSelected(touch == m_allShowButton->tag());
}

void HVDotShowSettingView::showButtonEvent(ui::Button& button)
{
    const int tag = button.tag();
    m_selectedIndex = tag;
    // The looks follow in a later turn of the main queue, after the delegate
    // has been told and the save sent.
    std::weak_ptr<ui::View> weakSelf = weak_from_this();
    // The tag is copied, since the button reference may not be valid by the time the task runs,
    // and the weak pointer lets the card go away before then.
    foundation::RunLoop::main().post([weakSelf, tag] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        // Goes through all buttons directly on the card, so another button added here would be
        // selected or cleared by its tag as well.
        for (const auto& subview : self->subviews()) {
            if (auto choice = std::dynamic_pointer_cast<ui::Button>(subview))
                choice->setSelected(choice->tag() == tag);
        }
    });
    // There is no test for an already selected choice, so touching it again tells the delegate
    // again.
    if (m_delegate)
        m_delegate->dotShowSettingView(*this, m_selectedIndex);
}
