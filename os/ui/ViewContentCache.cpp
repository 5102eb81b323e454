#include "os/ui/ViewContentCache.h"

#include "os/ui/CairoHandles.h"
#include "os/ui/Color.h"
#include "os/ui/Geometry.h"
#include "os/ui/Button.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/View.h"

#include <cmath>
#include <memory>
#include <unordered_map>

namespace ui {
namespace {

// A kept picture larger than this many pixels is not worth its memory; such
// a view draws afresh.
constexpr double kMaxKeptPixels = 4096.0 * 4096.0;
// How many content draws pass between sweeps of the pictures of views that
// went away or left their window.
constexpr size_t kKeptPictureSweepInterval = 4096;

// Fractions of a device pixel within a millionth give the same
// rasterisation.
constexpr double kPixelTolerance = 1e-6;

// Everything a view's content picture depends on besides the view's own
// state, whose changes mark the picture stale.
struct PictureKey {
    Rect bounds;
    Color tint;
    // The linear part of the user-to-device matrix and the fraction of a
    // device pixel the bounds' origin lands on.
    double xx = 0, yx = 0, xy = 0, yy = 0;
    double fractionX = 0, fractionY = 0;

    // Whether both draw the same device pixels for the same view state.
    bool samePlacement(const PictureKey& other) const
    {
        return bounds == other.bounds && tint == other.tint && xx == other.xx && yx == other.yx && xy == other.xy
            && yy == other.yy && std::abs(fractionX - other.fractionX) < kPixelTolerance
            && std::abs(fractionY - other.fractionY) < kPixelTolerance;
    }
    // Whether the bounds' origin lands on a whole device pixel. A picture
    // kept between pixels blends its partly covered edge pixels once into
    // itself and once more onto the screen, which rounds them a shade apart
    // from drawing afresh; on whole pixels the two are the same.
    bool onWholePixels() const
    {
        return (fractionX < kPixelTolerance || fractionX > 1 - kPixelTolerance)
            && (fractionY < kPixelTolerance || fractionY > 1 - kPixelTolerance);
    }
};

struct KeptPicture {
    // The view it was drawn for: a new view at the same address is another
    // view.
    std::weak_ptr<View> owner;
    PictureKey key;
    // What the content drew, at (offsetX, offsetY) device pixels from the
    // whole pixel the bounds' origin lies in; null when it drew nothing.
    CairoSurfacePtr image;
    int offsetX = 0;
    int offsetY = 0;
    // Whether key and the fields below describe a drawing of the content.
    bool hasPicture = false;
    // The view was marked as needing display since.
    bool stale = false;
    // The content cannot be kept at this key (it paints without bounds, or
    // too large): it is drawn afresh until its key changes.
    bool drawsAfresh = false;
    // A placement the view was last drawn at without its picture holding,
    // and whether the picture served since: a view that shows at a new place
    // twice in a row, with no use of the kept one between, has settled there.
    PictureKey lastMiss;
    bool hasMissed = false;
    bool servedSinceMiss = false;
};

bool g_keepsPictures = true;
size_t g_contentDrawsSinceSweep = 0;

std::unordered_map<const View*, KeptPicture>& keptPictures()
{
    static auto* pictures = new std::unordered_map<const View*, KeptPicture>;
    return *pictures;
}

void sweepKeptPictures()
{
    std::erase_if(keptPictures(), [](const auto& entry) {
        const std::shared_ptr<View> owner = entry.second.owner.lock();
        return !owner || !owner->window();
    });
}

PictureKey pictureKeyFor(cairo_t* cr, const View& view, const Rect& bounds)
{
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    PictureKey key;
    key.bounds = bounds;
    key.tint = view.tintColor();
    key.xx = matrix.xx;
    key.yx = matrix.yx;
    key.xy = matrix.xy;
    key.yy = matrix.yy;
    key.fractionX = matrix.x0 - std::floor(matrix.x0);
    key.fractionY = matrix.y0 - std::floor(matrix.y0);
    return key;
}

// Draws the content into a new picture for key, or marks it as one to draw
// afresh at that key when it cannot be kept.
void drawKeptPicture(KeptPicture& kept, View& view, const Rect& bounds, const PictureKey& key)
{
    kept.key = key;
    kept.hasPicture = true;
    kept.stale = false;
    kept.image.reset();
    kept.drawsAfresh = false;
    kept.hasMissed = false;
    // The content is recorded in device pixels, with the bounds' origin on
    // the same fraction of a pixel as on the screen, then rasterised over
    // just the pixels it touches.
    CairoSurfacePtr recording(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
    {
        CairoPtr rc(cairo_create(recording.get()));
        const cairo_matrix_t matrix { key.xx, key.yx, key.xy, key.yy, key.fractionX, key.fractionY };
        cairo_set_matrix(rc.get(), &matrix);
        view.draw(rc.get(), bounds);
    }
    double x = 0, y = 0, width = 0, height = 0;
    cairo_recording_surface_ink_extents(recording.get(), &x, &y, &width, &height);
    if (width < 0 || height < 0 || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width)
        || !std::isfinite(height) || width * height > kMaxKeptPixels) {
        kept.drawsAfresh = true;
        return;
    }
    if (!(width > 0) || !(height > 0))
        return;
    const double left = std::floor(x);
    const double top = std::floor(y);
    const int pixelsWide = static_cast<int>(std::ceil(x + width) - left);
    const int pixelsHigh = static_cast<int>(std::ceil(y + height) - top);
    CairoSurfacePtr image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelsWide, pixelsHigh));
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) {
        kept.drawsAfresh = true;
        return;
    }
    {
        CairoPtr ic(cairo_create(image.get()));
        cairo_set_source_surface(ic.get(), recording.get(), -left, -top);
        cairo_paint(ic.get());
    }
    kept.image = std::move(image);
    kept.offsetX = static_cast<int>(left);
    kept.offsetY = static_cast<int>(top);
}

void paintKeptPicture(cairo_t* cr, const KeptPicture& kept)
{
    if (!kept.image)
        return;
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    CairoStateScope state(cr);
    // Device pixels: the picture lands pixel for pixel, with no filtering,
    // under whatever clip the renderer set.
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, kept.image.get(), std::floor(matrix.x0) + kept.offsetX,
        std::floor(matrix.y0) + kept.offsetY);
    cairo_paint(cr);
}

void drawContentAfresh(cairo_t* cr, View& view, const Rect& bounds)
{
    CairoStateScope own(cr);
    view.draw(cr, bounds);
}

} // namespace

void ViewContentCache::drawContent(cairo_t* cr, View& view, const Rect& bounds)
{
    // A view not owned through shared_ptr cannot be told from a later one at
    // its address, so its picture is not kept.
    const std::shared_ptr<View> owner = g_keepsPictures && keepsContentOf(view) ? view.weak_from_this().lock() : nullptr;
    if (!owner) {
        drawContentAfresh(cr, view, bounds);
        return;
    }
    if (++g_contentDrawsSinceSweep >= kKeptPictureSweepInterval) {
        g_contentDrawsSinceSweep = 0;
        sweepKeptPictures();
    }
    KeptPicture& kept = keptPictures()[&view];
    if (kept.owner.lock() != owner) {
        kept = KeptPicture();
        kept.owner = owner;
    }
    const PictureKey key = pictureKeyFor(cr, view, bounds);
    if (!key.onWholePixels()) {
        drawContentAfresh(cr, view, bounds);
        return;
    }
    if (kept.hasPicture && !kept.stale && kept.key.samePlacement(key)) {
        if (kept.drawsAfresh) {
            drawContentAfresh(cr, view, bounds);
        } else {
            kept.servedSinceMiss = true;
            paintKeptPicture(cr, kept);
        }
        return;
    }
    if (kept.hasPicture && !kept.stale) {
        // Only the placement differs: while the view moves (scrolls, slides
        // by parts of a pixel) or shows elsewhere as well (a blur's picture
        // of what lies under it), it is drawn afresh; once it showed at the
        // same new place twice in a row with no use of the kept picture in
        // between, it has settled there and a new picture is kept.
        const bool settled = kept.hasMissed && !kept.servedSinceMiss && kept.lastMiss.samePlacement(key);
        if (!settled) {
            kept.lastMiss = key;
            kept.hasMissed = true;
            kept.servedSinceMiss = false;
            drawContentAfresh(cr, view, bounds);
            return;
        }
    }
    drawKeptPicture(kept, view, bounds, key);
    if (kept.drawsAfresh)
        drawContentAfresh(cr, view, bounds);
    else
        paintKeptPicture(cr, kept);
}

bool ViewContentCache::keepsContentOf(const View& view)
{
    if (dynamic_cast<const Label*>(&view) || dynamic_cast<const Button*>(&view))
        return true;
    // The frames of an animation follow the clock.
    const auto* imageView = dynamic_cast<const ImageView*>(&view);
    return imageView && !imageView->isAnimating() && !imageView->animatedImage();
}

void ViewContentCache::viewNeedsDisplay(const View& view)
{
    auto& pictures = keptPictures();
    if (const auto found = pictures.find(&view); found != pictures.end())
        found->second.stale = true;
}

void ViewContentCache::forgetView(const View& view)
{
    keptPictures().erase(&view);
}

void ViewContentCache::setEnabled(bool enabled)
{
    g_keepsPictures = enabled;
}

bool ViewContentCache::isEnabled()
{
    return g_keepsPictures;
}

void ViewContentCache::clear()
{
    keptPictures().clear();
    g_contentDrawsSinceSweep = 0;
}

size_t ViewContentCache::keptCount()
{
    return keptPictures().size();
}

} // namespace ui
