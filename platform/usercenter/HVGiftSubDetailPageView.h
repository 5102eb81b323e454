#pragma once

#include "platform/core/HVBaseView.h"
#include "platform/usercenter/HVGiftModel.h"
#include "platform/usercenter/HVGiftSubDetailCellData.h"

#include "os/ui/TableView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class Button;
class Label;
}

class HVGiftSubDetailPageHeaderView;

// One gift pack in full, pushed by a gift list: "礼包领取" over the header
// card, the sections "礼包内容" (the pack's contents) and "适用范围" (when it
// is valid on every server), and one wide button: "立即领取" / "已领完" runs
// the list's claim, "复制礼包" copies a claimed pack's code. The page shows
// the record as it was given and is not updated after a claim. Main thread.
class HVGiftSubDetailPageView : public HVBaseView,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate {
public:
    static constexpr const char* kReuseIdentifier = "HVGiftSubPageContentCell";

    HVGiftSubDetailPageView();

    const std::shared_ptr<HVGiftModel>& model() const { return m_model; }
    // Sets the button, builds the sections, fills the header and reloads.
    void setModel(std::shared_ptr<HVGiftModel> model);
    // The list's claim for this pack; it holds the list weakly.
    void setReceivedBlock(std::function<void()> block) { m_receivedBlock = std::move(block); }

    void optionButtonEvent();
    void backEvent();

    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::Button>& optionButton() const { return m_optionButton; }
    const std::shared_ptr<ui::TableView>& tableView() const { return m_tableView; }
    const std::shared_ptr<HVGiftSubDetailPageHeaderView>& headerView() const { return m_headerView; }
    const std::vector<std::shared_ptr<HVGiftSubDetailCellData>>& dataSource() const { return m_dataSource; }
    const std::vector<std::string>& sectionTitles() const { return m_sectionTitles; }

    size_t numberOfSectionsInTableView(ui::TableView&) override { return m_dataSource.size(); }
    size_t numberOfRowsInSection(ui::TableView&, size_t) override { return 1; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
        const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(ui::TableView&, size_t) override;
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView& tableView, size_t section) override;

    void layoutSubviews() override;

private:
    std::shared_ptr<HVGiftModel> m_model;
    std::function<void()> m_receivedBlock;
    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Button> m_optionButton;
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<HVGiftSubDetailPageHeaderView> m_headerView;
    std::vector<std::shared_ptr<HVGiftSubDetailCellData>> m_dataSource;
    std::vector<std::string> m_sectionTitles;
};
