#pragma once

#include "engine/render/displaylist/DisplayNode.h"
#include "engine/render/gl/WebGLTexture.h"
#include "engine/script/ScriptRefs.h"
#include "engine/render/displaylist/TextLayoutTypes.h"

#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

namespace ostrel {

class GraphicsNode;
struct TextLayoutState;

// A text field of the display list: 29 property words that the script sets
// one at a time (command 151), laid out into lines on demand, with the list
// of placed segments and the background, border and underline shapes that
// the renderer draws.
//
// Two flags drive the work: the layout is stale after every property write,
// typing change and release, and is rebuilt by the next read of a size; the
// redraw flag (1) tells the renderer to rebuild the draw list.
//
// Thread: main thread only.
class TextNode : public DisplayNode {
public:
    // Property indexes.
    enum Property : int32_t {
        kFontSize = 0,
        kLineSpacing = 1,
        kTextColor = 2,
        kFieldWidth = 3,
        kFieldHeight = 4,
        kTextWidth = 5,
        kHeightSum = 6,
        kFontFamily = 7,
        kTextAlign = 8,
        kVerticalAlign = 9,
        kText = 10,
        kBold = 11,
        kItalic = 12,
        kWordWrap = 13,
        kMaxChars = 15,
        kType = 16,
        kStrokeColor = 17,
        kStroke = 18,
        kScrollV = 19,
        kLineCount = 20,
        kMultiline = 21,
        kBorder = 22,
        kBorderColor = 23,
        kBackground = 24,
        kBackgroundColor = 25,
        kInputType = 26,
        kTextFlow = 27,
        kLayoutStale = 28,
        kPropertyCount = 29,
    };

    TextNode();
    ~TextNode() override;

    // A text command (137, 149, 151) with its argument words after the node
    // id; the reader has checked its length.
    void handleCommand(int32_t command, std::span<const uint32_t> arguments);
    // Command 151's words after the node id: count, index, then the data.
    // An index outside the table is ignored; strings and runs are read only
    // inside the data.
    void setProperty(int32_t index, std::span<const uint32_t> data);
    void setIsTyping(bool typing);
    // Command 149: lay out and draw again from scratch.
    void releaseTextData();

    // The property word as an integer or a float.
    int32_t intProperty(int32_t index) const { return static_cast<int32_t>(m_properties[static_cast<size_t>(index)]); }
    float floatProperty(int32_t index) const;
    const std::string& fontFamily() const { return m_fontFamily; }
    const std::vector<TextRun>& runs() const { return m_runs; }

    // Lays the runs out when the layout is stale.
    void layout();
    const std::vector<TextLine>& lines();
    float textWidth();
    float textHeight();
    int32_t firstVisibleLine();

    void setWidth(float width) override;
    void setHeight(float height) override;
    float getWidth() const override;
    float getHeight() const override;
    NodeRect measureContentBounds() override;

    // For the renderer: builds the draw list, the shapes and the text bounds
    // as the field's state asks.
    void prepareForDrawing();
    const std::vector<TextDrawItem>& drawItems() const { return m_drawItems; }
    const NodeRect& textBounds() const { return m_textBounds; }
    GraphicsNode* backgroundGraphics() const { return m_background; }
    // The renderer's texture of the node's pixels and whether it holds them.
    WebGLTexture* cachedTexture() const { return m_cachedTexture.get(); }
    void setCachedTexture(WebGLTexture* texture) { m_cachedTexture.reset(texture); }
    bool isDrawn() const { return m_drawn; }
    void setDrawn(bool drawn) { m_drawn = drawn; }
    const TextFormat& defaultFormat() const { return m_defaultFormat; }
    int32_t redraw() const { return m_redraw; }
    void setRedraw(int32_t redraw) { m_redraw = redraw; }
    bool isTyping() const { return m_typing; }

    // The RGBA word of a text colour: −1 gives 0, anything else is shifted
    // up a byte with an opaque alpha.
    static int32_t textColor(int32_t color);

private:
    void markStale();
    void setRuns(std::span<const uint32_t> data);
    void layoutRun(const TextRun& run, TextLayoutState& state);
    void finishLine(TextLayoutState& state);
    void computeBreakPoints(const std::string& text);
    bool isSingleLineInput() const;
    float horizontalFactor();
    float verticalFactor();
    void buildDrawList();
    void buildShapes(bool underlines);
    NodeRect computeTextBounds();

    std::array<uint32_t, kPropertyCount> m_properties {};
    std::string m_fontFamily = "Arial";
    std::string m_text;
    bool m_typing = false;
    int32_t m_redraw = -1;
    bool m_layoutStale = true;
    NodeRect m_textBounds;
    TextFormat m_defaultFormat;
    std::vector<TextRun> m_runs;
    std::vector<TextLine> m_lines;
    std::vector<TextDrawItem> m_drawItems;
    std::vector<TextUnderline> m_underlines;
    std::deque<int32_t> m_breakPoints;
    GraphicsNode* m_background = nullptr;
    ObjectRef<WebGLTexture> m_cachedTexture;
    bool m_drawn = false;
};

} // namespace ostrel
