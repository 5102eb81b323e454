#pragma once

#include "platform/core/HVCodeViewItem.h"

#include "os/ui/TextInputClient.h"
#include "os/ui/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class HVCodeView;

// Told when the last box of a code view is filled and when Return is pressed.
// Both optional.
class HVCodeViewDelegate {
public:
    virtual ~HVCodeViewDelegate() = default;
    // codeView:fullText:
    virtual void codeView(HVCodeView&, const std::string& /*fullText*/) {}
    virtual void codeViewShouldReturn(HVCodeView&) {}
};

// A row of boxes that takes keyboard input itself (it is a text-input
// client, so the keyboard rises for it and the host's typing reaches it):
// each insertion goes whole into the first empty box, Backspace clears the
// last filled box, and only while the view is first responder is a box
// active (the first empty one, or the last when all are full). Filling the
// last box tells the delegate once. Make it with std::make_shared. Main
// thread.
class HVCodeView : public ui::View, public ui::TextInputClient {
public:
    // Makes one box; every box of a view comes from its factory.
    using ItemFactory = std::function<std::shared_ptr<HVCodeViewItem>()>;
    template<class Item>
    static ItemFactory itemClass()
    {
        return [] { return std::make_shared<Item>(); };
    }

    // initWithNumberOfItem: boxes of HVCodeViewDefaultItem.
    explicit HVCodeView(size_t numberOfItem);
    // initWithNumberOfItem:itemClass:
    HVCodeView(size_t numberOfItem, const ItemFactory& itemClass);
    ~HVCodeView() override;

    double spacing() const { return m_spacing; }
    void setSpacing(double spacing) { m_spacing = spacing; setNeedsLayout(); }
    const ui::EdgeInsets& edgeInsets() const { return m_edgeInsets; }
    void setEdgeInsets(const ui::EdgeInsets& insets) { m_edgeInsets = insets; setNeedsLayout(); }
    // Held weakly.
    void setDelegate(std::weak_ptr<HVCodeViewDelegate> delegate) { m_delegate = std::move(delegate); }
    ui::KeyboardType keyboardType() const override { return m_keyboardType; }
    void setKeyboardType(ui::KeyboardType type) { m_keyboardType = type; }
    ui::ReturnKeyType returnKeyType() const { return m_returnKeyType; }
    void setReturnKeyType(ui::ReturnKeyType type) { m_returnKeyType = type; }
    const std::vector<std::shared_ptr<HVCodeViewItem>>& items() const { return m_items; }

    // The boxes' texts from left to right.
    std::string text() const;
    // Always true, so that the keyboard always delivers Backspace.
    bool hasText() const { return true; }

    // TextInputClient. The boxes take no composition: marked text is
    // dropped.
    void insertText(const std::string& utf8) override;
    void deleteBackward() override;
    void setMarkedText(const std::string&) override {}
    void unmarkText() override {}
    bool hasMarkedText() const override { return false; }

    bool canBecomeFirstResponder() const override { return true; }
    void layoutSubviews() override;
    // A touch on the view makes it first responder.
    void touchesBegan(const ui::TouchSet& touches, const ui::Event* event) override;

protected:
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;

private:
    void updateActiveItem();

    std::vector<std::shared_ptr<HVCodeViewItem>> m_items;
    double m_spacing;
    ui::EdgeInsets m_edgeInsets;
    std::weak_ptr<HVCodeViewDelegate> m_delegate;
    ui::KeyboardType m_keyboardType = ui::KeyboardType::NumberPad;
    ui::ReturnKeyType m_returnKeyType = ui::ReturnKeyType::Done;
};
