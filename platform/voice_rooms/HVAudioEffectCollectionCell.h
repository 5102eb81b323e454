#pragma once

#include "os/ui/CollectionViewCell.h"

#include <memory>

namespace ui {
class ImageView;
class Label;
} // namespace ui

class HVAudioEffectModel;

// A preset of the voice-effect panel: its picture over its title, the
// selected picture and blue text while the preset is selected. Main thread.
class HVAudioEffectCollectionCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "HVAudioEffectCollectionCellReuseIdentify";

    HVAudioEffectCollectionCell();

    const std::shared_ptr<ui::ImageView>& imageView() const { return m_imageView; }
    const std::shared_ptr<ui::Label>& textLabel() const { return m_textLabel; }
    const std::shared_ptr<HVAudioEffectModel>& model() const { return m_model; }
    // Shows the entry as it is now.
    void setModel(std::shared_ptr<HVAudioEffectModel> model);

    void layoutSubviews() override;

private:
    void constructViewHierarchy();

    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::Label> m_textLabel;
    std::shared_ptr<HVAudioEffectModel> m_model;
};
