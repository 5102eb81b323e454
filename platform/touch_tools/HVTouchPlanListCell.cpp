/*
 * Shows one touch plan as a list row with its name, a rename button and a run button that turns
 * into a delete button while editing. The row takes no action itself: a press calls whichever
 * block the owner has set. The owner fills in the plan first and then sets the editing mode,
 * because the run button's colour is chosen from the stored plan. Reuse clears the plan and both
 * blocks, so they have to be set again for each use.
 */
#include "platform/touch_tools/HVTouchPlanListCell.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVSDKResource.h"
#include "platform/touch_tools/HVPointTouchPlan.h"

#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/Screen.h"

#include <algorithm>

HVTouchPlanListCell::HVTouchPlanListCell()
{
    contentView()->setBackgroundColor(hv_mediumDarkBgColor());
    contentView()->setCornerRadius(10);
    contentView()->setClipsToBounds(true);

    m_nameLabel = std::make_shared<ui::Label>();
    m_nameLabel->setTextColor(hv_LightWhiteColor());
    m_nameLabel->setFont(hv_regularFontOfSize(16));

    m_renameButton = std::make_shared<ui::Button>();
    // Resized to 16 by 16 to match its frame, and made a template so that the tint colour below
    // applies.
    if (auto picture = hv_imagePathForResource("touch_edit"))
        m_renameButton->setImage(*hv_imageResizeTo(*picture, { 16, 16 })->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysTemplate));
    m_renameButton->setTintColor(hv_colorWithColor(hv_themeColor(), 0.8));
    m_renameButton->setAccessibilityIdentifier("touchPlanRename");
    m_renameButton->addTouchUpInsideAction([this](ui::Button&) { renameButtonEvent(); });

    m_runButton = std::make_shared<ui::Button>();
    m_runButton->setTitleFont(hv_regularFontOfSize(16));
    m_runButton->setAccessibilityIdentifier("touchPlanRun");
    m_runButton->addTouchUpInsideAction([this](ui::Button&) { runButtonEvent(); });

    m_divider = std::make_shared<ui::View>();
    m_divider->setBackgroundColor(hv_mediumWhiteColor());

    for (const std::shared_ptr<ui::View>& view :
        std::initializer_list<std::shared_ptr<ui::View>> { m_nameLabel, m_renameButton, m_runButton, m_divider })
        contentView()->addSubview(view);
    // No plan is stored yet, so the button starts with the colour used for plans other than point
    // plans.
    setupEditting(false);
}

void HVTouchPlanListCell::setupCellData(const std::shared_ptr<HVPointTouchPlan>& plan)
{
    m_plan = plan;
    // A missing plan or a plan without a name shows as empty text.
    m_nameLabel->setText(plan && plan->name ? *plan->name : std::string());
    setNeedsLayout();
}

// Switches the trailing button between its two roles. Only the title and colour change: a press
// calls runBlock in both modes, so the owner has to know which mode the row is in.
void HVTouchPlanListCell::setupEditting(bool editting)
{
    m_renameButton->setHidden(editting);
    if (editting) {
        m_runButton->setTitle("删除");
        m_runButton->setTitleColor(ui::Color::redColor());
        return;
    }
    m_runButton->setTitle("启用");
    const bool pointPlan = m_plan && m_plan->type == HVPointTouchPlan::kPointPlan;
    m_runButton->setTitleColor(hv_colorWithHexString(pointPlan ? "#DB7035" : "#44A2E7"));
}

void HVTouchPlanListCell::runButtonEvent()
{
    // The block is optional; a press without one does nothing.
    if (runBlock)
        runBlock();
}

void HVTouchPlanListCell::renameButtonEvent()
{
    if (renameBlock)
        renameBlock();
}

void HVTouchPlanListCell::prepareForReuse()
{
    ui::CollectionViewCell::prepareForReuse();
    // The owner wires every use again; a reused row keeps no earlier plan's
    // blocks.
    runBlock = nullptr;
    renameBlock = nullptr;
    m_plan = nullptr;
}

void HVTouchPlanListCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    const ui::Size size = contentView()->bounds().size;
    m_runButton->setFrame({ size.width - 70, 0, 70, size.height });
    // One physical pixel in points: at a screen scale of 3 the divider is a third of a point wide.
    const double pixel = 1 / ui::Screen::mainScreen().scale();
    m_divider->setFrame({ size.width - 70 - pixel, size.height * 0.2, pixel, size.height * 0.6 });
    // What is left for the name after the run button (70), the left margin (16), a gap (10), the
    // rename icon (16) and another gap (10). A row 300 wide leaves 178; a row narrower than 122
    // leaves 0 instead of a negative width.
    const double nameRoom = std::max(0.0, size.width - 70 - 16 - 10 - 16 - 10);
    const ui::Size name = m_nameLabel->sizeThatFits({ nameRoom, size.height });
    // The cap keeps a long name from pushing the rename icon under the run button. At a width of
    // 300 the icon then spans 204 to 220, and the run button starts at 230.
    const double nameWidth = std::min(name.width, nameRoom);
    m_nameLabel->setFrame({ 16, (size.height - name.height) / 2, nameWidth, name.height });
    m_renameButton->setFrame({ 16 + nameWidth + 10, (size.height - 16) / 2, 16, 16 });
}
